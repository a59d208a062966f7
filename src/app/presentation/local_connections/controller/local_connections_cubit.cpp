/*
 * Decides what this device is on the local network and keeps the stored configuration, the local
 * server and the screen's state in step. The state changes through update(), which reports each
 * change and does nothing once the controller is closed. A main device opens or closes its server;
 * the other roles look for main devices with scan() and store the chosen one with connect().
 * initialize() loads the stored choice first, and the other calls work on the role it puts into
 * the state.
 */
#include "app/presentation/local_connections/controller/local_connections_cubit.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/repository/config_repository.h"
#include "app/services/local_server/local_discovery_service.h"
#include "app/services/local_server/local_server.h"
#include "helper/logging.h"

namespace {

const QLoggingCategory& localConnectionsLog() {
    return logFor(QStringLiteral("LocalConnectionsCubit"));
}

}  // namespace

// The position in this list must equal the role's index, because roleLabel() looks the label up by
// position. The value must match roleOfValue(), which turns a picked entry back into a role: 2 is
// the kitchen in both. Labels are read from t on each call, so they follow the language.
QList<LocalConnectionsState::RoleItem> LocalConnectionsState::roleItems() {
    return {{t.mainDevice, 0}, {t.waiter, 1}, {t.kitchen, 2}, {t.orderNumbers, 3}};
}

QString LocalConnectionsState::roleLabel() const {
    return roleItems().value(role.index()).label;
}

// A value outside 1 to 3 falls back to main.
LocalDeviceRole LocalConnectionsState::roleOfValue(int value) {
    switch (value) {
        case 1: return LocalDeviceRole::waiter;
        case 2: return LocalDeviceRole::kitchen;
        case 3: return LocalDeviceRole::numbers;
        default: return LocalDeviceRole::main;
    }
}

LocalConnectionsCubit::LocalConnectionsCubit(std::shared_ptr<ConfigRepository> config,
                                             std::shared_ptr<LocalDiscoveryService> discovery)
    : config_(std::move(config)), discovery_(std::move(discovery)) {}

// Without an answer the last known address stays, so a failed lookup does not blank the screen.
QCoro::Task<QString> LocalConnectionsCubit::lookupIp() {
    const std::optional<QString> ip = co_await LocalServer::getLocalIp();
    co_return ip.value_or(state_.localIp);
}

// Reads the device name from the state, so the name has to be there before the call. A throw while
// opening is logged and shown; an opening that ends without a throw but leaves no running server
// also answers false, with no message from here.
QCoro::Task<bool> LocalConnectionsCubit::openServer() {
    std::optional<QString> name;
    if (!state_.deviceName.isEmpty()) name = state_.deviceName;
    bool opened = true;
    try {
        auto opening = LocalServer::open(name);
        co_await std::move(opening);
    } catch (const std::exception& e) {
        qCWarning(localConnectionsLog()).noquote() << "The local server did not start:" << e.what();
        opened = false;
    }
    if (!opened) setErrorMassage(t.main.errorInServerDescription);
    co_return opened && LocalServer::isRunning();
}

QCoro::Task<> LocalConnectionsCubit::initialize() {
    // Held by this frame: the screen may go while the network or the
    // database answers, and the rest of the call still reads the controller.
    const auto self = shared_from_this();
    update([](LocalConnectionsState& s) { s.isLoading = true; });
    const auto& storedModel = config_->localInstance().localConnection;
    // A copy, because the awaits below give other code the chance to change the configuration.
    const LocalConnectionModel stored = storedModel ? *storedModel : LocalConnectionModel{};
    const std::optional<QString> ip = co_await LocalServer::getLocalIp();
    const QString localIp = ip.value_or(QString());

    QString name = stored.localDeviceName;
    // A device without a stored name gets one from the last part of its address and keeps it: an
    // address ending in .23 gives Tovan-23. With no address the fixed name is used and stored
    // likewise.
    if (name.isEmpty()) {
        name = localIp.isEmpty() ? QStringLiteral("Tovan-Device")
                                 : QStringLiteral("Tovan-") + localIp.section(QLatin1Char('.'), -1);
        LocalConnectionModel::Changes changes;
        changes.localDeviceName = name;
        co_await config_->updateLocalConnection(std::move(changes));
    }
    // Comes before openServer(), which takes the name from the state.
    update([&](LocalConnectionsState& s) {
        s.deviceName = name;
        s.localIp = localIp;
    });

    // Brings the server in line with the stored choice: it runs for a main device that is switched
    // on and for nothing else. When both already agree, neither branch acts.
    if (stored.isMain() && stored.enabled && !LocalServer::isRunning()) {
        co_await openServer();
    } else if ((!stored.isMain() || !stored.enabled) && LocalServer::isRunning()) {
        co_await LocalServer::close();
    }
    const bool running = LocalServer::isRunning();
    const std::optional<QString> startError = LocalServer::lastStartError();
    // The result goes out as one change, so the loading flag falls together with the final role
    // and server status.
    update([&](LocalConnectionsState& s) {
        s.enabled = stored.isMain() && stored.enabled;
        s.role = stored.role;
        s.serverRunning = running;
        s.connectedMainName = stored.mainDeviceName;
        s.connectedMainIp = stored.mainDeviceIp;
        s.startError = running ? QString() : startError.value_or(QString());
        s.isLoading = false;
    });
    // Runs after the update above, since scan() returns at once while the state still says main.
    if (!stored.isMain() && !stored.isConnectedToMain()) co_await scan();
}

