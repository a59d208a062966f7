#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

// Signing of LAN requests between devices of one tenant. A request carries
// the signed-in employee's id, the time in milliseconds since the epoch, a
// random nonce and an HMAC-SHA256 over method, path, time, nonce and body,
// keyed by that employee's stored password digest, which every device of the
// tenant holds from the master-data download. Nothing secret travels: the
// digest only keys the code. The receiver takes each nonce once within the
// time window, whatever employee id comes with it, so a request caught on the
// shop's network cannot be sent again: not as it was, nor under the id of
// another employee whose password, and so whose digest, is the same (the id
// is not signed).
namespace LanAuth {

inline constexpr const char* kEmployeeHeader = "x-tovan-employee";
inline constexpr const char* kTimestampHeader = "x-tovan-timestamp";
inline constexpr const char* kSignatureHeader = "x-tovan-signature";
inline constexpr const char* kNonceHeader = "x-tovan-nonce";
// How far a request's time may lie from the receiver's clock, either way.
inline constexpr qint64 kWindowMs = 300000;
// A nonce is 128 random bits as 32 lower-case hex digits.
inline constexpr qsizetype kNonceChars = 32;

// Lower-case hex HMAC-SHA256 of
// METHOD "\n" PATH "\n" TIMESTAMP "\n" NONCE "\n" BODY.
QByteArray signature(const QByteArray& method, const QByteArray& path, const QByteArray& timestamp,
                     const QByteArray& nonce, const QByteArray& body,
                     const QString& passwordDigest);

// 128 bits from the system's random source, as the header carries them.
QByteArray newNonce();

struct SignedHeaders {
    QByteArray employee;
    QByteArray timestamp;
    QByteArray nonce;
    QByteArray signature;
};
// Signs with a fresh nonce.
SignedHeaders sign(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                   qint64 employeeId, const QString& passwordDigest, const QDateTime& at);
SignedHeaders sign(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                   qint64 employeeId, const QString& passwordDigest, const QDateTime& at,
                   const QByteArray& nonce);

// The four header values as a request holds them (empty when missing).
struct Claim {
    QByteArray employee;
    QByteArray timestamp;
    QByteArray signature;
    QByteArray nonce;
};

// The employee id the claim names, when it is a positive decimal integer.
std::optional<qint64> claimedEmployee(const Claim& claim);
// The claim's time in milliseconds since the epoch, when it is decimal.
std::optional<qint64> claimedTime(const Claim& claim);

// Why a claim is refused, or none when it holds. The digest is the stored
// one of the claimed employee (empty when unknown).
std::optional<QString> refusal(const Claim& claim, const QByteArray& method, const QByteArray& path,
                               const QByteArray& body, const QString& passwordDigest,
                               const QDateTime& now);

// Compares in time that does not depend on where the texts differ.
bool sameBytes(const QByteArray& a, const QByteArray& b);

// The nonces of the requests taken within the window, each with the
// employee and the address it came with. A nonce is taken once whoever
// claims it: 128 random bits never come twice from honest devices, and the
// employee id is outside the signature. Only requests whose signature holds
// are entered, so a peer without credentials cannot fill it; a nonce leaves
// once its time is out of the window, when the signature check would refuse
// the request anyway. One employee, and one address, may hold a share of it
// at most: a device gone wild (or anyone holding one digest) fills its own
// share and is refused alone, while the other employees and addresses keep
// the rest.
class SeenNonces {
public:
    enum class Outcome { fresh, replay, full, beyondShare };
    // Far above what the devices of one shop send in five minutes; it bounds
    // the memory a signing peer gone wild can take (about 100 bytes each).
    static constexpr qsizetype kDefaultCapacity = 200000;
    // The part of the store one employee or one address may hold: 12,500
    // pairs by default, over 40 requests a second kept up for the window.
    static constexpr qsizetype kShares = 16;

    explicit SeenNonces(qsizetype capacity = kDefaultCapacity)
        : SeenNonces(capacity, capacity / kShares) {}
    SeenNonces(qsizetype capacity, qsizetype share)
        : capacity_(capacity), share_(std::max<qsizetype>(1, share)) {}

    // Enters the nonce of a request from `from` that passed refusal(): replay
    // when it was taken before (under any employee id), full when the window
    // holds `capacity` others, beyondShare when its employee or its address
    // holds its share already.
    Outcome admit(qint64 employeeId, const QByteArray& nonce, qint64 timestampMs, qint64 nowMs,
                  const QHostAddress& from = {});
    qsizetype size() const { return static_cast<qsizetype>(seen_.size()); }
    qsizetype share() const { return share_; }

private:
    struct Entry {
        QByteArray nonce;
        qint64 employee;
        QHostAddress from;
    };
    qsizetype capacity_;
    qsizetype share_;
    std::set<QByteArray> seen_;
    // When each nonce may leave: its timestamp plus the window.
    std::multimap<qint64, Entry> expiries_;
    QHash<qint64, qsizetype> perEmployee_;
    QHash<QHostAddress, qsizetype> perAddress_;
};

}  // namespace LanAuth
