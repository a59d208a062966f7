#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>
#include <map>

#include "app/services/local_server/lan_auth.h"
#include "app/services/local_server/local_api_router.h"
#include "app/services/local_server/local_discovery_service.h"
#include "app/services/local_server/local_http.h"
#include "fuzz.h"
#include "local_server/lan_fixture.h"

// Everything a peer on the local network can send the main device, and
// every discovery answer a waiter device can get back: random, broken,
// deep and oversized. Each ends with a typed answer; nothing crashes, hangs
// or writes a half order.

namespace lantest {

namespace {

const QSet<int> kKnownStatuses{200, 400, 401, 403, 404, 409, 411, 413, 415, 429, 431, 500};

QByteArray bodyText(fuzz::Gen& gen) {
    switch (gen.range(0, 4)) {
        case 0: return gen.bytes(300);
        case 1: return QByteArray::fromStdString(gen.jsonishText(300));
        case 2: return QByteArray::fromStdString(fuzz::deepArray(int(gen.range(100, 5000))));
        default: return QByteArray::fromStdString(dumpJson(fuzz::hostile(gen)));
    }
}

class LanFuzzServer : public LanServerTest {};

}  // namespace

TEST(LanFuzz, DiscoveryAnswersGiveADeviceOrNothing) {
    const Json good{{"name", "Bar"}, {"role", "main"}, {"port", 8080}, {"ip", ""}};
    fuzz::run("LocalDiscoveryService::readAnswer", 33, 3000, [&](fuzz::Gen& gen, int i) {
        const QByteArray body =
            gen.chance(50) ? QByteArray::fromStdString(dumpJson(fuzz::mutateDeep(gen, good)))
                           : bodyText(gen);
        const auto device = LocalDiscoveryService::readAnswer(body, "127.0.0.9");
        if (device) {
            EXPECT_FALSE(device->name.trimmed().isEmpty()) << fuzz::where("readAnswer", 33, i);
            EXPECT_EQ(device->ip, "127.0.0.9");
        }
    });
}

TEST(LanFuzz, ReadJsonBodyGivesAnObjectNoneOrAParseError) {
    fuzz::run("readJsonBody", 34, 3000, [](fuzz::Gen& gen, int) {
        try {
            const auto body = readJsonBody(bodyText(gen));
            if (body) {
                EXPECT_TRUE(body->is_object());
            }
        } catch (const Json::parse_error&) {
        }
    });
}

TEST(LanFuzz, RandomClaimsAreRefused) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000);
    fuzz::run("LanAuth::refusal", 35, 3000, [&](fuzz::Gen& gen, int i) {
        const LanAuth::Claim claim{gen.bytes(24),
                                   gen.chance(50) ? QByteArray("1700000000000") : gen.bytes(24),
                                   gen.bytes(70),
                                   gen.chance(50) ? LanAuth::newNonce() : gen.bytes(40)};
        EXPECT_TRUE(LanAuth::refusal(claim, "GET", "/local/health", {}, "digest", now))
            << fuzz::where("LanAuth::refusal", 35, i);
    });
}

// A signed claim whose nonce header is anything a peer can put there: only a
// well-formed nonce with its own signature holds.
TEST(LanFuzz, NonceHeadersOtherThanTheSignedOneAreRefused) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000);
    fuzz::run("LanAuth nonce", 38, 3000, [&](fuzz::Gen& gen, int i) {
        QByteArray nonce;
        switch (gen.range(0, 3)) {
            case 0: nonce = gen.bytes(40); break;
            case 1: nonce = LanAuth::newNonce().left(int(gen.range(0, 31))); break;
            case 2: nonce = LanAuth::newNonce().toUpper(); break;
            default: nonce = LanAuth::newNonce(); break;
        }
        const auto h = LanAuth::sign("GET", "/local/health", {}, 2, "digest", now, nonce);
        const LanAuth::Claim claim{h.employee, h.timestamp, h.signature, h.nonce};
        const bool wellFormed =
            nonce.size() == 32 && QByteArray::fromHex(nonce).toHex() == nonce;
        EXPECT_EQ(!LanAuth::refusal(claim, "GET", "/local/health", {}, "digest", now), wellFormed)
            << fuzz::where("LanAuth nonce", 38, i);
        // Signed for one nonce, sent with another.
        const LanAuth::Claim swapped{h.employee, h.timestamp, h.signature, LanAuth::newNonce()};
        EXPECT_TRUE(LanAuth::refusal(swapped, "GET", "/local/health", {}, "digest", now));
    });
}

