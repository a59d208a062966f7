#pragma once

#include <gtest/gtest.h>

#include <QTcpSocket>
#include <QWebSocket>
#include <memory>
#include <optional>

#include "app/app_settings.h"
#include "app/data/database/app_database.h"
#include "app/data/database/database.h"
#include "app/models/cashier_cart_model.h"
#include "app/models/session_model.h"
#include "app/models/variable_price_detail.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "app/services/local/employee_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/local/table_orders_local_service.h"
#include "app/services/local/tables_local_service.h"
#include "app/services/local_server/lan_auth.h"
#include "app/services/local_server/lan_targets.h"
#include "app/services/local_server/local_address_provider.h"
#include "app/services/local_server/local_event_bus.h"
#include "app/services/local_server/local_server.h"
#include "helper/clock.h"
#include "support/lan_seed.h"
#include "support/log_capture.h"
#include "support/test_helpers.h"

namespace lantest {

inline const QString kDigest2 = test::kLanDigest2;
inline const QString kDigest5 = test::kLanDigest5;

// Gives addresses as text only; nothing is ever bound or reached at them.
class FakeAddressProvider : public LocalAddressProvider {
public:
    std::optional<QString> v4;
    std::optional<QString> v6;
    std::optional<QString> ipv4() override { return v4; }
    std::optional<QString> wifiIpv6() override { return v6; }
};

struct Reply {
    int status = 0;
    QByteArray head;
    QByteArray body;
    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

// A socket to 127.0.0.1:port whose own end is the given loopback address,
// so that one test can speak as several peers.
inline void connectFrom(QTcpSocket& socket, quint16 port, const QHostAddress& source) {
    EXPECT_TRUE(source.isLoopback());
    EXPECT_TRUE(socket.bind(source, 0)) << socket.errorString().toStdString();
    socket.connectToHost(test::loopback(), port);
}

// Writes raw bytes to 127.0.0.1:port (from `source` when given) and reads
// until the server closes.
inline Reply rawExchange(quint16 port, const QByteArray& bytes,
                         const std::optional<QHostAddress>& source = std::nullopt,
                         int answerWithinMs = 15000) {
    QTcpSocket socket;
    if (source)
        connectFrom(socket, port, *source);
    else
        socket.connectToHost(test::loopback(), port);
    EXPECT_TRUE(test::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write(bytes);
    QByteArray in;
    test::waitUntil(
        [&] {
            in += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        answerWithinMs);
    in += socket.readAll();
    Reply reply;
    const qsizetype end = in.indexOf("\r\n\r\n");
    reply.head = end >= 0 ? in.left(end) : in;
    reply.body = end >= 0 ? in.mid(end + 4) : QByteArray();
    const QList<QByteArray> first = reply.head.split(' ');
    if (first.size() >= 2) reply.status = first[1].toInt();
    return reply;
}

struct Signer {
    qint64 employee = 2;
    QString digest = kDigest2;
    // Added to the fixed clock for the timestamp.
    qint64 skewMs = 0;
    // Signs another body than the one sent.
    std::optional<QByteArray> signedBody{};
    // A given nonce (sent as it is, even when malformed) instead of a fresh
    // one; an empty one leaves the header out.
    std::optional<QByteArray> nonce{};
};

inline QByteArray signedHeaders(const QByteArray& method, const QByteArray& path,
                                const QByteArray& body, const Signer& s) {
    const auto h = LanAuth::sign(method, path, s.signedBody.value_or(body), s.employee, s.digest,
                                 Clock::now().addMSecs(s.skewMs),
                                 s.nonce.value_or(LanAuth::newNonce()));
    QByteArray out = "X-Tovan-Employee: " + h.employee + "\r\nX-Tovan-Timestamp: " + h.timestamp +
                     "\r\nX-Tovan-Signature: " + h.signature + "\r\n";
    if (!h.nonce.isEmpty()) out += "X-Tovan-Nonce: " + h.nonce + "\r\n";
    return out;
}

// A request as the waiter client sends it: signed as employee 2 and with the
// JSON content type on POST and PATCH unless told otherwise.
struct Call {
    QByteArray method = "GET";
    QByteArray path = "/";
    QByteArray body{};
    std::optional<Signer> signer = Signer{};
    std::optional<QByteArray> contentType{};
    QByteArray extraHeaders{};
    // The client's own address; 127.0.0.1 when none.
    std::optional<QHostAddress> source{};
    // How long the answer may take; large orders under the sanitizers need
    // far longer than the usual 15 s.
    int answerWithinMs = 15000;
};

// The whole request as `call` sends it.
inline QByteArray requestBytes(const Call& c) {
    QByteArray request = c.method + ' ' + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (c.signer) request += signedHeaders(c.method, c.path, c.body, *c.signer);
    const QByteArray type = c.contentType.value_or(
        c.method == "POST" || c.method == "PATCH" ? QByteArray("application/json") : QByteArray());
    if (!type.isEmpty()) request += "Content-Type: " + type + "\r\n";
    request += c.extraHeaders;
    request += "Content-Length: " + QByteArray::number(c.body.size()) + "\r\n\r\n" + c.body;
    return request;
}

inline Reply call(quint16 port, const Call& c) {
    return rawExchange(port, requestBytes(c), c.source, c.answerWithinMs);
}

inline Json jsonOf(const Reply& r) {
    return parseJson(r.body);
}

// A main device on loopback: an open session of branch 1, active tables 4
// and 7 of branch 1, table 9 of branch 2, product 1 with variable 10 of
// branch 1 (price 25) and variable 20 of branch 2, employees 2 and 5, and 8
// with the digest of 2.
class LanServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::fix(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
        db = test::await(AppDatabase::openAt(dir.file("app_database.db")));
        seed();
        getIt().reset();
        auto& r = getIt();
        r.registerSingleton<Database>([d = db] { return d; });
        r.registerSingleton<ConfigRepository>(
            [d = db] { return std::make_shared<ConfigRepository>(d); });
        r.registerSingleton<ConfigSource>([] { return find<ConfigRepository>(); });
        AppSettings::Values values = AppSettings::defaults();
        values.lanBindAddress = QStringLiteral("127.0.0.1");
        values.lanPort = 0;
        r.registerSingleton<AppSettings>(
            [values] { return std::make_shared<AppSettings>(values); });
        addresses = std::make_shared<FakeAddressProvider>();
        r.registerSingleton<LocalAddressProvider>([a = addresses] { return a; });
        r.registerSingleton<EmployeeLocalService>(
            [d = db] { return std::make_shared<EmployeeLocalService>(d); });
        r.registerSingleton<SessionsLocalService>(
            [d = db] { return std::make_shared<SessionsLocalService>(d); });
        r.registerSingleton<TablesLocalService>(
            [d = db] { return std::make_shared<TablesLocalService>(d); });
        r.registerSingleton<TableOrdersLocalService>([&r, d = db] {
            return std::make_shared<TableOrdersLocalService>(d, r.get<TablesLocalService>());
        });
        r.registerSingleton<ProductLocalService>(
            [d = db] { return std::make_shared<ProductLocalService>(d); });
        test::await(config()->init());
        setConnection(true, LocalDeviceRole::main);
    }

    void TearDown() override {
        test::await(LocalServer::close());
        getIt().reset();
    }

    void setConnection(bool enabled, LocalDeviceRole role, QString name = {}) {
        test::await(config()->updateLocalConnection(
            {.enabled = enabled, .localDeviceName = name, .role = role}));
    }

    quint16 start(std::optional<QString> name = std::nullopt) {
        test::await(LocalServer::open(name));
        EXPECT_TRUE(LocalServer::isRunning());
        return LocalServer::port();
    }

    void exec(const QString& sql, const Params& params = {}) {
        test::await(db->execute(sql, params));
    }
    Rows rows(const QString& sql) { return test::await(db->query(sql, {})); }

    static QString priceDetails(double price) { return test::retailPriceDetails(price); }

    void seed() {
        auto job = [](Tx& tx) { test::seedLanFixture(tx); };
        test::await(db->transaction(job));
    }

    // A line as a waiter device sends it, with the price the peer claims.
    static Json line(qint64 varId, qint64 quantity, double claimedPrice = 999) {
        CashierCartItem item;
        item.localId = 1;
        item.productId = 1;
        item.varId = varId;
        item.quantity = quantity;
        item.product.id = 1;
        item.product.nameAr = QStringLiteral("قهوة");
        item.product.nameEn = QStringLiteral("Coffee");
        item.variable.id = varId;
        item.variable.productId = 1;
        item.variable.branchId = 1;
        item.variable.nameEn = QStringLiteral("Large");
        item.variable.priceDetails =
            VariablePriceDetail::listFromJson(parseJson(priceDetails(claimedPrice)));
        item.priceTypeKey = QStringLiteral("retail");
        return item.toJson();
    }
    static QByteArray orderBody(Json items, qint64 waiter = 2) {
        return QByteArray::fromStdString(
            dumpJson(Json{{"waiter_employee_id", waiter}, {"items", std::move(items)}}));
    }

    test::TempDir dir;
    std::shared_ptr<Database> db;
    std::shared_ptr<FakeAddressProvider> addresses;
};

}  // namespace lantest
