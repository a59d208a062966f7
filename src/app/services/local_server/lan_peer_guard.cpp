#include "app/services/local_server/lan_peer_guard.h"

#include <algorithm>

bool LanPeerGuard::cooling(const QHostAddress& peer, qint64 nowMs) const {
    const auto it = peers_.constFind(peer);
    return it != peers_.cend() && it->coolUntil > nowMs;
}

bool LanPeerGuard::keeps(const Standing& s, qint64 nowMs) const {
    return (s.coolUntil >= 0 && s.coolUntil + kForgetCoolingsMs > nowMs) ||
           (!s.strikes.isEmpty() && s.strikes.last() + kStrikeWindowMs > nowMs) ||
           (s.heldBack > 0 && s.loggedAt + kLogEveryMs > nowMs);
}

void LanPeerGuard::prune(qint64 nowMs) {
    peers_.removeIf([&](QHash<QHostAddress, Standing>::iterator entry) {
        return !keeps(entry.value(), nowMs);
    });
    if (peers_.size() < kMaxAddresses) return;
    // Still full: the quarter left alone longest makes way, so that pruning
    // runs once per many newcomers, not at each.
    QList<qint64> touched;
    touched.reserve(peers_.size());
    for (const Standing& s : std::as_const(peers_)) touched.append(s.touched);
    const auto cut = touched.begin() + touched.size() / 4;
    std::nth_element(touched.begin(), cut, touched.end());
    const qint64 before = *cut;
    peers_.removeIf(
        [&](QHash<QHostAddress, Standing>::iterator entry) { return entry->touched <= before; });
}

LanPeerGuard::Standing& LanPeerGuard::standing(const QHostAddress& peer, qint64 nowMs) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) {
        if (peers_.size() >= kMaxAddresses) prune(nowMs);
        it = peers_.insert(peer, Standing{});
    }
    it->touched = nowMs;
    return *it;
}

std::optional<qint64> LanPeerGuard::strike(const QHostAddress& peer, qint64 nowMs) {
    Standing& s = standing(peer, nowMs);
    if (s.coolUntil > nowMs) return std::nullopt;
    s.strikes.append(nowMs);
    if (s.strikes.size() > kStrikes) s.strikes.removeFirst();
    if (s.strikes.size() < kStrikes || nowMs - s.strikes.first() > kStrikeWindowMs)
        return std::nullopt;
    if (s.coolUntil >= 0 && s.coolUntil + kForgetCoolingsMs <= nowMs) s.coolings = 0;
    const qint64 length = std::min(kLongestCoolingMs, kFirstCoolingMs << std::min(s.coolings, 16));
    ++s.coolings;
    s.coolUntil = nowMs + length;
    s.strikes.clear();
    return length;
}

std::optional<int> LanPeerGuard::logRefusal(const QHostAddress& peer, qint64 nowMs) {
    Standing& s = standing(peer, nowMs);
    if (s.loggedAt >= 0 && nowMs - s.loggedAt < kLogEveryMs) {
        ++s.heldBack;
        return std::nullopt;
    }
    const int heldBack = s.heldBack;
    s.loggedAt = nowMs;
    s.heldBack = 0;
    return heldBack;
}
