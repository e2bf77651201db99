/*
 * Tests that FirebirdReference calls release() exactly once on each object it holds, using
 * CountedInterface to count the calls. Reset and destruction each release the object held; a move
 * assignment releases the replaced object and hands the held one on; forget() drops an object
 * without releasing it.
 */
#include "core/repository/firebird/FirebirdReference.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

// Counts the references given back, as a Firebird interface would.
struct CountedInterface {
    int releases = 0;
    void release() { ++releases; }
};

using Reference = core::FirebirdReference<CountedInterface>;

TEST(FirebirdReference, ReleasesWhatItHoldsOnceWhenResetOrGone) {
    CountedInterface first;
    CountedInterface second;
    {
        Reference reference(&first);
        // reset releases the first object at once and takes ownership of the second.
        reference.reset(&second);
        EXPECT_EQ(first.releases, 1);
        EXPECT_EQ(second.releases, 0);
    }
    EXPECT_EQ(first.releases, 1);
    EXPECT_EQ(second.releases, 1);
}

TEST(FirebirdReference, AMoveHandsTheReferenceOverAndReleasesTheOneReplaced) {
    CountedInterface held;
    CountedInterface replaced;
    {
        Reference from(&held);
        Reference to(&replaced);
        to = std::move(from);
        EXPECT_EQ(replaced.releases, 1);
        // A moved-from reference tests false and holds nothing, so its destruction releases
        // nothing.
        EXPECT_FALSE(from);
        Reference last(std::move(to));
        EXPECT_FALSE(to);
        EXPECT_EQ(last.get(), &held);
        // Two moves handed the reference on without releasing held; only the destruction of last
        // does.
        EXPECT_EQ(held.releases, 0);
    }
    EXPECT_EQ(held.releases, 1);
}

TEST(FirebirdReference, AnObjectReleasedByItsOwnCallIsForgottenNotReleasedAgain) {
    CountedInterface ended;
    {
        Reference reference(&ended);
        // forget drops the pointer without calling release, for an object its own call has already
        // ended.
        reference.forget();
        EXPECT_FALSE(reference);
    }
    EXPECT_EQ(ended.releases, 0);
}

} // namespace
