/*
 * Reads and writes the installations' shared text files. readTextFile takes the bytes through
 * readSmallFile and refuses UTF-16 and CR-only text. It strips a UTF-8 mark and decodes as UTF-8
 * or the ANSI code page, recording which in TextEncoding. writeTextFile encodes the lines back the
 * same way, ends each with CR LF, and hands the bytes to replaceSmallFile.
 */
#include "core/settings/TextFiles.h"

#include "core/support/Error.h"
#include "core/support/FileAccess.h"
#include "platform/AnsiCodePage.h"
#include "platform/SmallFile.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace core {
namespace {

const QByteArray kUtf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

Error unreadable(const QString& path, const QString& reason) {
    return Error(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, reason));
}

QByteArray readBytes(const QString& path) {
    using Status = platform::SmallFileRead::Status;
    // The size limit goes to the platform read, so an oversized file is reported as TooLarge.
    const platform::SmallFileRead read = platform::readSmallFile(path, TextFile::kMaxSize);
    switch (read.status) {
    case Status::Read:
        return read.content;
    case Status::Missing:
        // A missing file reads as no bytes, which readTextFile turns into no lines.
        return {};
    case Status::NotRegularFile:
        throw unreadable(path, QStringLiteral("não é um arquivo comum"));
    case Status::TooLarge:
        throw unreadable(
            path, QStringLiteral("o arquivo tem mais de %1 KiB").arg(TextFile::kMaxSize / 1024));
    case Status::Failed:
        // Failed leaves the switch, so its error is reported with the system's reason below.
        break;
    }
    throw unreadable(path, systemErrorReason(read.systemError));
}

// Text that an ANSI reading would turn into nonsense, or into nothing.
void checkPlainText(const QString& path, const QByteArray& bytes) {
    // Either UTF-16 mark, or any zero byte, is taken as UTF-16 or other binary text.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.contains('\0'))
        throw unreadable(path, QStringLiteral("o texto não está em ANSI nem em UTF-8 (UTF-16?)"));
    // With only CR endings, the split on LF would give a single line holding the whole file.
    if (bytes.contains('\r') && !bytes.contains('\n'))
        throw unreadable(path,
                         QStringLiteral("as linhas terminam só com retorno de carro (CR), sem LF"));
}

std::optional<QString> fromUtf8(const QByteArray& bytes) {
    // Stateless, so nothing carries over between calls; hasError reports any invalid sequence in
    // the bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

TextFile readTextFile(const QString& path) {
    QByteArray bytes = readBytes(path);
    checkPlainText(path, bytes);

    TextFile file;
    QString text;
    if (bytes.startsWith(kUtf8Mark)) {
        file.encoding.byteOrderMark = true;
        bytes.remove(0, kUtf8Mark.size());
        // A marked file that other programs have extended in ANSI stays ANSI,
        // so that a rewrite gives back every byte it did not change.
        const std::optional<QString> utf8 = fromUtf8(bytes);
        file.encoding.utf8 = utf8.has_value();
        // Invalid UTF-8 after the mark leaves utf8 false, so a rewrite keeps the mark but encodes
        // in ANSI.
        text = file.encoding.utf8 ? *utf8 : platform::fromAnsi(bytes);
    } else {
        text = platform::fromAnsi(bytes);
    }
    // An empty text would split into one empty line; returning here gives none.
    if (text.isEmpty())
        return file;

    // "a\r\nb\r\n" splits into "a\r", "b\r" and ""; the empty last piece is dropped and each CR
    // chopped, leaving a and b.
    file.lines = text.split(QLatin1Char('\n'));
    if (file.lines.last().isEmpty())
        file.lines.removeLast();
    for (QString& line : file.lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return file;
}

void writeTextFile(const QString& path, const TextFile& file, unsigned newFileMode) {
    // Every line, the last one included, ends with CR LF; an empty list writes only the mark, if
    // there is one.
    QByteArray bytes = file.encoding.byteOrderMark ? kUtf8Mark : QByteArray();
    for (const QString& line : file.lines)
        bytes += (file.encoding.utf8 ? line.toUtf8() : platform::toAnsi(line)) + "\r\n";

    using Status = platform::SmallFileWrite::Status;
    const platform::SmallFileWrite written = platform::replaceSmallFile(path, bytes, newFileMode);
    // Only these two statuses throw; any other status returns normally.
    if (written.status == Status::NotRegularFile)
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: não é um arquivo comum "
                                   "(um link ou uma pasta em seu lugar não é seguido nem "
                                   "substituído)")
                        .arg(path));
    if (written.status == Status::Failed)
        throw Error(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                        .arg(path, systemErrorReason(written.systemError)));
}

void writeAnsiLines(const QString& path, const QStringList& lines) {
    // The default encoding means no mark and ANSI, and a new file gets the default mode 0666.
    writeTextFile(path, TextFile{lines, {}});
}

} // namespace core