QCoro::Task<> LocalConnectionsCubit::scan() {
    const auto self = shared_from_this();  // see initialize()
    if (state_.role == LocalDeviceRole::main) co_return;
    // Marks this sweep as the newest. If sweep 1 is still waiting when sweep 2 starts, the counter
    // is 2, so sweep 1 drops its result and leaves isScanning on for sweep 2.
    const quint64 generation = ++scanGeneration_;
    update([](LocalConnectionsState& s) {
        s.isScanning = true;
        s.discoveredDevices.clear();
    });
    QList<LocalDeviceEntry> found;
    try {
        const QList<DiscoveredMainDevice> devices = co_await discovery_->scanMainDevices();
        for (const auto& d : devices)
            found.append({{QStringLiteral("name"), d.name}, {QStringLiteral("ip"), d.ip}});
    } catch (const std::exception& e) {
        // A failed sweep goes on with an empty list, so that isScanning is still switched off
        // below.
        qCWarning(localConnectionsLog()).noquote() << "Sweep failed:" << e.what();
    }
    if (generation != scanGeneration_) co_return;
    update([&](LocalConnectionsState& s) {
        s.isScanning = false;
        s.discoveredDevices = found;
    });
}

QCoro::Task<> LocalConnectionsCubit::connect(QString address, QString name) {
    const auto self = shared_from_this();  // see initialize()
    LocalConnectionModel::Changes changes;
    changes.mainDeviceIp = address;
    changes.mainDeviceName = name;
    // Stored before shown: if the write throws, the state keeps the earlier connection.
    co_await config_->updateLocalConnection(std::move(changes));
    update([&](LocalConnectionsState& s) {
        s.connectedMainIp = address;
        s.connectedMainName = name;
    });
}

QCoro::Task<> LocalConnectionsCubit::disconnect() {
    const auto self = shared_from_this();  // see initialize()
    LocalConnectionModel::Changes changes;
    changes.clearMainConnection = true;
    co_await config_->updateLocalConnection(std::move(changes));
    update([](LocalConnectionsState& s) {
        s.connectedMainIp.clear();
        s.connectedMainName.clear();
    });
    if (state_.role != LocalDeviceRole::main) co_await scan();
}

QCoro::Task<> LocalConnectionsCubit::refreshMainStatus() {
    const auto self = shared_from_this();  // see initialize()
    if (state_.role != LocalDeviceRole::main) co_return;
    const QString ip = co_await lookupIp();
    update([&](LocalConnectionsState& s) {
        s.localIp = ip;
        s.serverRunning = LocalServer::isRunning();
        if (s.serverRunning) s.startError.clear();
    });
}

QCoro::Task<> LocalConnectionsCubit::setEnabled(bool value) {
    const auto self = shared_from_this();  // see initialize()
    if (state_.role != LocalDeviceRole::main) co_return;
    // The switch follows at once; the write and the server come after, and a failed opening takes
    // it back.
    update([&](LocalConnectionsState& s) { s.enabled = value; });
    LocalConnectionModel::Changes changes;
    changes.enabled = value;
    co_await config_->updateLocalConnection(std::move(changes));
    if (value) {
        const bool opened = co_await openServer();
        if (!opened) {
            // The switch must not claim a server that does not run.
            LocalConnectionModel::Changes off;
            off.enabled = false;
            co_await config_->updateLocalConnection(std::move(off));
            update([](LocalConnectionsState& s) { s.enabled = false; });
        }
    } else {
        co_await LocalServer::close();
    }
    const QString ip = co_await lookupIp();
    update([&](LocalConnectionsState& s) {
        s.serverRunning = LocalServer::isRunning();
        if (s.serverRunning) s.startError.clear();
        s.localIp = ip;
    });
}

QCoro::Task<> LocalConnectionsCubit::setRole(LocalDeviceRole role) {
    const auto self = shared_from_this();  // see initialize()
    // The role changes in the state before the first await, so a scan() that starts later already
    // sees it. The old main device and the found list belonged to the previous role and go with
    // it.
    update([&](LocalConnectionsState& s) {
        s.role = role;
        s.connectedMainIp.clear();
        s.connectedMainName.clear();
        s.discoveredDevices.clear();
    });
    LocalConnectionModel::Changes changes;
    changes.role = role;
    changes.clearMainConnection = true;
    co_await config_->updateLocalConnection(std::move(changes));

    if (role == LocalDeviceRole::main) {
        // Read after the write, which left enabled out of its changes, so this is the choice
        // stored earlier.
        const auto& stored = config_->localInstance().localConnection;
        bool enabled = stored && stored->enabled;
        if (enabled) {
            const bool opened = co_await openServer();
            if (!opened) {
                LocalConnectionModel::Changes off;
                off.enabled = false;
                co_await config_->updateLocalConnection(std::move(off));
                enabled = false;
            }
        } else if (LocalServer::isRunning()) {
            co_await LocalServer::close();
        }
        const QString ip = co_await lookupIp();
        update([&](LocalConnectionsState& s) {
            s.enabled = enabled;
            s.serverRunning = LocalServer::isRunning();
            s.localIp = ip;
        });
        co_return;
    }
    // The other roles run no server, so the stored switch goes off too; otherwise a later return
    // to main would open the server unasked.
    LocalConnectionModel::Changes off;
    off.enabled = false;
    co_await config_->updateLocalConnection(std::move(off));
    if (LocalServer::isRunning()) co_await LocalServer::close();
    update([](LocalConnectionsState& s) {
        s.enabled = false;
        s.serverRunning = false;
    });
    co_await scan();
}
