#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <optional>

// What the LAN server keeps about each peer address between connections:
// the requests refused for their signature, the cooling an address serves
// when those keep coming, and when its refusals were last logged. Times are
// milliseconds of a monotonic clock the caller reads.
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
    // Addresses remembered at most, so that a network of addresses cannot
    // grow the memory without bound.
    static constexpr qsizetype kMaxAddresses = 4096;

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

private:
    struct Standing {
        QList<qint64> strikes;  // the latest, oldest first, at most kStrikes
        qint64 coolUntil = -1;
        int coolings = 0;
        qint64 loggedAt = -1;
        int heldBack = 0;
        qint64 touched = 0;
    };
    Standing& standing(const QHostAddress& peer, qint64 nowMs);
    bool keeps(const Standing& s, qint64 nowMs) const;
    void prune(qint64 nowMs);

    QHash<QHostAddress, Standing> peers_;
};
