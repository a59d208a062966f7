#include "app/services/local_server/lan_auth.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace LanAuth {

namespace {
// Strict decimal: no sign, no blanks, at most 18 digits so it fits in 64 bits.
std::optional<qint64> decimal(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 18) return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}
}  // namespace

QByteArray signature(const QByteArray& method, const QByteArray& path, const QByteArray& timestamp,
                     const QByteArray& body, const QString& passwordDigest) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, passwordDigest.toUtf8());
    mac.addData(method);
    mac.addData("\n", 1);
    mac.addData(path);
    mac.addData("\n", 1);
    mac.addData(timestamp);
    mac.addData("\n", 1);
    mac.addData(body);
    return mac.result().toHex();
}

SignedHeaders sign(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                   qint64 employeeId, const QString& passwordDigest, const QDateTime& at) {
    const QByteArray timestamp = QByteArray::number(at.toMSecsSinceEpoch());
    return {QByteArray::number(employeeId), timestamp,
            signature(method, path, timestamp, body, passwordDigest)};
}

std::optional<qint64> claimedEmployee(const Claim& claim) {
    const auto id = decimal(claim.employee);
    if (!id || *id <= 0) return std::nullopt;
    return id;
}

std::optional<QString> refusal(const Claim& claim, const QByteArray& method, const QByteArray& path,
                               const QByteArray& body, const QString& passwordDigest,
                               const QDateTime& now) {
    if (claim.employee.isEmpty() || claim.timestamp.isEmpty() || claim.signature.isEmpty())
        return QStringLiteral("unsigned request");
    if (!claimedEmployee(claim)) return QStringLiteral("malformed employee id");
    if (passwordDigest.isEmpty()) return QStringLiteral("unknown employee or no stored digest");
    const auto at = decimal(claim.timestamp);
    if (!at) return QStringLiteral("malformed timestamp");
    const qint64 skew = now.toMSecsSinceEpoch() - *at;
    if (skew > kWindowMs || skew < -kWindowMs)
        return QStringLiteral("timestamp outside the window");
    const QByteArray expected = signature(method, path, claim.timestamp, body, passwordDigest);
    if (!sameBytes(expected, claim.signature.toLower()))
        return QStringLiteral("signature mismatch");
    return std::nullopt;
}

bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace LanAuth
