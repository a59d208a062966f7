/*
 * Runs the sign-in controller against a fake cloud server and a database, and compares the states
 * it emits, their messages, the stored configuration and the requests made with what each case
 * expects. AuthCubitTest adds a controller with a StateLog to the base fixture; the fixtures
 * derived from it add hand-written employee answers, or an enrolled device with its employees
 * downloaded. Approval mode, device status and injected faults are set on the server before the
 * call they are meant to affect. The log gathers states across calls, so tests clear it between
 * their preparation and the step they check.
 */
#include <QLoggingCategory>
#include <QRegularExpression>
#include <limits>

#include "app/core/i18n/locale_settings.h"
#include "auth_fixture.h"
#include "fake_cloud/fake_cloud_server.h"
#include "support/unusable_ids.h"

namespace {

using authtest::AuthAppTest;
using fake_cloud::FaultRule;

class AuthCubitTest : public AuthAppTest {
protected:
    void SetUp() override {
        AuthAppTest::SetUp();
        cubit = makeController();
        // Attached from the start, so states from enrolment inside a test are recorded too.
        log = std::make_unique<StateLog>(cubit.get());
    }
    void TearDown() override {
        // Undone in reverse order: the log was given a raw pointer to the controller, so it goes
        // first, and the base fixture goes last.
        log.reset();
        cubit.reset();
        AuthAppTest::TearDown();
    }
    std::vector<int> kinds() const { return log->kinds; }

