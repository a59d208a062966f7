/*
 * Checks the home dashboard's statistics controller against invoices written to a test database.
 * Each test fixes the clock before it asks for a controller, starts a load and then reads the
 * state the load ended in. PeriodRanges runs one body over a table of dates to pin down where the
 * day, week and month ranges begin and end. The remaining tests cover empty data, ranking,
 * overlapping loads, unreadable items and closing. Two of them hold the database back, so that a
 * load is still waiting when the next call arrives, and use States to see what was emitted.
 */
#include "app/presentation/home/controller/home_statistics_cubit.h"
#include "app/services/local/home_statistics_local_service.h"
#include "helper/clock.h"
#include "home_fixture.h"

namespace hometest {
using localtest::cartLine;

namespace {

// The time defaults to noon, well away from both midnights, so a test that passes only a date does
// not depend on where a day begins.
QDateTime at(int y, int m, int d, int h = 12, int min = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// Every state a controller emits, in order.
struct States {
    // The slot captures this, so the object must stay at its address, uncopied, for as long as the
    // cubit can emit. A state the cubit already held before the connection is not recorded.
    explicit States(HomeStatisticsCubit* cubit) {
        QObject::connect(cubit, &Cubit::changed, cubit, [this, cubit] { seen.push_back(cubit->state()); });
    }
    int loadedCount() const {
        int n = 0;
        for (const auto& s : seen) n += std::holds_alternative<HomeStatisticsLoaded>(s);
        return n;
    }
    std::vector<HomeStatisticsState> seen;
};

class HomeStatisticsCubitTest : public HomeTest {
protected:
    std::shared_ptr<HomeStatisticsCubit> make() { return getIt().get<HomeStatisticsCubit>(); }
    // Waits for the whole load and returns a copy of the figures, so they stay valid when the
    // cubit moves to another state. ASSERT macros need a function returning void, hence
    // ADD_FAILURE and an empty result here.
    HomeStatisticsLoaded load(HomeStatisticsCubit& cubit) {
        test::await(cubit.loadStats());
        const auto* loaded = std::get_if<HomeStatisticsLoaded>(&cubit.state());
        if (!loaded) {
            ADD_FAILURE() << "no figures";
            return {};
        }
        return *loaded;
    }
};

// Both ranges are given as whole days, first and last included. The current range runs to the end
// of the period, not to now: with now at 15 January it still ends on 31 January.
struct PeriodCase {
    const char* name;
    QDateTime now;
    StatisticsPeriod period;
    QDate currentFirst, currentLast, previousFirst, previousLast;
};

// Adds only the parameter interface, because the fixture already brings the gtest base class;
// TestWithParam would bring it in a second time.
class PeriodRanges : public HomeStatisticsCubitTest, public ::testing::WithParamInterface<PeriodCase> {};

}  // namespace

// Orders on the first and last instants of both ranges count; those just
// outside do not. Amounts are powers of two, so every order's place shows.
TEST_P(PeriodRanges, BothRangesCoverExactlyTheirDays) {
    const PeriodCase& c = GetParam();
    order(c.currentFirst.startOfDay(), {cartLine(1, 1, 1)});
    // QTime counts in milliseconds, so 23:59:59.999 is the last instant of a day it can express.
    order(QDateTime(c.currentLast, QTime(23, 59, 59, 999)), {cartLine(1, 2, 1)});
    order(c.previousFirst.startOfDay(), {cartLine(1, 4, 1)});
    order(QDateTime(c.previousLast, QTime(23, 59, 59, 999)), {cartLine(1, 8, 1)});
    // 16 lies one millisecond before the previous range and 32 at the first instant after the
    // current one. If either leaked in, the sums of 3 and 12 would change in a way that names the
    // order.
    order(QDateTime(c.previousFirst.addDays(-1), QTime(23, 59, 59, 999)), {cartLine(1, 16, 1)});
    order(c.currentLast.addDays(1).startOfDay(), {cartLine(1, 32, 1)});
    Clock::fix(c.now);
    auto cubit = make();
    HomeStatisticsLoaded figures;
    // The day case makes no choice of period, which also checks that a new controller starts on
    // the day. For the others changePeriod runs the load itself, so awaiting it is enough.
    if (c.period == StatisticsPeriod::day) {
        figures = load(*cubit);
    } else {
        test::await(cubit->changePeriod(c.period));
        figures = std::get<HomeStatisticsLoaded>(cubit->state());
    }
    EXPECT_EQ(figures.period, c.period);
    EXPECT_EQ(figures.cashierCount.value.toDouble(), 2);
    // Two orders fall in each range, so the count has not changed, and no change is reported as
    // rising.
    EXPECT_EQ(figures.cashierCount.change, 0);
    EXPECT_TRUE(figures.cashierCount.rising);
    // 1 + 2 against 4 + 8.
    EXPECT_DOUBLE_EQ(figures.cashierAmount.value.toDouble(), 3);
    // The change is a percentage without a sign: from 12 down to 3 is 9 / 12 = 75, and rising
    // carries the direction.
    EXPECT_DOUBLE_EQ(figures.cashierAmount.change, 75);
    EXPECT_FALSE(figures.cashierAmount.rising);
}

// The months follow ones of 30, 28, 29 and 31 days, the last across a new year. Weeks run from
// Monday to Sunday, so Sunday 1 June and Monday 26 May 2025 must give the same two ranges. The
// last argument turns the case name into the test name, so names must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodRanges,
    ::testing::Values(
        PeriodCase{"MonthEndOf31", at(2025, 5, 31), StatisticsPeriod::month, QDate(2025, 5, 1), QDate(2025, 5, 31),
                   QDate(2025, 4, 1), QDate(2025, 4, 30)},
        PeriodCase{"MonthAfterFebruary", at(2025, 3, 31), StatisticsPeriod::month, QDate(2025, 3, 1),
                   QDate(2025, 3, 31), QDate(2025, 2, 1), QDate(2025, 2, 28)},
        PeriodCase{"MonthAfterLeapFebruary", at(2024, 3, 31), StatisticsPeriod::month, QDate(2024, 3, 1),
                   QDate(2024, 3, 31), QDate(2024, 2, 1), QDate(2024, 2, 29)},
        PeriodCase{"January", at(2025, 1, 15), StatisticsPeriod::month, QDate(2025, 1, 1), QDate(2025, 1, 31),
                   QDate(2024, 12, 1), QDate(2024, 12, 31)},
        PeriodCase{"WeekOnSunday", at(2025, 6, 1), StatisticsPeriod::week, QDate(2025, 5, 26), QDate(2025, 6, 1),
                   QDate(2025, 5, 19), QDate(2025, 5, 25)},
        PeriodCase{"WeekOnMonday", at(2025, 5, 26), StatisticsPeriod::week, QDate(2025, 5, 26), QDate(2025, 6, 1),
                   QDate(2025, 5, 19), QDate(2025, 5, 25)},
        PeriodCase{"DayJustAfterMidnight", at(2025, 5, 27, 0, 0, 1), StatisticsPeriod::day, QDate(2025, 5, 27),
                   QDate(2025, 5, 27), QDate(2025, 5, 26), QDate(2025, 5, 26)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeStatisticsCubitTest, NothingRecordedGivesZeroCardsFourEmptyBucketsAndNoBestSellers) {
    Clock::fix(at(2025, 5, 10));
    auto cubit = make();
    EXPECT_TRUE(cubit->is<HomeStatisticsInitial>());
    const HomeStatisticsLoaded figures = load(*cubit);
    // Zero against zero must give a change of 0 rather than a division by zero, and it counts as
    // rising.
    for (const StatCardData* card :
         {&figures.cashierCount, &figures.cashierAmount, &figures.salesCount, &figures.salesAmount}) {
        EXPECT_EQ(card->value.toDouble(), 0);
        EXPECT_EQ(card->change, 0);
        EXPECT_TRUE(card->rising);
    }
    // All four methods are listed even without payments, in this fixed order. The size is asserted
    // first because the loop indexes up to 3.
    ASSERT_EQ(figures.paymentMethods.size(), 4);
    const QStringList keys{"cash", "card", "bank_transfer", "e_wallet"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(figures.paymentMethods[i].methodKey, keys[i]);
        EXPECT_EQ(figures.paymentMethods[i].amount, 0);
        EXPECT_EQ(figures.paymentMethods[i].percent, 0);
    }
    EXPECT_TRUE(figures.topSelling.isEmpty());
}

// Sales invoices take their own cards; from nothing the day before, any
// figure is a rise of 100.
TEST_F(HomeStatisticsCubitTest, SalesCardsRiseFromNothingAndBestSellersMergeBothKinds) {
    Clock::fix(at(2025, 5, 10));
    // The three sales amount to 10 * 2 + 5 + 1 = 26.
    sale(at(2025, 5, 10, 9), {salesLine(1, 10, 2, "Tea")});
    sale(at(2025, 5, 10, 10), {salesLine(2, 5, 1, "Cake")});
    sale(at(2025, 5, 10, 11), {salesLine(3, 1, 1, "Gum")});
    order(at(2025, 5, 10), {cartLine(1, 3, 4, "Tea", "شاي")}, {paid("cash", 12)});
    // Four more products, sold once each, bring the cashier orders to 1 + 4 = 5. Every product but
    // Tea sells a single piece, so the places below the first are ties and only their rank numbers
    // are checked.
    for (int p = 4; p <= 7; ++p) order(at(2025, 5, 10), {cartLine(p, 1, 1, QStringLiteral("P%1").arg(p))});
    const HomeStatisticsLoaded figures = load(*make());
    EXPECT_EQ(figures.salesCount.value.toDouble(), 3);
    EXPECT_EQ(figures.salesCount.change, 100);
    EXPECT_TRUE(figures.salesCount.rising);
    EXPECT_DOUBLE_EQ(figures.salesAmount.value.toDouble(), 26);
    EXPECT_EQ(figures.cashierCount.value.toDouble(), 5);
    // Seven products, five ranked; Tea once with 4 + 2.
    ASSERT_EQ(figures.topSelling.size(), 5);
    EXPECT_EQ(figures.topSelling[0].name, QStringLiteral("Tea"));
    EXPECT_EQ(figures.topSelling[0].soldCount.toDouble(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(figures.topSelling[i].rank, i + 1);
    int teas = 0;
    for (const auto& p : figures.topSelling) teas += p.name == QStringLiteral("Tea");
    EXPECT_EQ(teas, 1);
}

// A period chosen while a load waits: only the newer load reports, with the
// newer period's figures.
TEST_F(HomeStatisticsCubitTest, NewerLoadSupersedesOneStillRunning) {
    Clock::fix(at(2025, 5, 28));
    order(at(2025, 5, 28), {cartLine(1, 5, 1)});
    order(at(2025, 5, 26), {cartLine(1, 7, 1)});  // Monday of the same week
    auto cubit = make();
    States states(cubit.get());
    // With the database held, neither load can finish before the second one has been started.
    holdDatabase();
    detach(cubit->loadStats(), QStringLiteral("test"));
    detach(cubit->changePeriod(StatisticsPeriod::week), QStringLiteral("test"));
    settle();
    EXPECT_TRUE(cubit->is<HomeStatisticsLoading>());
    EXPECT_EQ(states.loadedCount(), 0);
    releaseDatabase();
    ASSERT_TRUE(test::waitUntil([&] { return cubit->is<HomeStatisticsLoaded>(); }));
    // Gives the older load time to report as well; a late result from it would raise the count to
    // 2.
    settle();
    EXPECT_EQ(states.loadedCount(), 1);
    const auto& figures = std::get<HomeStatisticsLoaded>(cubit->state());
    EXPECT_EQ(figures.period, StatisticsPeriod::week);
    // The day alone would give 1 order and the week gives 2, so the count shows which load's
    // figures arrived.
    EXPECT_EQ(figures.cashierCount.value.toDouble(), 2);
    EXPECT_EQ(cubit->selectedPeriod(), StatisticsPeriod::week);
}

TEST_F(HomeStatisticsCubitTest, DamagedStoredItemsEndTheLoadWithTheReadersText) {
    Clock::fix(at(2025, 5, 10));
    order(at(2025, 5, 10), {cartLine(1, 5, 1)});
    // Cuts the JSON off after a key, so the items can no longer be parsed. The row itself stays in
    // the day's range and is still read.
    exec(QStringLiteral("UPDATE cashier_invoices SET items = '[{\"productId\": ' WHERE id = 1"));
    auto cubit = make();
    test::await(cubit->loadStats());
    const auto* error = std::get_if<HomeStatisticsError>(&cubit->state());
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->message.isEmpty());
    // The next load starts afresh.
    exec(QStringLiteral("DELETE FROM cashier_invoices"));
    test::await(cubit->loadStats());
    EXPECT_TRUE(cubit->is<HomeStatisticsLoaded>());
}

TEST_F(HomeStatisticsCubitTest, ClosedControllerEmitsNothingMore) {
    Clock::fix(at(2025, 5, 10));
    auto cubit = make();
    States states(cubit.get());
    holdDatabase();
    detach(cubit->loadStats(), QStringLiteral("test"));
    // The load has already emitted its loading state and is waiting for the database when the
    // controller closes.
    cubit->close();
    releaseDatabase();
    settle();
    // Runs the event loop a little longer, so that a late emission would still be recorded before
    // the count is checked.
    QTest::qWait(20);
    ASSERT_EQ(states.seen.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<HomeStatisticsLoading>(states.seen[0]));
}

}  // namespace hometest
