#pragma once

#include <QStringList>
#include <QTextStream>

namespace cli {

// A line naming the columns of a table, for a person reading it on a
// terminal; never written into a pipe or a file, whose readers (scripts)
// expect the rows alone.
void printTableHeader(QTextStream& out, const QStringList& columns);

} // namespace cli
