#pragma once

#include <QString>
#include <ostream>

// GoogleTest shows a QString that an expectation names as its text, not as
// its bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}
QT_END_NAMESPACE
