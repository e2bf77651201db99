/*
 * Provides a temporary root with a "programa" subfolder that serves as the program folder. A
 * helper writes text files as Windows-1252 with CRLF line endings, as platform::toAnsi encodes
 * them.
 */
#include "support/TestEnvironment.h"

#include "platform/AnsiCodePage.h"

#include <QDir>
#include <QFile>

namespace testing_support {

TestEnvironment::TestEnvironment()
    : m_programFolder(m_root.filePath(QStringLiteral("programa")) + QLatin1Char('/')) {
    QDir().mkpath(m_programFolder);
}

void TestEnvironment::writeAnsiFile(const QString& path, const QString& text) const {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QString crlf = text;
    // Existing CRLF pairs are first turned into LF so the next step does not produce CR CR LF; for
    // example, "a\r\nb\n" becomes "a\nb\n" and then "a\r\nb\r\n".
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    file.write(platform::toAnsi(crlf));
}

} // namespace testing_support
