/*
 * Signs a request with an HMAC keyed by the employee's password digest, and checks the same on
 * arrival. Both ends build the code through `signature`, so any change to its layout must reach
 * every device at once. `refusal` keeps no state and cannot notice a repeat; `admit` comes after
 * it and remembers the nonces of requests that passed. The two share `kWindowMs`, which lets a
 * nonce be forgotten just when its timestamp is no longer accepted.
 */
#include "app/services/local_server/lan_auth.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace LanAuth {

namespace {
// Strict decimal: no sign, no blanks, at most 18 digits so it fits in 64 bits.
std::optional<qint64> decimal(const QByteArray& text) {
    // The largest text let through, eighteen nines, is below the 64-bit limit of about 9.2e18, so
    // the loop needs no overflow check. Leading zeros pass: "007" gives 7.
    if (text.isEmpty() || text.size() > 18) return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Upper case is refused, so one random value has a single spelling and cannot enter the store
// twice as two texts.
bool isNonce(const QByteArray& text) {
    if (text.size() != kNonceChars) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}
}  // namespace

QByteArray signature(const QByteArray& method, const QByteArray& path, const QByteArray& timestamp,
                     const QByteArray& nonce, const QByteArray& body,
                     const QString& passwordDigest) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, passwordDigest.toUtf8());
    mac.addData(method);
    // The separators fix where each field ends: without them path "/a1" with time "23" would feed
    // the same bytes as "/a" with "123".
    mac.addData("\n", 1);
    mac.addData(path);
    mac.addData("\n", 1);
    mac.addData(timestamp);
    mac.addData("\n", 1);
    mac.addData(nonce);
    mac.addData("\n", 1);
    mac.addData(body);
    return mac.result().toHex();
}

QByteArray newNonce() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    // Four 32-bit words are 16 bytes, hence 32 hex digits, the length `isNonce` demands.
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

SignedHeaders sign(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                   qint64 employeeId, const QString& passwordDigest, const QDateTime& at) {
    return sign(method, path, body, employeeId, passwordDigest, at, newNonce());
}

SignedHeaders sign(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                   qint64 employeeId, const QString& passwordDigest, const QDateTime& at,
                   const QByteArray& nonce) {
    const QByteArray timestamp = QByteArray::number(at.toMSecsSinceEpoch());
    return {QByteArray::number(employeeId), timestamp, nonce,
            signature(method, path, timestamp, nonce, body, passwordDigest)};
}

std::optional<qint64> claimedEmployee(const Claim& claim) {
    const auto id = decimal(claim.employee);
    if (!id || *id <= 0) return std::nullopt;
    return id;
}

std::optional<qint64> claimedTime(const Claim& claim) {
    return decimal(claim.timestamp);
}

std::optional<QString> refusal(const Claim& claim, const QByteArray& method, const QByteArray& path,
                               const QByteArray& body, const QString& passwordDigest,
                               const QDateTime& now) {
    if (claim.employee.isEmpty() || claim.timestamp.isEmpty() || claim.signature.isEmpty() ||
        claim.nonce.isEmpty())
        return QStringLiteral("unsigned request");
    if (!claimedEmployee(claim)) return QStringLiteral("malformed employee id");
    // Must stay ahead of the HMAC: a code keyed with an empty digest could be computed by anyone.
    if (passwordDigest.isEmpty()) return QStringLiteral("unknown employee or no stored digest");
    const auto at = decimal(claim.timestamp);
    if (!at) return QStringLiteral("malformed timestamp");
    const qint64 skew = now.toMSecsSinceEpoch() - *at;
    if (skew > kWindowMs || skew < -kWindowMs)
        return QStringLiteral("timestamp outside the window");
    if (!isNonce(claim.nonce)) return QStringLiteral("malformed nonce");
    // The timestamp goes in as the text received, not the parsed number, since the sender signed
    // that text.
    const QByteArray expected =
        signature(method, path, claim.timestamp, claim.nonce, body, passwordDigest);
    if (!sameBytes(expected, claim.signature.toLower()))
        return QStringLiteral("signature mismatch");
    return std::nullopt;
}

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    // Gathers the differing bits of all bytes and is tested only after the loop; an early exit
    // would tell by its timing how many leading bytes matched.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

SeenNonces::Outcome SeenNonces::admit(qint64 employeeId, const QByteArray& nonce,
                                      qint64 timestampMs, qint64 nowMs, const QHostAddress& from) {
    const auto release = [](auto& counts, const auto& key) {
        const auto it = counts.find(key);
        if (it != counts.end() && --*it <= 0) counts.erase(it);
    };
    // The comparison is strict to match `refusal`: a timestamp of 1,000,000 is still accepted at
    // 1,300,000, so its nonce leaves at 1,300,001 at the earliest.
    while (!expiries_.empty() && expiries_.begin()->first < nowMs) {
        const Entry& gone = expiries_.begin()->second;
        release(perEmployee_, gone.employee);
        release(perAddress_, gone.from);
        // `gone` refers into the map entry, so that entry is erased last.
        seen_.erase(gone.nonce);
        expiries_.erase(expiries_.begin());
    }
    if (seen_.count(nonce)) return Outcome::replay;
    if (size() >= capacity_) return Outcome::full;
    // `value` reads a missing key as 0 without inserting it, so refused newcomers add nothing to
    // the counts.
    if (perEmployee_.value(employeeId) >= share_ || perAddress_.value(from) >= share_)
        return Outcome::beyondShare;
    seen_.insert(nonce);
    ++perEmployee_[employeeId];
    ++perAddress_[from];
    expiries_.emplace(timestampMs + kWindowMs, Entry{nonce, employeeId, from});
    return Outcome::fresh;
}

}  // namespace LanAuth
