#include <gtest/gtest.h>

#include "app/services/local_server/lan_peer_guard.h"

namespace {

const QHostAddress kGuarded(QStringLiteral("127.0.0.5"));
const QHostAddress kBystander(QStringLiteral("127.0.0.6"));

// Strikes `n` times, `gapMs` apart from `fromMs`; the cooling the last
// one started, if any.
std::optional<qint64> strikes(LanPeerGuard& guard, int n, qint64 fromMs, qint64 gapMs) {
    std::optional<qint64> cooling;
    for (int i = 0; i < n; ++i) cooling = guard.strike(kGuarded, fromMs + i * gapMs);
    return cooling;
}

}  // namespace

// Twenty refusals inside ten seconds start a cooling that doubles on each
// repeat and starts afresh after a long quiet; refusals spread wider, or of
// another address, start none.
TEST(LanPeerGuard, CoolingsFollowRepeatedFailures) {
    LanPeerGuard guard;
    EXPECT_EQ(strikes(guard, 19, 0, 10), std::nullopt);
    EXPECT_EQ(guard.strike(kBystander, 190), std::nullopt);
    EXPECT_EQ(guard.strike(kGuarded, 190), 10000);
    EXPECT_TRUE(guard.cooling(kGuarded, 10189));
    EXPECT_FALSE(guard.cooling(kGuarded, 10190));
    EXPECT_FALSE(guard.cooling(kBystander, 200));
    // Refusals while cooling are not counted again.
    EXPECT_EQ(strikes(guard, 40, 1000, 1), std::nullopt);

    EXPECT_EQ(strikes(guard, 20, 20000, 10), 20000);
    EXPECT_EQ(strikes(guard, 20, 60000, 10), 40000);
    // One every 600 ms: twenty take more than ten seconds.
    EXPECT_EQ(strikes(guard, 40, 200000, 600), std::nullopt);

    // After a long quiet the next cooling is the first one's length again.
    const qint64 later = 200000 + LanPeerGuard::kForgetCoolingsMs + 60000;
    EXPECT_EQ(strikes(guard, 20, later, 1), 10000);

    LanPeerGuard repeated;
    qint64 at = 0;
    qint64 length = 0;
    for (int round = 0; round < 12; ++round) {
        const std::optional<qint64> started = strikes(repeated, 20, at, 1);
        ASSERT_TRUE(started) << round;
        length = *started;
        at += 20 + length;
    }
    EXPECT_EQ(length, LanPeerGuard::kLongestCoolingMs);
}

// The first refusal of an address is logged at once, the next ones of the
// same second are counted and named with the next line.
TEST(LanPeerGuard, RefusalsAreLoggedOnceASecondWithTheirCount) {
    LanPeerGuard guard;
    EXPECT_EQ(guard.logRefusal(kGuarded, 0), 0);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(guard.logRefusal(kGuarded, i * 100), std::nullopt);
    EXPECT_EQ(guard.logRefusal(kBystander, 600), 0);
    EXPECT_EQ(guard.logRefusal(kGuarded, 1000), 5);
    EXPECT_EQ(guard.logRefusal(kGuarded, 5000), 0);
}

// Many addresses seen once do not grow what is kept beyond its bound.
TEST(LanPeerGuard, KeepsABoundedNumberOfAddresses) {
    LanPeerGuard guard;
    for (quint32 i = 0; i < 3 * LanPeerGuard::kMaxAddresses; ++i)
        guard.strike(QHostAddress((10u << 24) + i), i);
    EXPECT_LE(guard.addresses(), LanPeerGuard::kMaxAddresses);
}

