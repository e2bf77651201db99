#include "core/archive/ExtractionBar.h"

#include <algorithm>

namespace core {
namespace {

// total × p / s, rounded to the nearest whole number with ties to even. The
// product is formed in 128 bits: a member over 4 GiB would overflow 64.
qint64 scaled(qint64 total, qint64 p, qint64 s) {
    __extension__ using Wide = __int128;
    const Wide product = Wide(total) * p;
    Wide quotient = product / s;
    const Wide twiceRemainder = (product % s) * 2;
    if (twiceRemainder > s || (twiceRemainder == s && quotient % 2 != 0))
        ++quotient;
    return static_cast<qint64>(quotient);
}

} // namespace

void ExtractionBar::startMember(qint64 size) {
    m_position = 0;
    m_total = static_cast<int>(std::clamp<qint64>(size, 0, kLargest));
    m_hint = QString::number(size);
}

void ExtractionBar::advance(qint64 archivePosition) {
    const qint64 s = m_hint.toLongLong();
    const qint64 p = archivePosition;
    qint64 position = 0;
    if (s == m_total)
        position = p;
    else if (s == p)
        position = m_total;
    else if (s > 0)
        position = scaled(m_total, p, s);
    m_position = static_cast<int>(std::clamp<qint64>(position, 0, m_total));
}

} // namespace core
