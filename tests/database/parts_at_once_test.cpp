// Cutting work into parts that run side by side: the key ranges of a read in
// parts, the runs of parts, and the memory their threads fill.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/data/database/parts_at_once.h"

namespace {

constexpr qint64 kFirst = std::numeric_limits<qint64>::min();
constexpr qint64 kLast = std::numeric_limits<qint64>::max();

struct SpanCase {
    qint64 lowest;
    qint64 highest;
    std::size_t parts;
    std::size_t expectedRanges;
};

class KeyRangesTest : public ::testing::TestWithParam<SpanCase> {};

// Every key there can be is in exactly one range, in order, and the span is
// cut into the parts asked for, never into more than it has keys.
TEST_P(KeyRangesTest, HoldEveryKeyOnceInOrder) {
    const SpanCase c = GetParam();
    const auto ranges = keyRanges(c.lowest, c.highest, c.parts);
    ASSERT_EQ(ranges.size(), c.expectedRanges);
    EXPECT_EQ(ranges.front().first, kFirst);
    EXPECT_EQ(ranges.back().second, kLast);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_LE(ranges[i].first, ranges[i].second) << "range " << i;
        if (i > 0) {
            EXPECT_EQ(ranges[i].first, ranges[i - 1].second + 1) << "range " << i;
        }
        if (i > 0 && i + 1 < ranges.size()) {
            // The inner bounds stay inside the span.
            EXPECT_GT(ranges[i].first, c.lowest) << "range " << i;
            EXPECT_LE(ranges[i].second, c.highest) << "range " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spans, KeyRangesTest,
    ::testing::Values(SpanCase{1, 100000, 7, 7}, SpanCase{1, 3, 7, 3}, SpanCase{5, 5, 7, 1},
                      SpanCase{9, 2, 7, 1}, SpanCase{1, 100000, 1, 1}, SpanCase{1, 100000, 0, 1},
                      SpanCase{kFirst, kLast, 4, 4}, SpanCase{-10, 10, 2, 2},
                      SpanCase{kLast - 1, kLast, 3, 2}));

TEST(KeySpanWidth, CountsTheKeysBoundedToACount) {
    EXPECT_EQ(keySpanWidth(1, 100000), 100000u);
    EXPECT_EQ(keySpanWidth(5, 5), 1u);
    EXPECT_EQ(keySpanWidth(6, 5), 0u);
    EXPECT_EQ(keySpanWidth(kFirst, kLast), std::numeric_limits<std::size_t>::max());
}

TEST(PartsFor, FewItemsAreOnePartAndManyAreAtLeastTwo) {
    EXPECT_EQ(partsFor(0, 8192), 1u);
    EXPECT_EQ(partsFor(16383, 8192), 1u);
    EXPECT_GE(partsFor(1u << 30, 8192), 2u);
    EXPECT_EQ(partsFor(100, 0), partsFor(100, 1));
}

TEST(PartsAtOnce, EveryPartRunsOnceAndTheFirstErrorComesBack) {
    std::vector<std::atomic<int>> runs(64);
    runPartsAtOnce(runs.size(), [&](std::size_t i) { ++runs[i]; });
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << "part " << i;

    std::atomic<int> ran{0};
    EXPECT_THROW(runPartsAtOnce(8,
                                [&](std::size_t i) {
                                    ++ran;
                                    if (i == 3) throw std::runtime_error("part 3");
                                }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 8) << "the other parts still ran";
}

// A large block starts on a large page's bound; small ones keep the element's
// alignment, and both grow a vector without writing its new elements.
TEST(Unwritten, LargeBlocksStartOnALargePage) {
    std::vector<std::uint32_t, Unwritten<std::uint32_t>> large;
    large.resize(8u << 20);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large.data()) % (2u << 20), 0u);
    large.back() = 7;
    EXPECT_EQ(large.back(), 7u);
    std::vector<char, Unwritten<char>> small{'a', 'b'};
    small.insert(small.end(), 3, 'c');
    EXPECT_EQ(std::string(small.begin(), small.end()), "abccc");
}

}  // namespace
