#pragma once

#include <QByteArray>
#include <QString>

namespace testing_support {

// The bytes of a file; empty when it cannot be read.
QByteArray fileBytes(const QString& path);
// Writes (creating the folder when needed) or throws std::runtime_error.
void writeFileBytes(const QString& path, const QByteArray& content);

} // namespace testing_support
