/*
 * Hosts the main device's LAN server in one process-wide state whose front exists only while the
 * server runs. Start-up checks the stored connection settings, opens the front and keeps the
 * reason when that fails. Opening settles a name and an address, builds the route table around a
 * snapshot of both, listens, and only then publishes the front to the shared state. The discovery
 * answer combines that snapshot with the port of the front running at that moment. Closing cuts
 * the connections and empties the front, so a later open can start anew.
 */
#include "app/services/local_server/local_server.h"

#include <QHostAddress>
#include <algorithm>
#include <memory>

#include "app/app_settings.h"
#include "app/models/local_connection_model.h"
#include "app/service_registry.h"
#include "app/services/config_source.h"
#include "app/services/local/employee_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/local/table_orders_local_service.h"
#include "app/services/local/tables_local_service.h"
#include "app/services/local_server/local_address_provider.h"
#include "app/services/local_server/local_api_router.h"
#include "app/services/local_server/local_event_bus.h"
#include "app/services/local_server/local_http_front.h"
#include "helper/logging.h"

namespace {

const QLoggingCategory& localServerLog() {
    return logFor(QStringLiteral("LocalServer"));
}

// Serves in two roles. The instance in state() owns the running front; the one open() makes for
// the routes carries only name and address, and its front stays null. Putting the front there
// would close an ownership cycle, since the front holds the site, the site its routes, and the
// routes this object.
struct Running {
    std::unique_ptr<LocalHttpFront> front;
    QString name;
    std::optional<QString> address;
    qsizetype seenNonces = LanAuth::SeenNonces::kDefaultCapacity;
};

Running& state() {
    static Running running;
    return running;
}

// Written by bootstrap() alone: a failed start sets it, a successful one clears it.
std::optional<QString>& startError() {
    static std::optional<QString> error;
    return error;
}

// Returns a copy, so a caller that suspends keeps the values it started with. With nothing stored,
// the model's defaults apply.
LocalConnectionModel storedConnection() {
    const auto& stored = getIt().get<ConfigSource>()->localInstance().localConnection;
    return stored ? *stored : LocalConnectionModel{};
}

std::shared_ptr<const LocalSite> buildSite(std::shared_ptr<const Running> served) {
    auto& r = getIt();
    LocalRouter api =
        buildLocalApiRouter({r.get<SessionsLocalService>(), r.get<TablesLocalService>(),
                             r.get<TableOrdersLocalService>(), r.get<ProductLocalService>(),
                             LocalEventBus::instance()});
    auto employees = r.get<EmployeeLocalService>();
    auto site = std::make_shared<LocalSite>();
    site->routes = [api, served](const QByteArray& method,
                                 const QByteArray& path) -> std::optional<LocalRoute> {
        // The fixed paths are matched before the API router, so a router entry with the same
        // method and path would not be reached.
        if (method == "GET" && path == "/") {
            return LocalRoute{[](LocalRequest) -> QCoro::Task<LocalResponse> {
                                  co_return LocalServer::_jsonResponse(Json{
                                      {"message", "Tovan local server"}, {"status", "success"}});
                              },
                              false};
        }
        if (method == "GET" && path == "/discover") {
            // A coroutine lambda reads its captures through the closure object, so whoever runs
            // this handler must keep it alive until the task ends. The port is asked for per
            // request because it is not known when the site is built, before listen().
            return LocalRoute{[served](LocalRequest) -> QCoro::Task<LocalResponse> {
                                  co_return LocalServer::_jsonResponse(
                                      Json{{"name", served->name},
                                           {"role", "main"},
                                           {"port", LocalServer::port()},
                                           {"ip", served->address.value_or(QString())}});
                              },
                              true};
        }
        if (method == "POST" && path == "/data") {
            return LocalRoute{[](LocalRequest request) -> QCoro::Task<LocalResponse> {
                                  co_return LocalResponse{200, "text/plain; charset=utf-8",
                                                          "received: " + request.body};
                              },
                              false};
        }
        if (auto handler = api(method, path)) return LocalRoute{std::move(*handler), false};
        return std::nullopt;
    };
    // The lookup runs on each call and nothing is kept here. An unknown id yields an empty string,
    // which the signing check takes as no such employee.
    site->digestOf = [employees](qint64 id) -> QCoro::Task<QString> {
        const std::optional<EmployeeModel> employee = co_await employees->getById(id);
        co_return employee ? employee->password : QString();
    };
    site->subscribe = buildWebSocketHandler();
    return site;
}

}  // namespace

