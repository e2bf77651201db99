#include "core/discovery/CataloguePacketReader.h"

#include "core/discovery/CatalogueFields.h"
#include "core/discovery/CataloguePacketLimits.h"
#include "core/discovery/CataloguePacketScanner.h"
#include "core/support/Error.h"
#include "platform/AnsiCodePage.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace core {
namespace {

// The XML reader compares each attribute of a tag with the ones before it, so
// a tag costs the square of its length: it is given the text in pieces, and a
// token longer than kMaxTokenLength characters is refused as soon as it is
// (at most a piece later).
constexpr qsizetype kPieceLength = 4096;

const char* const kUtf8Bom = "\xEF\xBB\xBF";

// The start of every error: which catalogue could not be read.
QString errorPrefix(const QString& fileName) {
    if (fileName.isEmpty())
        return QStringLiteral("O catálogo de versões não pôde ser lido: ");
    return QStringLiteral("O catálogo de versões %1 não pôde ser lido: ").arg(fileName);
}

// How a packet's bytes are read, as its first bytes tell: by its byte order
// mark or its declared encoding. Bytes that are not valid UTF-8 were written
// in Windows-1252, whatever the packet declares: an editor or a tool may keep
// a declaration of UTF-8 over Windows-1252 text, while Windows-1252 text
// that is not plain ASCII is hardly ever valid UTF-8 by chance.
struct PacketHead {
    enum { Utf8OrAnsi, Ansi, Utf16 } encoding;
    qsizetype bomSize = 0; // a UTF-8 byte order mark before the text
};

// The declaration is looked for this far.
constexpr qsizetype kHeadLength = 200;

PacketHead packetHead(QByteArrayView head, const QString& prefix) {
    if (head.startsWith(kUtf8Bom))
        return {PacketHead::Utf8OrAnsi, 3};
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return {PacketHead::Utf16};
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])"));
    const auto match =
        declaration.match(QString::fromLatin1(head.first(std::min(head.size(), kHeadLength))));
    if (!match.hasMatch())
        return {PacketHead::Utf8OrAnsi};
    const QString encoding = match.captured(1).toLower();
    if (encoding == QLatin1String("utf-8") || encoding == QLatin1String("utf8"))
        return {PacketHead::Utf8OrAnsi};
    if (encoding == QLatin1String("windows-1252") || encoding == QLatin1String("cp1252") ||
        encoding == QLatin1String("iso-8859-1") || encoding == QLatin1String("latin1") ||
        encoding == QLatin1String("us-ascii"))
        return {PacketHead::Ansi};
    throw Error(prefix + QStringLiteral("a codificação \"%1\" não é suportada.").arg(encoding));
}

void seekTo(QIODevice& device, qint64 pos, const QString& prefix) {
    if (!device.seek(pos))
        throw Error(prefix + device.errorString());
}

// Scans a file that may be UTF-8 as UTF-8, checking the bytes as they are
// read, so that the file is read once when it is; when it turns out not to
// be (what was scanned, records or error, is then void), scans it again as
// Windows-1252.
std::optional<std::vector<CatalogueRecord>> scanUtf8OrAnsiFile(QIODevice& file, qint64 start,
                                                               const QString& prefix) {
    {
        CataloguePacketWindow window(file, prefix, true);
        try {
            auto records = scanCataloguePacket(window, PacketBytes::Utf8, prefix);
            if (window.isUtf8ToTheEnd())
                return records;
        } catch (const Error&) {
            if (window.isUtf8ToTheEnd())
                throw;
        }
    }
    seekTo(file, start, prefix);
    CataloguePacketWindow window(file, prefix);
    return scanCataloguePacket(window, PacketBytes::Ansi, prefix);
}

// The whole device, from its start.
QByteArray readWhole(QIODevice& device, const QString& prefix) {
    seekTo(device, 0, prefix);
    QByteArray whole = device.readAll();
    if (!device.atEnd())
        throw Error(prefix + device.errorString());
    return whole;
}