// Addresses newly seen, more than the table holds, do not make it forget an
// address serving its cooling, one with strikes in their window, nor (for
// addresses that only have refusals to log) the coolings an address served;
// when no address may give way, a newcomer's strikes go uncounted.
TEST(LanPeerGuard, NewAddressesDoNotLiftACoolingNorItsHistory) {
    LanPeerGuard guard;
    const QHostAddress striking(QStringLiteral("127.0.0.7"));
    ASSERT_EQ(strikes(guard, 20, 0, 1), 10000);
    guard.strike(striking, 100);
    const auto other = [](quint32 i) { return QHostAddress((10u << 24) + i); };
    for (quint32 i = 0; i < 3 * LanPeerGuard::kMaxAddresses; ++i)
        guard.strike(other(i), 200 + i / 4);
    EXPECT_LE(guard.addresses(), LanPeerGuard::kMaxAddresses);
    EXPECT_TRUE(guard.cooling(kGuarded, 9999));
    // The table is full of strikes: a stranger's twenty start nothing.
    const QHostAddress stranger(QStringLiteral("127.0.0.8"));
    std::optional<qint64> started;
    for (int i = 0; i < 20; ++i) started = guard.strike(stranger, 4000 + i);
    EXPECT_EQ(started, std::nullopt);
    // The one strike of `striking` is still counted with nineteen more.
    for (int i = 0; i < 18; ++i) EXPECT_EQ(guard.strike(striking, 5000 + i), std::nullopt);
    EXPECT_EQ(guard.strike(striking, 5100), 10000);

    // Once the strikes have left their window there is room again.
    for (int i = 0; i < 19; ++i) EXPECT_EQ(guard.strike(stranger, 20000 + i), std::nullopt);
    EXPECT_EQ(guard.strike(stranger, 20019), 10000);
    // Refusals of many new addresses to log make no room by forgetting that
    // kGuarded served a cooling: its next one is twice as long.
    for (quint32 i = 0; i < 3 * LanPeerGuard::kMaxAddresses; ++i)
        guard.logRefusal(other(100000 + i), 30000 + i / 4);
    EXPECT_LE(guard.addresses(), LanPeerGuard::kMaxAddresses);
    EXPECT_EQ(strikes(guard, 20, 40000, 1), 20000);
}

// An address cooled three times (10, 20, 40 s) keeps its doubling when more
// new addresses than the table holds send a wrong signature each, after its
// third cooling or from before its end to after it: twenty refusals of its own
// turn it away again, for 80 s, while the table is full of the others'
// strikes.
TEST(LanPeerGuard, ARepeatOffenderKeepsItsDoublingThroughAFloodOfNewAddresses) {
    struct Case {
        const char* what;
        int others;
        // When the others start and how long they take, from the end of the
        // third cooling.
        qint64 fromMs;
        qint64 spanMs;
    };
    for (const Case& c : {Case{"5,000 after its third cooling", 5000, 1000, 2500},
                          Case{"60,000 across the end of its third cooling", 60000, -5000, 9000}}) {
        SCOPED_TRACE(c.what);
        LanPeerGuard guard;
        qint64 at = 0;
        for (const qint64 length : {10000, 20000, 40000}) {
            ASSERT_EQ(strikes(guard, LanPeerGuard::kStrikes, at, 1), length);
            at += LanPeerGuard::kStrikes - 1 + length;
        }
        const qint64 cooledUntil = at;
        for (int i = 0; i < c.others; ++i)
            guard.strike(QHostAddress((10u << 24) + quint32(i)),
                         cooledUntil + c.fromMs + c.spanMs * i / c.others);
        EXPECT_LE(guard.addresses(), LanPeerGuard::kMaxAddresses);
        const qint64 back = cooledUntil + c.fromMs + c.spanMs + 100;
        EXPECT_FALSE(guard.cooling(kGuarded, back));
        // The table is full of strikes in their window: a stranger's twenty
        // start nothing, the known address's do.
        const QHostAddress stranger(QStringLiteral("127.0.15.8"));
        std::optional<qint64> started;
        for (int i = 0; i < LanPeerGuard::kStrikes; ++i) started = guard.strike(stranger, back + i);
        EXPECT_EQ(started, std::nullopt);
        EXPECT_EQ(strikes(guard, LanPeerGuard::kStrikes - 1, back, 1), std::nullopt);
        EXPECT_EQ(guard.strike(kGuarded, back + 50), 80000);
        EXPECT_TRUE(guard.cooling(kGuarded, back + 50 + 79999));
    }
}

