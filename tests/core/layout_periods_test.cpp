/*
 * Checks the window size classes, the statistics date ranges and change figures, the replaceable
 * clock, and the helpers that run coroutines from ordinary code. Date tests pass the moment in
 * explicitly, so their results don't depend on today. The window size source and the clock are
 * process-wide settings, which the tests that replace them put back before they end. The coroutine
 * tests need an event loop turning, which the waiting helpers provide while they poll.
 */
#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTimer>
#include <stdexcept>

#include "helper/async.h"
#include "helper/await_task.h"
#include "helper/clock.h"
#include "helper/layout_tests.h"
#include "helper/statistics_periods.h"
#include "support/log_capture.h"
#include "support/test_gate.h"
#include "support/test_helpers.h"

namespace {

// One window size with the answer expected from each predicate. The flags are independent, since
// mobile and desktop can both be true.
struct LayoutCase {
    int w, h;
    bool landscape, mobile, tablet, desktop;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, Answers) {
    const auto c = GetParam();
    const QSize s(c.w, c.h);
    EXPECT_EQ(isLandscape(s), c.landscape);
    EXPECT_EQ(isMobileView(s), c.mobile);
    EXPECT_EQ(isTabletView(s), c.tablet);
    EXPECT_EQ(isDesktopView(s), c.desktop);
}

// The sizes sit around the limits. 1280x800 is mobile only, 1300x800 is mobile and desktop at
// once, and 1366x768 is desktop only. A square window, 1000x1000, doesn't count as landscape, and
// 1400x1500 shows that a portrait window can still be desktop.
INSTANTIATE_TEST_SUITE_P(Windows, Layout,
                         ::testing::Values(LayoutCase{1280, 800, true, true, false, false},
                                           LayoutCase{1300, 800, true, true, false, true},
                                           LayoutCase{1366, 768, true, false, false, true},
                                           LayoutCase{1920, 1080, true, false, false, true},
                                           LayoutCase{1000, 1000, false, false, true, false},
                                           LayoutCase{800, 1280, false, false, true, false},
                                           LayoutCase{599, 900, false, true, false, false},
                                           LayoutCase{1400, 1500, false, false, false, true}));

TEST(Layout, ReadsTheWindowSizeAfreshEachCall) {
    QSize size(1920, 1080);
    // The source captures size by reference, so changing the variable is enough to change the next
    // answer. It must be removed before the test returns, or later calls would read a dead local.
    setLayoutWindowSizeSource([&] { return size; });
    EXPECT_TRUE(isDesktopView());
    size = QSize(599, 900);
    EXPECT_TRUE(isMobileView());
    EXPECT_FALSE(isDesktopView());
    setLayoutWindowSizeSource(nullptr);
}

// Builds a local time, midnight unless told otherwise. The zone is the one in force at the call,
// so a test that switches zones must do so first.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::LocalTime);
}

// 15 May 2024 is a Wednesday, so its week runs from Monday the 13th to Sunday the 19th. Ends are
// inclusive, at the last millisecond of the day. February 2024 ends on the 29th, a leap day.
TEST(StatisticsPeriods, CurrentRanges) {
    const QDateTime wed = at(2024, 5, 15, 10);
    auto day = rangeFor(StatisticsPeriod::day, wed);
    EXPECT_EQ(day.start, at(2024, 5, 15));
    EXPECT_EQ(day.end, at(2024, 5, 15, 23, 59, 59, 999));
    auto week = rangeFor(StatisticsPeriod::week, wed);
    EXPECT_EQ(week.start, at(2024, 5, 13));
    EXPECT_EQ(week.end, at(2024, 5, 19, 23, 59, 59, 999));
    auto month = rangeFor(StatisticsPeriod::month, wed);
    EXPECT_EQ(month.start, at(2024, 5, 1));
    EXPECT_EQ(month.end, at(2024, 5, 31, 23, 59, 59, 999));
    // A Monday starts its own week, a Sunday ends it.
    EXPECT_EQ(rangeFor(StatisticsPeriod::week, at(2024, 5, 13, 8)).start, at(2024, 5, 13));
    EXPECT_EQ(rangeFor(StatisticsPeriod::week, at(2024, 5, 19, 8)).end, at(2024, 5, 19, 23, 59, 59, 999));
    EXPECT_EQ(rangeFor(StatisticsPeriod::month, at(2024, 2, 10)).end, at(2024, 2, 29, 23, 59, 59, 999));
}

