/*
 * Sets up the ground that repository tests stand on: the real services over a temporary database,
 * with doubles for the event notifier and the expense uploader. RepoTest::SetUp() registers the
 * services, then replaces some of them, then seeds rows; the replacements must come before a test
 * first asks for a repository, which would otherwise be built over the services registered first.
 * The fixture and the registry share the doubles, so a test scripts or reads them while the
 * repositories use them. Helpers block on asynchronous calls with test::await, so a test reads as
 * a plain sequence.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

#include "app/core/utils/my_exception.h"
#include "app/data/api/exceptions.h"
#include "app/data/database/app_database.h"
#include "app/data/database/database.h"
#include "app/dependencies.h"
#include "app/models/cashier_cart_model.h"
#include "app/models/config_model.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/local_setting_model.h"
#include "app/models/session_model.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "app/services/api/expense_invoice_uploader.h"
#include "app/services/local/cart_local_service.h"
#include "app/services/local_server/local_event_notifier.h"
#include "app/services/sync/upload_gate.h"
#include "documents/document_test_helpers.h"
#include "helper/clock.h"
#include "local_services/local_db.h"
#include "support/log_capture.h"
#include "support/test_helpers.h"

namespace repotest {

// Every event raised, as "order.updated 11 4 paid" or "table.updated 4 1".
class RecordingNotifier : public LocalEventNotifier {
public:
    void notifyOrderUpdated(qint64 orderId, qint64 tableId, QString status) override {
        // The status is joined on after the numbers are filled in, so an empty one leaves a
        // trailing space: "order.updated 11 4 ".
        events << QStringLiteral("order.updated %1 %2 ").arg(orderId).arg(tableId) + status;
    }
    void notifyTableUpdated(qint64 tableId, qint64 branchId) override {
        events << QStringLiteral("table.updated %1 %2").arg(tableId).arg(branchId);
    }
    QStringList events;
};

// Answers from a script, then `fallback`; every call is logged by code.
class ScriptedUploader : public ExpenseInvoiceUploader {
public:
    enum class Kind { id, noInternet, apiMessage };
    // Only the member that fits the kind is read: `id` for an id, `message` for an API message,
    // neither when offline.
    struct Answer {
        Kind kind = Kind::id;
        qint64 id = 0;
        QString message{};
    };
    static Answer remoteId(qint64 id) { return {Kind::id, id}; }
    static Answer offline() { return {Kind::noInternet}; }
    static Answer refused(const QString& m) { return {Kind::apiMessage, 0, m}; }

    // Takes the invoice by value, so the copy lives in the coroutine for as long as it runs. The
    // call is logged before the answer is chosen, so failed calls count in `calls` and `sent` as
    // well.
    QCoro::Task<qint64> createExpenseInvoice(ExpenseInvoiceModel invoice) override {
        calls << invoice.code;
        sent.append(invoice);
        // Runs before the answer is picked, so the hook can still change `script` or `fallback`
        // for this call.
        if (during) during();
        Answer answer = fallback;
        if (!script.empty()) {
            answer = script.front();
            script.pop_front();
        }
        // An exception thrown in the coroutine is kept in its task and reaches the caller when it
        // awaits the result.
        if (answer.kind == Kind::noInternet) throw NoInternetConnection();
        if (answer.kind == Kind::apiMessage) throw ApiExceptionMessage(answer.message);
        co_return answer.id;
    }

    std::deque<Answer> script;
    // Offline by default: a test that scripts nothing has its expenses stay pending.
    Answer fallback = offline();
    QStringList calls;
    QList<ExpenseInvoiceModel> sent;
    // Runs inside every call, while the push holds the gate.
    std::function<void()> during;
};

// The text a task fails with: a rule failure's message or what().
template <typename T>
QString failureOf(QCoro::Task<T>&& task) {
    try {
        // The task is moved in and used up here; its result, if it has one, is dropped. Handlers
        // are tried in order, so the app's own types come before std::exception and give their own
        // message.
        test::await(std::move(task));
    } catch (const MyException& e) {
        return e.message;
    } catch (const ApiException& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    ADD_FAILURE() << "the task did not fail";
    return {};
}

// The registry's real services over a fresh database file: device id "7",
// employee 1 signed in, open session 3 of branch 1 with all totals 0, the
// clock at 2025-03-05 12:00, a recording notifier and a scripted uploader.
class RepoTest : public ::testing::Test {
protected:
    void SetUp() override {
        getIt().reset();
        test::await(setupDependencies());
        db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
        getIt().replaceInstance(db);
        config = std::make_shared<ConfigRepository>(db);
        test::await(config->init());
        // One object is registered under three types, so a change made through `config` is seen by
        // services that ask for either interface.
        getIt().replaceInstance(config);
        getIt().replaceInstance<ConfigSource>(config);
        getIt().replaceSingleton<DeviceConfigSource>([c = config] { return c; });
        getIt().replaceInstance(std::make_shared<CartLocalService>(dir.path()));
        getIt().replaceInstance<LocalEventNotifier>(notifier);
        getIt().replaceInstance<ExpenseInvoiceUploader>(uploader);
        Clock::fix(test::local(2025, 3, 5, 12));

        ConfigModel::Changes c;
        c.userLoggedInId = 1;
        c.deviceId = QStringLiteral("7");
        test::await(config->update(c));

        employee(1, "Sara");
        branch(1, "Main");
        branch(2, "North");
        link(1, 1);
        link(1, 2);
        session(3, 1, 1);
        // The three methods belong to branch 1 alone, so branch 2 starts without one.
        paymentMethod(1, "cash", 1);
        paymentMethod(2, "card", 1);
        paymentMethod(3, "voucher", 1);
    }
    void TearDown() override {
        // An expense push still running ends before the services go, so it
        // cannot log into the next test.
        if (getIt().isBuilt<UploadGate>()) {
            EXPECT_TRUE(test::waitUntil([] { return !getIt().get<UploadGate>()->isHeld(); }));
        }
        getIt().reset();
    }

    template <typename T>
    std::shared_ptr<T> get() {
        return getIt().get<T>();
    }

    void sql(const QString& statement, const Params& params = {}) {
        test::await(db->execute(statement, params));
    }
    Rows rows(const QString& statement, const Params& params = {}) {
        return test::await(db->query(statement, params));
    }
    // Null stands for both a missing row and a NULL column. The query should select one column,
    // since the first entry of a JSON object need not be the first column named.
    Json value(const QString& statement, const Params& params = {}) {
        const Rows r = rows(statement, params);
        return r.empty() ? Json() : r.front().begin().value();
    }
    qint64 count(const QString& table) {
        return value(QStringLiteral("SELECT count(*) FROM ") + table).get<qint64>();
    }

    void employee(qint64 id, const char* name) {
        test::await(db->insert(QStringLiteral("employees"),
                               Json{{"id", id},
                                    {"name", name},
                                    {"email", QStringLiteral("e%1@x.test").arg(id)},
                                    {"password", "digest-not-for-rows"},
                                    {"job_employee_id", 1}}));
    }
    void branch(qint64 id, const char* name, bool active = true) {
        test::await(db->insert(QStringLiteral("branches"),
                               Json{{"id", id}, {"name", name}, {"active", active ? 1 : 0}}));
    }
    // Both ids have the same type and the employee comes first, the reverse of the column order
    // below, so swapped arguments compile unnoticed.
    void link(qint64 employeeId, qint64 branchId) {
        test::await(db->insert(QStringLiteral("branch_employees"),
                               Json{{"branch_id", branchId}, {"employee_id", employeeId}}));
    }
    void session(qint64 id, qint64 branchId, qint64 employeeId, bool open = true,
                 InformationSession info = {}) {
        // The start minute is the id's last digit, which keeps the time at two digits: session 3
        // starts at 08:03, and so does session 13.
        Json row{{"id", id},
                 {"code", QStringLiteral("SS-7-%1").arg(id)},
                 {"branch_id", branchId},
                 {"employee_id", employeeId},
                 {"start_balance", 0},
                 {"start_date", QStringLiteral("2025-03-05T08:0%1:00.000").arg(id % 10)},
                 {"information_session", info.toJsonString()}};
        // Without an end date the session counts as open. 09:00 lies after any start made above,
        // the latest being 08:09.
        if (!open) row["end_date"] = "2025-03-05T09:00:00.000";
        test::await(db->insert(QStringLiteral("sessions"), row));
    }
    void closeSession(qint64 id) {
        sql(QStringLiteral("UPDATE sessions SET end_date = '2025-03-05T11:00:00.000' WHERE id = ?"),
            {id});
    }
    void paymentMethod(qint64 id, const char* key, qint64 branchId) {
        test::await(db->insert(QStringLiteral("payment_methods"),
                               Json{{"id", id}, {"name_ar", key}, {"name_en", key}, {"key", key}}));
        test::await(db->insert(QStringLiteral("payment_methods_branches"),
                               Json{{"payment_method_id", id}, {"branch_id", branchId}}));
    }
    void category(qint64 id, const char* nameEn, int sort) {
        test::await(
            db->insert(QStringLiteral("categories"),
                       Json{{"id", id}, {"name_ar", nameEn}, {"name_en", nameEn}, {"sort", sort}}));
    }
    // A product with one variable in the branch; the variable's id is
    // 1000 + the product's.
    void product(qint64 id, qint64 categoryId, qint64 branchId, const QString& name = "Tea",
                 double stock = 0) {
        test::await(
            db->insert(QStringLiteral("products"), Json{{"id", id},
                                                        {"name_ar", name},
                                                        {"name_en", name},
                                                        {"barcode", QStringLiteral("B%1").arg(id)},
                                                        {"category_id", categoryId},
                                                        {"unit_measure_id", 1}}));
        // Product 4 gets variable 1004, so a second call with the same product id for another
        // branch would repeat both ids.
        test::await(db->insert(QStringLiteral("product_variables"), Json{{"id", 1000 + id},
                                                                         {"product_id", id},
                                                                         {"branch_id", branchId},
                                                                         {"name_ar", name},
                                                                         {"name_en", name},
                                                                         {"stock_quantity", stock},
                                                                         {"price_details", "[]"}}));
    }
    void signOut() { test::await(config->clearLoggedInUser()); }
    void setDeviceId(const std::optional<QString>& id) {
        // A text is written as given, even one that is no number; nullopt takes the other path,
        // which leaves no device registered.
        if (!id) {
            test::await(config->clearDeviceConnection());
            return;
        }
        ConfigModel::Changes c;
        c.deviceId = *id;
        test::await(config->update(c));
    }

    SessionModel session3() {
        const Rows r =
            rows(QStringLiteral("SELECT information_session FROM sessions WHERE id = 3"));
        // Only `info` is filled from the row; the other members keep their defaults and say
        // nothing about session 3.
        SessionModel s;
        s.info = InformationSession::fromJsonString(
            QString::fromStdString(r.front()["information_session"].get<std::string>()));
        return s;
    }

    // Members are destroyed in reverse order, so the directory goes last, after `db` has let go of
    // the file in it.
    test::TempDir dir;
    std::shared_ptr<Database> db;
    std::shared_ptr<ConfigRepository> config;
    // Made with the fixture, which is new for each test, so the logs start empty.
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::shared_ptr<ScriptedUploader> uploader = std::make_shared<ScriptedUploader>();
};

}  // namespace repotest
