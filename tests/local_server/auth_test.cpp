/*
 * Checks which requests the local server admits, by signature, clock, nonce, media type and size.
 * The server tests send requests over loopback: call() builds and sends one, while requestBytes()
 * only builds the bytes, so rawExchange() can send the very same request more than once. The
 * LanAuth tests call the signing and nonce code directly and pass the time in, so they cross the
 * window's edge without waiting. A nonce is used up by the first request served with it, so each
 * test that repeats a request first sees the original succeed.
 */
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include "lan_fixture.h"

namespace lantest {

namespace {
// The same body for each refusal, so the answer does not tell which check failed; the reason goes
// to the log only.
const QByteArray kUnauthorized = R"({"status":"error","message":"Unauthorized"})";
}

TEST_F(LanServerTest, OnlySignedRequestsOfKnownEmployeesAreServed) {
    const quint16 port = start();
    struct Case {
        const char* what;
        // Empty means that the request carries no signature at all, which differs from a signer
        // with a wrong or empty digest.
        std::optional<Signer> signer;
        int status;
    };
    // A plain Signer{} is accepted, so each refused case differs from it in what its label says.
    // The clock may be off by 299 s but not by 301 s, which leaves a second for the request to
    // travel. A nonce must have exactly 32 digits, in lower-case hex.
    const std::vector<Case> cases{
        {"unsigned", std::nullopt, 401},
        {"unknown employee", Signer{.employee = 77, .digest = kDigest2}, 401},
        {"digest of another employee", Signer{.employee = 2, .digest = kDigest5}, 401},
        {"employee without a digest", Signer{.employee = 6, .digest = QString()}, 401},
        {"301 s old", Signer{.skewMs = -301000}, 401},
        {"301 s ahead", Signer{.skewMs = 301000}, 401},
        {"no nonce", Signer{.nonce = QByteArray()}, 401},
        {"nonce of 31 digits", Signer{.nonce = QByteArray(31, '7')}, 401},
        {"nonce of 33 digits", Signer{.nonce = QByteArray(33, '7')}, 401},
        {"nonce in capitals", Signer{.nonce = QByteArray(32, 'A')}, 401},
        {"nonce not hex", Signer{.nonce = QByteArray(32, 'g')}, 401},
        {"299 s old", Signer{.skewMs = -299000}, 200},
        {"fresh", Signer{}, 200},
    };
    test::LogCapture log;
    for (const Case& c : cases) {
        const Reply r = call(port, {.path = "/local/health", .signer = c.signer});
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.body, c.status == 200 ? QByteArray(R"({"status":"ok"})") : kUnauthorized)
            << c.what;
    }
    // The reasons are logged, never a digest or a signature.
    EXPECT_TRUE(log.has(QStringLiteral("LocalServer: Refused")));
    // Each captured line is searched, for both digests and for the signed headers' name prefix, as
    // a log is read by people who must not learn either.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(kDigest2) || line.contains(kDigest5)) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("X-Tovan"), Qt::CaseInsensitive));
    }
}

TEST_F(LanServerTest, TheSignatureCoversTheBodyAndThePath) {
    const quint16 port = start();
    const QByteArray body = orderBody(Json::array({line(10, 1)}));
    // The digest is right and the headers are well formed; only the signed body "{}" differs from
    // the one sent, so the 401 can come from nothing but the body.
    const Reply other = call(port, {.method = "POST",
                                    .path = "/local/tables/4/order",
                                    .body = body,
                                    .signer = Signer{.signedBody = QByteArray("{}")}});
    EXPECT_EQ(other.status, 401);
    // Headers signed for one path replayed on another.
    QByteArray request = "GET /local/tables HTTP/1.1\r\n" +
                         signedHeaders("GET", "/local/health", {}, Signer{}) + "\r\n";
    EXPECT_EQ(rawExchange(port, request).status, 401);
    // A refusal must come before any work: the POST above has left no order behind.
    EXPECT_EQ(test::await(db->query("SELECT * FROM table_orders", {})).size(), 0u);
}

