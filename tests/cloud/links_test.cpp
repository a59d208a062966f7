/*
 * Checks the addresses the app hands to the system's browser and the probe that tells whether the
 * cloud can be reached. The link tests read what the fixture's `opener` recorded in `opened`,
 * while the probe tests put fault rules on the fake server or point the settings at a closed port.
 * Messages to the user are caught by a `Toasts` object, which has to exist before the call under
 * test because it takes over the toast sink while it lives. Calls are run to their end with
 * `test::await`, apart from a detached one whose failure is read from the captured log.
 */
#include "app/core/utils/links.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>

#include "app/core/utils/internet_connection.h"
#include "app/core/utils/my_exception.h"
#include "app/core/utils/toasts.h"
#include "cloud_fixture.h"
#include "helper/async.h"

namespace {

using namespace std::chrono_literals;

class LinksTest : public test::CloudTest {};

// The toasts raised while it lives.
struct Toasts {
    struct Toast {
        ToastKind kind;
        QString text;
        // Lets a test compare the whole list at once: kind, text, number and order of the toasts.
        bool operator==(const Toast&) const = default;
    };
    // The sink keeps a pointer to this object, so a Toasts must stay where it was built and must
    // not be copied.
    Toasts() {
        setToastSink([this](ToastKind kind, const QString& text) { toasts.append({kind, text}); });
    }
    // Runs before `toasts` is destroyed, so a later toast cannot write through a dangling `this`.
    // It sets an empty sink instead of restoring an earlier one, so two of these must not overlap.
    ~Toasts() { setToastSink({}); }
    QList<Toast> toasts;
};

TEST_F(LinksTest, HomeUrlIsBuiltFromOneTrimmedLabel) {
    const QString host = QStringLiteral("dash.example.test");
    EXPECT_EQ(DashboardWebUrl::homeUrl(QStringLiteral("  shop "), host),
              QStringLiteral("https://shop.dash.example.test/home"));
    // Each of these gives no address: no label, a blank one, a slash, a dot, a leading hyphen, and
    // 64 letters, one more than the 63 a DNS label may have.
    for (const std::optional<QString>& bad :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("   ")),
          std::optional<QString>(QStringLiteral("shop/x")),
          std::optional<QString>(QStringLiteral("a.b")),
          std::optional<QString>(QStringLiteral("-shop")),
          std::optional<QString>(QString(64, QLatin1Char('a')))}) {
        EXPECT_EQ(DashboardWebUrl::homeUrl(bad, host), std::nullopt)
            << bad.value_or(QStringLiteral("<none>")).toStdString();
    }
    // With no arguments the label comes from the configuration's snapshot, and the host has to
    // come out equal to the one passed by hand above.
    config->snapshot.subdomain = QStringLiteral("shop");
    EXPECT_EQ(DashboardWebUrl::homeUrl(), QStringLiteral("https://shop.dash.example.test/home"));
}

TEST_F(LinksTest, ReportOfAnEnrolledDeviceWithoutArguments) {
    config->snapshot.subdomain = QStringLiteral("shop");
    config->snapshot.deviceId = QStringLiteral("17");
    EXPECT_EQ(SupportWhatsApp::_buildMessage(QString(), QString()),
              QStringLiteral("مرحباً، أواجه مشكلة في تطبيق توفان كاشير:\n\n---\nالنطاق: shop\n"
                             "Device ID: 17\nالإصدار: 1.2.3 (45)\nالمنصة: windows"));
}

TEST_F(LinksTest, ReportLeavesOutBlankScreenAndDashesMissingValues) {
    config->snapshot.subdomain = QString(QLatin1String(""));
    const QString report =
        SupportWhatsApp::_buildMessage(QStringLiteral("boom (x)!"), QStringLiteral("   "));
    EXPECT_TRUE(report.startsWith(QStringLiteral(
        "مرحباً، أواجه مشكلة في تطبيق توفان كاشير:\nتفاصيل المشكلة:\nboom (x)!\n\n---\n")))
        << report.toStdString();
    // A missing value keeps its line and shows a dash, so the report has the same layout for a
    // device that is not enrolled.
    EXPECT_TRUE(report.contains(QStringLiteral("النطاق: -\nDevice ID: -\n")));
    EXPECT_TRUE(SupportWhatsApp::_buildMessage(QString(), QStringLiteral("Sync"))
                    .contains(QStringLiteral("\nالشاشة: Sync\n")));
}

