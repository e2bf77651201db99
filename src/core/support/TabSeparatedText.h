#pragma once

#include <QString>
#include <QStringList>

namespace core {

// One line of tab-separated output: the fields joined by tabs, each with its
// backslashes, tabs, line feeds and carriage returns written as \\, \t, \n
// and \r, and its other control characters as \xHH (two upper-case hex
// digits), so that no value can add a column or a line.
QString tabSeparatedLine(const QStringList& fields);

} // namespace core