TEST_F(LanServerTest, DiscoveryIsTheOnlyOpenRoute) {
    const quint16 port = start();
    EXPECT_EQ(call(port, {.path = "/discover", .signer = std::nullopt}).status, 200);
    EXPECT_EQ(call(port, {.method = "HEAD", .path = "/discover", .signer = std::nullopt}).status,
              200);
    // No body is given for the POST and PATCH routes, yet the answer is 401 and not a complaint
    // about the content, so the signature is checked before the request's content is looked at.
    for (const auto& [method, path] : std::vector<std::pair<QByteArray, QByteArray>>{
             {"GET", "/"},
             {"POST", "/data"},
             {"GET", "/local/tables"},
             {"GET", "/local/session/current"},
             {"GET", "/local/kitchen/orders"},
             {"GET", "/local/tables/4/order"},
             {"POST", "/local/tables/4/order"},
             {"POST", "/local/tables/4/order/send-kitchen"},
             {"PATCH", "/local/tables/4/order/status"}}) {
        EXPECT_EQ(call(port, {.method = method, .path = path, .signer = std::nullopt}).status, 401)
            << path.data();
    }
}

TEST_F(LanServerTest, PostAndPatchTakeJsonOnly) {
    const quint16 port = start();
    // "application/jsonx" shows that beginning with the right type is not enough. "none" is only a
    // label for the loop, replaced below by an empty content type.
    for (const QByteArray& type :
         {QByteArray("text/plain"), QByteArray("application/jsonx"), QByteArray("none")}) {
        Call c{.method = "POST", .path = "/local/tables/4/order/send-kitchen", .contentType = type};
        if (type == "none") c.contentType = QByteArray();
        const Reply r = call(port, c);
        EXPECT_EQ(r.status, 415) << type.data();
        EXPECT_EQ(r.body, R"({"status":"error","message":"Unsupported media type"})");
    }
    const Reply withCharset =
        call(port, {.method = "PATCH",
                    .path = "/local/tables/4/order/status",
                    .body = R"({"status":"empty"})",
                    .contentType = QByteArray("Application/JSON; charset=utf-8")});
    // The 400 shows that the type was accepted, since a wrong one gives 415: case and the charset
    // parameter do not matter. It is the content that is refused.
    EXPECT_EQ(withCharset.status, 400);
}

TEST_F(LanServerTest, OversizedAndMalformedRequestsAreRefused) {
    const quint16 port = start();
    // The answer comes from the declared length; the body is never sent.
    const Reply large = rawExchange(port,
                                    "POST /local/tables/4/order HTTP/1.1\r\n"
                                    "Content-Type: application/json\r\n"
                                    "Content-Length: 1048577\r\n\r\n");
    // The declared 1048577 is one byte more than 1024 * 1024, a size that is still read whole. The
    // request is unsigned and still gets 413, not 401, so size is judged before the signature.
    EXPECT_EQ(large.status, 413);
    EXPECT_EQ(large.body, R"({"status":"error","message":"Payload too large"})");

    // A single 17 KiB header goes past the limit on the request's head, which has its own status,
    // apart from that of a large body.
    const QByteArray filler(17 * 1024, 'a');
    EXPECT_EQ(rawExchange(port, "GET / HTTP/1.1\r\nX-Filler: " + filler + "\r\n\r\n").status, 431);
    EXPECT_EQ(rawExchange(port, "POST /data HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n").status,
              411);
    // In turn: no proper request line, a target without a leading slash, a header without a colon,
    // a negative length, and two lengths that disagree. The last must not be settled by picking
    // one, since the two readings would end the body at different places.
    for (const QByteArray& bad :
         {QByteArray("GARBAGE\r\n\r\n"), QByteArray("GET nowhere HTTP/1.1\r\n\r\n"),
          QByteArray("GET / HTTP/1.1\r\nNoColon\r\n\r\n"),
          QByteArray("POST /data HTTP/1.1\r\nContent-Length: -5\r\n\r\n"),
          QByteArray("POST /data HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n")})
        EXPECT_EQ(rawExchange(port, bad).status, 400) << bad.data();
}

