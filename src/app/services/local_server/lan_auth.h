#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// Signing of LAN requests between devices of one tenant. A request carries
// the signed-in employee's id, the time in milliseconds since the epoch and
// an HMAC-SHA256 over method, path, time and body, keyed by that employee's
// stored password digest, which every device of the tenant holds from the
// master-data download. Nothing secret travels: the digest only keys the code.
namespace LanAuth {

inline constexpr const char* kEmployeeHeader = "x-tovan-employee";
inline constexpr const char* kTimestampHeader = "x-tovan-timestamp";
inline constexpr const char* kSignatureHeader = "x-tovan-signature";
// How far a request's time may lie from the receiver's clock, either way.
inline constexpr qint64 kWindowMs = 300000;

// Lower-case hex HMAC-SHA256 of METHOD "\n" PATH "\n" TIMESTAMP "\n" BODY.
QByteArray signature(const QByteArray& method, const QByteArray& path, const QByteArray& timestamp,
                     const QByteArray& body, const QString& passwordDigest);

struct SignedHeaders {
    QByteArray employee;
    QByteArray timestamp;
    QByteArray signature;
};
SignedHeaders sign(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                   qint64 employeeId, const QString& passwordDigest, const QDateTime& at);

// The three header values as a request holds them (empty when missing).
struct Claim {
    QByteArray employee;
    QByteArray timestamp;
    QByteArray signature;
};

// The employee id the claim names, when it is a positive decimal integer.
std::optional<qint64> claimedEmployee(const Claim& claim);

// Why a claim is refused, or none when it holds. The digest is the stored
// one of the claimed employee (empty when unknown).
std::optional<QString> refusal(const Claim& claim, const QByteArray& method, const QByteArray& path,
                               const QByteArray& body, const QString& passwordDigest,
                               const QDateTime& now);

// Compares in time that does not depend on where the texts differ.
bool sameBytes(const QByteArray& a, const QByteArray& b);

}  // namespace LanAuth
