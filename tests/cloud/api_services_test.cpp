/*
 * Checks the API services against a fake server whose tenant state the tests can read and change
 * directly. A call goes from a service through the shared client to the fake, and a test then
 * looks at the value or exception that comes back, at the recorded request, or at both. Answers
 * the fake would not give by itself are queued for a single request, after which its own rules
 * apply again. Employee, support and product calls need an enrolled device, so enrolDevice() comes
 * before them except where a refusal is wanted. The product form tests at the end add their own
 * fixture on top of the same base.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include "app/data/api/exceptions.h"
#include "app/data/preferences/prefs.h"
#include "app/services/api/data_support_api_service.h"
#include "app/services/api/employee_api_service.h"
#include "app/services/api/main_api_service.h"
#include "app/services/api/product_api_service.h"
#include "cloud_fixture.h"

namespace {

using fake_cloud::FaultRule;

class ApiServicesTest : public test::CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        // Prefs is shared by the whole process. It is closed before the path changes, so that a
        // store left open on another file is not used by this test.
        Prefs::close();
        Prefs::setPath(dir.file(QStringLiteral("preferences.ini")));
        client = std::make_shared<DioClient>();
    }
    void TearDown() override {
        // Undoes SetUp in reverse order. The store has to be closed here, while the temporary
        // directory still exists, because `dir` is destroyed only after TearDown.
        Prefs::close();
        Prefs::setPath(QString());
        CloudTest::TearDown();
    }
    // Queues an answer for the next matching request only, as the final 1 says; the one after it
    // reaches the fake's normal handling. The path is the route as the fake knows it, so
    // "/mobile/product/get/{id}" matches whatever id is asked for.
    void answerWith(const QByteArray& method, const QString& path, int status,
                    const QByteArray& body, const QByteArray& contentType = "application/json") {
        server.addFault(FaultRule::answer(method, path, status, body, contentType, 1));
    }
    QString guid() const { return machine->value; }

    test::TempDir dir;
    std::shared_ptr<DioClient> client;
};

// ---- enrolment ----

TEST_F(ApiServicesTest, EnrolmentSendsTheDeviceWithoutTenantHeaders) {
    // A fixed clock lets the server time in the answer be compared exactly instead of within a
    // tolerance.
    const QDateTime serverNow(QDate(2025, 3, 5), QTime(12, 0), Qt::UTC);
    server.tenant().clock = [serverNow] { return serverNow; };
    MainApiService service(client);
    const DeviceStateModel state = test::await(service.registerDevice(QStringLiteral("123456789")));
    EXPECT_EQ(state.status, DeviceSetupStatus::connected);
    EXPECT_EQ(state.subdomain, QStringLiteral("demo"));
    EXPECT_EQ(state.deviceId, QStringLiteral("1"));
    // The fake hands out the token during registration, so the expected value is read from its
    // device record afterwards.
    EXPECT_EQ(state.token, server.tenant().deviceByGuid(guid())->token);
    ASSERT_TRUE(state.serverDateTime);
    EXPECT_EQ(state.serverDateTime->toUTC(), serverNow);

    const auto sent = server.requestsTo("POST", QStringLiteral("/admin/setup"));
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].json);
    const Json& body = *sent[0].json;
    // The keys are compared as a sequence, not as a set. The expected list is not alphabetical, so
    // this also fixes the order in which the body is written and relies on Json keeping insertion
    // order.
    std::vector<std::string> keys;
    for (const auto& item : body.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"activation_code", "device_name", "device_guid",
                                              "device_os", "app_version", "app_build_number"}));
    EXPECT_EQ(body["device_guid"], guid().toStdString());
    EXPECT_EQ(body["device_name"], QSysInfo::machineHostName().toStdString());
    EXPECT_EQ(body["device_os"], "windows");
    EXPECT_EQ(body["app_version"], "1.2.3");
    EXPECT_EQ(body["app_build_number"], "45");
    // Subdomain and token are only learned from the answer to this request, so neither header can
    // be on it.
    EXPECT_EQ(sent[0].header("subdomain"), std::nullopt);
    EXPECT_EQ(sent[0].header("token"), std::nullopt);
}

struct SetupCase {
    // Becomes the end of the test name, so it must be unique and free of spaces and punctuation.
    const char* name;
    int status;
    const char* body;
    const char* outcome;  // a setup status, "max" or the expected message
};

class RegisterAnswerTest : public ApiServicesTest,
                           public ::testing::WithParamInterface<SetupCase> {};

// Folds the three ways registration can end into one string: a returned state gives its status
// name, MaxRegisterDevice gives "max" and any other refusal gives its message. MaxRegisterDevice
// is caught first, so it counts as "max" even if it derives from the other type. An exception of
// another kind fails the test.
TEST_P(RegisterAnswerTest, AnswerDecidesTheOutcome) {
    answerWith("POST", QStringLiteral("/admin/setup"), GetParam().status, GetParam().body);
    MainApiService service(client);
    const std::string outcome = GetParam().outcome;
    try {
        const DeviceStateModel state =
            test::await(service.registerDevice(QStringLiteral("123456789")));
        EXPECT_EQ(state.status.name().toStdString(), outcome);
    } catch (const MaxRegisterDevice&) {
        EXPECT_EQ(outcome, "max");
    } catch (const ApiExceptionMessage& error) {
        EXPECT_EQ(error.text().toStdString(), outcome);
    }
}

// With a 400 the body decides: a "rejected" status, under data or at the top level, is a normal
// result, and the other 400 bodies here mean that the device limit is reached. The same "pending"
// status is therefore a state with 201 but "max" with 400. The 422 passes its message on.
INSTANTIATE_TEST_SUITE_P(
    Answers, RegisterAnswerTest,
    ::testing::Values(SetupCase{"Connected", 200,
                                R"({"data":{"status":"connected","device_id":17,"token":"t1"}})",
                                "connected"},
                      SetupCase{"CreatedPending", 201,
                                R"({"data":{"status":"pending","device_id":17}})", "pending"},
                      SetupCase{"RejectedInData", 400,
                                R"({"message":"no","data":{"status":"rejected"}})", "rejected"},
                      SetupCase{"RejectedAtTop", 400, R"({"status":"rejected"})", "rejected"},
                      SetupCase{"FullPending", 400, R"({"data":{"status":"pending"}})", "max"},
                      SetupCase{"FullMessage", 400, R"({"message":"full"})", "max"},
                      SetupCase{"BadCode", 422, R"({"message":"Invalid activation code"})",
                                "Invalid activation code"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ApiServicesTest, FakeTenantEnforcesCodeRejectionAndItsDeviceLimit) {
    MainApiService service(client);
    try {
        test::await(service.registerDevice(QStringLiteral("WRONG")));
        FAIL() << "expected a refusal";
    } catch (const ApiExceptionMessage& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Invalid activation code"));
    }
    // One place, taken by another device, leaves none for this machine, so its registration is
    // refused with MaxRegisterDevice.
    server.tenant().maxDevices = 1;
    server.tenant().devices.push_back({QStringLiteral("{OTHER}"), 1, QStringLiteral("connected"),
                                       QStringLiteral("tok"), QString()});
    EXPECT_THROW(test::await(service.registerDevice(QStringLiteral("123456789"))),
                 MaxRegisterDevice);
    // The tenant is still full, but this machine is now on its list as rejected. The answer
    // changes to rejected, so the fake looks at a known device's status before it counts places.
    server.tenant().devices.push_back(
        {guid(), 2, QStringLiteral("rejected"), QString(), QString()});
    EXPECT_EQ(test::await(service.registerDevice(QStringLiteral("123456789"))).status,
              DeviceSetupStatus::rejected);
}

TEST_F(ApiServicesTest, ManualApprovalThenDisconnect) {
    // With manual approval, registration only leaves a pending device without a token. The same
    // two calls, repeated with the same code, then follow each change made on the server side.
    server.tenant().approval = fake_cloud::FakeTenant::Approval::manual;
    MainApiService service(client);
    const DeviceStateModel pending =
        test::await(service.registerDevice(QStringLiteral("123456789")));
    EXPECT_EQ(pending.status, DeviceSetupStatus::pending);
    EXPECT_EQ(pending.token, std::nullopt);
    EXPECT_EQ(test::await(service.checkDeviceSetupStatus(QStringLiteral("123456789"))).status,
              DeviceSetupStatus::pending);

    // Plays the administrator's part: the next status check reports the device as connected and
    // brings its token.
    server.tenant().connect(*server.tenant().deviceByGuid(guid()));
    const DeviceStateModel approved =
        test::await(service.checkDeviceSetupStatus(QStringLiteral("123456789")));
    EXPECT_TRUE(approved.isConnected());
    EXPECT_EQ(approved.token, server.tenant().deviceByGuid(guid())->token);

    // The status is set on the fake's own record, with no call from the client, so the change
    // becomes known only through the next check.
    server.tenant().deviceByGuid(guid())->status = QStringLiteral("disconnected");
    EXPECT_EQ(test::await(service.checkDeviceSetupStatus(QStringLiteral("123456789"))).status,
              DeviceSetupStatus::disconnected);
    const auto sent = server.requestsTo("POST", QStringLiteral("/admin/setup/status"));
    ASSERT_FALSE(sent.empty());
    // The whole object is compared, so an extra field in the status request would fail here as
    // well.
    EXPECT_EQ(*sent[0].json,
              (Json{{"activation_code", "123456789"}, {"device_guid", guid().toStdString()}}));
}

TEST_F(ApiServicesTest, StatusRefusalsCarryTheirMessage) {
    MainApiService service(client);
    // The body holds both a message and a "rejected" status. In a status check answered with 403
    // the message wins and is thrown, unlike registration, where a 400 with that status returns a
    // state.
    answerWith("POST", QStringLiteral("/admin/setup/status"), 403,
               R"({"message":"Forbidden","data":{"status":"rejected"}})");
    try {
        test::await(service.checkDeviceSetupStatus(QStringLiteral("123456789")));
        FAIL() << "expected a refusal";
    } catch (const ApiExceptionMessage& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Forbidden"));
    }
    // The queued answer is used up, so this call reaches the fake itself, where this machine was
    // never registered.
    try {
        test::await(service.checkDeviceSetupStatus(QStringLiteral("123456789")));
        FAIL() << "expected a refusal";
    } catch (const ApiExceptionMessage& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Device not found"));
    }
}

// ---- employees ----

TEST_F(ApiServicesTest, EmployeesComeWithTheirDigests) {
    enrolDevice();
    EmployeeApiService service(client);
    const std::vector<EmployeeModel> employees = test::await(service.getUsers());
    ASSERT_EQ(employees.size(), 2u);
    EXPECT_EQ(employees[0].name, QStringLiteral("cashier"));
    EXPECT_EQ(employees[1].email, QStringLiteral("waiter@demo.test"));
    EXPECT_EQ(employees[1].type, QStringLiteral("waiter"));
    // The password field must hold a digest of 64 lowercase hex digits, equal to the one the fake
    // computes, and not the plain text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                    .match(employees[0].password)
                    .hasMatch());
    EXPECT_EQ(employees[0].password, server.tenant().digest(QStringLiteral("1234")));
}

TEST_F(ApiServicesTest, EmployeeRefusals) {
    EmployeeApiService service(client);
    // The service takes subdomain and token from this snapshot on each call, so changing it
    // between calls is enough and the service need not be rebuilt.
    config->snapshot.subdomain = QStringLiteral("nobody");
    try {
        test::await(service.getUsers());
        FAIL() << "expected a refusal";
    } catch (const ApiExceptionMessage& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Tenant not found"));
    }
    config->snapshot.subdomain = QStringLiteral("demo");
    // The subdomain is valid again, so the stale token is the only thing left to refuse, and that
    // gives UnAuthorized rather than a plain message.
    config->snapshot.deviceToken = QStringLiteral("stale");
    try {
        test::await(service.getUsers());
        FAIL() << "expected UnAuthorized";
    } catch (const UnAuthorized& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Unauthenticated."));
    }
    // Puts valid credentials back, so the failures below can only come from the bodies.
    enrolDevice();
    // Both answers have status 200 but the wrong shape: an object where a list is expected, and a
    // list of numbers where objects are expected. Each must end in the general error text and not
    // in a parsing exception.
    for (const char* body : {R"({"data":{"id":1}})", R"({"data":[1,2]})"}) {
        answerWith("GET", QStringLiteral("/employee/get-all"), 200, body);
        try {
            test::await(service.getUsers());
            FAIL() << "expected a refusal for " << body;
        } catch (const ApiExceptionMessage& error) {
            EXPECT_EQ(error.text(), QStringLiteral("حدث خطأ، حاول مرة أخرى."));
        }
    }
}

// ---- support requests ----

class SupportRequestTest : public ApiServicesTest {
protected:
    // The base SetUp has to run first, since it creates the client and the preferences file that
    // the rest builds on.
    void SetUp() override {
        ApiServicesTest::SetUp();
        enrolDevice();
        path = dir.file(QStringLiteral("app_database_1700000000000.db"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // This is not a working database. The upload is compared byte for byte, so a short known
        // content is enough.
        file.write("SQLite format 3");
    }
    QString path;
};

TEST_F(SupportRequestTest, NotesAreTrimmedAndBlankNotesAreLeftOut) {
    DataSupportApiService service(client);
    test::await(service.submitSupportRequest(path, QStringLiteral("  hi  "), {}));
    // Three spaces trim to nothing, so the notes part is left out entirely rather than sent empty:
    // this request has one part where the first has two.
    test::await(service.submitSupportRequest(path, QStringLiteral("   "), {}));
    const auto& stored = server.tenant().supportRequests;
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].notes, QStringLiteral("hi"));
    EXPECT_EQ(stored[1].notes, std::nullopt);
    EXPECT_EQ(stored[0].fileName, QStringLiteral("app_database_1700000000000.db"));
    EXPECT_EQ(stored[0].bytes, QByteArray("SQLite format 3"));
    const auto sent =
        server.requestsTo("POST", QStringLiteral("/mobile/data-support-request/create"));
    ASSERT_EQ(sent[0].parts.size(), 2u);
    EXPECT_EQ(sent[0].parts[0].name, QStringLiteral("notes"));
    EXPECT_EQ(sent[0].parts[1].name, QStringLiteral("file"));
    EXPECT_EQ(sent[1].parts.size(), 1u);
}

TEST_F(SupportRequestTest, RefusalsUseTheMessageOrTheFixedText) {
    test::useLocale(AppLocale::en);
    DataSupportApiService service(client);
    const QString path_ = path;
    // Returns the refusal's text, or a marker that matches no expected message, so an upload that
    // unexpectedly succeeds fails the comparison with a readable value.
    auto refusal = [&]() {
        try {
            test::await(service.submitSupportRequest(path_, QString(), {}));
        } catch (const ApiExceptionMessage& error) {
            return error.text();
        }
        return QStringLiteral("<accepted>");
    };
    answerWith("POST", QStringLiteral("/mobile/data-support-request/create"), 422,
               R"({"message":"Too big"})");
    EXPECT_EQ(refusal(), QStringLiteral("Too big"));
    // The same words as plain text hold no JSON message to read, so the fixed text in the current
    // language is used. This is why the locale is set at the start.
    answerWith("POST", QStringLiteral("/mobile/data-support-request/create"), 422, "Too big",
               "text/plain");
    EXPECT_EQ(refusal(), QStringLiteral("Failed to send support request"));
}

}  // namespace

// ---- product form ----

namespace {

// Base for the product form tests. The locale is English because the fallback texts are compared
// in English, and the service is created last since it needs the client made by the base SetUp.
class ProductApiTest : public ApiServicesTest {
protected:
    void SetUp() override {
        ApiServicesTest::SetUp();
        enrolDevice();
        test::useLocale(AppLocale::en);
        service = std::make_unique<ProductApiService>(client);
    }
    // Takes a task of any result type and drops the result, so reads and saves can share it. Only
    // ApiExceptionMessage is turned into text; an exception outside that type goes on to the test.
    template <typename T>
    QString refusal(QCoro::Task<T>&& task) {
        try {
            test::await(std::move(task));
        } catch (const ApiExceptionMessage& error) {
            return error.text();
        }
        return QStringLiteral("<accepted>");
    }
    std::unique_ptr<ProductApiService> service;
};

TEST_F(ProductApiTest, ReadsGiveTheDataObject) {
    const Json lists = test::await(service->fetchLists());
    EXPECT_EQ(lists["categories"].size(), 3u);
    EXPECT_EQ(test::await(service->fetchProduct(1))["name_en"], "Coffee");
    // Without an id the request has no query at all; with 5 it carries exclude_id=5.
    test::await(service->fetchDefaults());
    test::await(service->fetchDefaults(5));
    const auto defaults = server.requestsTo("GET", QStringLiteral("/mobile/product/defaults"));
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_TRUE(defaults[0].query.isEmpty());
    EXPECT_EQ(defaults[1].queryValue(QStringLiteral("exclude_id")), QStringLiteral("5"));

    // This answer has no "data" wrapper, and the service must then return the body itself.
    answerWith("GET", QStringLiteral("/mobile/product/get/{id}"), 200, R"({"id":9,"name_ar":"x"})");
    EXPECT_EQ(test::await(service->fetchProduct(9)), (Json{{"id", 9}, {"name_ar", "x"}}));
}

TEST_F(ProductApiTest, RefusalsUseTheMessageOrTheFixedText) {
    const Json form{{"name_ar", "شاي"}, {"variables", Json::array()}};
    // One endpoint with the call that reaches it and the text to show when the answer has no
    // usable message.
    struct Case {
        QByteArray method;
        QString path;
        std::function<QCoro::Task<>()> run;
        const char* fallback;
    };
    // Both wrappers drop the result, so that calls returning Json, an id or nothing fit the one
    // std::function type in Case. The task is a by-value parameter, which keeps it alive in the
    // coroutine's frame until it has been awaited.
    auto ignore = [](QCoro::Task<Json> t) -> QCoro::Task<> { co_await std::move(t); };
    auto ignoreId = [](QCoro::Task<qint64> t) -> QCoro::Task<> { co_await std::move(t); };
    const std::vector<Case> cases{
        {"GET", QStringLiteral("/mobile/product/lists"),
         [&] { return ignore(service->fetchLists()); }, "Failed to fetch lists"},
        {"GET", QStringLiteral("/mobile/product/defaults"),
         [&] { return ignore(service->fetchDefaults()); }, "Failed to fetch defaults"},
        {"GET", QStringLiteral("/mobile/product/get/{id}"),
         [&] { return ignore(service->fetchProduct(1)); }, "Failed to fetch product"},
        {"POST", QStringLiteral("/mobile/product/update/{id}"),
         [&] { return service->updateProduct(1, form); }, "Failed to update product"},
        {"POST", QStringLiteral("/mobile/product/create"),
         [&] { return ignoreId(service->createProduct(form)); }, "Failed to create product"},
    };
    // Every case runs twice, which is why it holds a function and not a task: each call to run()
    // starts a new request. The first answer is plain text and gives the fallback, the second has
    // a JSON message and gives "m".
    for (const Case& c : cases) {
        answerWith(c.method, c.path, 422, "nope", "text/plain");
        EXPECT_EQ(refusal(c.run()), QString::fromLatin1(c.fallback));
        answerWith(c.method, c.path, 404, R"({"message":"m"})");
        EXPECT_EQ(refusal(c.run()), QStringLiteral("m"));
    }
    // Nothing is queued any more, so this refusal is the fake's own for an id it does not have.
    EXPECT_EQ(refusal(service->updateProduct(1234, form)), QStringLiteral("Product not found"));
}

TEST_F(ProductApiTest, GeneratedCodesAreTextOrNone) {
    const auto barcode = test::await(service->generateBarcode());
    ASSERT_TRUE(barcode);
    // Nine digits, the first of them not zero.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9][0-9]{8}$")).match(*barcode).hasMatch());
    EXPECT_NE(*barcode, QStringLiteral("100000001"));
    EXPECT_TRUE(test::await(service->generateSku(1)).has_value());
    EXPECT_EQ(server.requests().back().queryValue(QStringLiteral("exclude_id")),
              QStringLiteral("1"));

    const QString path = QStringLiteral("/mobile/product/generate-barcode");
    // A refused code is no error for the caller: a 422 gives an empty result, and so does a 200
    // without the barcode key further down.
    answerWith("GET", path, 422, R"({"message":"no"})");
    EXPECT_EQ(test::await(service->generateBarcode()), std::nullopt);
    // The number 123456789 in the JSON must come back as text.
    answerWith("GET", path, 200, R"({"data":{"barcode":123456789}})");
    EXPECT_EQ(test::await(service->generateBarcode()), QStringLiteral("123456789"));
    answerWith("GET", path, 200, R"({"data":{}})");
    EXPECT_EQ(test::await(service->generateBarcode()), std::nullopt);
    // An expired login and a server failure are not swallowed like the 422 above; they still reach
    // the caller as exceptions.
    answerWith("GET", path, 401, R"({"message":"Unauthenticated."})");
    EXPECT_THROW(test::await(service->generateBarcode()), UnAuthorized);
    answerWith("GET", path, 500, R"({})");
    EXPECT_THROW(test::await(service->generateBarcode()), InternalServerError);
}

TEST_F(ProductApiTest, SavesWriteTheProductTablesOfTheFake) {
    const Json form{{"name_ar", "شاي"},
                    {"name_en", "Tea"},
                    {"variables", Json::array({Json{{"branch_id", 1}}, Json{{"branch_id", 2}}})}};
    // A reference to the live tables, so the sizes are taken before the first save to have
    // something to compare with.
    auto& tables = server.tenant().masterTables;
    const size_t products = tables["products"].size();
    const size_t variables = tables["product_variables"].size();
    const qint64 id = test::await(service->createProduct(form));
    EXPECT_EQ(server.tenant().products.size(), 2u);
    EXPECT_EQ(tables["products"].size(), products + 1);
    EXPECT_EQ(tables["product_variables"].size(), variables + 2);
    // The products are kept in order of id, so the last entry is the one just created.
    const qint64 created = server.tenant().products.rbegin()->first;
    EXPECT_EQ(id, created);
    // Updating with the same two variables must replace the old ones: the count stays at the start
    // value plus 2 and does not grow to plus 4.
    test::await(service->updateProduct(created, form));
    EXPECT_EQ(tables["products"].size(), products + 1);
    EXPECT_EQ(tables["product_variables"].size(), variables + 2);
    // Each of these two forms breaks a single rule, an empty name with a proper array and then a
    // good name with a number for the array, so each message can be tied to its cause.
    EXPECT_EQ(refusal(service->createProduct(Json{{"name_ar", ""}, {"variables", Json::array()}})),
              QStringLiteral("The name ar field is required."));
    EXPECT_EQ(refusal(service->createProduct(Json{{"name_ar", "x"}, {"variables", 3}})),
              QStringLiteral("The variables field must be an array."));
}

}  // namespace
