/*
 * Tests runInOrder, which runs a given number of indexed jobs and passes each result to a receiver
 * in index order, whatever order the jobs finish in. The first test staggers the jobs' delays so
 * that later ones often finish first. The second throws from one job and checks that only a
 * gapless prefix of results reached the receiver before the failure came out. The third throws
 * from the receiver itself and checks that no further result is passed on.
 */
#include "core/publishing/OrderedWork.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using core::publishing::runInOrder;

namespace {

// Later jobs finish first, yet their results come out in order.
TEST(OrderedWorkTest, HandsResultsOverInOrder) {
    std::vector<int> seen;
    runInOrder<int>(
        12,
        [](int index) {
            // The delay cycles 0, 3, 2, 1 ms for indices 0, 1, 2, 3 (index 1 gives 11 % 4 = 3), so
            // within each group of four, index 3 tends to finish before 2 and 2 before 1.
            std::this_thread::sleep_for(std::chrono::milliseconds((12 - index) % 4));
            return index * 10;
        },
        [&seen](int index, int& result) {
            // Each result is passed on with the index of the job that produced it.
            EXPECT_EQ(result, index * 10);
            seen.push_back(index);
        });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// A failing job ends the work: the results before it are handed over, its
// failure is thrown, and nothing waits forever.
TEST(OrderedWorkTest, FirstFailureStopsTheWorkAndIsThrown) {
    for (const int failing : {0, 5, 11}) {
        std::vector<int> seen;
        EXPECT_THROW(runInOrder<int>(
                         12,
                         [failing](int index) {
                             if (index == failing)
                                 throw std::runtime_error("falhou");
                             return index;
                         },
                         [&seen](int index, int&) { seen.push_back(index); }),
                     std::runtime_error);
        // Results after the failing index may never be passed on, so the test only bounds the
        // count: with failing 0 nothing may be seen, and with 11 at most indices 0 to 10.
        EXPECT_LE(seen.size(), size_t(failing)) << failing;
        // Whatever was passed on must be the exact prefix 0, 1, 2, … with no gaps.
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], int(i));
    }
}

TEST(OrderedWorkTest, FailureOfTheReceiverStopsTheWork) {
    int handed = 0;
    EXPECT_THROW(runInOrder<int>(
                     50, [](int index) { return index; },
                     [&handed](int, int&) {
                         if (++handed == 3)
                             throw std::runtime_error("falhou");
                     }),
                 std::runtime_error);
    // Exactly three calls. The third throws, and no result reaches the receiver after it, even
    // though 50 jobs were asked for.
    EXPECT_EQ(handed, 3);
}

} // namespace