    std::shared_ptr<AuthCubit> cubit;
    std::unique_ptr<StateLog> log;
};

// ---- enrolment ---------------------------------------------------------

TEST_F(AuthCubitTest, ACodeOfOtherThanNineDigitsIsRefusedBeforeAnyRequest) {
    // One digit too few, one too many, and none at all.
    for (const char* code : {"12345678", "1234567890", ""}) {
        test::await(cubit->registerDevice(QString::fromLatin1(code)));
    }
    // Each refusal emits AuthInvalid alone. There is no loading state, because the code is checked
    // before any request is begun.
    EXPECT_EQ(kinds(), std::vector<int>(3, kind<AuthInvalid>()));
    EXPECT_EQ(log->messages, QStringList(3, QStringLiteral("Please enter a valid activity code")));
    EXPECT_EQ(setupRequests(), 0u);
}

TEST_F(AuthCubitTest, AConnectedAnswerRegistersAndKeepsTheToken) {
    test::await(cubit->registerDevice(QStringLiteral("123456789")));
    // The approval mode is left at its default, under which the device is connected in the same
    // answer.
    EXPECT_EQ(kinds(),
              (std::vector<int>{kind<AuthLoadingRegisterDevice>(), kind<AuthRegistered>()}));
    EXPECT_TRUE(configRepo->isRegistered());
    ASSERT_EQ(setupRequests(), 1u);
}

TEST_F(AuthCubitTest, APendingAnswerKeepsTheDeviceIdWithoutToken) {
    // Manual approval leaves the new device waiting on the server, so the answer brings no token.
    server.tenant().approval = fake_cloud::FakeTenant::Approval::manual;
    test::await(cubit->registerDevice(QStringLiteral("123456789")));
    EXPECT_EQ(kinds(),
              (std::vector<int>{kind<AuthLoadingRegisterDevice>(), kind<AuthDevicePending>()}));
    // Pending and registered are separate: the enrolment is remembered, but it does not count as a
    // registration.
    EXPECT_FALSE(configRepo->isRegistered());
    EXPECT_TRUE(configRepo->isPendingApproval());
}

TEST_F(AuthCubitTest, AConnectedAnswerWithoutTokenIsStillPending) {
    // The answer says connected and carries a device id but no token. The status alone must not
    // make the device registered.
    server.addFault(
        FaultRule::answer("POST", QStringLiteral("/admin/setup"), 200,
                          R"({"data":{"status":"connected","subdomain":"demo","device_id":17}})",
                          "application/json", 1));
    test::await(cubit->registerDevice(QStringLiteral("123456789")));
    EXPECT_EQ(kinds(),
              (std::vector<int>{kind<AuthLoadingRegisterDevice>(), kind<AuthDevicePending>()}));
    EXPECT_FALSE(configRepo->isRegistered());
}

TEST_F(AuthCubitTest, ARejectedDeviceKeepsItsId) {
    server.tenant().approval = fake_cloud::FakeTenant::Approval::manual;
    test::await(cubit->registerDevice(QStringLiteral("123456789")));
    // Turned down on the server after the first attempt. The second call uses the same code and
    // must report the rejection instead of enrolling afresh.
    server.tenant().devices.back().status = QStringLiteral("rejected");
    log->kinds.clear();
    test::await(cubit->registerDevice(QStringLiteral("123456789")));
    EXPECT_EQ(kinds(),
              (std::vector<int>{kind<AuthLoadingRegisterDevice>(), kind<AuthDeviceRejected>()}));
    EXPECT_FALSE(configRepo->isRegistered());
}

TEST_F(AuthCubitTest, AFullTenantGivesTheMaxDevicesState) {
    // With no device allowed, the tenant is full before the first one arrives.
    server.tenant().maxDevices = 0;
    test::await(cubit->registerDevice(QStringLiteral("123456789")));
    EXPECT_EQ(kinds(),
              (std::vector<int>{kind<AuthLoadingRegisterDevice>(), kind<AuthMaxRegisterDevice>()}));
    // The refused device must leave neither a registration nor a pending enrolment behind.
    EXPECT_FALSE(configRepo->isRegistered());
    EXPECT_FALSE(configRepo->isPendingApproval());
}

TEST_F(AuthCubitTest, FailuresEndInAnErrorWithTheirText) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
    };
    const std::vector<Case> cases = {
        {"server message",
         [&] {
             server.addFault(FaultRule::answer("POST", QStringLiteral("/admin/setup"), 422,
                                               R"({"message":"Invalid activation code"})",
                                               "application/json", 1));
         },
         QStringLiteral("Invalid activation code")},
        {"nothing listening",
         [&] {
             // Nothing is expected to listen on port 1 of the local machine, so the request fails
             // without any answer. The settings are replaced and the transport reset before the
             // next request. This case comes last, because the changed address stays in force for
             // the rest of the test.
             AppSettings::Values values = find<AppSettings>()->values();
             values.apiBaseUrl = QStringLiteral("http://127.0.0.1:1/api");
             getIt().replaceInstance(std::make_shared<AppSettings>(values));
             DioClient::resetTransport();
         },
         QStringLiteral("An error occurred, try again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one controller and one log, so what the case before left is dropped
        // first.
        log->kinds.clear();
        log->messages.clear();
        c.arrange();
        test::await(cubit->registerDevice(QStringLiteral("123456789")));
        EXPECT_EQ(kinds(),
                  (std::vector<int>{kind<AuthLoadingRegisterDevice>(), kind<AuthError>()}));
        EXPECT_EQ(log->messages, QStringList{c.message});
        EXPECT_FALSE(configRepo->isRegistered());
    }
}

TEST_F(AuthCubitTest, AStatusCheckWithoutStoredCodeAsksNothing) {
    test::await(cubit->checkDeviceSetupStatus());
    // Unlike registerDevice with a bad code, the check emits its loading state before it finds
    // that no code is stored. The server still sees no status request.
    EXPECT_EQ(kinds(), (std::vector<int>{kind<AuthLoadingCheckDeviceStatus>(), kind<AuthError>()}));
    EXPECT_EQ(log->messages, QStringList{QStringLiteral("Please enter a valid activity code")});
    EXPECT_EQ(statusRequests(), 0u);
}

TEST_F(AuthCubitTest, AnUnansweredCheckWithTheCloudUnreachableIsNoInternet) {
    test::await(cubit->registerDevice(QStringLiteral("123456789")));
    // Kept for the comparison at the end: a failed check must not cost the device its token.
    const QString token = configRepo->localInstance().deviceToken.value_or(QString());
    log->kinds.clear();
    // The status request gets no answer and the HEAD request gets a 500. Together they lead to the
    // message about the connection, not the general one.
    server.addFault(FaultRule::never("POST", QStringLiteral("/admin/setup/status")));
    server.addFault(FaultRule::answer("HEAD", QString(), 500, QByteArray()));
    test::await(cubit->checkDeviceSetupStatus());
    EXPECT_EQ(kinds(), (std::vector<int>{kind<AuthLoadingCheckDeviceStatus>(), kind<AuthError>()}));
    EXPECT_EQ(log->messages, QStringList{QStringLiteral("No internet connection")});
    EXPECT_EQ(configRepo->localInstance().deviceToken.value_or(QString()), token);
}

TEST_F(AuthCubitTest, ADisconnectedDeviceForgetsItsConnection) {
    test::await(cubit->registerDevice(QStringLiteral("123456789")));
    // Changed on the server only. The device learns of it through the status check below.
    server.tenant().devices.back().status = QStringLiteral("disconnected");
    log->kinds.clear();
    test::await(cubit->checkDeviceSetupStatus());
    EXPECT_EQ(kinds(), (std::vector<int>{kind<AuthLoadingCheckDeviceStatus>(),
                                         kind<AuthDeviceDisconnected>()}));
    const ConfigModel& c = configRepo->localInstance();
    // An unset value and an empty text both count as forgotten, since value_or maps the first to
    // the second.
    EXPECT_TRUE(c.deviceToken.value_or(QString()).isEmpty());
    EXPECT_TRUE(c.deviceId.value_or(QString()).isEmpty());
    EXPECT_TRUE(c.subdomain.value_or(QString()).isEmpty());
}

TEST_F(AuthCubitTest, InitSetupScreenChecksSilentlyOnlyWhenPending) {
    // Nothing is enrolled yet, so no state at all may be emitted, not even a loading one.
    test::await(cubit->initSetupScreen());
    EXPECT_TRUE(kinds().empty());

    server.tenant().approval = fake_cloud::FakeTenant::Approval::manual;
    test::await(cubit->registerDevice(QStringLiteral("123456789")));
    // Approved on the server while the device still believes that it is pending.
    server.tenant().connect(server.tenant().devices.back());
    // A second controller has none of the first one's state, as after a restart, so it must find
    // the pending enrolment in what was stored.
    auto fresh = makeController();
    StateLog freshLog(fresh.get());
    test::await(fresh->initSetupScreen());
    // The check is silent in that no loading state appears: the pending state comes first and then
    // the outcome.
    EXPECT_EQ(freshLog.kinds,
              (std::vector<int>{kind<AuthDevicePending>(), kind<AuthRegistered>()}));
    EXPECT_TRUE(configRepo->isRegistered());
}

TEST_F(AuthCubitTest, ResetForgetsTheEnrolment) {
    test::await(cubit->registerDevice(QStringLiteral("123456789")));
    test::await(cubit->resetDeviceSetup());
    EXPECT_EQ(kinds().back(), kind<AuthInitial>());
    // In SQL, joining text with NULL gives NULL, hence the coalesce around every column. Four
    // forgotten values leave just the three separators.
    EXPECT_EQ(text(QStringLiteral("SELECT coalesce(device_id,'') || '|' || coalesce(subdomain,'') "
                                  "|| '|' || coalesce(activity_code,'') || '|' || "
                                  "coalesce(user_logged_in_id,'') AS v FROM config")),
              QStringLiteral("|||"));
}

// ---- employees and sign-in ---------------------------------------------

TEST_F(AuthCubitTest, UpdateEmployeesReplacesTheListOrLeavesIt) {
    test::await(cubit->registerDevice(QStringLiteral("123456789")));
    log->kinds.clear();
    test::await(cubit->updateEmployees());
    EXPECT_EQ(kinds(),
              (std::vector<int>{kind<AuthLoadingUpdateEmployees>(), kind<AuthUpdatedEmployees>()}));
    // Remembered as the baseline for the failing download below.
    const qint64 count = scalar(QStringLiteral("SELECT count(*) AS n FROM employees"));
    EXPECT_EQ(count, qint64(server.tenant().employees.size()));

    log->kinds.clear();
    server.addFault(FaultRule::answer("GET", QStringLiteral("/employee/get-all"), 500,
                                      R"({"message":"boom"})", "application/json", 1));
    // Emptied as well, so that a controller which cleared the table or took over the server's list
    // despite the error would show up as a changed count.
    server.tenant().employees.clear();
    test::await(cubit->updateEmployees());
    EXPECT_EQ(kinds(), (std::vector<int>{kind<AuthLoadingUpdateEmployees>(), kind<AuthError>()}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) AS n FROM employees")), count);
}

// An answer with any employee whose id is not a positive whole number that
// fits 64 bits is malformed: it fails as a failed download does, before the
// table is emptied, whatever the other rows hold.
class UnusableEmployeeIdTest : public AuthCubitTest,
                               public ::testing::WithParamInterface<test::UnusableId> {
protected:
    // Ordered by id, so that two readings can be compared row by row.
    Rows employees() {
        return test::await(db->query(QStringLiteral("SELECT * FROM employees ORDER BY id")));
    }
    // Puts the list under data and answers with it in place of the tenant's own employees, which
    // allows rows the fake server would not hold itself.
    void answerEmployees(const Json& list) {
        server.addFault(FaultRule::answer("GET", QStringLiteral("/employee/get-all"), 200,
                                          QByteArray::fromStdString(dumpJson(Json{{"data", list}})),
                                          "application/json", 1));
    }
};

TEST_P(UnusableEmployeeIdTest, RefusesTheWholeAnswerAndKeepsTheTable) {
    test::await(cubit->registerDevice(QStringLiteral("123456789")));
    test::await(cubit->updateEmployees());
    // The whole rows are kept, not just their number, so an overwritten name or email would be
    // noticed too.
    const Rows before = employees();
    ASSERT_EQ(before.size(), server.tenant().employees.size());
    const Json good{{"id", 41},        {"name", "Lina"},       {"email", "lina@x"},
                    {"password", "d"}, {"job_employee_id", 1}, {"type", "cashier"}};
    // The same row with only its id made unusable. The different name and email would give it away
    // if it reached the table.
    Json bad = test::withId(good, GetParam());
    bad["name"] = "Badr";
    bad["email"] = "badr@x";
    log->kinds.clear();
    log->messages.clear();
    // The bad row stands between two usable ones, so a controller that stored rows as it read them
    // would already have written the first.
    answerEmployees(Json::array({good, bad, good}));
    test::await(cubit->updateEmployees());
    EXPECT_EQ(kinds(), (std::vector<int>{kind<AuthLoadingUpdateEmployees>(), kind<AuthError>()}));
    EXPECT_EQ(log->messages, QStringList{t.main.somethingErrorTryAgain});
    EXPECT_EQ(employees(), before);
}

// The name of each id becomes part of the test's name, so the names must be unique and limited to
// what gtest allows there.
INSTANTIATE_TEST_SUITE_P(Ids, UnusableEmployeeIdTest, ::testing::ValuesIn(test::unusableIds()),
                         [](const auto& info) { return std::string(info.param.name); });

// The strict id still takes every id that is one, as a number or its text,
// and an empty list still empties the table.
TEST_F(UnusableEmployeeIdTest, UsableIdsAreStoredAndAnEmptyListEmptiesTheTable) {
    // Written with TEST_F on a parameterised fixture, so it runs once and must not call GetParam,
    // which has no value here.
    test::await(cubit->registerDevice(QStringLiteral("123456789")));
    const Json row{
        {"name", "Lina"}, {"email", "lina@x"}, {"password", "d"}, {"job_employee_id", 1}};
    Json asText = row;
    asText["id"] = "12";
    Json largest = row;
    // The top of the accepted range: 2^63 - 1 still fits in 64 signed bits.
    largest["id"] = std::numeric_limits<qint64>::max();
    largest["name"] = "Max";
    answerEmployees(Json::array({asText, largest}));
    test::await(cubit->updateEmployees());
    EXPECT_EQ(kinds().back(), kind<AuthUpdatedEmployees>());
    const Rows stored = employees();
    ASSERT_EQ(stored.size(), 2u);
    // The text "12" has been stored as a number, and ordering by id puts it ahead of the largest
    // one.
    EXPECT_EQ(stored[0]["id"], 12);
    EXPECT_EQ(stored[1]["id"], std::numeric_limits<qint64>::max());

    // A well-formed empty list is a valid answer, unlike a failed one, so the table must follow
    // it.
    answerEmployees(Json::array());
    test::await(cubit->updateEmployees());
    EXPECT_EQ(kinds().back(), kind<AuthUpdatedEmployees>());
    EXPECT_TRUE(employees().empty());
}

class SignInTest : public AuthCubitTest {
protected:
    void SetUp() override {
        AuthCubitTest::SetUp();
        // A name and a password distinctive enough to be searched for in log lines.
        fake_cloud::FakeEmployee secret;
        secret.id = 77;
        secret.name = QStringLiteral("secretive");
        secret.email = QStringLiteral("secretive@demo.test");
        secret.password = QStringLiteral("Zq7-secret");
        // Added before the download below, otherwise the employee would be missing from the table
        // that sign-in reads.
        server.tenant().employees.push_back(secret);
        // Enrols through auth and not through the cubit under test.
        test::await(auth->registerDevice(QStringLiteral("123456789")));
        downloadEmployees();
        log->kinds.clear();
    }
    void login(const QString& name, const QString& password) {
        // Clearing first means that the log holds the states of this one attempt.
        log->kinds.clear();
        log->messages.clear();
        test::await(cubit->login(name, password));
    }
};

TEST_F(SignInTest, EmptyOrWrongCredentialsAreRefused) {
    const struct {
        const char* name;
        const char* password;
        int kind;
        const char* message;
    } cases[] = {
        {"", "1234", kind<AuthInvalid>(), "Please enter a valid username and password"},
        {"cashier", "", kind<AuthInvalid>(), "Please enter a valid username and password"},
        {"cashier", "wrong", kind<AuthError>(), "Invalid username or password"},
        {"Cashier", "1234", kind<AuthError>(), "Invalid username or password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login(QString::fromLatin1(c.name), QString::fromLatin1(c.password));
        EXPECT_EQ(kinds(), std::vector<int>{c.kind});
        EXPECT_EQ(log->messages, QStringList{QString::fromLatin1(c.message)});
    }
    // None of the four attempts may leave a signed-in user behind.
    EXPECT_FALSE(configRepo->localInstance().userLoggedInId);
}

TEST_F(SignInTest, AnEmailSignsInAndIsStored) {
    login(QStringLiteral("cashier@demo.test"), QStringLiteral("1234"));
    EXPECT_EQ(kinds(), std::vector<int>{kind<AuthUserLoggedIn>()});
    EXPECT_EQ(configRepo->localInstance().userLoggedInId, std::optional<qint64>(1));
}

TEST_F(SignInTest, RepeatedFailuresWaitLongerAndASuccessResets) {
    // Five failures are free; the wait begins with the sixth attempt.
    for (int i = 0; i < 5; ++i) login(QStringLiteral("cashier"), QStringLiteral("wrong"));
    EXPECT_TRUE(signInWaits.empty());
    // Empty inputs are refused before the check and do not count.
    login(QStringLiteral("cashier"), QString());
    EXPECT_TRUE(signInWaits.empty());
    for (int i = 0; i < 6; ++i) login(QStringLiteral("cashier"), QStringLiteral("wrong"));
    using std::chrono::milliseconds;
    // The sixth to the eleventh attempt. The wait starts at one second and doubles up to 16; the
    // next step would be 32 seconds but is held at 30.
    EXPECT_EQ(signInWaits, (std::vector<milliseconds>{milliseconds(1000), milliseconds(2000),
                                                      milliseconds(4000), milliseconds(8000),
                                                      milliseconds(16000), milliseconds(30000)}));
    login(QStringLiteral("cashier"), QStringLiteral("1234"));
    EXPECT_EQ(kinds(), std::vector<int>{kind<AuthUserLoggedIn>()});
    // Only waits asked for after the success matter from here. The next failure counts as the
    // first again, so it asks for none and the count is 1.
    signInWaits.clear();
    login(QStringLiteral("cashier"), QStringLiteral("wrong"));
    EXPECT_TRUE(signInWaits.empty());
    EXPECT_EQ(auth->failedSignIns(), 1);
}

TEST_F(SignInTest, ASignInThatArrivesWhileOneRunsIsIgnored) {
    authtest::HeldDelay held;
    // The delay now lasts until released is set, which lets the test act while a sign-in is in the
    // middle of its wait.
    auth->setDelay(held.fn());
    // Uses up the free failures, so that the next sign-in has to wait and can be caught there.
    for (int i = 0; i < 5; ++i) login(QStringLiteral("cashier"), QStringLiteral("wrong"));
    log->kinds.clear();
    // Not awaited yet: it runs up to the held delay and stays there with signingIn true.
    auto first = cubit->login(QStringLiteral("cashier"), QStringLiteral("1234"));
    EXPECT_TRUE(cubit->signingIn());
    // Returns at once with no state, although the credentials belong to another employee and the
    // first sign-in is still running.
    test::await(cubit->login(QStringLiteral("waiter"), QStringLiteral("1234")));
    EXPECT_TRUE(kinds().empty());
    held.released = true;
    test::await(std::move(first));
    EXPECT_EQ(kinds(), std::vector<int>{kind<AuthUserLoggedIn>()});
    // This is the cashier's id, so the first sign-in decided the outcome and the waiter's was not
    // carried out later.
    EXPECT_EQ(configRepo->localInstance().userLoggedInId, std::optional<qint64>(1));
    // One delay in all: the ignored sign-in did not get as far as asking for its own.
    EXPECT_EQ(held.asked.size(), 1u);
}

TEST_F(SignInTest, NoCredentialReachesTheLog) {
    test::LogCapture capture;
    // Debug output is switched on for all categories, so that lines normally suppressed are
    // searched too.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    login(QStringLiteral("secretive"), QStringLiteral("wrong"));
    login(QStringLiteral("secretive"), QStringLiteral("Zq7-secret"));
    login(QStringLiteral("secretive@demo.test"), QStringLiteral("Zq7-secret"));
    // A database failure goes through the controller's own log line.
    test::await(db->execute(QStringLiteral("DROP TABLE employees")));
    login(QStringLiteral("secretive"), QStringLiteral("Zq7-secret"));
    EXPECT_EQ(kinds(), std::vector<int>{kind<AuthError>()});
    EXPECT_EQ(log->messages, QStringList{QStringLiteral("An error occurred, try again.")});
    // An empty rule text removes the override, so that later tests log as before.
    QLoggingCategory::setFilterRules(QString());
    // The hash is searched for as well as the password itself, computed with the tenant's key and
    // compared without regard to case.
    const QString digest = AuthRepository::hashPassword(
        QStringLiteral("Zq7-secret"), QString::fromUtf8(server.tenant().digestKey));
    // Shows that the controller did write a line. Without it the check on the user name could pass
    // by never having run.
    bool controllerLogged = false;
    for (const QString& line : capture.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("Zq7-secret"))) << line.toStdString();
        EXPECT_FALSE(line.contains(digest, Qt::CaseInsensitive)) << line.toStdString();
        // The name is forbidden only in the controller's own lines; the password and its hash may
        // not appear in any.
        if (line.startsWith(QStringLiteral("AuthCubit"))) {
            controllerLogged = true;
            EXPECT_FALSE(line.contains(QStringLiteral("secretive"))) << line.toStdString();
        }
    }
    EXPECT_TRUE(controllerLogged);
}

}  // namespace