// The packet's bytes, without a UTF-8 byte order mark, and how to read them.
struct PacketBytesRead {
    QByteArrayView bytes;
    enum { Utf8, Ansi, Utf16 } encoding;
};

PacketBytesRead packetEncoding(const QByteArray& packet, const QString& prefix) {
    const PacketHead head = packetHead(packet, prefix);
    const QByteArrayView text = QByteArrayView(packet).sliced(head.bomSize);
    switch (head.encoding) {
    case PacketHead::Utf8OrAnsi:
        return {text, text.isValidUtf8() ? PacketBytesRead::Utf8 : PacketBytesRead::Ansi};
    case PacketHead::Ansi:
        return {text, PacketBytesRead::Ansi};
    case PacketHead::Utf16:
        break;
    }
    return {packet, PacketBytesRead::Utf16};
}

QString decodePacket(const PacketBytesRead& packet) {
    switch (packet.encoding) {
    case PacketBytesRead::Utf8:
        return QString::fromUtf8(packet.bytes);
    case PacketBytesRead::Ansi:
        return platform::fromAnsi(packet.bytes);
    case PacketBytesRead::Utf16:
        break;
    }
    QStringDecoder decoder(QStringDecoder::Utf16);
    return decoder(packet.bytes);
}

// The general reader, for what the one-pass scanner leaves to it: reads the
// packet in one pass, giving it to the XML reader in pieces. It
// keeps count of the depth itself, since the XML reader's own skipping would
// follow a document down any depth, and refuses a document type declaration:
// the packet never has one, and its entities could make a small file expand
// without bound.
class XmlPacketReader {
public:
    XmlPacketReader(QString text, const QString& prefix)
        : m_text(std::move(text))
        , m_prefix(prefix) {}

    std::vector<CatalogueRecord> parse() {
        // What a broken download leaves most often.
        if (QStringView(m_text).trimmed().isEmpty())
            throw Error(m_prefix + QStringLiteral("o arquivo está vazio."));
        if (!nextStartElement() || m_xml.name() != u"DATAPACKET") {
            failIfMalformed();
            throw Error(m_prefix + QStringLiteral("o elemento DATAPACKET não foi encontrado."));
        }
        bool sawRows = false;
        while (nextStartElement()) {
            if (m_xml.name() == u"ROWDATA") {
                sawRows = true;
                readRows();
            } else {
                skipElement();
            }
        }
        failIfMalformed();
        if (!sawRows)
            throw Error(m_prefix + QStringLiteral("o elemento ROWDATA não foi encontrado."));
        return std::move(m_records);
    }

private:
    // The next child of the current element: true on its start, false at the
    // end of the current element or of the document.
    bool nextStartElement() {
        for (;;) {
            switch (nextToken()) {
            case QXmlStreamReader::StartElement:
                if (++m_depth > kMaxDepth)
                    throw Error(m_prefix +
                                QStringLiteral("os elementos passam de %1 níveis.").arg(kMaxDepth));
                return true;
            case QXmlStreamReader::EndElement:
                --m_depth;
                return false;
            case QXmlStreamReader::DTD:
                throw Error(m_prefix + QStringLiteral("o arquivo traz uma declaração de tipo de "
                                                      "documento (DOCTYPE), que o catálogo não "
                                                      "usa."));
            case QXmlStreamReader::EndDocument:
            case QXmlStreamReader::Invalid:
                return false;
            default:
                break;
            }
        }
    }

    // The next token, handing the reader the next piece of the text each
    // time it runs out.
    QXmlStreamReader::TokenType nextToken() {
        for (;;) {
            const QXmlStreamReader::TokenType type = m_xml.readNext();
            const bool starved = type == QXmlStreamReader::Invalid &&
                                 m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError &&
                                 m_given < m_text.size();
            const qsizetype reached = starved ? m_given : m_xml.characterOffset();
            if (reached - m_tokenEnd > kMaxTokenLength)
                throw Error(m_prefix +
                            QStringLiteral("uma marca ou um texto passa de %1 caracteres.")
                                .arg(kMaxTokenLength));
            if (!starved) {
                m_tokenEnd = reached;
                return type;
            }
            givePiece();
        }
    }

