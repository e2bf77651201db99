/*
 * Builds one line of tab-separated text, escaping each field so that its content cannot pass for a
 * separator or a line end.
 */
#include "core/support/TabSeparatedText.h"

namespace core {
namespace {

// The control characters all lie below U+00A0, where only the printable
// ASCII characters go out as they are.
bool needsEscape(QChar c) {
    // The characters escaped are U+0000–U+001F, U+007F–U+009F and the backslash. So U+00E9 passes
    // as it is, while U+0085 becomes \x85.
    return c.unicode() < 0xA0 && (c.unicode() < 0x20 || c.unicode() >= 0x7F || c == u'\\');
}

void appendEscaped(QString& line, const QString& field) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (!needsEscape(c))
            continue;
        // The plain run since the last escape is copied in one go, and the next run starts after
        // this character.
        line += QStringView(field).sliced(plainStart, i - plainStart);
        plainStart = i + 1;
        switch (c.unicode()) {
        case u'\\':
            line += QLatin1String("\\\\");
            break;
        case u'\t':
            line += QLatin1String("\\t");
            break;
        case u'\n':
            line += QLatin1String("\\n");
            break;
        case u'\r':
            line += QLatin1String("\\r");
            break;
        default:
            line += QLatin1String("\\x");
            // c is below 0xA0, so c >> 4 is at most 9 and stays inside the table; U+001B gives
            // "\x1B".
            line += QLatin1Char(kHexDigits[c.unicode() >> 4]);
            line += QLatin1Char(kHexDigits[c.unicode() & 0xF]);
        }
    }
    line += QStringView(field).sliced(plainStart);
}

} // namespace

QString tabSeparatedLine(const QStringList& fields) {
    QString line;
    // The field count stands for the tabs plus one. Escapes can still make the line longer than
    // reserved.
    qsizetype length = fields.size();
    for (const QString& field : fields)
        length += field.size();
    line.reserve(length);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char('\t');
        appendEscaped(line, fields[i]);
    }
    return line;
}

} // namespace core