// Africa/Cairo, 25 April 2025: the clock jumps from 00:00 to 01:00, so the
// day has no midnight and only 23 hours.
TEST(StatisticsPeriods, DayWithoutMidnight) {
    test::ScopedLocalZone cairo("Africa/Cairo");
    const QDate jump(2025, 4, 25);
    // If the zone data were missing or the switch had no effect, midnight would exist and the
    // checks below would prove nothing, so the test stops here.
    ASSERT_FALSE(QDateTime(jump, QTime(0, 0), Qt::LocalTime).isValid())
        << "the zone did not switch";
    const QDateTime firstInstant = at(2025, 4, 25, 1);

    const auto day = rangeFor(StatisticsPeriod::day, at(2025, 4, 25, 12));
    ASSERT_TRUE(day.start.isValid());
    EXPECT_EQ(day.start, firstInstant);
    // Equality of two QDateTime values compares instants; this checks that the clock reading is
    // 01:00 too.
    EXPECT_EQ(day.start.time(), QTime(1, 0, 0, 0));
    EXPECT_EQ(day.end, at(2025, 4, 25, 23, 59, 59, 999));
    // Ranges that merely contain the day keep their ordinary bounds.
    EXPECT_EQ(rangeFor(StatisticsPeriod::week, at(2025, 4, 25, 12)).start, at(2025, 4, 21));
    EXPECT_EQ(rangeFor(StatisticsPeriod::month, at(2025, 4, 25, 12)).end,
              at(2025, 4, 30, 23, 59, 59, 999));

    // Just after the 23-hour day, "24 hours ago" is two days back; the
    // previous day and week are calendar steps.
    EXPECT_EQ(previousRangeFor(StatisticsPeriod::day, at(2025, 4, 26, 0, 30)).start, firstInstant);
    // That week lasted 167 hours. Going back 168 hours from Monday 28 April 00:30 would reach
    // Sunday the 20th at 23:30, and so the wrong week.
    const auto week = previousRangeFor(StatisticsPeriod::week, at(2025, 4, 28, 0, 30));
    EXPECT_EQ(week.start, at(2025, 4, 21));
    EXPECT_EQ(week.end, at(2025, 4, 27, 23, 59, 59, 999));
}

TEST(StatisticsPeriods, PreviousRanges) {
    // There is no 31 February, so stepping back a month from 31 March has to land inside February
    // and not spill over into March.
    auto feb = previousRangeFor(StatisticsPeriod::month, at(2025, 3, 31, 12));
    EXPECT_EQ(feb.start, at(2025, 2, 1));
    EXPECT_EQ(feb.end, at(2025, 2, 28, 23, 59, 59, 999));
    // January steps back across the year, to December 2024.
    auto dec = previousRangeFor(StatisticsPeriod::month, at(2025, 1, 15));
    EXPECT_EQ(dec.start, at(2024, 12, 1));
    EXPECT_EQ(dec.end, at(2024, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(previousRangeFor(StatisticsPeriod::day, at(2024, 3, 1, 9)).start, at(2024, 2, 29));
    auto week = previousRangeFor(StatisticsPeriod::week, at(2024, 5, 15, 10));
    EXPECT_EQ(week.start, at(2024, 5, 6));
    EXPECT_EQ(week.end, at(2024, 5, 12, 23, 59, 59, 999));
}

struct ChangeCase {
    double current, previous, value;
    bool up;
};

class Change : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(Change, Computes) {
    auto c = calcStatisticsChange(GetParam().current, GetParam().previous);
    EXPECT_DOUBLE_EQ(c.value, GetParam().value);
    EXPECT_EQ(c.up, GetParam().up);
}

// The value is the size of the change as a percentage of the previous figure's size, to two
// decimals: 150 against 200 is 50 / 200, or 25 and down. A previous figure of 0 can't be divided
// by, so growth from it counts as 100, and no change or a drop as 0. From -10 to -5 is up by 5 /
// 10, or 50.
INSTANTIATE_TEST_SUITE_P(Figures, Change,
                         ::testing::Values(ChangeCase{150, 200, 25.0, false},
                                           ChangeCase{200, 150, 33.33, true},
                                           ChangeCase{0, 0, 0, true}, ChangeCase{5, 0, 100, true},
                                           ChangeCase{-5, 0, 0, false},
                                           ChangeCase{-5, -10, 50.0, true},
                                           ChangeCase{9, 8, 12.5, true}));

TEST(Clock, CanBeFixed) {
    Clock::fix(at(2024, 1, 1));
    EXPECT_EQ(Clock::now(), at(2024, 1, 1));
    // The fixed time is global and would otherwise leak into later tests.
    Clock::reset();
    EXPECT_NE(Clock::now(), at(2024, 1, 1));
}

// The sleep makes the exception come after the caller has already got its task back, so no try
// block around the call could catch it.
QCoro::Task<int> failLater() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    throw std::runtime_error("boom");
}

TEST(Detach, LogsMainErrorAndKeepsRunning) {
    // The capture has to exist before the task is detached, so that the error line can't slip past
    // it.
    test::LogCapture log;
    detach(failLater(), QStringLiteral("TestSource"));
    ASSERT_TRUE(test::waitUntil([&] { return log.has("Main Error: "); }, 2000));
    // The wait above guarantees at least one match; first() on an empty list would be invalid.
    const QString line = log.lines().filter("Main Error: ").first();
    EXPECT_TRUE(line.contains("TestSource"));
    EXPECT_TRUE(line.contains("boom"));
}

// The coroutine keeps only the pointers, so the gate and the counter must outlive it.
QCoro::Task<int> answerAfter(test::Gate* gate, int* finished) {
    co_await gate->passed();
    ++*finished;
    co_return 7;
}

// A wait that gives up leaves the task running; when the task ends later,
// its outcome lands in a state of its own, not in the frame that gave up
// (the sanitizer build reads a use after scope here otherwise).
TEST(AwaitTask, ATaskThatEndsAfterTheTimeOutTouchesNothingOfTheWait) {
    test::Gate gate;
    int finished = 0;
    // The gate is still closed, so the task can't finish and the wait has to give up.
    EXPECT_THROW(awaitTask(answerAfter(&gate, &finished), 20), AwaitTimeout);
    gate.open();
    // Besides checking the late end, this keeps gate and finished alive until the first task has
    // used them.
    ASSERT_TRUE(test::waitUntil([&] { return finished == 1; }));
    EXPECT_EQ(awaitTask(answerAfter(&gate, &finished), 1000), 7);
}

}  // namespace