// Random admissions against a plain model: a nonce is a replay exactly while
// an earlier admission of it, under any employee, lies within the window, and the cache never
// holds more than its capacity, nor more than its share for one employee or
// one address.
TEST(LanFuzz, SeenNoncesFollowTheWindow) {
    fuzz::run("LanAuth::SeenNonces", 39, 20, [](fuzz::Gen& gen, int i) {
        const qsizetype capacity = gen.range(1, 40);
        const qsizetype share = gen.range(1, capacity);
        LanAuth::SeenNonces seen(capacity, share);
        struct Held {
            qint64 expiry;
            qint64 employee;
            int address;
        };
        std::map<QByteArray, Held> model;
        qint64 now = 1700000000000;
        for (int step = 0; step < 400; ++step) {
            now += gen.range(0, 40000);
            const qint64 employee = gen.range(1, 3);
            const int address = int(gen.range(1, 3));
            const QByteArray nonce = QByteArray::number(gen.range(0, 30));
            const qint64 at = now + gen.range(-LanAuth::kWindowMs, LanAuth::kWindowMs);
            std::erase_if(model, [now](const auto& entry) { return entry.second.expiry < now; });
            const auto held = [&](const auto& same) {
                return std::count_if(model.begin(), model.end(), same);
            };
            using Outcome = LanAuth::SeenNonces::Outcome;
            Outcome want = Outcome::fresh;
            if (model.count(nonce))
                want = Outcome::replay;
            else if (qsizetype(model.size()) >= capacity)
                want = Outcome::full;
            else if (held([&](const auto& e) { return e.second.employee == employee; }) >= share ||
                     held([&](const auto& e) { return e.second.address == address; }) >= share)
                want = Outcome::beyondShare;
            if (want == Outcome::fresh) model[nonce] = {at + LanAuth::kWindowMs, employee, address};
            const QHostAddress from(quint32((127u << 24) + address));
            ASSERT_EQ(seen.admit(employee, nonce, at, now, from), want)
                << fuzz::where("LanAuth::SeenNonces", 39, i) << " step " << step;
            ASSERT_LE(seen.size(), capacity);
        }
    });
}

// Signed, well-typed requests with hostile bodies straight into the router:
// every answer is one of the API's own, and a refused save writes nothing.
TEST_F(LanFuzzServer, RouterAnswersHostileBodiesWithItsOwnStatuses) {
    LocalRouter router =
        buildLocalApiRouter({getIt().get<SessionsLocalService>(), getIt().get<TablesLocalService>(),
                             getIt().get<TableOrdersLocalService>(),
                             getIt().get<ProductLocalService>(), LocalEventBus::instance()});
    const Json good = parseJson(orderBody(Json::array({line(10, 1)})));
    const std::vector<std::pair<QByteArray, QByteArray>> targets{
        {"POST", "/local/tables/4/order"},
        {"PATCH", "/local/tables/4/order/status"},
        {"POST", "/local/tables/4/order/send-kitchen"},
        {"GET", "/local/tables/4/order"}};
    fuzz::run("local API router", 36, 400, [&](fuzz::Gen& gen, int i) {
        const auto& [method, path] = gen.pick(targets);
        QByteArray body;
        if (gen.chance(60))
            body = QByteArray::fromStdString(dumpJson(fuzz::mutateDeep(gen, good)));
        else if (gen.chance(50))
            body = QByteArray::fromStdString(
                dumpJson(Json{{"status", fuzz::hostile(gen)}, {"order_id", fuzz::hostile(gen)}}));
        else
            body = bodyText(gen);
        const auto handler = router(method, path);
        ASSERT_TRUE(handler);
        const LocalResponse r = test::await((*handler)(LocalRequest{method, path, {}, body, 2}));
        EXPECT_TRUE(kKnownStatuses.contains(r.status)) << r.status << fuzz::where("router", 36, i);
        // Whatever the body, it is the peer's fault: 500 is for the main
        // device's own failures only.
        EXPECT_NE(r.status, 500) << r.body.data() << fuzz::where("router", 36, i);
        // Whatever came in, a stored order is priced from the catalogue.
        for (const Json& row : rows("SELECT items FROM table_orders"))
            for (const Json& item : parseJson(row["items"].get<std::string>()))
                EXPECT_EQ(item["variable"]["id"], 10) << fuzz::where("router", 36, i);
    });
}

// Raw bytes at the socket: every exchange is answered or closed, and the
// server still serves afterwards.
TEST_F(LanFuzzServer, RawRequestsNeverStopTheServer) {
    const quint16 port = start();
    const std::vector<QByteArray> methods{"GET", "POST", "PATCH",  "HEAD",
                                          "PUT", "get",  "G\x01T", ""};
    const std::vector<QByteArray> paths{"/",
                                        "/discover",
                                        "/data",
                                        "/local/events",
                                        "/local/health",
                                        "/local/tables/4/order",
                                        "/local/tables/%00/order",
                                        "*",
                                        ""};
    fuzz::run("local server front", 37, 150, [&](fuzz::Gen& gen, int i) {
        QByteArray request = gen.pick(methods) + ' ' + gen.pick(paths) + ' ' +
                             (gen.chance(80) ? QByteArray("HTTP/1.1") : gen.bytes(10)) + "\r\n";
        const int headers = int(gen.range(0, 6));
        for (int h = 0; h < headers; ++h) {
            const std::vector<QByteArray> names{
                "Content-Length",   "Content-Type",      "Upgrade", "Connection",
                "X-Tovan-Employee", "X-Tovan-Signature", "Origin",  "Transfer-Encoding",
                "X-Tovan-Nonce",    "X-Tovan-Timestamp"};
            request +=
                (gen.chance(80) ? gen.pick(names) : gen.bytes(12)) + ": " +
                (gen.chance(50) ? QByteArray::number(gen.range(-5, 2000000)) : gen.bytes(20)) +
                "\r\n";
        }
        const QByteArray body = bodyText(gen);
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        // Each from an address of its own: an address whose requests keep
        // failing their signature is turned away for a while.
        const QHostAddress from(QStringLiteral("127.0.%1.%2").arg(1 + i / 200).arg(1 + i % 200));
        const Reply r = rawExchange(port, request, from);
        EXPECT_TRUE(kKnownStatuses.contains(r.status)) << r.status << fuzz::where("front", 37, i);
    });
    EXPECT_EQ(call(port, {.path = "/local/health"}).status, 200);
}

}  // namespace lantest