TEST(LanAuth, SignatureIsHexHmacOverMethodPathTimeNonceAndBody) {
    const QByteArray nonce(32, 'a');
    // The empty body still leaves the newline that comes before it in the signed text, so signer
    // and checker must both write it.
    const QByteArray sig = LanAuth::signature("GET", "/local/health", "1000", nonce, {}, "key");
    // HMAC-SHA256 of "GET\n/local/health\n1000\n" + nonce + "\n" keyed by "key".
    EXPECT_EQ(sig, QMessageAuthenticationCode::hash("GET\n/local/health\n1000\n" + nonce + "\n",
                                                    "key", QCryptographicHash::Sha256)
                       .toHex());
    EXPECT_EQ(sig.size(), 64);
    EXPECT_EQ(sig, sig.toLower());
    // Each of these changes a single input, in turn the body, the time, the nonce and the key. An
    // input left out of the signed text would give an equal signature here.
    EXPECT_NE(sig, LanAuth::signature("GET", "/local/health", "1000", nonce, "x", "key"));
    EXPECT_NE(sig, LanAuth::signature("GET", "/local/health", "1001", nonce, {}, "key"));
    EXPECT_NE(sig, LanAuth::signature("GET", "/local/health", "1000", QByteArray(32, 'b'), {},
                                      "key"));
    EXPECT_NE(sig, LanAuth::signature("GET", "/local/health", "1000", nonce, {}, "key2"));
    // The same instant as the claim's "1000", which is in milliseconds, so the clock cannot be the
    // reason for a refusal below.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1000);
    const LanAuth::Claim good{"2", "1000", sig, nonce};
    EXPECT_FALSE(LanAuth::refusal(good, "GET", "/local/health", {}, "key", now));
    // Numbers must be plain digits: "1e3" is refused although it would equal 1000, and the twenty
    // nines do not fit in 64 bits. The others have a signature one digit short, a nonce that was
    // not the one signed, or empty fields.
    for (const LanAuth::Claim& bad :
         {LanAuth::Claim{"02x", "1000", sig, nonce}, LanAuth::Claim{"-2", "1000", sig, nonce},
          LanAuth::Claim{"2", "1e3", sig, nonce},
          LanAuth::Claim{"2", "99999999999999999999", sig, nonce},
          LanAuth::Claim{"2", "1000", sig.left(63), nonce},
          LanAuth::Claim{"2", "1000", sig, QByteArray(32, 'b')},
          LanAuth::Claim{"2", "1000", sig, {}}, LanAuth::Claim{"", "", "", ""}})
        EXPECT_TRUE(LanAuth::refusal(bad, "GET", "/local/health", {}, "key", now))
            << bad.employee.data() << ' ' << bad.timestamp.data() << ' ' << bad.nonce.data();

    // Fresh nonces are 32 lower-case hex digits and differ.
    const QByteArray a = LanAuth::newNonce();
    EXPECT_EQ(a.size(), 32);
    EXPECT_EQ(a, a.toLower());
    EXPECT_NE(a, LanAuth::newNonce());
    EXPECT_NE(LanAuth::sign("GET", "/", {}, 2, "key", now).nonce,
              LanAuth::sign("GET", "/", {}, 2, "key", now).nonce);
}

