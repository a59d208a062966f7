#pragma once

#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/repository/auth_repository.h"
#include "app/repository/cashier_repository.h"
#include "app/repository/waiter_repository.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/cart_local_service.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local_server/host_prober.h"
#include "app/services/local_server/local_client_service.h"
#include "app/services/local_server/local_discovery_service.h"
#include "local_server/lan_fixture.h"
#include "support/raw_http_server.h"

namespace lanclient {

// Records every address a sweep asks for. Only loopback addresses are
// really probed; any other is answered "nothing there" without contact.
class RecordingProber : public HostProber {
public:
    QStringList asked;
    QCoro::Task<std::optional<QByteArray>> get(QString address, quint16 port, QString path,
                                               int timeoutMs) override {
        asked << address;
        const QHostAddress host(address);
        const bool loopback = host.protocol() == QAbstractSocket::IPv4Protocol &&
                              (host.toIPv4Address() >> 24) == 127;
        if (!loopback) co_return std::nullopt;
        co_return co_await real_.get(address, port, path, timeoutMs);
    }

private:
    HttpHostProber real_;
};

// The real main-device server on 127.0.0.1 over the LAN fixture database,
// with waiter employee 2 signed in on the same database.
class ClientTest : public lantest::LanServerTest {
protected:
    void SetUp() override {
        LanServerTest::SetUp();
        test::await(config()->update({.userLoggedInId = 2}));
        LanTargets::clearRefused();
    }

    void TearDown() override {
        // A health check or a read still on its way holds its client: let its
        // database steps and its answer (or refused connection) come in
        // before the clients and the services go.
        for (int i = 0; i < 3 && db; ++i) {
            test::await(db->execute(QStringLiteral("SELECT 1")));
            QTest::qWait(50);
        }
        clients_.clear();
        LanServerTest::TearDown();
    }

    // The server answers from this machine, its database work queued behind
    // everything else a busy machine runs: the limits are the scaled wait of
    // every test, so that a slow answer is not taken for a silent peer. A
    // test of the time-out itself sets short ones.
    static LocalClientService::Options clientOptions(
        quint16 port, int healthIntervalMs = LocalClientService::Options{}.healthIntervalMs) {
        LocalClientService::Options o;
        o.port = port;
        o.healthIntervalMs = healthIntervalMs;
        o.answerHeadTimeoutMs = 5000 * test::timeScale();
        o.transferTimeoutMs = 5000 * test::timeScale();
        o.healthDeadlineMs = 5000 * test::timeScale();
        return o;
    }

    LocalClientService& makeClient(quint16 port,
                                   LocalClientService::CredentialsSource credentials = {}) {
        if (!credentials) credentials = LocalClientService::registryCredentials();
        clients_.push_back(
            std::make_shared<LocalClientService>(clientOptions(port), std::move(credentials)));
        return *clients_.back();
    }

    static LocalClientService::CredentialsSource fixedCredentials(qint64 id, QString digest) {
        return [id, digest]() -> QCoro::Task<std::optional<LanCredentials>> {
            co_return LanCredentials{id, digest};
        };
    }

    // The settings every service reads, with the [lan] port the server
    // listens on, so that sweeps and clients find it.
    void usePort(quint16 port) {
        AppSettings::Values values = AppSettings::defaults();
        values.lanBindAddress = QStringLiteral("127.0.0.1");
        values.lanPort = port;
        getIt().replaceInstance(std::make_shared<AppSettings>(values));
    }

    // The registry of a waiter device talking to the fixture's server at the
    // port: the client, the repository and what they need.
    void registerWaiterServices(
        quint16 port, int healthIntervalMs = LocalClientService::Options{}.healthIntervalMs) {
        usePort(port);
        auto& r = getIt();
        r.replaceInstance(std::make_shared<CategoryLocalService>(db));
        r.replaceInstance(std::make_shared<CartLocalService>(dir.path()));
        r.replaceInstance(std::make_shared<OrderLocalService>(db));
        r.replaceInstance(std::make_shared<BranchesLocalService>(db));
        r.replaceInstance(std::make_shared<CashierRepository>(
            r.get<SessionsLocalService>(), r.get<CategoryLocalService>(),
            r.get<ProductLocalService>(), r.get<CartLocalService>(), r.get<OrderLocalService>(),
            r.get<BranchesLocalService>(), r.get<ConfigRepository>()));
        r.replaceInstance(std::make_shared<AuthRepository>(r.get<EmployeeLocalService>(), nullptr,
                                                           nullptr, db));
        prober = std::make_shared<RecordingProber>();
        r.replaceInstance<HostProber>(prober);
        r.replaceInstance(std::make_shared<LocalDiscoveryService>(addresses, prober,
                                                                  r.get<AppSettings>()));
        auto client = std::make_shared<LocalClientService>(
            clientOptions(port, healthIntervalMs), LocalClientService::registryCredentials());
        r.replaceInstance(client);
        r.replaceInstance(std::make_shared<WaiterRepository>(
            client, r.get<CashierRepository>(), r.get<AuthRepository>(), r.get<ConfigRepository>(),
            r.get<LocalDiscoveryService>()));
    }

    std::shared_ptr<WaiterRepository> waiterRepository() { return find<WaiterRepository>(); }

    std::vector<std::shared_ptr<LocalClientService>> clients_;
    std::shared_ptr<RecordingProber> prober;
};

inline QList<LocalClientConnectionState> statesOf(const QSignalSpy& spy) {
    QList<LocalClientConnectionState> out;
    for (const auto& args : spy) out << args.at(0).value<LocalClientConnectionState>();
    return out;
}

}  // namespace lanclient
