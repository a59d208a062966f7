/*
 * Sends requests through DioClient to local servers and checks both what goes out and which typed
 * error or ApiResponse comes back. Most tests plant a FaultRule on the fixture's `server`, await a
 * call, then read that server's request log or the caught exception. The DioBoundsTest group
 * points the settings at a raw byte server instead, because its answers have to drip, lie about
 * their size or never end. The transport outlives a single request and is dropped by the static
 * DioClient::resetTransport, so what it froze at its first use stays until then. Error texts are
 * checked in Arabic first, then in English after a change of locale.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>

#include "app/data/api/exceptions.h"
#include "app/data/api/logout_interceptor.h"
#include "cloud_fixture.h"
#include "app/core/utils/internet_connection.h"
#include "support/raw_http_server.h"

namespace {

using fake_cloud::FaultRule;
using namespace std::chrono_literals;

class DioClientTest : public test::CloudTest {
protected:
    // Listening without a port number lets the system pick a free one. Closing the probe again
    // leaves a loopback URL at which nothing answers, so that a connection there is refused at
    // once instead of timing out.
    QString closedPortUrl() {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(test::loopback()));
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1/api").arg(port);
    }
};

// ---- headers ----

struct HeaderCase {
    const char* name;
    // In the two inputs std::nullopt means the value is not configured at all.
    std::optional<QString> subdomain;
    std::optional<QString> token;
    // In the two expectations std::nullopt means the header must be absent from the request, not
    // merely blank.
    std::optional<QByteArray> sentSubdomain;
    std::optional<QByteArray> sentToken;
};

class DioHeadersTest : public DioClientTest, public ::testing::WithParamInterface<HeaderCase> {};

// Sends two tenant requests and two setup requests, then reads all four back from the server's log
// in the order they were sent. The first pair must carry the configured subdomain and token, the
// second pair neither, and the fixed headers must be on all four.
TEST_P(DioHeadersTest, SubdomainAndTokenFollowTheConfiguration) {
    config->snapshot.subdomain = GetParam().subdomain;
    config->snapshot.deviceToken = GetParam().token;
    DioClient client;
    test::await(client.get(QStringLiteral("/employee/get-all")));
    // userToken() has to agree with the token header, including the placeholder it gives when no
    // token is configured.
    EXPECT_EQ(test::await(client.userToken()).toUtf8(), GetParam().sentToken);
    test::await(client.post(QStringLiteral("/mobile/product/create")));
    // The setup calls pass false and true after the body, and calls made this way go out without
    // subdomain and token even when both are configured.
    test::await(client.post(QStringLiteral("/admin/setup"), Json::object(), false, true));
    test::await(client.post(QStringLiteral("/admin/setup/status"), Json::object(), false, true));

    const auto& log = server.requests();
    // A fatal assertion, since the loops below index the log up to 3 and would read past its end
    // if a request were missing.
    ASSERT_EQ(log.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(log[i].header("subdomain"), GetParam().sentSubdomain)
            << log[i].path.toStdString();
        EXPECT_EQ(log[i].header("token"), GetParam().sentToken) << log[i].path.toStdString();
    }
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(log[i].header("subdomain"), std::nullopt);
        EXPECT_EQ(log[i].header("token"), std::nullopt);
    }
    for (const auto& request : log) {
        EXPECT_EQ(request.header("App-Version"), QByteArray("1.2.3"));
        EXPECT_EQ(request.header("User-Agent"), QByteArray("NOT-SET-USER-AGENT-YET-FROM-MOBILE"));
        EXPECT_EQ(request.header("accept"), QByteArray("application/json"));
        EXPECT_EQ(request.header("Accept-Language"), QByteArray("ar"));
    }
}

// The two missing values are treated differently. In the Nothing case the subdomain header is left
// out altogether, while the token header is still sent, with the text
// NOT-REGISTERED-YET-FROM-MOBILE in place of a token.
INSTANTIATE_TEST_SUITE_P(
    Configurations, DioHeadersTest,
    ::testing::Values(HeaderCase{"Enrolled", QStringLiteral("shop"), QStringLiteral("t1"),
                                 QByteArray("shop"), QByteArray("t1")},
                      HeaderCase{"Nothing", std::nullopt, std::nullopt, std::nullopt,
                                 QByteArray("NOT-REGISTERED-YET-FROM-MOBILE")},
                      HeaderCase{"Empty", QString(QLatin1String("")), QString(QLatin1String("")),
                                 QByteArray(""), QByteArray("")}),
    [](const auto& info) { return std::string(info.param.name); });

// A client handed its sources needs no registry: the settings are asked for
// when the transport is set up, the device configuration once, at the first
// request, and read afresh from that object at each request.
TEST_F(DioClientTest, SourcesHandedToTheConstructorServeWithoutTheRegistry) {
    auto device = std::make_shared<test::FixedDeviceConfig>();
    device->snapshot.subdomain = QStringLiteral("own");
    device->snapshot.deviceToken = QStringLiteral("t-own");
    // Has to be fetched while the registry is still filled, because the settings lambda hands it
    // out only after getIt().reset() below.
    const auto settings = find<AppSettings>();
    int settingsAsked = 0, deviceAsked = 0;
    DioClient client(DioClient::Options{},
                     DioClient::Sources{[&] {
                                            ++settingsAsked;
                                            return settings;
                                        },
                                        [&] {
                                            ++deviceAsked;
                                            return device;
                                        }});
    getIt().reset();
    // Constructing the client must ask for neither source; both counters move only once a request
    // is made.
    EXPECT_EQ(settingsAsked + deviceAsked, 0);

    test::await(client.get(QStringLiteral("/employee/get-all")));
    // Changes the object the client already holds. The second request must carry t-new although
    // deviceAsked stays at 1, which shows that the client keeps the object and not the values it
    // read from it.
    device->snapshot.deviceToken = QStringLiteral("t-new");
    test::await(client.post(QStringLiteral("/mobile/product/create")));
    EXPECT_EQ(test::await(client.userToken()), QStringLiteral("t-new"));

    EXPECT_EQ(settingsAsked, 1);
    EXPECT_EQ(deviceAsked, 1);
    const auto& log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].header("subdomain"), QByteArray("own"));
    EXPECT_EQ(log[0].header("token"), QByteArray("t-own"));
    EXPECT_EQ(log[1].header("token"), QByteArray("t-new"));
}

// No settings at all is a configuration error, not a crash.
TEST_F(DioClientTest, MissingSourcesAreAConfigurationError) {
    // Sources{} holds no functions. The constructor accepts that, the request throws, and
    // userToken() still answers with the placeholder instead of throwing.
    DioClient client(DioClient::Options{}, DioClient::Sources{});
    EXPECT_THROW(test::await(client.get(QStringLiteral("/x"))), CloudConfigurationError);
    EXPECT_EQ(test::await(client.userToken()), QStringLiteral("NOT-REGISTERED-YET-FROM-MOBILE"));
}

// Three requests from one client, with the locale changed after the first. The second still says
// ar, as the header was fixed with the transport, and the third says en because the transport was
// rebuilt in between.
TEST_F(DioClientTest, LanguageHeaderIsFrozenAtTheFirstRequest) {
    DioClient client;
    test::await(client.get(QStringLiteral("/x")));
    test::useLocale(AppLocale::en);
    test::await(client.get(QStringLiteral("/x")));
    // The reset is static, yet it takes effect for the client that already exists: its next
    // request sets up a new transport and reads the locale again.
    DioClient::resetTransport();
    test::await(client.get(QStringLiteral("/x")));
    const auto& log = server.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].header("Accept-Language"), QByteArray("ar"));
    EXPECT_EQ(log[1].header("Accept-Language"), QByteArray("ar"));
    EXPECT_EQ(log[2].header("Accept-Language"), QByteArray("en"));
}

// The second query value contains &, =, a space, + and é, which would split or alter the query if
// they were not escaped on the way out. The server's decoded pairs must equal the originals, in
// the same order.
TEST_F(DioClientTest, QueryAndJsonBodyArriveAsSent) {
    DioClient client;
    test::await(client.get(QStringLiteral("/mobile/product/defaults"),
                           {{QStringLiteral("exclude_id"), QStringLiteral("5")},
                            {QStringLiteral("q"), QStringLiteral("a&b=c d+é")}}));
    Json body = Json::object();
    // Put in before "a" on purpose, so that a body with sorted keys would fail the comparison
    // below.
    body["z"] = 5.0;
    body["a"] = "ن";
    test::await(client.post(QStringLiteral("/mobile/product/create"), body));
    const auto& log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].query,
              (QList<QPair<QString, QString>>{{QStringLiteral("exclude_id"), QStringLiteral("5")},
                                              {QStringLiteral("q"), QStringLiteral("a&b=c d+é")}}));
    EXPECT_EQ(log[1].header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(log[1].body, QByteArray("{\"z\":5.0,\"a\":\"ن\"}"));
}

// Checks the rule first on AppSettings alone, where a refused URL makes cloudBaseUrl() empty, and
// then through a client, where the same refusal surfaces as CloudConfigurationError.
TEST_F(DioClientTest, PlainHttpIsRefusedExceptOnLoopback) {
    struct Case {
        const char* url;
        bool allowed;
    };
    for (const Case& c :
         {Case{"https://api.example.test/api", true}, Case{"http://127.0.0.1:9/api", true},
          Case{"http://localhost:9/api", true}, Case{"http://[::1]:9/api", true},
          Case{"http://api.example.test/api", false}, Case{"http://10.0.0.5/api", false},
          Case{"ftp://127.0.0.1/api", false}, Case{"not a url", false}}) {
        AppSettings::Values values = AppSettings::defaults();
        values.apiBaseUrl = QString::fromLatin1(c.url);
        EXPECT_EQ(AppSettings(values).cloudBaseUrl().has_value(), c.allowed) << c.url;
    }
    useSettings(QStringLiteral("http://api.example.test/api"));
    DioClient client;
    EXPECT_THROW(test::await(client.get(QStringLiteral("/x"))), CloudConfigurationError);
}

TEST_F(DioClientTest, SettingsFileOverridesTheDefaults) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("settings.ini"));
    // The file does not exist yet, so load() must fall back to the defaults. The digest key has
    // none and stays std::nullopt.
    EXPECT_EQ(AppSettings::load(path).apiBaseUrl(),
              QStringLiteral("https://api.tovan.invalid/api"));
    EXPECT_EQ(AppSettings::load(path).passwordDigestKey(), std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[cloud]\napi_base_url=http://127.0.0.1:8000/api\npassword_digest_key=k\n"
        "[links]\nsupport_phone=966500000001\n");
    // Closing flushes QFile's buffer; without it the load below could find an empty or partial
    // file.
    file.close();
    const AppSettings settings = AppSettings::load(path);
    EXPECT_EQ(settings.apiBaseUrl(), QStringLiteral("http://127.0.0.1:8000/api"));
    EXPECT_EQ(settings.passwordDigestKey(), QStringLiteral("k"));
    EXPECT_EQ(settings.supportPhone(), QStringLiteral("966500000001"));
    // The file never names the dashboard host, so this value shows that a file replaces single
    // keys and leaves the other defaults in place.
    EXPECT_EQ(settings.dashboardHost(), QStringLiteral("app.tovan.invalid"));
}

// ---- answers ----

TEST_F(DioClientTest, EmptyOkIsABadResponseButEmptyCreatedIsNot) {
    DioClient client;
    // Two answers that differ only in status. The empty 200 must throw, while the empty 201 is
    // handed to the caller as a normal response.
    server.addFault(FaultRule::answer("GET", QStringLiteral("/ok"), 200, QByteArray()));
    server.addFault(FaultRule::answer("GET", QStringLiteral("/created"), 201, QByteArray()));
    try {
        test::await(client.get(QStringLiteral("/ok")));
        FAIL() << "expected EmptyBadResponse";
    } catch (const EmptyBadResponse& error) {
        EXPECT_EQ(error.text(), QStringLiteral("حدث خطأ، حاول مرة أخرى"));
        // The same exception object gives its text in the new language, so the text is looked up
        // when asked for and not stored at the throw.
        test::useLocale(AppLocale::en);
        EXPECT_EQ(error.text(), QStringLiteral("An error occurred, try again."));
    }
    EXPECT_EQ(test::await(client.get(QStringLiteral("/created"))).statusCode, 201);
}

// The server's own message, "boom", must not reach the user: the text is the generic one in the
// current language.
TEST_F(DioClientTest, ServerErrorBecomesInternalServerError) {
    server.addFault(FaultRule::answer("GET", QStringLiteral("/x"), 500, "{\"message\":\"boom\"}"));
    DioClient client;
    try {
        test::await(client.get(QStringLiteral("/x")));
        FAIL() << "expected InternalServerError";
    } catch (const InternalServerError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("حدث خطأ، حاول مرة أخرى."));
        test::useLocale(AppLocale::en);
        EXPECT_EQ(error.text(), QStringLiteral("An error occurred, try again."));
    }
}

struct UnauthorizedCase {
    const char* name;
    QByteArray body;
    QByteArray contentType;
    QString text;
    // How many times the logout signal must fire for this answer.
    int logoutEvents;
};

class UnauthorizedTest : public DioClientTest,
                         public ::testing::WithParamInterface<UnauthorizedCase> {};

// Every body here comes with a 401 and must throw UnAuthorized; the body and its content type
// decide the text and whether the logout event goes out as well.
TEST_P(UnauthorizedTest, JsonAnswerFiresLogoutAndGivesItsMessage) {
    server.addFault(FaultRule::answer("GET", QStringLiteral("/x"), 401, GetParam().body,
                                      GetParam().contentType));
    // The spy has to be connected before the request, since it records only signals emitted after
    // it was made.
    QSignalSpy spy(&logoutEventBus(), &LogoutEventBus::fired);
    DioClient client;
    try {
        test::await(client.get(QStringLiteral("/x")));
        FAIL() << "expected UnAuthorized";
    } catch (const UnAuthorized& error) {
        EXPECT_EQ(error.text(), GetParam().text);
    }
    // A fatal assertion on the exact count, so a doubled logout fails here just as a missing one
    // does.
    ASSERT_EQ(spy.size(), GetParam().logoutEvents);
    if (!spy.isEmpty()) {
        EXPECT_EQ(spy[0][0], QVariant(true));
    }
}

// A JSON 401 fires the event with or without a message; lacking one, the generic text is used. The
// HTML 401 still throws UnAuthorized but fires nothing, so a page that is not the API's JSON
// cannot log the device out.
INSTANTIATE_TEST_SUITE_P(
    Bodies, UnauthorizedTest,
    ::testing::Values(UnauthorizedCase{"Json", "{\"message\":\"Token expired\"}",
                                       "application/json", QStringLiteral("Token expired"), 1},
                      UnauthorizedCase{"JsonWithoutMessage", "{}", "application/json",
                                       QStringLiteral("حدث خطأ، حاول مرة أخرى."), 1},
                      UnauthorizedCase{"Html", "<html>no</html>", "text/html",
                                       QStringLiteral("حدث خطأ، حاول مرة أخرى."), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Statuses 404, 422 and 302 come back as an ApiResponse instead of an exception, which leaves the
// decision to the caller. refusedAnswer() then turns such a response into an error carrying the
// server's message.
TEST_F(DioClientTest, RefusalsAndRedirectsAreAnswers) {
    server.addFault(
        FaultRule::answer("GET", QStringLiteral("/missing"), 404, "{\"message\":\"Not here\"}"));
    server.addFault(
        FaultRule::answer("POST", QStringLiteral("/bad"), 422, "{\"message\":\"Bad\"}"));
    server.addFault(
        FaultRule::answer("GET", QStringLiteral("/moved"), 302, QByteArray(), QByteArray()));
    // Declared as JSON but malformed. On a 404 this is still an answer, with bodyIsJson false and
    // the raw text kept, whereas the same kind of body on a 200 or 201 throws UnreadableAnswer.
    server.addFault(
        FaultRule::answer("GET", QStringLiteral("/broken"), 404, "{not json", "application/json"));
    DioClient client;
    const ApiResponse missing = test::await(client.get(QStringLiteral("/missing")));
    EXPECT_EQ(missing.statusCode, 404);
    EXPECT_EQ(responseMessage(missing), QStringLiteral("Not here"));
    const ApiResponse bad = test::await(client.post(QStringLiteral("/bad")));
    EXPECT_EQ(bad.statusCode, 422);
    EXPECT_EQ(refusedAnswer(bad).text(), QStringLiteral("Bad"));
    EXPECT_EQ(test::await(client.get(QStringLiteral("/moved"))).statusCode, 302);
    const ApiResponse broken = test::await(client.get(QStringLiteral("/broken")));
    EXPECT_FALSE(broken.bodyIsJson);
    EXPECT_EQ(broken.text, QStringLiteral("{not json"));
    // With no readable message in the body, refusedAnswer() falls back to the generic text.
    EXPECT_EQ(refusedAnswer(broken).text(), QStringLiteral("حدث خطأ، حاول مرة أخرى."));
}

// A success the client cannot read would leave every caller reading an
// empty "data"; it is the generic error instead, and its log line never
// quotes the body.
TEST_F(DioClientTest, UnreadableJsonSuccessIsTheGenericError) {
    // Each body fails to be read for its own reason: cut short, nested 200 arrays deep although
    // well formed, not JSON at all, bytes that are not valid UTF-8, a number too large for a
    // double, and extra text after a complete value. The marker SECRET-42 makes a quoted body easy
    // to find in the log.
    const std::vector<QByteArray> bodies = {
        "{\"data\":{\"token\":\"SECRET-42",  // cut short
        QByteArray(200, '[') + QByteArray(200, ']'),
        "<html>SECRET-42</html>",
        "{\"data\":\"\xff\xfe SECRET-42\"}",
        "{\"data\":1e400}",
        "{\"data\":[]} SECRET-42",
    };
    DioClient client;
    for (const int status : {200, 201}) {
        for (const QByteArray& body : bodies) {
            // Removes the rule of the previous round, so that /x is answered with this round's
            // status and body only.
            server.clearFaults();
            server.addFault(FaultRule::answer("GET", QStringLiteral("/x"), status, body,
                                              "application/json; charset=utf-8"));
            // Created inside the loop, so the lines checked below belong to this one request.
            test::LogCapture log;
            try {
                test::await(client.get(QStringLiteral("/x")));
                ADD_FAILURE() << "expected UnreadableAnswer for " << body.toStdString();
            } catch (const UnreadableAnswer& error) {
                EXPECT_EQ(error.text(), QStringLiteral("حدث خطأ، حاول مرة أخرى."));
            }
            // The log line identifies the request by method and path, which is enough to trace it
            // without the body.
            EXPECT_TRUE(log.has(QStringLiteral("DioClient: Unreadable JSON answer: GET /x")));
            for (const QString& line : log.lines())
                EXPECT_FALSE(line.contains(QLatin1String("SECRET"))) << line.toStdString();
        }
    }
    // The same text under another content type is an answer for its caller.
    server.clearFaults();
    server.addFault(FaultRule::answer("GET", QStringLiteral("/x"), 200, "<html>", "text/html"));
    EXPECT_EQ(test::await(client.get(QStringLiteral("/x"))).text, QStringLiteral("<html>"));
}

// ---- bounds on a request ----

class DioBoundsTest : public DioClientTest {
protected:
    // The base SetUp has to run first, as useSettings() then replaces the settings it made with
    // the raw server's address. From here on the clients in these tests talk to `raw` and not to
    // `server`.
    void SetUp() override {
        DioClientTest::SetUp();
        ASSERT_NE(raw.start(), 0);
        useSettings(raw.baseUrl());
    }
    // Limits small enough to reach within a test. The 300 ms deadlines lie below the 400 ms
    // inactivity limit, so by default a request that stalls hits its deadline first. Tests that
    // need another order override single fields. The answer cap is 65536 bytes.
    DioClient::Options shortOptions() const {
        DioClient::Options options;
        options.inactivityTimeout = 400ms;
        options.requestDeadline = 300ms;
        options.uploadDeadline = 300ms;
        options.probeTimeout = 1000ms;
        options.maxAnswerBytes = 64 * 1024;
        return options;
    }
    // The local QFile closes, and so flushes, when the function returns, which means that the
    // upload reads all 100000 bytes from the returned path.
    QString uploadFile() {
        const QString path = dir.file(QStringLiteral("upload.db"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(100000, 'x'));
        return path;
    }

    // The probe finds the cloud; everything else gets `answer`.
    void answerWith(test::RawAnswer answer) {
        // The lambda keeps its own copy of the answer, because the script is run later, when a
        // request comes in. Answering HEAD with 200 matters for the expected type: a timed-out
        // request with a reachable cloud is an InternalServerError, with an unreachable one it
        // would be NoInternetConnection.
        raw.setScript([answer](const QByteArray& method, const QByteArray&) {
            return method == "HEAD" ? test::RawAnswer::http(200, {}, {}) : answer;
        });
    }

    test::TempDir dir;
    test::RawHttpServer raw{{}};
};

// An answer that keeps coming, a byte every few milliseconds, still ends at
// the whole-request deadline, reported as a time-out. The inactivity limit is
// far past both the deadline and the time allowed here, so that a drip held
// back by a busy machine cannot end it first.
TEST_F(DioBoundsTest, DrippingAnswerEndsAtTheDeadline) {
    test::RawAnswer drip;
    // Announces 60000 bytes, which at one space every 20 ms would take 20 minutes. The size stays
    // below the 65536 byte cap, so that the cap cannot be what ends the request.
    drip.bytes = test::RawAnswer::head(200, "application/json", 60000);
    drip.intervalMs = 20;
    drip.filler = " ";
    answerWith(drip);
    DioClient::Options options = shortOptions();
    // With a time scale of 1 this gives 4000 ms allowed and an inactivity limit of 8000 ms,
    // against a deadline of 800 ms.
    const qint64 allowedMs = 4000 * test::timeScale();
    options.inactivityTimeout = std::chrono::milliseconds(2 * allowedMs);
    // Both deadlines are set, as the get is bound by requestDeadline and the upload by
    // uploadDeadline.
    options.requestDeadline = options.uploadDeadline = 800ms;

    struct Case {
        const char* name;
        bool upload;
    };
    for (const Case& c : {Case{"get", false}, Case{"upload", true}}) {
        DioClient client(options);
        QElapsedTimer clock;
        clock.start();
        test::LogCapture log;
        EXPECT_THROW(test::await(c.upload ? client.postMultipart(
                                                {MultipartFile{QStringLiteral("file"), uploadFile(),
                                                               QStringLiteral("upload.db")}})
                                          : client.get(QStringLiteral("/employee/get-all"))),
                     InternalServerError)
            << c.name;
        // The lower bound proves that the request was not cut off early for some other reason; it
        // sits 50 ms under the deadline to leave room for timer granularity.
        EXPECT_GE(clock.elapsed(), 750) << c.name;
        EXPECT_LT(clock.elapsed(), allowedMs) << c.name;
        EXPECT_TRUE(log.has(QStringLiteral("DioClient: Request aborted by its deadline")))
            << c.name;
        // An aborted request must also let go of its connection. The server notices the close only
        // a little later, hence the wait instead of a direct check.
        EXPECT_TRUE(test::waitUntil([this] { return raw.openConnections() == 0; }, 2000)) << c.name;
    }
}

// The support request's upload has its own, longer deadline: an answer that
// takes longer than an ordinary request may still arrive.
TEST_F(DioBoundsTest, UploadDeadlineIsItsOwn) {
    // The body is 121 bytes, so in chunks of 8 it takes 16 writes 40 ms apart, roughly 600 ms.
    // That is past the 300 ms request deadline and far below the 5000 ms upload deadline, while
    // each gap stays well inside the inactivity limit.
    const QByteArray body = "{\"data\":{\"notes\":\"" + QByteArray(100, 'a') + "\"}}";
    test::RawAnswer slow;
    slow.bytes = test::RawAnswer::head(200, "application/json", body.size());
    slow.drip = body;
    slow.chunk = 8;
    slow.intervalMs = 40;  // about half a second in all
    answerWith(slow);
    DioClient::Options options = shortOptions();
    options.uploadDeadline = 5000ms;
    DioClient client(options);
    const MultipartForm form{
        MultipartFile{QStringLiteral("file"), uploadFile(), QStringLiteral("upload.db")}};
    EXPECT_EQ(test::await(client.postMultipart(form)).statusCode, 200);
    // The counterpart: the same client and the same slow answer, but an ordinary get, which must
    // still end at 300 ms.
    EXPECT_THROW(test::await(client.get(QStringLiteral("/x"))), InternalServerError);
}

// Past the cap the request ends at once, with the client's error, whether
// the answer announces its size or just keeps coming.
TEST_F(DioBoundsTest, AnswerPastTheSizeCapIsRefusedEarly) {
    struct Case {
        const char* name;
        QByteArray head;
        QByteArray filler;
    };
    // Has no Content-Length, so the client can find out that the answer is too large only by
    // counting what arrives.
    const QByteArray unsized =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
        "Connection: close\r\n\r\n";
    // The first case sends no body at all, so the announced 8 GiB must be enough for the refusal;
    // qint64 is needed because 8 << 30 does not fit an int. The last case is a 500 that must still
    // give UnreadableAnswer, which shows that the cap takes precedence over the status.
    const std::vector<Case> cases = {
        {"announced", test::RawAnswer::head(200, "application/json", qint64(8) << 30), {}},
        {"announced and sent", test::RawAnswer::head(200, "application/json", 1 << 30),
         QByteArray(16384, ' ')},
        {"unannounced", unsized, QByteArray(16384, ' ')},
        {"error status", test::RawAnswer::head(500, "text/html", 1 << 30), QByteArray(16384, 'x')},
    };
    DioClient::Options options = shortOptions();
    // Both time limits are raised to 10 s, so that a request ending within the 3 s checked below
    // was stopped by the cap and not by a timer.
    options.inactivityTimeout = 10000ms;
    options.requestDeadline = 10000ms;
    DioClient client(options);
    for (const Case& c : cases) {
        test::RawAnswer answer;
        answer.bytes = c.head;
        answer.filler = c.filler;
        answer.intervalMs = 1;
        answer.closeAfter = false;
        answerWith(answer);
        // The counter runs on across the cases, so only the difference belongs to this request.
        const qint64 before = raw.bytesWritten();
        QElapsedTimer clock;
        clock.start();
        EXPECT_THROW(test::await(client.get(QStringLiteral("/x"))), UnreadableAnswer) << c.name;
        EXPECT_LT(clock.elapsed(), 3000) << c.name;
        // The 4 MiB allowance is far above the 64 KiB cap, because the server may have written
        // data into socket buffers before it sees the connection close.
        EXPECT_LT(raw.bytesWritten() - before, 4 << 20) << c.name;
    }
    // Just under the cap is an answer like any other.
    const QByteArray body = "{\"data\":\"" + QByteArray(60000, 'a') + "\"}";
    // 60011 bytes with the JSON around the text, against a cap of 65536.
    answerWith(test::RawAnswer::http(200, "application/json", body));
    EXPECT_EQ(test::await(client.get(QStringLiteral("/x"))).json["data"].get<std::string>().size(),
              60000u);
}

// The header block never ends, as X follows X every 20 ms without a blank line. Data keeps
// arriving, so a limit on silence alone would never end the probe; only a bound on its whole
// duration does.
TEST_F(DioBoundsTest, ProbeKeepsItsOwnBoundAgainstADrip) {
    test::RawAnswer drip;
    drip.bytes = "HTTP/1.1 200 OK\r\n";
    drip.filler = "X";
    drip.intervalMs = 20;
    // Set directly instead of through answerWith(), which would give the HEAD probe a proper 200.
    raw.setScript([drip](const QByteArray&, const QByteArray&) { return drip; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(test::await(AppInternetConnection::hasAccess(300ms)));
    EXPECT_LT(clock.elapsed(), 2000);
}

// ---- transport failures ----

TEST_F(DioClientTest, TimeOutWithTheCloudReachableIsAServerError) {
    // Gives the configuration a device token, which the log check at the end dereferences and
    // searches for.
    enrolDevice();
    // Past the client's inactivity limit, which grows with the time scale.
    server.addFault(FaultRule::delay("GET", QStringLiteral("/employee/get-all"),
                                     1500 * test::timeScale(), 1));
    DioClient client(fastOptions());
    QStringList log;
    {
        test::LogCapture capture;
        EXPECT_THROW(test::await(client.get(QStringLiteral("/employee/get-all"))),
                     InternalServerError);
        log = capture.captured();
    }
    // The time-out must lead to exactly one probe of the base URL. The server's ordinary answer to
    // that HEAD is a 404, which counts as reachable.
    EXPECT_EQ(server.requestsTo("HEAD", QString()).size(), 1u);
    // The same client goes on working.
    EXPECT_EQ(test::await(client.get(QStringLiteral("/employee/get-all"))).statusCode, 200);
    // Without any captured line the loop below would pass without having checked anything.
    ASSERT_FALSE(log.isEmpty());
    for (const QString& line : log) {
        EXPECT_FALSE(line.contains(*config->snapshot.deviceToken)) << line.toStdString();
    }
}

// Runs twice, once with a probe that is answered with a 500 and once with a probe that gets no
// answer. Both count as unreachable, so the time-out of the request itself is reported as a
// missing connection.
TEST_F(DioClientTest, TimeOutWithTheCloudUnreachableIsNoInternet) {
    for (FaultRule::Kind probeKind : {FaultRule::Kind::respond, FaultRule::Kind::never}) {
        server.clearFaults();
        server.addFault(FaultRule::never("GET", QStringLiteral("/x")));
        FaultRule probe = FaultRule::answer("HEAD", QString(), 500, QByteArray());
        probe.kind = probeKind;
        server.addFault(probe);
        DioClient client(fastOptions());
        try {
            test::await(client.get(QStringLiteral("/x")));
            FAIL() << "expected NoInternetConnection";
        } catch (const NoInternetConnection& error) {
            EXPECT_EQ(error.text(), QStringLiteral("لا يوجد اتصال بالإنترنت"));
            test::useLocale(AppLocale::en);
            EXPECT_EQ(error.text(), QStringLiteral("No internet connection"));
            // The next round checks the Arabic text first, so the locale has to be put back.
            test::useLocale(AppLocale::ar);
        }
    }
}

// Checks a real refused connection first, then calls validateResponse() with hand-made coroutines,
// where the number of probes can be counted. A refusal keeps its NetworkFailure; a connection
// closed by the remote host is probed and, as the probe says true, becomes InternalServerError.
TEST_F(DioClientTest, RefusedConnectionPassesOnWithoutProbing) {
    useSettings(closedPortUrl());
    DioClient client(fastOptions());
    try {
        test::await(client.get(QStringLiteral("/x")));
        FAIL() << "expected NetworkFailure";
    } catch (const NetworkFailure& failure) {
        EXPECT_EQ(failure.error, QNetworkReply::ConnectionRefusedError);
    }

    int probes = 0;
    auto probe = [&probes]() -> QCoro::Task<bool> {
        ++probes;
        co_return true;
    };
    auto refused = []() -> QCoro::Task<ApiResponse> {
        throw NetworkFailure(QNetworkReply::ConnectionRefusedError, QStringLiteral("refused"));
        // Never reached, but its co_return makes the lambda a coroutine. Without it the exception
        // would leave the call itself instead of being kept in the task and thrown when that is
        // awaited.
        co_return ApiResponse{};
    };
    EXPECT_THROW(test::await(validateResponse(refused, probe)), NetworkFailure);
    EXPECT_EQ(probes, 0);
    auto closed = []() -> QCoro::Task<ApiResponse> {
        throw NetworkFailure(QNetworkReply::RemoteHostClosedError, QStringLiteral("closed"));
        co_return ApiResponse{};
    };
    EXPECT_THROW(test::await(validateResponse(closed, probe)), InternalServerError);
    // The counter was still 0 after the refused case, so this one probe belongs to the closed
    // connection.
    EXPECT_EQ(probes, 1);
}

// A dropped answer is delivered twice by Qt itself, so an upload may be
// stored twice; the fake's log shows it.
TEST_F(DioClientTest, DroppedAnswerIsDeliveredTwice) {
    enrolDevice();
    // The counts below are relative to this, as the tenant may already hold products.
    const size_t productsBefore = server.tenant().products.size();
    // Drops two answers, the one to the request and the one to Qt's re-send, so the caller sees a
    // failure although both deliveries stored a product.
    server.addFault(FaultRule::drop("POST", QStringLiteral("/mobile/product/create"), 2));
    const Json product{{"name_ar", "شاي"}, {"variables", Json::array()}};
    DioClient client(fastOptions());
    EXPECT_THROW(test::await(client.post(QStringLiteral("/mobile/product/create"), product)),
                 InternalServerError);
    EXPECT_EQ(server.requestsTo("POST", QStringLiteral("/mobile/product/create")).size(), 2u);
    EXPECT_EQ(server.tenant().products.size(), productsBefore + 2);

    // Qt spends its one re-send per connection channel; a fresh manager has it again.
    DioClient::resetTransport();
    // Empties the log so that the count of 2 below covers the second call only.
    server.clearRequests();
    // Now only the first answer is dropped and the re-send succeeds. The caller sees a plain 200,
    // yet two more products are stored, which makes four in all.
    server.addFault(FaultRule::drop("POST", QStringLiteral("/mobile/product/create"), 1));
    EXPECT_EQ(
        test::await(client.post(QStringLiteral("/mobile/product/create"), product)).statusCode,
        200);
    EXPECT_EQ(server.requestsTo("POST", QStringLiteral("/mobile/product/create")).size(), 2u);
    EXPECT_EQ(server.tenant().products.size(), productsBefore + 4);
}

// ---- multipart ----

TEST_F(DioClientTest, MultipartSendsPartsInOrderWithProgress) {
    enrolDevice();
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("app_database_1700000000000.db"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray bytes(200000, 'x');
    file.write(bytes);
    // The client is given only the path, so the bytes must be on disk before the upload starts.
    file.close();

    // Collects each progress call as sent and total; the last pair must be equal, meaning that the
    // upload was reported as complete.
    std::vector<std::pair<qint64, qint64>> progress;
    DioClient client;
    const ApiResponse response = test::await(client.postMultipart(
        {MultipartText{QStringLiteral("notes"), QStringLiteral("hi")},
         MultipartFile{QStringLiteral("file"), path,
                       QStringLiteral("app_database_1700000000000.db")}},
        [&progress](qint64 sent, qint64 total) { progress.emplace_back(sent, total); }));
    EXPECT_EQ(response.statusCode, 200);
    const auto requests =
        server.requestsTo("POST", QStringLiteral("/mobile/data-support-request/create"));
    // These two fatal assertions guard the indexing of requests and parts that follows.
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].parts.size(), 2u);
    EXPECT_EQ(requests[0].parts[0].name, QStringLiteral("notes"));
    EXPECT_EQ(requests[0].parts[0].bytes, QByteArray("hi"));
    EXPECT_EQ(requests[0].parts[1].fileName, QStringLiteral("app_database_1700000000000.db"));
    // Compares the whole file content and not just its size, so bytes lost or changed in the
    // multipart framing would show.
    EXPECT_EQ(requests[0].parts[1].bytes, bytes);
    EXPECT_EQ(requests[0].header("subdomain"), QByteArray("demo"));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_EQ(server.tenant().supportRequests.size(), 1u);
}

}  // namespace