TEST(LanAuth, SeenNoncesTakeEachNonceOnceWhileItsTimeIsInTheWindow) {
    using Outcome = LanAuth::SeenNonces::Outcome;
    // Room for three nonces, with a share just as large, so only the size of the store can refuse
    // here.
    LanAuth::SeenNonces seen(3, 3);
    const QByteArray a(32, 'a'), b(32, 'b'), c(32, 'c'), d(32, 'd'), e(32, 'e');
    const qint64 t0 = 1700000000000;
    // The third argument is the time the request claims and the fourth is the present. The claimed
    // time decides how long the nonce is kept.
    EXPECT_EQ(seen.admit(2, a, t0, t0), Outcome::fresh);
    EXPECT_EQ(seen.admit(2, a, t0 + 5, t0 + 10), Outcome::replay);
    // The id is not signed: under another employee's it is the same request.
    EXPECT_EQ(seen.admit(5, a, t0, t0), Outcome::replay);
    EXPECT_EQ(seen.admit(5, e, t0, t0), Outcome::fresh);
    EXPECT_EQ(seen.admit(2, b, t0 + 1000, t0 + 1000), Outcome::fresh);
    // The store now holds a, e and b. A new nonce is refused rather than pushing out an old one,
    // because a request whose nonce was forgotten could be served again.
    EXPECT_EQ(seen.admit(2, c, t0, t0 + 1000), Outcome::full);
    EXPECT_EQ(seen.admit(2, b, t0 + 1000, t0 + 1000), Outcome::replay);  // full or not
    // Up to its time plus the window a pair stays; after it, it makes room.
    EXPECT_EQ(seen.admit(2, c, t0, t0 + LanAuth::kWindowMs), Outcome::full);
    EXPECT_EQ(seen.admit(2, c, t0, t0 + LanAuth::kWindowMs + 1), Outcome::fresh);
    // The nonces a and e, both of t0, have left. Nonce b, of t0 + 1000, is still inside the
    // window, and c has just been added.
    EXPECT_EQ(seen.size(), 2);
    // The nonce a counts as new because its first entry is gone. It fills the store again with b
    // and c, so d finds no room.
    EXPECT_EQ(seen.admit(2, a, t0 + 2000, t0 + 2000), Outcome::fresh);
    EXPECT_EQ(seen.admit(2, d, t0, t0 + 2000), Outcome::full);
}

