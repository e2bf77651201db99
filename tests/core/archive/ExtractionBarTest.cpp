#include "core/archive/ExtractionBar.h"

#include <gtest/gtest.h>

namespace {

TEST(ExtractionBar, StartsEachMemberAtZeroWithItsSizeAsHint) {
    core::ExtractionBar bar;
    bar.startMember(1000);
    bar.advance(400);
    bar.startMember(5000000000);
    EXPECT_EQ(bar.total(), 2147483647);
    EXPECT_EQ(bar.position(), 0);
    EXPECT_EQ(bar.hint(), u"5000000000");
    bar.startMember(2147483647);
    EXPECT_EQ(bar.total(), 2147483647);
    EXPECT_EQ(bar.hint(), u"2147483647");
}

TEST(ExtractionBar, PlacesTheArchivePositionOnTheBar) {
    struct Case {
        qint64 size;
        qint64 archivePosition;
        int position;
    };
    const Case cases[] = {
        {1000, 0, 0},
        {1000, 400, 400},
        {1000, 1000, 1000},
        {1000, 1500, 1000}, // a later member of the archive: the bar stays full
        {2147483647, 2147483647, 2147483647},
        {0, 0, 0},
        // Too large for the bar: scaled, full when the position reaches the size.
        {3000000000, 3000000000, 2147483647},
        {3000000000, 1000000000, 715827882},
        {3000000000, 1500000000, 1073741824}, // 1073741823.5: ties go to even
        {4294967294, 5, 2},                   // 2.5: ties go to even
        {4294967294, 7, 4},                   // 3.5: ties go to even
        // Over 4 GiB the 64-bit product would overflow.
        {10737418240, 9000000000, 1799999999},
        {10737418240, 12000000000, 2147483647},
    };
    for (const Case& c : cases) {
        core::ExtractionBar bar;
        bar.startMember(c.size);
        bar.advance(c.archivePosition);
        EXPECT_EQ(bar.position(), c.position) << c.size << " " << c.archivePosition;
    }
}

TEST(ExtractionBar, ResetsThePositionAfterAnUnpacking) {
    core::ExtractionBar bar;
    bar.startMember(100);
    bar.advance(100);
    bar.reset();
    EXPECT_EQ(bar.position(), 0);
    EXPECT_EQ(bar.total(), 100);
}

} // namespace
