#pragma once

#include <QString>
#include <optional>

// This device's addresses on the local network, as the system reports them.
class LocalAddressProvider {
public:
    virtual ~LocalAddressProvider() = default;
    // The Wi-Fi interface's IPv4 address; else the first IPv4 address of an
    // interface that is up, running and not loopback. A wired till has no
    // Wi-Fi and must still find its address.
    virtual std::optional<QString> ipv4() = 0;
    // The Wi-Fi interface's IPv6 address, for the server's report only.
    virtual std::optional<QString> wifiIpv6() = 0;
};

class SystemLocalAddressProvider : public LocalAddressProvider {
public:
    std::optional<QString> ipv4() override;
    std::optional<QString> wifiIpv6() override;
};

// An answer that names no address ("", "0.0.0.0") as none.
std::optional<QString> usableAddress(const std::optional<QString>& address);
