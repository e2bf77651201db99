/*
 * Only the caption and the text go into the line; icon and ownership are dropped.
 */
#include "core/support/NoticeText.h"

#include "core/support/TabSeparatedText.h"

namespace core {

QString noticeLine(const Notice& notice) {
    return tabSeparatedLine({notice.caption, notice.text});
}

} // namespace core