// The records of coolings are bounded too: addresses cooled once each, more
// than they hold, take the places of those cooled once before them, never of
// the repeat offender nor of one serving its cooling; when every record is of
// an address serving its cooling, a newcomer's twenty start none.
TEST(LanPeerGuard, RecordsOfCoolingsAreBoundedAndRepeatOffendersStay) {
    const auto other = [](quint32 i) { return QHostAddress((10u << 24) + i); };
    const auto cool = [](LanPeerGuard& guard, const QHostAddress& peer, qint64 at) {
        std::optional<qint64> started;
        for (int i = 0; i < LanPeerGuard::kStrikes; ++i) started = guard.strike(peer, at);
        return started;
    };
    LanPeerGuard guard;
    ASSERT_EQ(cool(guard, kGuarded, 0), 10000);
    ASSERT_EQ(cool(guard, kGuarded, 10000), 20000);
    qint64 at = 30000;
    const quint32 many = LanPeerGuard::kMaxOffenders + 500;
    // A new address every 5 ms: the first ones' ten seconds are over long
    // before the last come.
    for (quint32 i = 0; i < many; ++i, at += 5) ASSERT_EQ(cool(guard, other(i), at), 10000) << i;
    EXPECT_LE(guard.offenders(), LanPeerGuard::kMaxOffenders);
    EXPECT_TRUE(guard.cooling(other(many - 1), at));
    EXPECT_EQ(cool(guard, kGuarded, at), 40000);

    LanPeerGuard full;
    for (quint32 i = 0; i < LanPeerGuard::kMaxOffenders; ++i)
        ASSERT_EQ(cool(full, other(i), 0), 10000) << i;
    EXPECT_EQ(cool(full, kGuarded, 100), std::nullopt);
    EXPECT_TRUE(full.cooling(other(0), 9999));
    // Once the coolings end, it takes a place.
    EXPECT_EQ(full.strike(kGuarded, 10000), 10000);
}

// A crowd of addresses earning their first cooling within one cooling's
// length fills the records while the repeat offender is between coolings:
// it is the only record not cooling, yet keeps its place and its doubling;
// the last of the crowd waits until a first cooling ends.
TEST(LanPeerGuard, ACrowdCooledOnceDoesNotPushOutTheRepeatOffenderBetweenItsCoolings) {
    const auto other = [](quint32 i) { return QHostAddress((10u << 24) + i); };
    LanPeerGuard guard;
    ASSERT_EQ(strikes(guard, LanPeerGuard::kStrikes, 0, 1), 10000);
    ASSERT_EQ(strikes(guard, LanPeerGuard::kStrikes, 10019, 1), 20000);
    const qint64 from = 40000;
    for (quint32 i = 0; i < LanPeerGuard::kMaxOffenders; ++i)
        for (int k = 0; k < LanPeerGuard::kStrikes; ++k) guard.strike(other(i), from + i);
    EXPECT_EQ(guard.offenders(), LanPeerGuard::kMaxOffenders);
    EXPECT_FALSE(guard.cooling(other(LanPeerGuard::kMaxOffenders - 1), from + 5000));
    EXPECT_EQ(strikes(guard, LanPeerGuard::kStrikes, from + 5000, 1), 40000);
    // Once the crowd's first cooling is over, the newcomer, its twenty still
    // in their window, takes its place.
    EXPECT_EQ(guard.strike(other(LanPeerGuard::kMaxOffenders - 1), from + 10000), 10000);
    EXPECT_TRUE(guard.cooling(kGuarded, from + 5000 + 39999));
}

// A few refusal lines a second pass for all addresses together; the rest
// are counted, with the addresses they came from, for one line a second.
TEST(LanLogBudget, AFewLinesASecondThenTheCountHeldBack) {
    LanLogBudget budget;
    const auto from = [](quint32 i) { return QHostAddress((10u << 24) + i); };
    for (int i = 0; i < LanLogBudget::kLinesPerSecond; ++i)
        EXPECT_TRUE(budget.take(from(i), 1, 100 + i));
    EXPECT_FALSE(budget.take(from(100), 3, 200));
    EXPECT_FALSE(budget.take(from(100), 1, 300));
    EXPECT_FALSE(budget.takeCooling(from(101), 400));
    for (quint32 i = 0; i < 2 * LanLogBudget::kCountedAddresses; ++i)
        EXPECT_FALSE(budget.take(from(1000 + i), 1, 500));
    EXPECT_EQ(budget.periodEndMs(), 1100);
    const std::optional<LanLogBudget::HeldBack> held = budget.summary();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->requests, 4 + 2 * LanLogBudget::kCountedAddresses);
    EXPECT_EQ(held->coolings, 1);
    EXPECT_EQ(held->addresses, LanLogBudget::kCountedAddresses);
    EXPECT_TRUE(held->moreAddresses);
    EXPECT_FALSE(budget.summary());
    // The next second has its own few lines.
    EXPECT_TRUE(budget.take(from(100), 1, 1100));
    EXPECT_FALSE(budget.summary());
}
