/*
 * Maps the catalogue packet's ROW attribute names to fields and turns each attribute's text into a
 * typed value in a record, throwing Error when a value does not parse. A reader first looks a name
 * up with catalogueField, then passes the value to assignCatalogueField along with the row number
 * and error prefix. Before each new record it calls requireRoomForRecord. Texts are cut to a width
 * per field. Numbers take a fast plain-decimal path before a C-locale fallback, and dates and
 * times are read from fixed digit layouts.
 */
#include "core/discovery/CatalogueFields.h"

#include "core/discovery/CataloguePacketLimits.h"
#include "core/support/Error.h"
#include "core/support/FileNames.h"

#include <QLocale>
#include <charconv>
#include <cmath>

namespace core {
namespace {

// fieldName indexes this table by the enum's value, so the entries must stay in the same order as
// CatalogueField.
constexpr std::pair<QLatin1StringView, CatalogueField> kFields[] = {
    {QLatin1StringView("ARQUIVO"), CatalogueField::Arquivo},
    {QLatin1StringView("DESCRICAO"), CatalogueField::Descricao},
    {QLatin1StringView("VERSAO"), CatalogueField::Versao},
    {QLatin1StringView("VERSAOSTR"), CatalogueField::VersaoStr},
    {QLatin1StringView("DATA"), CatalogueField::Data},
    {QLatin1StringView("HORA"), CatalogueField::Hora},
    {QLatin1StringView("TAMANHO"), CatalogueField::Tamanho},
    {QLatin1StringView("ESTADO"), CatalogueField::Estado},
    {QLatin1StringView("USUARIO"), CatalogueField::Usuario},
    {QLatin1StringView("DATAHORAUPLOAD"), CatalogueField::Upload},
};

QLatin1StringView fieldName(CatalogueField field) {
    return kFields[static_cast<int>(field)].first;
}

// A linear, exact and case-sensitive comparison, so "arquivo" matches no field. The template lets
// both Latin-1 and UTF-16 names share one table.
template <typename Name>
std::optional<CatalogueField> fieldNamed(Name name) {
    for (const auto& [fieldName, field] : kFields) {
        if (name == fieldName)
            return field;
    }
    return std::nullopt;
}

// Only text fields are cut. The 0 of the other fields is never used, since their cases parse the
// whole value.
int textWidth(CatalogueField field) {
    switch (field) {
    case CatalogueField::Arquivo:
    case CatalogueField::Usuario:
        return 60;
    case CatalogueField::Descricao:
        return 80;
    case CatalogueField::VersaoStr:
        return 30;
    case CatalogueField::Estado:
        return 2;
    default:
        return 0;
    }
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool allDigits(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

// The value of a run of ASCII digits already checked.
int digitsValue(QStringView digits) {
    // There is no overflow check, because callers pass at most four digits.
    int value = 0;
    for (const QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

std::optional<QDate> parseDate(QStringView text) {
    if (text.size() != 8 || !allDigits(text))
        return std::nullopt;
    // The layout is YYYYMMDD, split 4+2+2. A month of 13 or a day of 32 makes QDate invalid and
    // gives nullopt.
    const QDate date(digitsValue(text.first(4)), digitsValue(text.sliced(4, 2)),
                     digitsValue(text.sliced(6, 2)));
    if (date.isValid())
        return date;
    // A packet writes a zero date (or no date) as zeros.
    return text == u"00000000" ? std::optional(CatalogueRecord::kZeroDate) : std::nullopt;
}

// "HH:MM", "HH:MM:SS" or "HH:MM:SSsss" (seconds and milliseconds as five digits).
std::optional<QTime> parseTime(QStringView text) {
    // There are only three lengths: 5 ("08:30"), 8 ("08:30:15") and 11 ("08:30:15250", where the
    // last three digits are milliseconds).
    if ((text.size() != 5 && text.size() != 8 && text.size() != 11) || text[2] != u':' ||
        (text.size() > 5 && text[5] != u':'))
        return std::nullopt;
    const QStringView hours = text.first(2);
    const QStringView minutes = text.sliced(3, 2);
    // Without seconds the time reads as zero seconds. For length 11 the view is five digits, for
    // example "15250", which gives 15 s and 250 ms.
    const QStringView seconds = text.size() > 5 ? text.sliced(6) : QStringView(u"00");
    if (!allDigits(hours) || !allDigits(minutes) || !allDigits(seconds))
        return std::nullopt;
    const int milliseconds = seconds.size() == 5 ? digitsValue(seconds.sliced(2)) : 0;
    const QTime time(digitsValue(hours), digitsValue(minutes), digitsValue(seconds.first(2)),
                     milliseconds);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

// Text before 'T' must be a full date. With no 'T' the value is midnight, and both forms are taken
// as UTC.
std::optional<QDateTime> parseDateTime(QStringView text) {
    const qsizetype t = text.indexOf(u'T');
    const auto date = parseDate(t < 0 ? text : text.first(t));
    if (!date)
        return std::nullopt;
    if (t < 0)
        return QDateTime(*date, QTime(0, 0), Qt::UTC);
    const auto time = parseTime(text.sliced(t + 1));
    return time ? std::optional(QDateTime(*date, *time, Qt::UTC)) : std::nullopt;
}

// A plain decimal ("-12.50") as every catalogue writes its numbers, without
// the general parser's cost; nullopt for any other form.
std::optional<double> parsePlainDecimal(QStringView text) {
    // The buffer is zero-filled and holds at most 31 characters, so from_chars never reads past
    // what the loop copied.
    char digits[32] = {};
    if (text.isEmpty() || text.size() >= qsizetype(sizeof digits))
        return std::nullopt;
    bool sawDigit = false;
    bool sawPoint = false;
    // A '-' is accepted only first. A single '.' is accepted only after a digit and before the
    // last character, so "-12.50" passes here while ".5" and "5." fall through to parseNumber.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isAsciiDigit(c))
            sawDigit = true;
        else if (c == u'.' && !sawPoint && sawDigit && i + 1 < text.size())
            sawPoint = true;
        else if (c != u'-' || i != 0)
            return std::nullopt;
        digits[i] = char(c.unicode());
    }
    double value = 0;
    // ptr must reach the end of the text. A lone "-" has no digit and is refused.
    const auto result = std::from_chars(digits, digits + text.size(), value);
    if (!sawDigit || result.ec != std::errc() || result.ptr != digits + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseNumber(QStringView text) {
    if (const auto plain = parsePlainDecimal(text))
        return plain;
    // This is the fallback for forms the plain path refuses. It reads the trimmed text in the C
    // locale and rejects group separators, so "1e3" gives 1000 but "1,000" fails. An infinite
    // result is also refused.
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// Builds the message from prefix, the 1-based row, the attribute name and the uncut value.
[[noreturn]] void badValue(const QString& prefix, qsizetype row, QLatin1StringView name,
                           QStringView value, const char* kind) {
    throw Error(prefix + QStringLiteral("registro %1, campo %2: o valor \"%3\" não é %4.")
                             .arg(row)
                             .arg(name, value, QString::fromUtf8(kind)));
}

} // namespace

std::optional<CatalogueField> catalogueField(QLatin1StringView name) {
    return fieldNamed(name);
}

std::optional<CatalogueField> catalogueField(QStringView name) {
    return fieldNamed(name);
}

// Text fields keep a cut copy. Numbers, dates and times are parsed from the full value, so an
// overlong number is refused instead of being cut.
void assignCatalogueField(CatalogueRecord& record, CatalogueField field, QStringView value,
                          qsizetype row, const QString& prefix) {
    const QLatin1StringView name = fieldName(field);
    // With a width of 60, for example, a 70-character ARQUIVO keeps its first 60 characters. The
    // name check then runs on those.
    const QStringView text = value.left(textWidth(field));
    switch (field) {
    case CatalogueField::Arquivo:
        record.arquivo = text.toString();
        // The name is joined to the executables folder and must stay in it. A
        // row without a name names no file at all.
        if (!record.arquivo.trimmed().isEmpty() && !isPlainFileName(record.arquivo))
            badValue(prefix, row, name, value, "um nome de arquivo sem pasta");
        break;
    case CatalogueField::Descricao:
        record.descricao = text.toString();
        break;
    case CatalogueField::VersaoStr:
        record.versaoStr = text.toString();
        break;
    case CatalogueField::Estado:
        record.estado = text.toString();
        break;
    case CatalogueField::Usuario:
        record.usuario = text.toString();
        break;
    case CatalogueField::Versao:
    case CatalogueField::Tamanho: {
        const auto number = parseNumber(value);
        if (!number)
            badValue(prefix, row, name, value, "um número");
        if (field == CatalogueField::Versao)
            record.versao = *number;
        else
            record.tamanho = *number;
        break;
    }
    case CatalogueField::Data: {
        const auto date = parseDate(value);
        if (!date)
            badValue(prefix, row, name, value, "uma data (AAAAMMDD)");
        // DATA is stored as an optional, while DATAHORAUPLOAD stores the dereferenced value.
        record.data = date;
        break;
    }
    case CatalogueField::Hora: {
        const auto time = parseTime(value);
        if (!time)
            badValue(prefix, row, name, value, "uma hora (HH:MM:SS)");
        record.hora = time;
        break;
    }
    case CatalogueField::Upload: {
        const auto dateTime = parseDateTime(value);
        if (!dateTime)
            badValue(prefix, row, name, value, "uma data e hora (AAAAMMDDTHH:MM:SS)");
        record.dataHoraUpload = *dateTime;
        break;
    }
    }
}

// Called before a record is added. With kMaxRecords already read it throws, so a packet yields at
// most kMaxRecords records.
void requireRoomForRecord(qsizetype count, const QString& prefix) {
    if (count >= kMaxRecords)
        throw Error(prefix +
                    QStringLiteral("o arquivo passa de %1 registros.")
                        .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(kMaxRecords)));
}

} // namespace core
