/*
 * Checks the fake cloud that the client tests rely on, using bare HTTP requests instead of
 * DioClient so that a fault in one cannot hide in the other. call() sends a request, waits for it
 * and returns status and body, which bodyJson() parses. Most tests talk to the fixture's
 * in-process server, partly through its C++ members and partly through the admin paths under
 * /_fake, and expect both to show the same state. The last ones start the standalone fake-cloud
 * program and use only its output and its HTTP interface.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

#include "cloud_fixture.h"

namespace {

using fake_cloud::FaultRule;

// A plain client, like curl: no headers of the cashier's own.
struct Plain {
    // Stays 0 when no HTTP answer arrived, since a missing status attribute converts to 0.
    int status = 0;
    QByteArray body;
};

// Makes an asynchronous request look synchronous. The reply and the in-process server both depend
// on the Qt event loop, so the wait has to keep it running; a plain block would stall the two
// together.
Plain call(const QByteArray& method, const QString& url, const QByteArray& body = {},
           QList<QPair<QByteArray, QByteArray>> headers = {}) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    if (!body.isEmpty()) request.setRawHeader("Content-Type", "application/json");
    // sendCustomRequest takes the verb as bytes, so one helper serves GET, POST, HEAD and DELETE.
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    test::waitUntil([reply] { return reply->isFinished(); });
    // Status and body must be copied out before the reply is deleted.
    Plain out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return out;
}

Json bodyJson(const Plain& answer) {
    return Json::parse(answer.body.toStdString());
}

class FakeCloudTest : public test::CloudTest {
protected:
    // The address without /api; the /_fake admin paths hang directly off it.
    QString root() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); }
};

TEST_F(FakeCloudTest, ListensOnLoopbackOnly) {
    // Without this an empty list would let the loop pass with nothing checked.
    ASSERT_FALSE(server.servers().isEmpty());
    for (QTcpServer* listener : server.servers()) {
        EXPECT_EQ(listener->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    }
    EXPECT_EQ(server.baseUrl(), root() + QStringLiteral("/api"));
}

// The order shows in the status: a missing or unknown subdomain gives 404 before any token is
// looked at, and only the known subdomain "demo" with a bad token gets as far as 401.
TEST_F(FakeCloudTest, TenantRoutesCheckSubdomainThenToken) {
    const QString url = server.baseUrl() + QStringLiteral("/employee/get-all");
    EXPECT_EQ(call("GET", url).status, 404);
    EXPECT_EQ(bodyJson(call("GET", url, {}, {{"subdomain", "other"}}))["message"],
              "Tenant not found");
    const Plain noToken = call("GET", url, {}, {{"subdomain", "demo"}, {"token", "x"}});
    EXPECT_EQ(noToken.status, 401);
    EXPECT_EQ(bodyJson(noToken)["message"], "Unauthenticated.");
}

TEST_F(FakeCloudTest, AdminPathsDriveDevicesFaultsAndTheLog) {
    // With manual approval a new device stays pending until the approve call below.
    server.tenant().approval = fake_cloud::FakeTenant::Approval::manual;
    const QByteArray setup = R"({"activation_code":"123456789","device_guid":"{X}"})";
    EXPECT_EQ(bodyJson(call("POST", server.baseUrl() + "/admin/setup", setup))["data"]["status"],
              "pending");
    // %7BX%7D is {X} percent-encoded, the guid used in the setup body. The disconnect call gives
    // the same guid in a JSON body instead, so both ways are covered.
    const Plain approved = call("POST", root() + "/_fake/devices/approve?device_guid=%7BX%7D");
    EXPECT_EQ(approved.status, 200);
    EXPECT_EQ(bodyJson(approved)["data"]["status"], "connected");
    call("POST", root() + "/_fake/devices/disconnect", R"({"device_guid":"{X}"})");
    EXPECT_EQ(call("POST", server.baseUrl() + "/admin/setup/status", setup).status, 403);
    EXPECT_EQ(call("POST", root() + "/_fake/devices/approve?device_guid=nope").status, 404);

    // {id} in the path matches the 1 in the request. The rule is used up after one answer, so the
    // second call reaches the ordinary route and gets its 404 for the missing subdomain.
    call(
        "POST", root() + "/_fake/faults",
        R"({"method":"GET","path":"/mobile/product/get/{id}","kind":"respond","status":503,"body":{"message":"down"},"times":1})");
    EXPECT_EQ(call("GET", server.baseUrl() + "/mobile/product/get/1").status, 503);
    EXPECT_EQ(call("GET", server.baseUrl() + "/mobile/product/get/1").status, 404);  // no tenant
    // Names neither kind nor times, so it answers with its status for any API path until it is
    // removed. The admin paths must stay out of its reach, or the DELETE below could not clear it.
    call("POST", root() + "/_fake/faults", R"({"path":"*","status":500})");
    EXPECT_EQ(call("GET", server.baseUrl() + "/anything").status, 500);
    call("DELETE", root() + "/_fake/faults");
    EXPECT_EQ(call("GET", server.baseUrl() + "/anything").status, 404);

    const Json log = bodyJson(call("GET", root() + "/_fake/requests"))["data"];
    ASSERT_EQ(log.size(), server.requests().size());
    // The log holds paths without the /api prefix, the same form that fault rules use.
    EXPECT_EQ(log[0]["path"], "/admin/setup");
    EXPECT_EQ(log[0]["json"]["device_guid"], "{X}");
    server.clearRequests();
    EXPECT_TRUE(server.requests().empty());
}

// A misspelt kind used to become a plain 500 rule, which a test then took for
// the fault it meant.
TEST_F(FakeCloudTest, AFaultOfAnUnknownKindIsRefusedWithTheKinds) {
    const Json kinds = Json::array({"respond", "drop", "delay", "never"});
    // The kind is matched exactly, so "Drop" is refused as well. An explicit null is also an
    // error, unlike a kind that is left out, which is accepted.
    for (const QByteArray& rule :
         {QByteArray(R"({"path":"*","kind":"dropAfterWrite"})"),
          QByteArray(R"({"path":"*","kind":"Drop"})"), QByteArray(R"({"path":"*","kind":""})"),
          QByteArray(R"({"path":"*","kind":3})"), QByteArray(R"({"path":"*","kind":null})")}) {
        SCOPED_TRACE(rule.toStdString());
        const Plain refused = call("POST", root() + "/_fake/faults", rule);
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(bodyJson(refused)["kinds"], kinds);
        EXPECT_EQ(bodyJson(refused)["message"],
                  "Unknown fault kind; kinds: respond, drop, delay, never");
    }
    // Wrong types and impossible numbers: a text status, statuses beyond any HTTP code, a
    // fractional delay, a negative count, 18446744073709551615, which is the largest unsigned
    // 64-bit value, and a text where a boolean belongs. They must be refused, not rounded or
    // wrapped into range.
    for (const QByteArray& rule :
         {QByteArray(R"({"path":"*","status":"x"})"), QByteArray(R"({"path":"*","status":70000})"),
          QByteArray(R"({"path":"*","status":1e300})"),
          QByteArray(R"({"path":"*","kind":"delay","delay_ms":1.5})"),
          QByteArray(R"({"path":"*","times":-5})"),
          QByteArray(R"({"path":"*","skip":18446744073709551615})"),
          QByteArray(R"({"path":"*","kind":"never","run_handler":"yes"})")}) {
        SCOPED_TRACE(rule.toStdString());
        const Plain refused = call("POST", root() + "/_fake/faults", rule);
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(bodyJson(refused)["message"],
                  "A fault field has the wrong type or is out of range");
    }
    EXPECT_EQ(call("GET", server.baseUrl() + "/anything").status, 404);  // nothing was added

    // Every kind it names is taken.
    for (const Json& kind : kinds) {
        // The same fields are sent with each kind, so a status must be accepted even beside "drop"
        // or "never".
        const Json rule{{"path", "/x"}, {"kind", kind}, {"status", 502}, {"times", 1}};
        EXPECT_EQ(call("POST", root() + "/_fake/faults", QByteArray::fromStdString(rule.dump())).status,
                  200)
            << kind;
    }
    call("DELETE", root() + "/_fake/faults");
}

// DioClient's reachability probe sends this very request after a time-out and takes the bare 404
// as proof that the cloud is there.
TEST_F(FakeCloudTest, HeadOfTheBaseIsABareNotFound) {
    const Plain head = call("HEAD", server.baseUrl());
    EXPECT_EQ(head.status, 404);
    EXPECT_TRUE(head.body.isEmpty());
}

TEST_F(FakeCloudTest, ClientThatLeavesBeforeADelayedAnswerDoesNotHurtTheServer) {
    server.addFault(FaultRule::delay("GET", QStringLiteral("*"), 200, 1));
    {
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(server.baseUrl() + "/x")));
        // Aborting earlier could cancel the request before the server has seen it, and then no
        // delayed answer would be pending.
        test::waitUntil([this] { return !server.requests().empty(); });
        reply->abort();
        delete reply;
    }
    // Longer than the 200 ms delay, so the answer falls due while its client is already gone. The
    // call after it shows that the server survived that.
    QTest::qWait(300);
    EXPECT_EQ(call("GET", server.baseUrl() + "/x").status, 404);
}

TEST(MultipartParseTest, ReadsQuotedBoundaryAndFileNames) {
    // The second part's content holds a line break of its own, so parts must be split at the
    // boundary and not at line ends. The line break just before a boundary belongs to the
    // delimiter, which is why the first part is "hi" alone. Content-Disposition comes second
    // there, so the order of headers must not matter.
    const QByteArray body =
        "--b1\r\nContent-Disposition: form-data; name=\"notes\"\r\n\r\nhi\r\n"
        "--b1\r\nContent-Type: application/octet-stream\r\nContent-Disposition: form-data; "
        "name=\"file\"; filename=\"a.db\"\r\n\r\n\x01\r\n\x02\r\n--b1--\r\n";
    const auto parts = fake_cloud::parseMultipart("multipart/form-data; boundary=\"b1\"", body);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, QStringLiteral("notes"));
    EXPECT_EQ(parts[0].bytes, QByteArray("hi"));
    EXPECT_EQ(parts[1].fileName, QStringLiteral("a.db"));
    EXPECT_EQ(parts[1].bytes, QByteArray("\x01\r\n\x02"));
}

TEST(FakeCloudProgramTest, HelpNamesTheFaultKinds) {
    QProcess program;
    // The fake-cloud program must have been built into the same directory as the test executable.
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake-cloud"),
                  {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(30000));
    const QString help = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(help.contains(QStringLiteral("kinds: respond, drop, delay, never")))
        << help.toStdString();
}

// The standalone program, driven from outside like a person with curl.
TEST(FakeCloudProgramTest, EnrolsADeviceAndListsEmployees) {
    QProcess program;
    // Port 0 lets the system choose a free port, so the address has to be read from the program's
    // output.
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake-cloud"),
                  {QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(program.waitForStarted());
    QString banner;
    // Output can arrive in pieces and each read consumes what it returns, so the pieces are joined
    // until the digest key line has begun.
    test::waitUntil([&] {
        banner += QString::fromUtf8(program.readAllStandardOutput());
        return banner.contains(QStringLiteral("password_digest_key="));
    });
    const auto match =
        QRegularExpression(QStringLiteral("api_base_url=(http://127\\.0\\.0\\.1:\\d+/api)"))
            .match(banner);
    ASSERT_TRUE(match.hasMatch()) << banner.toStdString();
    EXPECT_TRUE(banner.contains(QStringLiteral("activity code 123-456-789")));
    EXPECT_TRUE(banner.contains(QStringLiteral("password_digest_key=demo-digest-key")));
    const QString base = match.captured(1);

    const Plain setup = call("POST", base + "/admin/setup",
                             R"({"activation_code":"123456789","device_guid":"{X}"})");
    const Json state = bodyJson(setup)["data"];
    // The program approves the device at once, unlike the manual mode set in the in-process test,
    // so this answer already carries the token used next.
    EXPECT_EQ(state["status"], "connected");
    const QByteArray token = QByteArray::fromStdString(state["token"].get<std::string>());
    const Json employees = bodyJson(call("GET", base + "/employee/get-all", {},
                                         {{"subdomain", "demo"}, {"token", token}}))["data"];
    ASSERT_EQ(employees.size(), 2u);
    for (const Json& e : employees) {
        // Passwords are delivered as 64 lowercase hex digits, never as readable text.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                        .match(jsonString(e, "password"))
                        .hasMatch());
    }
    EXPECT_EQ(call("HEAD", base).status, 404);
    // The server does not exit by itself. Waiting after the kill lets the process end before the
    // QProcess object is destroyed.
    program.kill();
    program.waitForFinished();
}

}  // namespace
