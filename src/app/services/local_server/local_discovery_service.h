#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "helper/json.h"

class AppSettings;
class HostProber;
class LocalAddressProvider;

// A main device that answered the sweep.
struct DiscoveredMainDevice {
    QString name;  // never empty
    QString ip;    // the address it was reached at
    Json toMap() const { return Json{{"name", name}, {"ip", ip}}; }
    bool operator==(const DiscoveredMainDevice&) const = default;
};

// Finds main devices by asking every other host of this device's /24
// network for its discovery answer.
class LocalDiscoveryService {
public:
    static constexpr int kBatchSize = 24;
    static constexpr int kTimeoutMs = 700;

    LocalDiscoveryService(std::shared_ptr<LocalAddressProvider> addresses,
                          std::shared_ptr<HostProber> prober,
                          std::shared_ptr<AppSettings> settings);
    ~LocalDiscoveryService();
    LocalDiscoveryService(const LocalDiscoveryService&) = delete;
    LocalDiscoveryService& operator=(const LocalDiscoveryService&) = delete;

    // Sorted by name, code unit by code unit. Never fails.
    QCoro::Task<QList<DiscoveredMainDevice>> scanMainDevices();
    // Probes the given addresses, at most kBatchSize at a time, in order.
    QCoro::Task<QList<DiscoveredMainDevice>> sweep(QStringList addresses);

    std::optional<QString> _resolveLocalIp();
    static std::optional<QString> _subnetPrefix(const QString& address);
    // 1 to 254 of the prefix, without the own address.
    static QStringList candidates(const QString& ownAddress);
    QCoro::Task<std::optional<DiscoveredMainDevice>> _probeHost(QString address);
    // The device a discovery answer names, reached at the probed address;
    // none for anything but a main device with a name.
    static std::optional<DiscoveredMainDevice> readAnswer(const QByteArray& body,
                                                          const QString& probedAddress);

private:
    std::shared_ptr<LocalAddressProvider> addresses_;
    std::shared_ptr<HostProber> prober_;
    std::shared_ptr<AppSettings> settings_;
    // Gone before the members: a sweep that resumes while the service goes
    // (its prober aborting the probes) ends instead of reading them.
    std::shared_ptr<const bool> life_ = std::make_shared<const bool>(true);
};
