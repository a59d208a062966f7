/*
 * Picks this device's LAN address by walking the system's interfaces in their listed order and
 * taking the first that gives a usable one; no interface or address is kept between calls.
 */
#include "app/services/local_server/local_address_provider.h"

#include <QNetworkInterface>

namespace {
bool usable(const QNetworkInterface& i) {
    const auto flags = i.flags();
    return flags.testFlag(QNetworkInterface::IsUp) &&
           flags.testFlag(QNetworkInterface::IsRunning) &&
           !flags.testFlag(QNetworkInterface::IsLoopBack);
}

std::optional<QString> firstOf(const QNetworkInterface& i,
                               QAbstractSocket::NetworkLayerProtocol p) {
    // The first entry of the protocol decides: if usableAddress turns it down, the search goes on
    // with the next interface, not the next entry.
    for (const QNetworkAddressEntry& entry : i.addressEntries())
        if (entry.ip().protocol() == p) return usableAddress(entry.ip().toString());
    return std::nullopt;
}
}  // namespace

std::optional<QString> usableAddress(const std::optional<QString>& address) {
    if (!address) return std::nullopt;
    // Trimmed before the tests, so blanks alone count as no address.
    const QString text = address->trimmed();
    if (text.isEmpty() || text == QLatin1String("0.0.0.0")) return std::nullopt;
    return text;
}

std::optional<QString> SystemLocalAddressProvider::ipv4() {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const auto& i : interfaces)
        if (i.type() == QNetworkInterface::Wifi && usable(i))
            if (auto a = firstOf(i, QAbstractSocket::IPv4Protocol)) return a;
    // Wi-Fi interfaces come round again here, but the first pass already got nothing from them.
    for (const auto& i : interfaces)
        if (usable(i))
            if (auto a = firstOf(i, QAbstractSocket::IPv4Protocol)) return a;
    return std::nullopt;
}

std::optional<QString> SystemLocalAddressProvider::wifiIpv6() {
    for (const auto& i : QNetworkInterface::allInterfaces())
        if (i.type() == QNetworkInterface::Wifi && usable(i))
            if (auto a = firstOf(i, QAbstractSocket::IPv6Protocol)) return a;
    return std::nullopt;
}
