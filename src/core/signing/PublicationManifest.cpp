/*
 * Parses, builds and saves a publication manifest. It is a CRLF text file with a header line, a
 * sequence number, an optional validity time, and at least one ARQUIVO line giving a file's size,
 * SHA-256 and name. ManifestReader checks each line strictly and reports the line number of the
 * first problem it finds. text() serialises a manifest and then parses its own output, so save
 * only writes what parse accepts. Files are read and written through the platform small-file
 * helpers, with kMaxSize as the limit.
 */
#include "core/signing/PublicationManifest.h"

#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "platform/AnsiCodePage.h"
#include "platform/SmallFile.h"

#include <QDir>
#include <QSet>
#include <cstring>

namespace core::signing {
namespace {

constexpr char kHeader[] = "MANIFESTO-PUBLICACAO 1";
const QString kSequence = QStringLiteral("SEQUENCIA ");
const QString kValidUntil = QStringLiteral("VALIDO-ATE ");
const QString kFile = QStringLiteral("ARQUIVO ");
constexpr qsizetype kHashSize = 32;

// Characters Windows refuses in a file name, besides the folder separators.
bool isWindowsFileName(const QString& name) {
    // Besides the characters checked below, a name must pass isPlainFileName, must have no leading
    // or trailing whitespace and must not end with a dot.
    if (!isPlainFileName(name) || name != name.trimmed() || name.endsWith(QLatin1Char('.')))
        return false;
    for (const QChar letter : name) {
        if (letter.unicode() < 0x20 || QStringView(u":*?\"<>|").contains(letter))
            return false;
    }
    return true;
}

// A decimal number without sign or leading zeros.
std::optional<quint64> number(const QString& text) {
    // This refuses "", "007" and anything with a sign or other non-digits before toULongLong runs.
    // The ok flag then catches digit strings too large for quint64.
    if (text.isEmpty() || (text.size() > 1 && text.startsWith(QLatin1Char('0'))))
        return std::nullopt;
    for (const QChar digit : text) {
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const quint64 value = text.toULongLong(&ok);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

QString timeText(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> utcTime(const QString& text) {
    // The parsed time is formatted again and must match the input exactly, so only the canonical
    // spelling that timeText writes is accepted.
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
    if (!time.isValid())
        return std::nullopt;
    time.setTimeSpec(Qt::UTC);
    if (timeText(time) != text)
        return std::nullopt;
    return time;
}

QString hashText(const QByteArray& hash) {
    return QString::fromLatin1(hash.toHex());
}

std::optional<QByteArray> hash(const QString& text) {
    // Exactly 64 characters are required; uppercase hex letters are refused, so each hash has a
    // single spelling.
    if (text.size() != kHashSize * 2)
        return std::nullopt;
    for (const QChar digit : text) {
        if (!digit.isDigit() && (digit < QLatin1Char('a') || digit > QLatin1Char('f')))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

// Reads one manifest, line by line, keeping where it stands for errors.
class ManifestReader {
public:
    explicit ManifestReader(QString path)
        : m_path(QDir::toNativeSeparators(path)) {}

    PublicationManifest read(const QByteArray& text) {
        // The size is checked before any splitting, also for text handed to parse directly.
        if (text.size() > PublicationManifest::kMaxSize)
            throw Error(QStringLiteral("O manifesto %1 é grande demais: o limite é de %2 bytes.")
                            .arg(m_path)
                            .arg(PublicationManifest::kMaxSize));
        // Requiring a final CRLF refuses text whose last line was cut off. Chopping it before the
        // split leaves every line except the last ending in CR.
        if (!text.endsWith("\r\n"))
            throw Error(
                QStringLiteral("O manifesto %1 está incompleto: falta o fim da última linha.")
                    .arg(m_path));
        // "A\r\nB\r\n" is chopped to "A\r\nB" and splits into "A\r" and "B".
        QList<QByteArray> lines = text.chopped(2).split('\n');
        PublicationManifest manifest;
        QSet<QString> names;
        for (qsizetype at = 0; at < lines.size(); ++at) {
            // m_line is set first, so any fail() below reports this line, counted from 1.
            m_line = at + 1;
            QByteArray line = lines.at(at);
            if (at + 1 < lines.size() && !line.endsWith('\r'))
                fail(QStringLiteral("a linha não termina com CR LF"));
            if (at + 1 < lines.size())
                line.chop(1);
            if (line.contains('\r') || line.contains('\0'))
                fail(QStringLiteral("caractere de controle no meio da linha"));
            const QString entry = platform::fromAnsi(line);
            if (at == 0) {
                if (line != kHeader)
                    fail(QStringLiteral("não é um manifesto de publicação"));
            } else if (at == 1) {
                manifest.sequence = sequence(entry);
            } else if (at == 2 && entry.startsWith(kValidUntil)) {
                manifest.validUntil = validUntil(entry);
            } else {
                const PublishedFile file = publishedFile(entry);
                // Names are compared in lower case, so "A.exe" and "a.exe" count as the same file.
                if (names.contains(file.name.toLower()))
                    fail(QStringLiteral("o arquivo %1 aparece duas vezes").arg(file.name));
                names.insert(file.name.toLower());
                manifest.files.append(file);
            }
        }
        // Only text made of a header line alone reaches here with fewer than two lines, because
        // the loop then never asked for a sequence.
        if (lines.size() < 2)
            fail(QStringLiteral("falta o número de sequência"));
        // This is a separate message without a line number, since no single line is at fault.
        if (manifest.files.isEmpty())
            throw Error(QStringLiteral("O manifesto %1 não lista nenhum arquivo.").arg(m_path));
        return manifest;
    }

private:
    // [[noreturn]] lets the callers below use a value right after an unmet check without an else
    // branch.
    [[noreturn]] void fail(const QString& reason) const {
        throw Error(QStringLiteral("O manifesto %1 está danificado na linha %2: %3.")
                        .arg(m_path)
                        .arg(m_line)
                        .arg(reason));
    }

    quint64 sequence(const QString& entry) const {
        const auto value =
            entry.startsWith(kSequence) ? number(entry.mid(kSequence.size())) : std::nullopt;
        if (!value)
            fail(QStringLiteral("esperava SEQUENCIA e um número"));
        return *value;
    }

    QDateTime validUntil(const QString& entry) const {
        const auto time = utcTime(entry.mid(kValidUntil.size()));
        if (!time)
            fail(QStringLiteral("a validade não é uma data AAAA-MM-DDTHH:MM:SSZ"));
        return *time;
    }

    PublishedFile publishedFile(const QString& entry) const {
        if (!entry.startsWith(kFile))
            fail(QStringLiteral("esperava ARQUIVO, o tamanho, o SHA-256 e o nome"));
        // Splitting on single spaces and joining back from the third field keeps spaces inside a
        // name, so "ARQUIVO 10 <hash> a b.txt" names "a b.txt". A doubled space leaves an empty
        // field, which number or hash then refuses.
        const QStringList fields = entry.mid(kFile.size()).split(QLatin1Char(' '));
        if (fields.size() < 3)
            fail(QStringLiteral("esperava ARQUIVO, o tamanho, o SHA-256 e o nome"));
        const auto size = number(fields.at(0));
        // The size must fit qint64 because PublishedFile stores it signed.
        if (!size || *size > quint64(std::numeric_limits<qint64>::max()))
            fail(QStringLiteral("o tamanho não é um número"));
        const auto sha256 = hash(fields.at(1));
        if (!sha256)
            fail(QStringLiteral("o SHA-256 não tem 64 algarismos hexadecimais minúsculos"));
        const QString name = fields.mid(2).join(QLatin1Char(' '));
        if (!isWindowsFileName(name))
            fail(QStringLiteral("o nome \"%1\" não é um nome de arquivo válido, sem pasta")
                     .arg(name));
        return {name, qint64(*size), *sha256};
    }

    QString m_path;
    qsizetype m_line = 0;
};

} // namespace

PublicationManifest PublicationManifest::parse(const QByteArray& text, const QString& path) {
    return ManifestReader(path).read(text);
}

PublicationManifest PublicationManifest::fromFile(const QString& path) {
    // readSmallFile enforces the limit while reading; parse checks it again for text given to it
    // directly.
    const platform::SmallFileRead read = platform::readSmallFile(path, kMaxSize);
    const QString shown = QDir::toNativeSeparators(path);
    switch (read.status) {
    case platform::SmallFileRead::Status::Read:
        return parse(read.content, path);
    case platform::SmallFileRead::Status::Missing:
        throw Error(QStringLiteral("Não existe o manifesto %1.").arg(shown));
    case platform::SmallFileRead::Status::NotRegularFile:
        throw Error(QStringLiteral("O manifesto %1 não é um arquivo comum.").arg(shown));
    case platform::SmallFileRead::Status::TooLarge:
        throw Error(QStringLiteral("O manifesto %1 é grande demais: o limite é de %2 bytes.")
                        .arg(shown)
                        .arg(kMaxSize));
    case platform::SmallFileRead::Status::Failed:
        break;
    }
    throw Error(QStringLiteral("Não foi possível ler o manifesto %1: %2")
                    .arg(shown, QString::fromLocal8Bit(strerror(read.systemError))));
}

QByteArray PublicationManifest::text() const {
    // Lines are built in the order the reader expects: header, sequence, optional validity, then
    // the files.
    QStringList lines = {QString::fromLatin1(kHeader), kSequence + QString::number(sequence)};
    if (validUntil)
        lines.append(kValidUntil + timeText(*validUntil));
    for (const PublishedFile& file : files) {
        lines.append(kFile + QString::number(file.size) + QLatin1Char(' ') + hashText(file.sha256) +
                     QLatin1Char(' ') + file.name);
    }
    QByteArray text;
    for (const QString& line : lines)
        text += platform::toAnsi(line) + "\r\n";
    // What parse refuses is never written: a name Windows-1252 cannot hold,
    // a file listed twice, a hash of the wrong size.
    for (const PublishedFile& file : files) {
        // Converting the name to the code page and back shows whether the code page can hold every
        // one of its characters.
        if (file.sha256.size() != kHashSize ||
            platform::fromAnsi(platform::toAnsi(file.name)) != file.name)
            throw Error(
                QStringLiteral("O arquivo %1 não pode entrar no manifesto.").arg(file.name));
    }
    // The result is discarded, because only a throw matters here. Duplicate or invalid names and
    // an empty file list are refused before save writes anything, and kFileName stands in as the
    // path in any message.
    parse(text, QString::fromLatin1(kFileName));
    return text;
}

void PublicationManifest::save(const QString& path) const {
    // The replacement gets mode 0644; the status checks below turn each failure into an Error
    // naming the path.
    const platform::SmallFileWrite written = platform::replaceSmallFile(path, text(), 0644);
    const QString shown = QDir::toNativeSeparators(path);
    if (written.status == platform::SmallFileWrite::Status::NotRegularFile)
        throw Error(
            QStringLiteral("%1 não é um arquivo comum: o manifesto não foi gravado.").arg(shown));
    if (written.status == platform::SmallFileWrite::Status::Failed)
        throw Error(QStringLiteral("Não foi possível gravar o manifesto %1: %2")
                        .arg(shown, QString::fromLocal8Bit(strerror(written.systemError))));
}

} // namespace core::signing
