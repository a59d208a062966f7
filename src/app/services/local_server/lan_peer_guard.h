#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <optional>

// What the LAN server keeps about each peer address between connections:
// the requests refused for their signature, the cooling an address serves
// when those keep coming, and when its refusals were last logged. Times are
// milliseconds of a monotonic clock the caller reads.
//
// Two tables, each bounded. Any address refused lately has a standing (its
// strikes and its log lines), which many new addresses may push out. An
// address that earned a cooling has a record of its coolings apart, kept
// until its quiet time is over: only another address that earned a cooling
// can take its place, so a crowd of addresses with a strike each can neither
// lift a cooling nor reset the doubling of a repeat offender, whose strikes
// are counted in its record even while the table of standings is full.
class LanPeerGuard {
public:
    // This many refused within the window starts a cooling.
    static constexpr int kStrikes = 20;
    static constexpr qint64 kStrikeWindowMs = 10000;
    // Each cooling of one address is twice the one before, up to the longest.
    static constexpr qint64 kFirstCoolingMs = 10000;
    static constexpr qint64 kLongestCoolingMs = 10 * 60000;
    // An address that served no cooling for this long starts at the first one again.
    static constexpr qint64 kForgetCoolingsMs = 30 * 60000;
    static constexpr qint64 kLogEveryMs = 1000;
    // Standings kept at most, so that a network of addresses cannot grow the
    // memory without bound.
    static constexpr qsizetype kMaxAddresses = 4096;
    // Records of coolings kept at most. Each costs its address twenty
    // refusals, so they fill only from a network of addresses that keep
    // failing; then one with the fewest coolings gives way, never one with
    // more while one with fewer is kept, and never one serving its cooling.
    static constexpr qsizetype kMaxOffenders = 4096;
    // When every standing kept has strikes in its window, a new address is
    // not remembered; the table is looked through again this much later at
    // the soonest.
    static constexpr qint64 kFullRetryMs = 100;

    // Whether the address serves a cooling now: its connections are closed
    // unread.
    bool cooling(const QHostAddress& peer, qint64 nowMs) const;
    // Counts one refused request of the address; the length of the cooling
    // this one started, or none.
    std::optional<qint64> strike(const QHostAddress& peer, qint64 nowMs);
    // Whether a refusal of the address is logged now: none while it was
    // logged less than a second ago (the refusal is counted instead), else
    // the count held back since the last line.
    std::optional<int> logRefusal(const QHostAddress& peer, qint64 nowMs);
    qsizetype addresses() const { return peers_.size(); }
    // Addresses whose coolings are remembered.
    qsizetype offenders() const { return offenders_.size(); }

private:
    struct Standing {
        QList<qint64> strikes;  // the latest, oldest first, at most kStrikes
        qint64 loggedAt = -1;
        int heldBack = 0;
        qint64 touched = 0;
    };
    struct Record {
        QList<qint64> strikes;  // since its last cooling, as in Standing
        qint64 coolUntil = -1;
        int coolings = 0;
    };
    static bool striking(const Standing& s, qint64 nowMs);
    static bool keeps(const Standing& s, qint64 nowMs);
    // Counts a strike; whether the last kStrikes lie within the window.
    static bool counted(QList<qint64>& strikes, qint64 nowMs);
    // Starts the record's next cooling; its length.
    static qint64 cool(Record& record, qint64 nowMs);
    // The address's standing; a new one only when the table has room or an
    // address without strikes in its window gives way, else none.
    Standing* standing(const QHostAddress& peer, qint64 nowMs);
    bool makeRoom(qint64 nowMs);
    // A new record for the address; none when every record kept is of an
    // address serving its cooling.
    Record* newOffender(const QHostAddress& peer, qint64 nowMs);

    QHash<QHostAddress, Standing> peers_;
    QHash<QHostAddress, Record> offenders_;
    // Until when each table was found without room for a newcomer.
    qint64 fullUntil_ = -1;
    qint64 offendersFullUntil_ = -1;
};

// The lines of one kind (requests refused, requests served) of all
// addresses together: a few each second, the rest counted and told in one
// line a second with the number of addresses, so that a flood rotating over
// many addresses, or valid requests sent flat out, cannot fill the disk.
class LanLogBudget {
public:
    static constexpr int kLinesPerSecond = 5;
    static constexpr qint64 kPeriodMs = 1000;
    // Addresses told apart in one summary; more are told as "over".
    static constexpr qsizetype kCountedAddresses = 1024;

    // Whether a line for `requests` requests of the address may be written
    // now; else they are held back for the summary.
    bool take(const QHostAddress& peer, qint64 requests, qint64 nowMs);
    // Whether a line telling a cooling may be written now; else it is counted.
    bool takeCooling(const QHostAddress& peer, qint64 nowMs);

    struct HeldBack {
        qint64 requests = 0;
        qint64 coolings = 0;
        qsizetype addresses = 0;
        bool moreAddresses = false;
    };
    // What was held back since the last summary, when anything was; starts
    // afresh.
    std::optional<HeldBack> summary();
    // When the summary of what is held back is due (the end of the period).
    qint64 periodEndMs() const { return periodStart_ + kPeriodMs; }

private:
    bool line(qint64 nowMs);
    void hold(const QHostAddress& peer);

    qint64 periodStart_ = -kPeriodMs;
    int lines_ = 0;
    HeldBack held_;
    QSet<QHostAddress> heldFrom_;
};
