#pragma once

#include <QtGlobal>
#include <algorithm>
#include <limits>

namespace core {

// Byte counts as positions of a progress bar, whose range is an int: counts
// too large for it are scaled down by the same power of two as the total.
class BarScale {
public:
    explicit BarScale(qint64 total = 0) {
        while ((total >> m_shift) > std::numeric_limits<int>::max())
            ++m_shift;
    }

    int operator()(qint64 bytes) const {
        return static_cast<int>(
            std::min<qint64>(bytes >> m_shift, std::numeric_limits<int>::max()));
    }

private:
    int m_shift = 0;
};

} // namespace core