QCoro::Task<> LocalServer::bootstrap() {
    const LocalConnectionModel connection = storedConnection();
    if (!connection.enabled || !connection.isMain()) co_return;
    const QString name = connection.localDeviceName;
    try {
        const std::optional<QString> given =
            name.isEmpty() ? std::nullopt : std::optional<QString>(name);
        // A failure inside open(), such as listen() throwing, surfaces at this await, so it has to
        // stay within the try.
        co_await open(given);
        startError().reset();
    } catch (const std::exception& e) {
        // The till works without the server; the settings show why it is off.
        startError() = QString::fromUtf8(e.what());
        qCWarning(localServerLog()).noquote() << "Local server not started:" << *startError();
    }
}

// Checks the settings itself because it can be called without bootstrap(). Returns quietly when
// the server may not run or already does, in which case the running one keeps its name; a failure
// to listen is thrown to the caller.
QCoro::Task<> LocalServer::open(std::optional<QString> deviceName) {
    const LocalConnectionModel connection = storedConnection();
    if (!connection.isMain()) {
        qCInfo(localServerLog()).noquote() << "Local server skipped: only main device can host API";
        co_return;
    }
    if (!connection.enabled) {
        qCInfo(localServerLog()).noquote() << "Local server skipped: local connection is disabled";
        co_return;
    }
    if (state().front) co_return;

    const QString trimmed = deviceName.value_or(QString()).trimmed();
    auto served = std::make_shared<Running>();
    QString fallbackName;
    if (trimmed.isEmpty()) fallbackName = co_await _defaultDeviceName();
    served->name = trimmed.isEmpty() ? fallbackName : trimmed;
    served->address = _resolveLocalIp();

    const auto settings = getIt().get<AppSettings>();
    auto front = std::make_unique<LocalHttpFront>(
        buildSite(served), LocalHttpFront::Options{.seenNonces = state().seenNonces});
    // Throws before state() is touched, so a failed start leaves the server counted as stopped and
    // the local front is destroyed.
    front->listen(QHostAddress(settings->lanBindAddress()), settings->lanPort());
    if (state().front) co_return;  // an overlapping open won; this one's socket closes
    state().front = std::move(front);
    state().name = served->name;
    state().address = served->address;
    // Must follow the move into state(): port() reads the front from there and would give 0 before
    // it.
    qCInfo(localServerLog()).noquote()
        << QStringLiteral("Local server running on %1:%2")
               .arg(_listeningOn(QHostAddress(settings->lanBindAddress()), served->address))
               .arg(port());
}

QString LocalServer::_listeningOn(const QHostAddress& bound, const std::optional<QString>& served) {
    // Bound to one address (a loopback one in trials), the server is reached
    // there only, whatever this device's own address is.
    if (bound != QHostAddress::AnyIPv4 && bound != QHostAddress::Any) return bound.toString();
    return served.value_or(QStringLiteral("unknown"));
}

// Takes effect at the next open(), as a running front was already given its capacity. Values below
// 1 are raised, so 0 becomes 1.
void LocalServer::_setSeenNonces(qsizetype capacity) {
    state().seenNonces = std::max<qsizetype>(1, capacity);
}

QCoro::Task<> LocalServer::close() {
    if (state().front) {
        state().front->closeNow();
        state().front.reset();
    }
    qCInfo(localServerLog()).noquote() << "Local server stopped";
    co_return;
}

QCoro::Task<std::optional<QString>> LocalServer::getLocalIp() {
    co_return _resolveLocalIp();
}

bool LocalServer::isRunning() {
    return state().front != nullptr;
}

quint16 LocalServer::port() {
    return state().front ? state().front->port() : 0;
}

std::optional<QString> LocalServer::lastStartError() {
    return startError();
}

// Appends what follows the last dot: an IPv4 address ending in .20 gives "Tovan-Main-20". An
// address without dots, such as an IPv6 one, is appended whole.
QCoro::Task<QString> LocalServer::_defaultDeviceName() {
    const std::optional<QString> address = _resolveLocalIp();
    if (!address) co_return QStringLiteral("Tovan-Main");
    co_return QStringLiteral("Tovan-Main-") + address->section(QLatin1Char('.'), -1);
}

LocalResponse LocalServer::_jsonResponse(const Json& map) {
    return localJsonResponse(map, 200);
}

// Tries the configured address first, then the provider's IPv4, then its Wi-Fi IPv6. A provider
// that throws counts as no address, so the server can still start, with an empty "ip" in its
// discovery answer.
std::optional<QString> LocalServer::_resolveLocalIp() {
    auto& r = getIt();
    if (const auto fixed = usableAddress(r.get<AppSettings>()->lanLocalAddress())) return fixed;
    try {
        auto provider = r.get<LocalAddressProvider>();
        if (auto v4 = usableAddress(provider->ipv4())) return v4;
        return usableAddress(provider->wifiIpv6());
    } catch (const std::exception& e) {
        qCWarning(localServerLog()).noquote() << "Address lookup failed:" << e.what();
        return std::nullopt;
    }
}