TEST_F(LinksTest, SupportChatOpensTheEncodedReport) {
    test::await(SupportWhatsApp::open(QStringLiteral("boom (x)!"), QStringLiteral("   ")));
    ASSERT_EQ(opener->opened.size(), 1u);
    const QByteArray url = opener->opened[0].toEncoded();
    ASSERT_TRUE(url.startsWith("https://wa.me/966500000000?text=")) << url.toStdString();
    // The same text as urllib.parse.quote(report, safe="-_.!~*'()").
    const QByteArray text = url.mid(url.indexOf("?text=") + 6);
    // The UTF-8 bytes of the greeting's first two letters, percent-encoded.
    EXPECT_TRUE(text.startsWith("%D9%85%D8%B1")) << text.toStdString();
    // The colon and line break that end the greeting line, then the first letter of the details
    // heading.
    EXPECT_TRUE(text.contains("%3A%0A%D8%AA")) << text.toStdString();
    // A space has to become `%20` and not a plus sign, while the parentheses and the exclamation
    // mark stay as they are.
    EXPECT_TRUE(text.contains("%3A%0Aboom%20(x)!%0A%0A---")) << text.toStdString();
}

// Nothing opened is said on the screen, in the interface language.
TEST_F(LinksTest, SupportChatWithoutPhoneOpensNothingAndSaysSo) {
    // Keeps the server's address and leaves the support phone empty.
    useSettings(server.baseUrl(), QString());
    for (const AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::useLocale(locale);
        // Built anew in each pass, so the list holds just the message of the current language.
        Toasts toasts;
        test::await(SupportWhatsApp::open());
        EXPECT_TRUE(opener->opened.empty());
        const QString said = locale == AppLocale::ar
                                 ? QStringLiteral("لا يوجد رقم هاتف للدعم على هذا الجهاز")
                                 : QStringLiteral("No support phone number is set on this device");
        EXPECT_EQ(toasts.toasts, (QList<Toasts::Toast>{{ToastKind::warning, said}}));
    }
}

TEST_F(LinksTest, AnAddressNoBrowserOpensIsSaidOnTheScreen) {
    opener->refuses = true;
    for (const AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::useLocale(locale);
        Toasts toasts;
        test::await(callLaunchUrl(QStringLiteral("https://example.test/a")));
        test::await(SupportWhatsApp::open());
        const QString said =
            locale == AppLocale::ar
                ? QStringLiteral("تعذر فتح متصفح على هذا الجهاز لعرض الرابط")
                : QStringLiteral("No browser could be opened on this device to show the link");
        // Both entry points report the same failure, so two equal toasts are expected, one for
        // each call.
        EXPECT_EQ(toasts.toasts, (QList<Toasts::Toast>{{ToastKind::error, said},
                                                                   {ToastKind::error, said}}));
    }
    opener->refuses = false;
    Toasts toasts;
    test::await(callLaunchUrl(QStringLiteral("https://example.test/a")));
    EXPECT_TRUE(toasts.toasts.isEmpty());
    // The four refused calls, two in each language, left nothing in `opened`, so the accepted one
    // is the single entry.
    EXPECT_EQ(opener->opened.size(), 1u);
}

