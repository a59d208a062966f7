#pragma once

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

#include "app/core/enums/enums.h"
#include "app/core/utils/cubit.h"

class ConfigRepository;
class LocalDiscoveryService;

using LocalDeviceEntry = QMap<QString, QString>;  // "name", "ip"

struct LocalConnectionsState {
    // The server is switched on; false for every role but main.
    bool enabled = false;
    LocalDeviceRole role = LocalDeviceRole::main;
    QString localIp;
    QString deviceName;
    bool serverRunning = false;
    QList<LocalDeviceEntry> discoveredDevices;
    QString connectedMainName;
    QString connectedMainIp;
    bool isScanning = false;
    bool isLoading = true;
    // Why the server could not start at program start, while it still does
    // not run; empty otherwise.
    QString startError;

    bool isConnectedToMain() const {
        return !connectedMainIp.isEmpty() && !connectedMainName.isEmpty();
    }
    // 0 this main device, 1 main devices to choose from, 2 the chosen one.
    int rolePageIndex() const {
        if (role == LocalDeviceRole::main) return 0;
        return isConnectedToMain() ? 2 : 1;
    }
    struct RoleItem {
        QString label;
        int value;
    };
    static QList<RoleItem> roleItems();
    QString roleLabel() const;
    static LocalDeviceRole roleOfValue(int value);
};

// What this device is on the shop's network: the main device (its server
// switched on and off here) or a device that finds and remembers a main one.
class LocalConnectionsCubit : public Cubit,
                              public std::enable_shared_from_this<LocalConnectionsCubit> {
    Q_OBJECT
public:
    LocalConnectionsCubit(std::shared_ptr<ConfigRepository> config,
                          std::shared_ptr<LocalDiscoveryService> discovery);

    const LocalConnectionsState& state() const { return state_; }

    QCoro::Task<> initialize();
    QCoro::Task<> scan();
    // Stores the pair; nothing goes over the network.
    QCoro::Task<> connect(QString address, QString name);
    QCoro::Task<> disconnect();
    QCoro::Task<> refreshMainStatus();
    QCoro::Task<> setEnabled(bool value);
    QCoro::Task<> setRole(LocalDeviceRole role);

private:
    template <typename F>
    void update(F&& change) {
        if (isClosed()) return;
        change(state_);
        emit changed();
    }
    // Opens the server; a failure is logged and shown, and answers false.
    QCoro::Task<bool> openServer();
    QCoro::Task<QString> lookupIp();

    std::shared_ptr<ConfigRepository> config_;
    std::shared_ptr<LocalDiscoveryService> discovery_;
    LocalConnectionsState state_;
    // Sweeps answer in order of their start: an older one never replaces a
    // newer one's list.
    quint64 scanGeneration_ = 0;
};
