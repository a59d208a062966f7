/*
 * Exercises device enrolment, the status check, the employee download, sign-in and the registry's
 * build order against an in-process fake cloud and a real SQLite database. A typical test enrols
 * through the repository, downloads employees into the local table, then signs in against those
 * rows by password digest. Results are read back three ways: from the returned state, from the
 * config row, and from the configuration repository's in-memory copy. Faults queued on the fake
 * server replace its normal answers, so they have to be added just before the call they are meant
 * to hit.
 */
#include "app/repository/auth_repository.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include "app/data/api/exceptions.h"
#include "app/data/preferences/prefs.h"
#include "app/dependencies.h"
#include "app/services/api/employee_api_service.h"
#include "app/services/api/main_api_service.h"
#include "app/services/local/employee_local_service.h"
#include "repository_fixture.h"

namespace {

using fake_cloud::FaultRule;

// Sign-in digests the typed password with this key and compares it with the downloaded digests, so
// it has to agree with the key the fake tenant uses; otherwise the seed employees could not sign
// in.
const QString kDigestKey = QStringLiteral("demo-digest-key");
const QString kSetup = QStringLiteral("/admin/setup");
const QString kStatus = QStringLiteral("/admin/setup/status");
const QString kEmployees = QStringLiteral("/employee/get-all");

class AuthRepositoryTest : public test::RepositoryTest {
protected:
    // The base fixture goes first because useDigestKey() starts from the settings already in the
    // registry, and the preferences path needs the fixture's directory. Preferences are closed
    // before the path changes so that nothing stays open on the previous file. One client serves
    // both API services, as in the registry test at the end.
    void SetUp() override {
        RepositoryTest::SetUp();
        Prefs::close();
        Prefs::setPath(dir.file(QStringLiteral("preferences.ini")));
        useDigestKey(kDigestKey);
        configRepo = makeConfig();
        auto client = std::make_shared<DioClient>();
        auth = std::make_shared<AuthRepository>(std::make_shared<EmployeeLocalService>(db),
                                                std::make_shared<EmployeeApiService>(client),
                                                std::make_shared<MainApiService>(client), db);
    }
    // Undoes SetUp() in reverse: preferences are closed and their path cleared before the base
    // fixture takes its own state down.
    void TearDown() override {
        Prefs::close();
        Prefs::setPath(QString());
        RepositoryTest::TearDown();
    }
    // Copies the current settings and swaps in a new object with only the key changed, so the
    // other values, such as the server address, survive. Passing nullopt removes the key. It can
    // be called in the middle of a test, because sign-in is expected to notice the change on a
    // repository that already exists.
    void useDigestKey(std::optional<QString> key) {
        AppSettings::Values values = getIt().get<AppSettings>()->values();
        values.passwordDigestKey = std::move(key);
        getIt().replaceInstance(std::make_shared<AppSettings>(values));
    }
    // Covers POST only, which suits the setup and status paths; the employee list is fetched with
    // GET, so its tests build their own rules.
    void answer(const QString& path, int status, const QByteArray& body) {
        server.addFault(FaultRule::answer("POST", path, status, body, "application/json", 1));
    }
    // Enrols with the seed tenant (automatic approval) and downloads its
    // employees.
    void enrolAndDownload() {
        test::await(auth->registerDevice(QStringLiteral("123456789")));
        test::await(auth->updateEmployees());
    }
    // Counts rows straight from the table rather than through the repository, so an employee it
    // holds in memory cannot influence the result.
    qint64 employeeCount() {
        return test::await(db->query(QStringLiteral("SELECT count(*) AS n FROM employees")))
            .front()["n"]
            .get<qint64>();
    }

