#include "app/services/local_server/lan_peer_guard.h"

#include <algorithm>
#include <tuple>

bool LanPeerGuard::cooling(const QHostAddress& peer, qint64 nowMs) const {
    const auto it = peers_.constFind(peer);
    return it != peers_.cend() && it->coolUntil > nowMs;
}

LanPeerGuard::Weight LanPeerGuard::weight(const Standing& s, qint64 nowMs) const {
    if (s.coolUntil > nowMs) return Weight::cooling;
    if (!s.strikes.isEmpty() && s.strikes.last() + kStrikeWindowMs > nowMs) return Weight::strikes;
    if (s.coolUntil >= 0 && s.coolUntil + kForgetCoolingsMs > nowMs) return Weight::pastCoolings;
    return Weight::none;
}

bool LanPeerGuard::keeps(const Standing& s, qint64 nowMs) const {
    return weight(s, nowMs) != Weight::none || (s.heldBack > 0 && s.loggedAt + kLogEveryMs > nowMs);
}

bool LanPeerGuard::makeRoom(qint64 nowMs, Weight newcomer) {
    qint64& fullUntil = fullUntil_[newcomer == Weight::none ? 0 : 1];
    if (nowMs < fullUntil) return false;
    peers_.removeIf([&](QHash<QHostAddress, Standing>::iterator entry) {
        return !keeps(entry.value(), nowMs);
    });
    if (peers_.size() < kMaxAddresses) return true;
    // Still full: those that lose least give way, the ones left alone longest
    // first. An address serving a cooling or with strikes in its window is
    // never forgotten for one with none, else a flood of new addresses would
    // lift its cooling. A quarter at once, so that this runs once per many
    // newcomers, not at each.
    using Candidate = std::tuple<Weight, qint64, QHostAddress>;
    QList<Candidate> candidates;
    for (auto it = peers_.cbegin(); it != peers_.cend(); ++it) {
        const Weight w = weight(*it, nowMs);
        if (w == Weight::none || w < newcomer) candidates.append({w, it->touched, it.key()});
    }
    if (candidates.isEmpty()) {
        fullUntil = nowMs + kFullRetryMs;
        return false;
    }
    const auto byLoss = [](const Candidate& a, const Candidate& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    };
    const qsizetype cut = std::min<qsizetype>(candidates.size(), kMaxAddresses / 4);
    std::nth_element(candidates.begin(), candidates.begin() + (cut - 1), candidates.end(), byLoss);
    for (qsizetype i = 0; i < cut; ++i) peers_.remove(std::get<2>(candidates[i]));
    return true;
}

LanPeerGuard::Standing* LanPeerGuard::standing(const QHostAddress& peer, qint64 nowMs,
                                               Weight newcomer) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) {
        if (peers_.size() >= kMaxAddresses && !makeRoom(nowMs, newcomer)) return nullptr;
        it = peers_.insert(peer, Standing{});
    }
    it->touched = nowMs;
    return &*it;
}

std::optional<qint64> LanPeerGuard::strike(const QHostAddress& peer, qint64 nowMs) {
    // With no room, the strike of a new address goes uncounted: the
    // addresses already remembered weigh more.
    Standing* s = standing(peer, nowMs, Weight::strikes);
    if (!s || s->coolUntil > nowMs) return std::nullopt;
    s->strikes.append(nowMs);
    if (s->strikes.size() > kStrikes) s->strikes.removeFirst();
    if (s->strikes.size() < kStrikes || nowMs - s->strikes.first() > kStrikeWindowMs)
        return std::nullopt;
    if (s->coolUntil >= 0 && s->coolUntil + kForgetCoolingsMs <= nowMs) s->coolings = 0;
    const qint64 length = std::min(kLongestCoolingMs, kFirstCoolingMs << std::min(s->coolings, 16));
    ++s->coolings;
    s->coolUntil = nowMs + length;
    s->strikes.clear();
    return length;
}

std::optional<int> LanPeerGuard::logRefusal(const QHostAddress& peer, qint64 nowMs) {
    Standing* s = standing(peer, nowMs, Weight::none);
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

bool LanLogBudget::take(const QHostAddress& peer, qint64 refusals, qint64 nowMs) {
    if (line(nowMs)) return true;
    held_.refusals += refusals;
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
    if (held_.refusals == 0 && held_.coolings == 0) return std::nullopt;
    HeldBack out = held_;
    out.addresses = heldFrom_.size();
    held_ = {};
    heldFrom_.clear();
    return out;
}
