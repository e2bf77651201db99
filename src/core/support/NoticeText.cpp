#include "core/support/NoticeText.h"

namespace core {

QString noticeLine(const Notice& notice) {
    QString text = notice.text;
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return notice.caption + QLatin1Char('\t') + text;
}

} // namespace core