// One employee, and one address, hold a share of the store at most: past
// it they are refused while the others still find room, and a pair that
// leaves the window gives its place back.
TEST(LanAuth, SeenNoncesKeepAShareForEachEmployeeAndEachAddress) {
    using Outcome = LanAuth::SeenNonces::Outcome;
    // The share comes to 4, the number that the steps below count up to.
    LanAuth::SeenNonces seen(64);
    ASSERT_EQ(seen.share(), 64 / LanAuth::SeenNonces::kShares);
    const QHostAddress first(QStringLiteral("127.0.0.2")), second(QStringLiteral("127.0.0.3")),
        third(QStringLiteral("127.0.0.4"));
    int made = 0;
    // A running number padded to 32 digits, so each nonce is new and a refusal can only be about
    // room.
    const auto nonce = [&made] { return QByteArray::number(++made).rightJustified(32, '0'); };
    const qint64 t0 = 1700000000000;
    const qint64 ahead = t0 + 290000;
    // Employee 2 from two addresses, with times ahead: its share is its own
    // whatever the address.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(seen.admit(2, nonce(), ahead, t0, i % 2 ? first : second), Outcome::fresh);
    // The loop gave employee 2 its four entries, two from each address. The third address has none
    // yet, so it is the employee's share that refuses this one.
    EXPECT_EQ(seen.admit(2, nonce(), t0, t0, third), Outcome::beyondShare);
    EXPECT_EQ(seen.admit(5, nonce(), t0, t0, first), Outcome::fresh);
    // One address past its share, whoever signs.
    EXPECT_EQ(seen.admit(10, nonce(), t0, t0, first), Outcome::fresh);
    // The first address holds two entries of employee 2 and one each of 5 and 10, which makes
    // four. Employee 12 has none yet and is admitted from the third address.
    EXPECT_EQ(seen.admit(12, nonce(), t0, t0, first), Outcome::beyondShare);
    EXPECT_EQ(seen.admit(12, nonce(), t0, t0, third), Outcome::fresh);
    // Four of employee 2 and one each of 5, 10 and 12. The two refused nonces were not stored.
    EXPECT_EQ(seen.size(), 7);
    // The pairs of t0 leave first; employee 2's stay until their own time.
    const qint64 later = t0 + LanAuth::kWindowMs + 1;
    // The first address is down to its two entries with times ahead, so it has room again, while
    // employee 2 still holds all four.
    EXPECT_EQ(seen.admit(12, nonce(), later, later, first), Outcome::fresh);
    EXPECT_EQ(seen.admit(2, nonce(), later, later, third), Outcome::beyondShare);
    const qint64 gone = ahead + LanAuth::kWindowMs + 1;
    EXPECT_EQ(seen.admit(2, nonce(), gone, gone, third), Outcome::fresh);
    // What remains is employee 12's entry made at the later time and the one just admitted for
    // employee 2.
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(LanServerTest, ARequestSentAgainIsRefused) {
    const quint16 port = start();
    // Counts the orders still to be paid, so a repeated request that made an order or paid one
    // would show as a change.
    const auto active = [this] {
        return rows("SELECT COUNT(*) AS n FROM table_orders WHERE status != 'paid'")[0]["n"]
            .get<qint64>();
    };
    // The nonce is fixed by hand so that other requests further down can reuse it on purpose.
    const Signer captured{.nonce = QByteArray(32, '7')};
    const QByteArray order = requestBytes({.method = "POST",
                                           .path = "/local/tables/4/order",
                                           .body = orderBody(Json::array({line(10, 1)})),
                                           .signer = captured});
    const QByteArray pay = requestBytes({.method = "PATCH",
                                         .path = "/local/tables/4/order/status",
                                         .body = R"({"status":"paid"})",
                                         .signer = Signer{.nonce = QByteArray(32, '8')}});
    // Both requests are served once first. This proves their signatures good, so the later 401
    // must come from the nonce.
    ASSERT_EQ(rawExchange(port, order).status, 200);
    ASSERT_EQ(rawExchange(port, pay).status, 200);
    EXPECT_EQ(active(), 0);

    // The order caught on the network, sent again once the table is paid,
    // makes no phantom order.
    test::LogCapture log;
    const Reply again = rawExchange(port, order);
    EXPECT_EQ(again.status, 401);
    EXPECT_EQ(again.body, kUnauthorized);
    EXPECT_EQ(active(), 0);
    EXPECT_TRUE(log.has(QStringLiteral(
        "LocalServer: Refused POST /local/tables/4/order of 127.0.0.1: nonce used before")))
        << log.lines().join('\n').toStdString();

    // A caught "paid" without an order id does not pay the table's next order,
    // whichever address it comes from.
    ASSERT_EQ(call(port, {.method = "POST",
                          .path = "/local/tables/4/order",
                          .body = orderBody(Json::array({line(10, 2)}))})
                  .status,
              200);
    EXPECT_EQ(rawExchange(port, pay).status, 401);
    EXPECT_EQ(rawExchange(port, pay, QHostAddress(QStringLiteral("127.0.0.3"))).status, 401);
    EXPECT_EQ(active(), 1);

    // A nonce is taken once, whatever the route and whoever signs; the event
    // upgrade checks the same way.
    EXPECT_EQ(call(port, {.path = "/local/health", .signer = captured}).status, 401);
    // Employee 5 signs correctly with its own digest and only the nonce has been used, by employee
    // 2: nonces are not kept apart by employee.
    EXPECT_EQ(call(port, {.path = "/local/health",
                          .signer = Signer{.employee = 5, .digest = kDigest5, .nonce = captured.nonce}})
                  .status,
              401);
    // A complete WebSocket handshake, so nothing but the used nonce can be the cause of the
    // refusal.
    const QByteArray upgrade = "GET /local/events HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Connection: Upgrade\r\nUpgrade: websocket\r\n"
                               "Sec-WebSocket-Version: 13\r\n"
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
                               signedHeaders("GET", "/local/events", {}, captured) + "\r\n";
    EXPECT_EQ(rawExchange(port, upgrade).status, 401);
}

// Employees 2 and 8 have the same password, and so the same digest, and the
// employee id is not signed: a request of 2 caught on the network and sent
// again from another address under the id of 8 is refused for each kind of
// request, and undoes nothing done since.
TEST_F(LanServerTest, ARequestSentAgainUnderAnotherEmployeeIsRefused) {
    const quint16 port = start();
    const QHostAddress waiter(QStringLiteral("127.0.15.2")), thief(QStringLiteral("127.0.15.3"));
    // Takes the request by value and changes only the employee header, so the capture stays as it
    // was. With "2" nothing changes, which gives the plain repeat.
    const auto under = [](QByteArray request, const QByteArray& employee) {
        request.replace("X-Tovan-Employee: 2\r\n", "X-Tovan-Employee: " + employee + "\r\n");
        return request;
    };
    // Gives null unless the table has exactly one order, so a second order made by the copy fails
    // the check just as a changed field does.
    const auto order = [this](const char* field) {
        const Rows found = rows("SELECT * FROM table_orders WHERE table_id = 4");
        return found.size() == 1 ? found[0][field] : Json();
    };
    const auto sent = [&](const Call& c) {
        const Reply r = call(port, c);
        EXPECT_EQ(r.status, 200) << c.method.data() << ' ' << c.path.data() << ' ' << r.body.data();
    };
    // One kind of request with the steps around its capture. The cases share one server and
    // database and run in order: the PATCH case works on the order that the POST case left on the
    // table.
    struct Case {
        const char* what;
        // What the devices do before the capture, and after it.
        std::function<void()> before;
        Call captured;
        std::function<void()> meanwhile;
        // What must hold once the copy is refused.
        std::function<void()> unchanged;
    };
    const auto nothing = [] {};
    const std::vector<Case> cases{
        {"GET", nothing, {.path = "/local/tables", .source = waiter}, nothing, nothing},
        {"POST", nothing,
         {.method = "POST",
          .path = "/local/tables/4/order",
          .body = orderBody(Json::array({line(10, 1)})),
          .source = waiter},
         [&] {
             // Three units in place of one bring the total to 75. If the copy took effect, it
             // would put the single unit back and lower the total.
             sent({.method = "POST",
                   .path = "/local/tables/4/order",
                   .body = orderBody(Json::array({line(10, 3)})),
                   .source = waiter});
         },
         [&] { EXPECT_EQ(order("total").get<double>(), 75); }},
        {"PATCH",
         [&] {
             // The order must be in the kitchen before the captured request can move it to
             // "preparing".
             sent({.method = "POST",
                   .path = "/local/tables/4/order/send-kitchen",
                   .source = waiter});
         },
         {.method = "PATCH",
          .path = "/local/tables/4/order/status",
          .body = R"({"status":"preparing"})",
          .source = waiter},
         [&] {
             // Moves the order on from "preparing", so a copy that took effect would set it back
             // and be seen.
             sent({.method = "PATCH",
                   .path = "/local/tables/4/order/status",
                   .body = R"({"status":"ready"})"});
         },
         [&] { EXPECT_EQ(order("status"), "ready"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        const QByteArray captured = requestBytes(c.captured);
        // The original must be served first, from the waiter's own address; a capture that had
        // never worked would make the refusals below meaningless.
        ASSERT_EQ(rawExchange(port, captured, waiter).status, 200);
        c.meanwhile();
        for (const QByteArray& employee : {QByteArray("8"), QByteArray("2")}) {
            const Reply again = rawExchange(port, under(captured, employee), thief);
            EXPECT_EQ(again.status, 401) << "as employee " << employee.data();
            EXPECT_EQ(again.body, kUnauthorized);
        }
        c.unchanged();
    }
    // Employee 8 signing its own requests is served.
    EXPECT_EQ(call(port, {.path = "/local/tables",
                          .signer = Signer{.employee = 8, .digest = kDigest2},
                          .source = thief})
                  .status,
              200);
}

TEST_F(LanServerTest, ABodyOfExactlyTheCapIsReadWhole) {
    const quint16 port = start();
    // Exactly 1048576 bytes, the largest size accepted; one more in the declared length is refused
    // in the test of oversized requests.
    const QByteArray body(1024 * 1024, 'b');
    const Reply r = call(port, {.method = "POST", .path = "/data", .body = body});
    EXPECT_EQ(r.status, 200);
    // The answer repeats the body after "received: ", whose 10 characters are the difference. The
    // sizes can match only if no byte of the body was cut.
    EXPECT_EQ(r.body.size(), body.size() + 10);
    EXPECT_TRUE(r.body.startsWith("received: bbb"));
}

}  // namespace lantest
