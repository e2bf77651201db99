/*
 * Builds the VERSAO.XML catalogue as one string and converts it to Windows-1252 only at the end.
 * kFields drives both the METADATA header and every ROW. The values function turns a record into
 * strings in the same order, and cataloguePacket pairs those strings with kFields by index. It
 * runs checkText on each text field and escapes each value into an attribute. Any failed check
 * throws before anything is returned, so a caller never receives a partial packet.
 */
#include "core/publishing/CatalogueWriter.h"

#include "core/support/Error.h"
#include "platform/AnsiCodePage.h"

#include <QStringList>

namespace core::publishing {

namespace {

// One column of the packet. A nonzero width is both the WIDTH attribute written and the limit
// checkText enforces; a width of 0 skips both.
struct Field {
    const char* name;
    const char* type;
    int width; // 0: not a text
};

// This order is the column order of every ROW. It must match the list that values returns, because
// cataloguePacket pairs the two by index.
constexpr Field kFields[] = {
    {"ARQUIVO", "string", 60}, {"DESCRICAO", "string", 80},
    {"VERSAO", "r8", 0},       {"VERSAOSTR", "string", 30},
    {"DATA", "date", 0},       {"HORA", "time", 0},
    {"TAMANHO", "r8", 0},      {"ESTADO", "string", 2},
    {"USUARIO", "string", 60}, {"DATAHORAUPLOAD", "dateTime", 0},
};

// Makes text fit inside a double-quoted XML attribute. The four markup characters become entities.
// A control character below 0x20 becomes a numeric reference (a tab, 9, becomes &#9;), so
// attribute-value normalisation cannot turn it into a space. The apostrophe passes through because
// the quotes are double.
QString escaped(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            result += QLatin1String("&amp;");
            break;
        case u'<':
            result += QLatin1String("&lt;");
            break;
        case u'>':
            result += QLatin1String("&gt;");
            break;
        case u'"':
            result += QLatin1String("&quot;");
            break;
        default:
            if (c.unicode() < 0x20)
                result += QStringLiteral("&#%1;").arg(c.unicode());
            else
                result += c;
        }
    }
    return result;
}

// The values of one record, in the order of kFields.
QStringList values(const CatalogueRecord& record) {
    // VERSAO is written with no decimals (3 becomes "3") and TAMANHO with two (1536.5 becomes
    // "1536.50"). A missing date, time or size becomes an empty string, which the attribute still
    // carries.
    return {record.arquivo,
            record.descricao,
            QString::number(record.versao, 'f', 0),
            record.versaoStr,
            record.data ? record.data->toString(QStringLiteral("yyyyMMdd")) : QString(),
            record.hora ? record.hora->toString(QStringLiteral("HH:mm:ss")) : QString(),
            record.tamanho ? QString::number(*record.tamanho, 'f', 2) : QString(),
            record.estado,
            record.usuario,
            record.dataHoraUpload.toString(QStringLiteral("yyyyMMdd'T'HH:mm:sszzz"))};
}

void checkText(const CatalogueRecord& record, const Field& field, const QString& value) {
    // The length is counted in UTF-16 units of the unescaped value, so an ampersand counts as one
    // character however long its entity is.
    if (value.size() > field.width)
        throw Error(QStringLiteral("%1 de %2 tem mais de %3 caracteres: \"%4\".")
                        .arg(QLatin1String(field.name), record.arquivo)
                        .arg(field.width)
                        .arg(value));
    // A round trip through the code page shows whether every character has a Windows-1252 form; a
    // character without one comes back changed.
    if (platform::fromAnsi(platform::toAnsi(value)) != value)
        throw Error(QStringLiteral("%1 de %2 tem caracteres que o catálogo não grava: \"%3\".")
                        .arg(QLatin1String(field.name), record.arquivo, value));
}

} // namespace

QByteArray cataloguePacket(const std::vector<CatalogueRecord>& records) {
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\" "
                                  "standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\"><METADATA>"
                                  "<FIELDS>");
    for (const Field& field : kFields) {
        text += QStringLiteral("<FIELD attrname=\"%1\" fieldtype=\"%2\"")
                    .arg(QLatin1String(field.name), QLatin1String(field.type));
        if (field.width > 0)
            text += QStringLiteral(" WIDTH=\"%1\"").arg(field.width);
        text += QLatin1String("/>");
    }
    text += QLatin1String("</FIELDS><PARAMS/></METADATA><ROWDATA>\r\n");
    for (const CatalogueRecord& record : records) {
        const QStringList row = values(record);
        text += QLatin1String("<ROW");
        for (qsizetype i = 0; i < row.size(); ++i) {
            const Field& field = kFields[i];
            if (field.width > 0)
                checkText(record, field, row.at(i));
            text += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(field.name), escaped(row.at(i)));
        }
        text += QLatin1String("/>\r\n");
    }
    text += QLatin1String("</ROWDATA></DATAPACKET>\r\n");
    return platform::toAnsi(text);
}

} // namespace core::publishing
