#include "core/discovery/CataloguePacketReader.h"

#include "core/support/Error.h"
#include "core/support/FileNames.h"
#include "platform/AnsiCodePage.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <cmath>

namespace core {
namespace {

// The catalogue packet goes four levels deep (DATAPACKET, METADATA, FIELDS,
// FIELD); nested datasets would add a few more. A deeper document is refused
// as soon as it goes deeper, before the XML reader's element stack grows
// with it.
constexpr int kMaxDepth = 8;

// The XML reader compares each attribute of a tag with the ones before it, so
// a tag costs the square of its length: it is given the text in pieces, and a
// token longer than kMaxTokenLength characters is refused as soon as it is
// (at most a piece later). A row of the packet takes a few hundred.
constexpr qsizetype kPieceLength = 4096;
constexpr qsizetype kMaxTokenLength = 4096;

const char* const kUtf8Bom = "\xEF\xBB\xBF";

enum class Field {
    Arquivo,
    Descricao,
    Versao,
    VersaoStr,
    Data,
    Hora,
    Tamanho,
    Estado,
    Usuario,
    Upload
};

struct FieldDefinition {
    Field field;
    int width; // text fields only
};

const QHash<QString, FieldDefinition>& knownFields() {
    static const QHash<QString, FieldDefinition> fields = {
        {QStringLiteral("ARQUIVO"), {Field::Arquivo, 60}},
        {QStringLiteral("DESCRICAO"), {Field::Descricao, 80}},
        {QStringLiteral("VERSAO"), {Field::Versao, 0}},
        {QStringLiteral("VERSAOSTR"), {Field::VersaoStr, 30}},
        {QStringLiteral("DATA"), {Field::Data, 0}},
        {QStringLiteral("HORA"), {Field::Hora, 0}},
        {QStringLiteral("TAMANHO"), {Field::Tamanho, 0}},
        {QStringLiteral("ESTADO"), {Field::Estado, 2}},
        {QStringLiteral("USUARIO"), {Field::Usuario, 60}},
        {QStringLiteral("DATAHORAUPLOAD"), {Field::Upload, 0}},
    };
    return fields;
}

bool allDigits(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(),
                                          [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

std::optional<QDate> parseDate(QStringView text) {
    if (text.size() != 8 || !allDigits(text))
        return std::nullopt;
    const QDate date(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
    if (date.isValid())
        return date;
    // A packet writes a zero date (or no date) as zeros.
    return text == u"00000000" ? std::optional(CatalogueRecord::kZeroDate) : std::nullopt;
}

// "HH:MM", "HH:MM:SS" or "HH:MM:SSsss" (seconds and milliseconds as five digits).
std::optional<QTime> parseTime(QStringView text) {
    const QList<QStringView> parts = text.split(u':');
    if (parts.size() < 2 || parts.size() > 3 || parts[0].size() != 2 || parts[1].size() != 2 ||
        !allDigits(parts[0]) || !allDigits(parts[1]))
        return std::nullopt;
    int seconds = 0;
    int milliseconds = 0;
    if (parts.size() == 3) {
        const QStringView tail = parts[2];
        if ((tail.size() != 2 && tail.size() != 5) || !allDigits(tail))
            return std::nullopt;
        seconds = tail.left(2).toInt();
        milliseconds = tail.size() == 5 ? tail.mid(2).toInt() : 0;
    }
    const QTime time(parts[0].toInt(), parts[1].toInt(), seconds, milliseconds);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

std::optional<QDateTime> parseDateTime(QStringView text) {
    const qsizetype t = text.indexOf(u'T');
    const auto date = parseDate(t < 0 ? text : text.left(t));
    if (!date)
        return std::nullopt;
    if (t < 0)
        return QDateTime(*date, QTime(0, 0));
    const auto time = parseTime(text.mid(t + 1));
    return time ? std::optional(QDateTime(*date, *time)) : std::nullopt;
}

std::optional<double> parseNumber(const QString& text) {
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// The start of every error: which catalogue could not be read.
QString errorPrefix(const QString& fileName) {
    if (fileName.isEmpty())
        return QStringLiteral("O catálogo de versões não pôde ser lido: ");
    return QStringLiteral("O catálogo de versões %1 não pôde ser lido: ").arg(fileName);
}

[[noreturn]] void badValue(const QString& prefix, qsizetype row, const QString& name,
                           const QString& value, const char* kind) {
    throw Error(prefix + QStringLiteral("registro %1, campo %2: o valor \"%3\" não é %4.")
                             .arg(row)
                             .arg(name, value, QString::fromUtf8(kind)));
}

void assign(CatalogueRecord& record, const QString& name, const FieldDefinition& definition,
            const QString& value, qsizetype row, const QString& prefix) {
    switch (definition.field) {
    case Field::Arquivo:
        record.arquivo = value.left(definition.width);
        // The name is joined to the executables folder and must stay in it. A
        // row without a name names no file at all.
        if (!record.arquivo.trimmed().isEmpty() && !isPlainFileName(record.arquivo))
            badValue(prefix, row, name, value, "um nome de arquivo sem pasta");
        break;
    case Field::Descricao:
        record.descricao = value.left(definition.width);
        break;
    case Field::VersaoStr:
        record.versaoStr = value.left(definition.width);
        break;
    case Field::Estado:
        record.estado = value.left(definition.width);
        break;
    case Field::Usuario:
        record.usuario = value.left(definition.width);
        break;
    case Field::Versao:
    case Field::Tamanho: {
        const auto number = parseNumber(value);
        if (!number)
            badValue(prefix, row, name, value, "um número");
        if (definition.field == Field::Versao)
            record.versao = *number;
        else
            record.tamanho = *number;
        break;
    }
    case Field::Data: {
        const auto date = parseDate(value);
        if (!date)
            badValue(prefix, row, name, value, "uma data (AAAAMMDD)");
        record.data = date;
        break;
    }
    case Field::Hora: {
        const auto time = parseTime(value);
        if (!time)
            badValue(prefix, row, name, value, "uma hora (HH:MM:SS)");
        record.hora = time;
        break;
    }
    case Field::Upload: {
        const auto dateTime = parseDateTime(value);
        if (!dateTime)
            badValue(prefix, row, name, value, "uma data e hora (AAAAMMDDTHH:MM:SS)");
        record.dataHoraUpload = *dateTime;
        break;
    }
    }
}

// Bytes that are not valid UTF-8 were written in Windows-1252, whatever the
// packet declares: an editor or a tool may keep a declaration of UTF-8 over
// Windows-1252 text, while Windows-1252 text that is not plain ASCII is
// hardly ever valid UTF-8 by chance.
QString fromUtf8OrAnsi(const QByteArray& packet) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(packet); // without a leading byte order mark
    if (!utf8.hasError())
        return text;
    return platform::fromAnsi(packet.startsWith(kUtf8Bom) ? packet.mid(3) : packet);
}

// The packet as text, by its byte order mark, its declared encoding or the
// UTF-8 test.
QString decodePacket(const QByteArray& packet, const QString& prefix) {
    if (packet.startsWith(kUtf8Bom))
        return fromUtf8OrAnsi(packet);
    if (packet.startsWith("\xFF\xFE") || packet.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16);
        return decoder(packet);
    }
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])"));
    const auto match = declaration.match(QString::fromLatin1(packet.left(200)));
    if (match.hasMatch()) {
        const QString encoding = match.captured(1).toLower();
        if (encoding == QLatin1String("utf-8") || encoding == QLatin1String("utf8"))
            return fromUtf8OrAnsi(packet);
        if (encoding == QLatin1String("windows-1252") || encoding == QLatin1String("cp1252") ||
            encoding == QLatin1String("iso-8859-1") || encoding == QLatin1String("latin1") ||
            encoding == QLatin1String("us-ascii"))
            return platform::fromAnsi(packet);
        throw Error(prefix + QStringLiteral("a codificação \"%1\" não é suportada.").arg(encoding));
    }
    return fromUtf8OrAnsi(packet);
}

// Reads the packet in one pass, giving it to the XML reader in pieces. It
// keeps count of the depth itself, since the XML reader's own skipping would
// follow a document down any depth, and refuses a document type declaration:
// the packet never has one, and its entities could make a small file expand
// without bound.
class PacketParser {
public:
    PacketParser(QString text, const QString& prefix)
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
        CatalogueRecord record;
        const qsizetype row = static_cast<qsizetype>(m_records.size()) + 1;
        for (const QXmlStreamAttribute& attribute : m_xml.attributes()) {
            const QString name = attribute.name().toString();
            const auto definition = knownFields().constFind(name);
            if (definition != knownFields().cend())
                assign(record, name, *definition, attribute.value().toString(), row, m_prefix);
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
    return PacketParser(decodePacket(packet, prefix), prefix).parse();
}

} // namespace core