    // The repository under test is not given this object in its constructor, yet the tests expect
    // its changes to show up here.
    std::shared_ptr<ConfigRepository> configRepo;
    std::shared_ptr<AuthRepository> auth;
};

// Stored passwords are digests, so a change of letter case or text encoding here would stop every
// one of them from matching. The Arabic sample pins the encoding of non-ASCII characters, which
// the plain English sentence cannot reveal.
TEST(HashPasswordTest, IsHmacSha256InLowerCaseHex) {
    const QString key = QStringLiteral("key");
    EXPECT_EQ(AuthRepository::hashPassword(
                  QStringLiteral("The quick brown fox jumps over the lazy dog"), key),
              QStringLiteral("f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8"));
    EXPECT_EQ(AuthRepository::hashPassword(QStringLiteral("كلمة123"), key),
              QStringLiteral("cd13f2d2bc8330ba9cfd492666ec6f4a30a46b8c7e896bff384e1613d8efb075"));
}

// ---- enrolment ----

TEST_F(AuthRepositoryTest, AConnectedAnswerRegistersTheDevice) {
    answer(kSetup, 200,
           R"({"data":{"status":"connected","subdomain":"demo","device_id":17,"token":"t1",)"
           R"("server_date_time":"2025-03-05T12:00:00.000000Z"}})");
    const DeviceStateModel state = test::await(auth->registerDevice(QStringLiteral("123456789")));
    EXPECT_EQ(state.status, DeviceSetupStatus::connected);
    const Json row = configRow();
    // The answer carries the number 17, but the column holds text.
    EXPECT_EQ(row["device_id"], "17");
    EXPECT_EQ(row["device_token"], "t1");
    EXPECT_EQ(row["device_status"], "connected");
    EXPECT_EQ(row["subdomain"], "demo");
    EXPECT_EQ(row["activity_code"], "123456789");
    // 12:00 UTC in the answer is stored as 15:00, three hours ahead and without a zone suffix.
    EXPECT_EQ(row["last_date_time_updated"], "2025-03-05T15:00:00.000");
    EXPECT_TRUE(configRepo->isRegistered());
}

TEST_F(AuthRepositoryTest, APendingAnswerStoresTheIdWithoutToken) {
    // With manual approval the tenant hands out an id but no token. The token column then holds an
    // empty string, not null, and the device counts as pending rather than registered.
    server.tenant().approval = fake_cloud::FakeTenant::Approval::manual;
    const DeviceStateModel state = test::await(auth->registerDevice(QStringLiteral("123456789")));
    EXPECT_EQ(state.status, DeviceSetupStatus::pending);
    EXPECT_EQ(configRow()["device_id"], "1");
    EXPECT_EQ(configRow()["device_token"], "");
    EXPECT_TRUE(configRepo->isPendingApproval());
    EXPECT_FALSE(configRepo->isRegistered());

    // Approved by the tenant: the next check connects it.
    server.tenant().connect(*server.tenant().deviceByGuid(machine->value));
    const DeviceStateModel approved = test::await(auth->checkDeviceSetupStatus());
    EXPECT_EQ(approved.status, DeviceSetupStatus::connected);
    EXPECT_EQ(configRepo->localInstance().deviceToken,
              server.tenant().deviceByGuid(machine->value)->token);
    EXPECT_TRUE(configRepo->isRegistered());
}

// One refused answer and what should come of it. The name becomes the test's suffix, so it has to
// be unique and free of spaces and punctuation. An outcome other than the two keywords is compared
// literally with the failure text.
struct RefusedSetup {
    const char* name;
    int status;
    const char* body;
    const char* outcome;  // "rejected", "max" or the message
};

class RefusedSetupTest : public AuthRepositoryTest,
                         public ::testing::WithParamInterface<RefusedSetup> {};

// A rejection comes back as an ordinary state and is written to the config row; the other refusals
// surface as exceptions and must leave the configuration as it was. The early return is needed
// because the rejected case does change the configuration, so the comparisons at the end would
// fail for it.
TEST_P(RefusedSetupTest, OnlyARejectionIsStored) {
    const RefusedSetup& c = GetParam();
    answer(kSetup, c.status, c.body);
    const ConfigModel before = configRepo->localInstance();
    const std::string outcome = c.outcome;
    if (outcome == "rejected") {
        const DeviceStateModel state = test::await(auth->registerDevice(QStringLiteral("CODE")));
        EXPECT_EQ(state.status, DeviceSetupStatus::rejected);
        EXPECT_EQ(configRow()["device_status"], "rejected");
        EXPECT_EQ(configRow()["device_token"], "");
        EXPECT_FALSE(configRepo->isRegistered());
        return;
    }
    if (outcome == "max") {
        EXPECT_THROW(test::await(auth->registerDevice(QStringLiteral("CODE"))), MaxRegisterDevice);
    } else {
        EXPECT_EQ(test::failureText(auth->registerDevice(QStringLiteral("CODE"))).toStdString(),
                  outcome);
    }
    EXPECT_EQ(configRepo->localInstance(), before);
    // The check before this one covers the copy in memory; a newly made repository shows that
    // nothing was changed in storage either.
    EXPECT_EQ(makeConfig()->localInstance(), before);
}

// Status 400 is decided by the body: "rejected" is honoured inside "data" or at the top level,
// while "pending" or a bare message both mean the device limit. For 422 the server's message is
// passed on, so badCode fails with "Invalid activation code".
INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedSetupTest,
    ::testing::Values(RefusedSetup{"rejectedInData", 400, R"({"data":{"status":"rejected"}})",
                                   "rejected"},
                      RefusedSetup{"rejectedAtTop", 400, R"({"status":"rejected"})", "rejected"},
                      RefusedSetup{"pendingIs400", 400, R"({"data":{"status":"pending"}})", "max"},
                      RefusedSetup{"full", 400, R"({"message":"full"})", "max"},
                      RefusedSetup{"badCode", 422, R"({"message":"Invalid activation code"})",
                                   "Invalid activation code"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthRepositoryTest, AConnectedAnswerWithoutTokenLeavesTheDeviceUnregistered) {
    // The status check refuses to run without a stored activity code, so one is put in place
    // without going through enrolment.
    test::await(configRepo->update({.activityCode = QStringLiteral("123456789")}));
    answer(kStatus, 200,
           R"({"data":{"status":"connected","subdomain":"demo","device_id":4,"token":""}})");
    test::await(auth->checkDeviceSetupStatus());
    // The word "connected" is not enough: with an empty token the device still counts as waiting
    // for approval.
    EXPECT_FALSE(configRepo->isRegistered());
    EXPECT_TRUE(configRepo->isPendingApproval());
}

// Disconnecting sets the token, id and subdomain to null, unlike the pending case, where the token
// is an empty string. The activity code stays, and so does the signed-in employee, here id 1.
TEST_F(AuthRepositoryTest, ADisconnectedDeviceForgetsItsConnectionButKeepsTheCode) {
    enrolAndDownload();
    test::await(auth->login(QStringLiteral("cashier"), QStringLiteral("1234")));
    server.tenant().deviceByGuid(machine->value)->status = QStringLiteral("disconnected");

    const DeviceStateModel state = test::await(auth->checkDeviceSetupStatus());
    EXPECT_EQ(state.status, DeviceSetupStatus::disconnected);
    const Json row = configRow();
    EXPECT_TRUE(row["device_token"].is_null());
    EXPECT_TRUE(row["device_id"].is_null());
    EXPECT_TRUE(row["subdomain"].is_null());
    EXPECT_EQ(row["activity_code"], "123456789");
    EXPECT_EQ(row["user_logged_in_id"], 1);
}

TEST_F(AuthRepositoryTest, StatusCheckFailures) {
    // No code stored: nothing is sent.
    EXPECT_EQ(test::failureText(auth->checkDeviceSetupStatus()), t.plsEnterValidActivityCode);
    // Has to come before the second half, which does contact the server; an empty request list
    // proves the code was checked locally.
    EXPECT_TRUE(server.requests().empty());

    test::await(configRepo->update({.activityCode = QStringLiteral("123456789")}));
    // The body says "rejected", but under a 403 that is not taken as a device state: the call
    // fails with the server's message.
    answer(kStatus, 403, R"({"message":"Forbidden","data":{"status":"rejected"}})");
    EXPECT_EQ(test::failureText(auth->checkDeviceSetupStatus()), QStringLiteral("Forbidden"));
}

// ---- employees and sign-in ----

TEST_F(AuthRepositoryTest, EnrolsAndSignsInAgainstTheSeedTenant) {
    enrolAndDownload();
    EXPECT_EQ(employeeCount(), 2);
    test::await(auth->login(QStringLiteral("cashier"), QStringLiteral("1234")));

    // A second, read-only connection to the same file sees only committed data, so this proves
    // that enrolment and sign-in reached the disk.
    SQLite::Database file(db->path().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement row(file, "SELECT device_id, device_status, user_logged_in_id FROM config");
    ASSERT_TRUE(row.executeStep());
    EXPECT_EQ(row.getColumn(0).getString(), "1");
    EXPECT_EQ(row.getColumn(1).getString(), "connected");
    EXPECT_EQ(row.getColumn(2).getInt(), 1);
}

// A named fault for the employee request; the name ends up as the test's suffix.
struct FailedDownload {
    const char* name;
    FaultRule rule;
};

class FailedDownloadTest : public AuthRepositoryTest,
                           public ::testing::WithParamInterface<FailedDownload> {};

// The first download has to succeed before the fault is added, so that there are two rows to lose.
// The failures differ in kind (an error status, a dropped connection, an object where a list
// belongs), hence the check for any exception. A count that is still 2 shows the table was neither
// emptied nor partly refilled.
TEST_P(FailedDownloadTest, KeepsTheOldEmployees) {
    enrolAndDownload();
    server.addFault(GetParam().rule);
    EXPECT_ANY_THROW(test::await(auth->updateEmployees()));
    EXPECT_EQ(employeeCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailedDownloadTest,
    ::testing::Values(FailedDownload{"refused", FaultRule::answer("GET", kEmployees, 422,
                                                                  R"({"message":"no"})")},
                      FailedDownload{"dropped", FaultRule::drop("GET", kEmployees)},
                      FailedDownload{"notAList", FaultRule::answer("GET", kEmployees, 200,
                                                                   R"({"data":{"id":1}})")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuthRepositoryTest, NameOrEmailSignTheSameEmployeeIn) {
    enrolAndDownload();
    test::await(auth->login(QStringLiteral("cashier@demo.test"), QStringLiteral("1234")));
    const auto byEmail = test::await(auth->getLoggedInEmployee());
    // Signing out drops the employee held in memory, so the second lookup reflects the sign-in by
    // name and not the earlier one by email.
    test::await(auth->logout());
    test::await(auth->login(QStringLiteral("cashier"), QStringLiteral("1234")));
    const auto byName = test::await(auth->getLoggedInEmployee());
    ASSERT_TRUE(byEmail && byName);
    EXPECT_EQ(*byEmail, *byName);
    EXPECT_EQ(byName->id, 1);
    EXPECT_EQ(configRow()["user_logged_in_id"], 1);
}

// The attempt is the right password with one more character, "12345" against "1234", so a match on
// the beginning alone would be caught. The snapshot is taken after enrolment, leaving the failed
// sign-in as the only possible cause of a difference.
TEST_F(AuthRepositoryTest, AWrongPasswordChangesNothing) {
    enrolAndDownload();
    const ConfigModel before = configRepo->localInstance();
    EXPECT_EQ(test::failureText(auth->login(QStringLiteral("cashier"), QStringLiteral("12345"))),
              t.invalidUsernameOrPassword);
    EXPECT_EQ(configRepo->localInstance(), before);
    EXPECT_FALSE(configRepo->isLoggedIn());
}

// Names need not be unique. Both rows are called "sam", but row 7 holds the digest of "other", so
// the search has to go past it and settle on row 8. The rows are inserted directly and no device
// is enrolled, which shows that sign-in works from local data alone.
TEST_F(AuthRepositoryTest, TheFirstRowWhoseDigestMatchesSignsIn) {
    const QString digest = AuthRepository::hashPassword(QStringLiteral("pw"), kDigestKey);
    sql(QStringLiteral("INSERT INTO employees (id, name, email, password, job_employee_id) VALUES "
                       "(7, 'sam', 'a@x.test', ?, 1), (8, 'sam', 'b@x.test', ?, 1)"),
        {AuthRepository::hashPassword(QStringLiteral("other"), kDigestKey), digest});
    test::await(auth->login(QStringLiteral("sam"), QStringLiteral("pw")));
    EXPECT_EQ(configRepo->localInstance().userLoggedInId, 8);
}

TEST_F(AuthRepositoryTest, WithoutADigestKeySignInFailsBeforeReadingEmployees) {
    enrolAndDownload();
    useDigestKey(std::nullopt);
    // Taken after enrolment, so an unchanged count means the missing key was noticed before any
    // database job was started. The user gets a general message, while the actual cause goes to
    // the log.
    const qint64 jobs = db->jobsRun();
    test::LogCapture capture;
    EXPECT_EQ(test::failureText(auth->login(QStringLiteral("cashier"), QStringLiteral("1234"))),
              t.main.somethingErrorTryAgain);
    EXPECT_EQ(db->jobsRun(), jobs);
    EXPECT_TRUE(capture.captured().contains(
        QStringLiteral("AuthRepository: Password digest key is not set")));
}

TEST_F(AuthRepositoryTest, TheSignedInEmployeeIsCachedAndForgottenOnLogout) {
    EXPECT_EQ(test::await(auth->getLoggedInEmployee()), std::nullopt);

    // An id whose row is gone gives none.
    test::await(configRepo->update({.userLoggedInId = 99}));
    EXPECT_EQ(test::await(auth->getLoggedInEmployee()), std::nullopt);

    enrolAndDownload();
    test::await(auth->login(QStringLiteral("waiter"), QStringLiteral("1234")));
    // With the table emptied, the employee returned next can only come from memory, so sign-in
    // must have filled the cache. It also shows that the earlier empty lookups were not remembered
    // as the answer.
    sql(QStringLiteral("DELETE FROM employees"));
    const auto cached = test::await(auth->getLoggedInEmployee());
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->name, QStringLiteral("waiter"));

    // Forgetting the enrolment keeps the cached employee.
    test::await(auth->resetDeviceSetup());
    // From here until logout the two views differ: the configuration has no signed-in user, yet
    // the repository still returns the cached employee.
    EXPECT_FALSE(configRepo->isLoggedIn());
    EXPECT_TRUE(test::await(auth->getLoggedInEmployee()));

    test::await(auth->logout());
    EXPECT_EQ(test::await(auth->getLoggedInEmployee()), std::nullopt);
    EXPECT_FALSE(configRepo->isLoggedIn());
}

TEST_F(AuthRepositoryTest, NoSecretReachesTheLog) {
    // Every category of the program; Qt's own (the fake's server among them)
    // stay as they are.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.*.debug=false"));
    // Declared outside the block so the lines outlive the capture, which ends before the filter
    // rules are restored and the checks run.
    QStringList lines;
    {
        test::LogCapture capture;
        enrolAndDownload();
        test::await(auth->login(QStringLiteral("cashier"), QStringLiteral("1234")));
        // A failed sign-in is included so that the lines logged on that path are searched too.
        EXPECT_ANY_THROW(
            test::await(auth->login(QStringLiteral("cashier"), QStringLiteral("bad"))));
        lines = capture.captured();
    }
    QLoggingCategory::setFilterRules(QString());
    // Guards the loop that follows: if nothing had been captured, searching the lines would pass
    // without proving anything.
    EXPECT_TRUE(
        lines.contains(QStringLiteral("AuthRepository: Attempting login for user: cashier")));
    const QString token = *configRepo->localInstance().deviceToken;
    const QString digest = server.tenant().digest(QStringLiteral("1234"));
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(token)) << line.toStdString();
        EXPECT_FALSE(line.contains(digest)) << line.toStdString();
        EXPECT_FALSE(line.contains(kDigestKey)) << line.toStdString();
    }
}

// ---- registry ----

TEST(AuthRegistryTest, TheFirstLookupBuildsItsServicesInOrder) {
    // There is no fixture here, so the test empties the registry itself at the start and again at
    // the end.
    getIt().reset();
    setAppInfo(AppInfo{QStringLiteral("1.2.3"), QStringLiteral("45")});
    test::await(setupDependencies());
    EXPECT_TRUE(getIt().isBuilt<Database>());
    EXPECT_FALSE(getIt().isBuilt<ConfigRepository>());
    EXPECT_FALSE(getIt().isBuilt<EmployeeLocalService>());
    std::vector<std::string> built;
    // Installed after setup, so the database, which setup has already built, does not appear in
    // the list.
    getIt().setConstructionObserver(
        [&](const std::type_info& type) { built.push_back(serviceTypeName(type)); });
    const auto first = find<AuthRepository>();
    // Dependencies are built before the services that need them. DioClient appears once although
    // two API services use it, and ConfigRepository is absent because building AuthRepository does
    // not require it.
    EXPECT_EQ(built,
              (std::vector<std::string>{"EmployeeLocalService", "DioClient", "EmployeeApiService",
                                        "MainApiService", "AuthRepository"}));
    built.clear();
    // A repeated lookup returns the same object and builds nothing, which is why AuthRepository is
    // missing from the second list.
    EXPECT_EQ(find<AuthRepository>(), first);
    EXPECT_EQ(find<ConfigRepository>(), find<ConfigRepository>());
    // Both types lead to one shared object, so a change made through the repository is seen by
    // readers of the interface. The observer still reports the interface as an entry of its own.
    EXPECT_EQ(std::static_pointer_cast<DeviceConfigSource>(find<ConfigRepository>()),
              find<DeviceConfigSource>());
    EXPECT_EQ(built,
              (std::vector<std::string>{"SecretStore", "ConfigRepository", "DeviceConfigSource"}));
    getIt().reset();
    setAppInfo(std::nullopt);
}

}  // namespace
