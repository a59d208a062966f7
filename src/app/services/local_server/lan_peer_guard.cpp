#include "app/services/local_server/lan_peer_guard.h"

#include <algorithm>
#include <utility>

bool LanPeerGuard::cooling(const QHostAddress& peer, qint64 nowMs) const {
    const auto it = offenders_.constFind(peer);
    return it != offenders_.cend() && it->coolUntil > nowMs;
}

bool LanPeerGuard::striking(const Standing& s, qint64 nowMs) {
    return !s.strikes.isEmpty() && s.strikes.last() + kStrikeWindowMs > nowMs;
}

bool LanPeerGuard::keeps(const Standing& s, qint64 nowMs) {
    return striking(s, nowMs) || (s.heldBack > 0 && s.loggedAt + kLogEveryMs > nowMs);
}

bool LanPeerGuard::counted(QList<qint64>& strikes, qint64 nowMs) {
    strikes.append(nowMs);
    if (strikes.size() > kStrikes) strikes.removeFirst();
    return strikes.size() == kStrikes && nowMs - strikes.first() <= kStrikeWindowMs;
}

qint64 LanPeerGuard::cool(Record& record, qint64 nowMs) {
    if (record.coolUntil >= 0 && record.coolUntil + kForgetCoolingsMs <= nowMs) record.coolings = 0;
    const qint64 length =
        std::min(kLongestCoolingMs, kFirstCoolingMs << std::min(record.coolings, 16));
    ++record.coolings;
    record.coolUntil = nowMs + length;
    record.strikes.clear();
    return length;
}

bool LanPeerGuard::makeRoom(qint64 nowMs) {
    if (nowMs < fullUntil_) return false;
    peers_.removeIf([nowMs](QHash<QHostAddress, Standing>::iterator entry) {
        return !keeps(entry.value(), nowMs);
    });
    if (peers_.size() < kMaxAddresses) return true;
    // Still full: those kept only for the count of their log lines give way,
    // the ones left alone longest first. One with strikes in its window is
    // never forgotten, else a flood of new addresses would let an address
    // fail without end. A quarter at once, so that this runs once per many
    // newcomers, not at each.
    QList<std::pair<qint64, QHostAddress>> candidates;
    for (auto it = peers_.cbegin(); it != peers_.cend(); ++it)
        if (!striking(*it, nowMs)) candidates.append({it->touched, it.key()});
    if (candidates.isEmpty()) {
        fullUntil_ = nowMs + kFullRetryMs;
        return false;
    }
    const qsizetype cut = std::min<qsizetype>(candidates.size(), kMaxAddresses / 4);
    std::nth_element(candidates.begin(), candidates.begin() + (cut - 1), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (qsizetype i = 0; i < cut; ++i) peers_.remove(candidates[i].second);
    return true;
}

LanPeerGuard::Standing* LanPeerGuard::standing(const QHostAddress& peer, qint64 nowMs) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) {
        if (peers_.size() >= kMaxAddresses && !makeRoom(nowMs)) return nullptr;
        it = peers_.insert(peer, Standing{});
    }
    it->touched = nowMs;
    return &*it;
}

LanPeerGuard::Record* LanPeerGuard::newOffender(const QHostAddress& peer, qint64 nowMs) {
    if (offenders_.size() >= kMaxOffenders) {
        if (nowMs < offendersFullUntil_) return nullptr;
        offenders_.removeIf([nowMs](QHash<QHostAddress, Record>::iterator entry) {
            return entry->coolUntil + kForgetCoolingsMs <= nowMs;
        });
    }
    if (offenders_.size() >= kMaxOffenders) {
        // The one that loses least gives way: one of the fewest coolings,
        // whether it serves one now or not, so that a crowd cooled once
        // cannot push out a repeat offender between its coolings and reset
        // its doubling; of those, the one whose last cooling ended longest
        // ago. A cooling being served is never lifted: when each of the
        // fewest is serving one, the newcomer waits until the first of them
        // ends.
        int fewest = -1;
        for (const Record& record : std::as_const(offenders_))
            if (fewest < 0 || record.coolings < fewest) fewest = record.coolings;
        auto gives = offenders_.end();
        qint64 soonestEnd = -1;
        for (auto it = offenders_.begin(); it != offenders_.end(); ++it) {
            if (it->coolings != fewest) continue;
            if (it->coolUntil > nowMs) {
                if (soonestEnd < 0 || it->coolUntil < soonestEnd) soonestEnd = it->coolUntil;
                continue;
            }
            if (gives == offenders_.end() || it->coolUntil < gives->coolUntil) gives = it;
        }
        if (gives == offenders_.end()) {
            offendersFullUntil_ = soonestEnd;
            return nullptr;
        }
        offenders_.erase(gives);
    }
    return &*offenders_.insert(peer, Record{});
}

std::optional<qint64> LanPeerGuard::strike(const QHostAddress& peer, qint64 nowMs) {
    // An address known for its coolings counts in its own record, whatever
    // room the table of standings has.
    const auto known = offenders_.find(peer);
    if (known != offenders_.end()) {
        if (known->coolUntil > nowMs || !counted(known->strikes, nowMs)) return std::nullopt;
        return cool(*known, nowMs);
    }
    // With no room, the strike of a new address goes uncounted: the
    // addresses already remembered weigh more.
    Standing* s = standing(peer, nowMs);
    if (!s || !counted(s->strikes, nowMs)) return std::nullopt;
    Record* record = newOffender(peer, nowMs);
    if (!record) return std::nullopt;
    s->strikes.clear();
    return cool(*record, nowMs);
}

std::optional<int> LanPeerGuard::logRefusal(const QHostAddress& peer, qint64 nowMs) {
    Standing* s = standing(peer, nowMs);
    // Not remembered: the bound of all the lines together holds it.
    if (!s) return 0;
    if (s->loggedAt >= 0 && nowMs - s->loggedAt < kLogEveryMs) {
        ++s->heldBack;
        return std::nullopt;
    }
    const int heldBack = s->heldBack;
    s->loggedAt = nowMs;
    s->heldBack = 0;
    return heldBack;
}

bool LanLogBudget::line(qint64 nowMs) {
    if (nowMs - periodStart_ >= kPeriodMs) {
        periodStart_ = nowMs;
        lines_ = 0;
    }
    if (lines_ >= kLinesPerSecond) return false;
    ++lines_;
    return true;
}

void LanLogBudget::hold(const QHostAddress& peer) {
    if (heldFrom_.size() < kCountedAddresses)
        heldFrom_.insert(peer);
    else if (!heldFrom_.contains(peer))
        held_.moreAddresses = true;
}

bool LanLogBudget::take(const QHostAddress& peer, qint64 requests, qint64 nowMs) {
    if (line(nowMs)) return true;
    held_.requests += requests;
    hold(peer);
    return false;
}

bool LanLogBudget::takeCooling(const QHostAddress& peer, qint64 nowMs) {
    if (line(nowMs)) return true;
    ++held_.coolings;
    hold(peer);
    return false;
}

std::optional<LanLogBudget::HeldBack> LanLogBudget::summary() {
    if (held_.requests == 0 && held_.coolings == 0) return std::nullopt;
    HeldBack out = held_;
    out.addresses = heldFrom_.size();
    held_ = {};
    heldFrom_.clear();
    return out;
}