TEST_F(LinksTest, OnlyHttpsAddressesReachTheOpener) {
    test::await(callLaunchUrl(QStringLiteral("https://example.test/a")));
    EXPECT_EQ(opener->opened.size(), 1u);
    // Plain http is refused just like a local file or a script; the error is thrown to the caller
    // and no toast is involved.
    for (const char* refused : {"file:///x", "javascript:x", "http://x"}) {
        EXPECT_THROW(test::await(callLaunchUrl(QString::fromLatin1(refused))),
                     std::invalid_argument)
            << refused;
    }
    // The space in the host and `%zz`, which is no hex escape, make the address malformed, which
    // is reported as UrlFormatError.
    EXPECT_THROW(test::await(callLaunchUrl(QStringLiteral("https://exa mple.test/%zz"))),
                 UrlFormatError);
    // Still the one address from the start: the four bad ones were stopped before the opener.
    EXPECT_EQ(opener->opened.size(), 1u);

    // Callers do not catch it: a detached call ends in the "Main Error" log.
    QStringList log;
    {
        test::LogCapture capture;
        detach(callLaunchUrl(QStringLiteral("https://exa mple.test/%zz")),
               QStringLiteral("AppBar"));
        // A detached call cannot be awaited, so the test waits for its log line up to a limit. If
        // none comes, the log stays empty and the ASSERT below stops the test.
        test::waitUntil([&capture] { return !capture.captured().isEmpty(); }, 1000);
        // Copied out here because the capture ends with this block.
        log = capture.captured();
    }
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("Main Error: AppBar : Invalid address")));
}

struct ProbeCase {
    int status;
    bool reachable;
};

class ProbeTest : public test::CloudTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, AnswersFrom200To499MeanReachable) {
    // The rule is for HEAD with an empty path, which is what the probe sends to the base address.
    server.addFault(fake_cloud::FaultRule::answer("HEAD", QString(), GetParam().status, {}));
    EXPECT_EQ(test::await(AppInternetConnection::hasAccess(2000ms)), GetParam().reachable);
}

// 499 and 500 mark the upper edge: a client error still proves that a server answered, while a
// server error counts as not reachable.
INSTANTIATE_TEST_SUITE_P(Statuses, ProbeTest,
                         ::testing::Values(ProbeCase{200, true}, ProbeCase{302, true},
                                           ProbeCase{404, true}, ProbeCase{499, true},
                                           ProbeCase{500, false}, ProbeCase{503, false}));

TEST_F(LinksTest, ProbeSendsOneBareHeadPerCall) {
    EXPECT_TRUE(test::await(AppInternetConnection::hasAccess()));  // 404 without a rule
    EXPECT_TRUE(test::await(AppInternetConnection::hasAccess()));
    const auto heads = server.requestsTo("HEAD", QString());
    // Two calls give two requests: the first answer is not reused for the second call, and neither
    // call asks twice.
    ASSERT_EQ(heads.size(), 2u);
    for (const auto& head : heads) {
        // nullopt means that the header is absent, not that it is empty; the probe must not carry
        // the device's identity.
        EXPECT_EQ(head.header("token"), std::nullopt);
        EXPECT_EQ(head.header("subdomain"), std::nullopt);
    }
}

TEST_F(LinksTest, ProbeGivesUpAfterItsTimeOut) {
    server.addFault(fake_cloud::FaultRule::never("HEAD", QString()));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(test::await(AppInternetConnection::hasAccess(300ms)));
    // Shows that the probe waited for an answer instead of failing at once. The bound is 50 ms
    // below the time-out to leave room for a timer that fires a little early.
    EXPECT_GE(clock.elapsed(), 250);
}

TEST_F(LinksTest, ProbeOfAClosedPortIsFalse) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(test::loopback()));
    // Listening and closing again yields a port on which nothing answers. The number has to be
    // read first, since serverPort() gives 0 once the server is closed.
    const quint16 closed = probe.serverPort();
    probe.close();
    useSettings(QStringLiteral("http://127.0.0.1:%1/api").arg(closed));
    EXPECT_FALSE(test::await(AppInternetConnection::hasAccess(2000ms)));
}

TEST(MyExceptionTest, CarriesItsMessage) {
    const MyException error(QStringLiteral("لا توجد جلسة"));
    EXPECT_EQ(error.message, QStringLiteral("لا توجد جلسة"));
    // what() carries the message as UTF-8, so the Arabic text survives the trip through a plain
    // char pointer.
    EXPECT_EQ(QString::fromUtf8(error.what()), error.message);
}

}  // namespace
