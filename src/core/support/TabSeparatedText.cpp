#include "core/support/TabSeparatedText.h"

namespace core {
namespace {

void appendEscaped(QString& line, const QString& field) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    for (const QChar c : field) {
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
            // The control characters all lie below U+00A0.
            if (c.category() == QChar::Other_Control) {
                line += QLatin1String("\\x");
                line += QLatin1Char(kHexDigits[c.unicode() >> 4]);
                line += QLatin1Char(kHexDigits[c.unicode() & 0xF]);
            } else {
                line += c;
            }
        }
    }
}

} // namespace

QString tabSeparatedLine(const QStringList& fields) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char('\t');
        appendEscaped(line, fields[i]);
    }
    return line;
}

} // namespace core