    void givePiece() {
        qsizetype end = std::min(m_given + kPieceLength, m_text.size());
        // A piece never ends between the two halves of a surrogate pair.
        if (m_text.at(end - 1).isHighSurrogate() && end < m_text.size())
            ++end;
        m_xml.addData(m_text.mid(m_given, end - m_given));
        m_given = end;
    }

    // Reads up to the end of the element just started.
    void skipElement() {
        while (nextStartElement())
            skipElement();
    }

    void readRows() {
        while (nextStartElement()) {
            if (m_xml.name() == u"ROW")
                readRow();
            skipElement();
        }
    }

    void readRow() {
        requireRoomForRecord(qsizetype(m_records.size()), m_prefix);
        CatalogueRecord record;
        const qsizetype row = static_cast<qsizetype>(m_records.size()) + 1;
        for (const QXmlStreamAttribute& attribute : m_xml.attributes()) {
            if (const auto field = catalogueField(attribute.name()))
                assignCatalogueField(record, *field, attribute.value(), row, m_prefix);
        }
        m_records.push_back(std::move(record));
    }

    void failIfMalformed() {
        if (m_xml.hasError())
            throw Error(m_prefix + QStringLiteral("XML malformado na linha %1, coluna %2 (%3).")
                                       .arg(m_xml.lineNumber())
                                       .arg(m_xml.columnNumber())
                                       .arg(m_xml.errorString()));
    }

    QString m_text;
    qsizetype m_given = 0;    // characters handed to the reader
    qsizetype m_tokenEnd = 0; // where the last token ended
    QXmlStreamReader m_xml;
    QString m_prefix;
    int m_depth = 0;
    std::vector<CatalogueRecord> m_records;
};

} // namespace

std::vector<CatalogueRecord> readCataloguePacket(const QByteArray& packet,
                                                 const QString& fileName) {
    const QString prefix = errorPrefix(fileName);
    const PacketBytesRead read = packetEncoding(packet, prefix);
    if (read.encoding != PacketBytesRead::Utf16) {
        const PacketBytes encoding =
            read.encoding == PacketBytesRead::Utf8 ? PacketBytes::Utf8 : PacketBytes::Ansi;
        CataloguePacketWindow window(read.bytes);
        if (auto records = scanCataloguePacket(window, encoding, prefix))
            return std::move(*records);
    }
    return XmlPacketReader(decodePacket(read), prefix).parse();
}

std::vector<CatalogueRecord> readCatalogueFile(QIODevice& file, const QString& fileName) {
    const QString prefix = errorPrefix(fileName);
    const PacketHead head = packetHead(file.peek(kHeadLength), prefix);
    if (head.encoding != PacketHead::Utf16) {
        seekTo(file, head.bomSize, prefix);
        std::optional<std::vector<CatalogueRecord>> records;
        if (head.encoding == PacketHead::Utf8OrAnsi) {
            records = scanUtf8OrAnsiFile(file, head.bomSize, prefix);
        } else {
            CataloguePacketWindow window(file, prefix);
            records = scanCataloguePacket(window, PacketBytes::Ansi, prefix);
        }
        if (records)
            return std::move(*records);
    }
    return readCataloguePacketAsXml(readWhole(file, prefix), fileName);
}

std::vector<CatalogueRecord> readCataloguePacketAsXml(const QByteArray& packet,
                                                      const QString& fileName) {
    const QString prefix = errorPrefix(fileName);
    return XmlPacketReader(decodePacket(packetEncoding(packet, prefix)), prefix).parse();
}

} // namespace core
