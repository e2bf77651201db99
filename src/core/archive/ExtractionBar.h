#pragma once

#include <QString>

namespace core {

// The arithmetic of the extraction bar: what its total, position and hint
// become on the two extraction notifications. The window only assigns them.
class ExtractionBar {
public:
    static constexpr int kLargest = 2147483647;

    // A member of size bytes starts: the total is its size, clamped to the
    // largest 32-bit number; the position 0; the hint the size in decimal.
    void startMember(qint64 size);
    // The archive position p was reached: with a size that fits the bar,
    // p itself; otherwise p scaled to the bar, rounded to the nearest whole
    // number (ties to even), full when p equals the size. The position never
    // leaves the bar's range, as the toolkit's bar holds it.
    void advance(qint64 archivePosition);
    // The position back to 0, after each unpacking.
    void reset() { m_position = 0; }

    int total() const { return m_total; }
    int position() const { return m_position; }
    QString hint() const { return m_hint; }

private:
    int m_total = 0;
    int m_position = 0;
    QString m_hint;
};

} // namespace core
