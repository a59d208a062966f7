/*
 * Builds the shared ground for the document service tests: ready-made invoice models, JSON rows as
 * the services take them, a recorder of log lines and a test base over a real database file. The
 * base opens the database, registers a device config in the service registry and fixes the clock,
 * so codes and dates come out the same on each run. Services made by derived fixtures share its
 * database handle, and the base's helpers read or change the tables directly to check or prepare
 * what the services see. Base set-up has to run before a service is used, and tear-down empties
 * the registry.
 */
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QtGlobal>
#include <memory>

#include "app/data/api/device_config_source.h"
#include "app/data/database/app_database.h"
#include "app/data/database/database.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/offers_invoice_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/service_registry.h"
#include "documents/document_test_helpers.h"
#include "helper/clock.h"
#include "support/test_helpers.h"

namespace docservices {

// A payment entry of the order's "payment_methods" list.
inline Json payment(const char* key, double amount) {
    // The method is turned into text before it goes under "model", so an entry is JSON holding a
    // JSON string; orderRow then turns the whole list into text once more.
    const Json method{
        {"id", 1}, {"name_ar", "طريقة"}, {"name_en", key}, {"key", key}, {"is_active", true}};
    return Json{{"model", dumpJsonText(method)}, {"amount", amount}};
}

inline SalesInvoiceModel salesInvoice(const QString& number) {
    SalesInvoiceModel s;
    s.invoiceNumber = number;
    s.creationDate = test::local(2025, 3, 5, 9);
    s.dueDate = test::local(2025, 3, 20);
    return s;
}

inline PurchaseInvoiceModel purchaseInvoice(const QString& number, qint64 branchId = 1) {
    PurchaseInvoiceModel p;
    p.supplierInvoiceNumber = number;
    p.creationDate = test::local(2025, 3, 5, 9);
    // Only the id follows the argument. The branch name stays "Main" even when another id is
    // passed.
    p.branch.id = branchId;
    p.branch.name = QStringLiteral("Main");
    return p;
}

inline OffersInvoiceModel quotation(const QString& number, const QString& notes = {}) {
    OffersInvoiceModel o;
    o.invoiceNumber = number;
    o.invoiceNotes = notes;
    o.releaseDate = test::local(2025, 3, 5);
    o.expiryDate = test::local(2025, 3, 20);
    return o;
}

inline ExpenseInvoiceModel expense(const QString& code = {}, int lines = 0) {
    ExpenseInvoiceModel e;
    e.code = code;
    e.deviceId = 7;
    e.payee = QStringLiteral("Electricity");
    e.expenseDate = test::local(2025, 3, 5, 16);
    // The total is fixed at 30 and doesn't follow the lines. It agrees with them for two lines: 1
    // x 10 + 2 x 10 = 30.
    e.totalPrice = 30;
    for (int i = 0; i < lines; ++i) {
        ExpenseInvoiceItemDto line;
        line.localId = 9;  // renumbered on save
        line.name = QStringLiteral("line %1").arg(i + 1);
        line.expenseType.id = 3;
        line.quantity = i + 1;
        line.unitPrice = 10;
        e.items.append(line);
    }
    return e;
}

// A new order's row of two units at 100 (total 200), in the form checkout
// writes it: no id, no code.
inline Json orderRow(qint64 sessionId, qint64 branchId = 1, const QString& number = "1",
                     const QString& createdAt = "2025-03-05T10:05:00.000",
                     Json payments = Json::array()) {
    // Both discount keys start as null; a test that needs a discount overwrites them on the
    // returned row. Creator 9 and branch 1 are rows that addPeople inserts.
    Json row{{"invoice_number", number}, {"open_at", "2025-03-05T10:00:00.000"},
             {"created_at", createdAt},  {"client", nullptr},
             {"employee", nullptr},      {"order_type", nullptr},
             {"discount_type", nullptr}, {"discount_value", nullptr},
             {"creator_employee_id", 9}, {"branch_id", branchId},
             {"session_id", sessionId}};
    // Lists are stored in the row as JSON text, not as nested arrays, so they are dumped here.
    row["payment_methods"] = dumpJsonText(payments);
    row["items"] = dumpJsonText(Json::array({test::cartLineMap(2)}));
    return row;
}

// A cashier return's row: no id, no code.
inline Json cashierReturnRow(qint64 sessionId, const QString& originalCode, qint64 branchId = 1,
                             const QString& createdAt = "2025-03-05T11:00:00.000") {
    return Json{{"original_invoice_code", originalCode},
                {"created_at", createdAt},
                {"return_items", dumpJsonText(Json::array({test::cartLineMap(1)}))},
                {"total_return_amount", 57.5},
                {"total_tax_amount", 7.5},
                {"creator_employee_id", 9},
                {"branch_id", branchId},
                {"session_id", sessionId}};
}

// Sales invoice numbers are unique in the table: fixtures that store more
// than one invoice take a fresh number each time.
inline QString freshSalesNumber() {
    // The counter lives as long as the test process and isn't reset between tests, so a test must
    // keep the returned number and not expect a certain one.
    static int n = 0;
    return QStringLiteral("S-%1").arg(++n);
}

inline Json salesReturnRow(qint64 sessionId, const QString& invoiceNumber, qint64 branchId = 1) {
    // The original invoice is named by its number, while cashierReturnRow names it by its code.
    return Json{{"invoice_id", 1},
                {"original_invoice_number", invoiceNumber},
                {"created_at", "2025-03-05T11:00:00.000"},
                {"return_items", "[]"},
                {"total_return_amount", 57.5},
                {"total_tax_amount", 7.5},
                {"creator_employee_id", 9},
                {"branch_id", branchId},
                {"session_id", sessionId}};
}

// The log lines ("category: message") written while it lives; the services
// log on the caller's thread.
class LogLines {
public:
    // The instance is published before the handler is installed, so the first message already
    // finds it. There is one slot for the instance, so two recorders must not overlap.
    LogLines() {
        current() = this;
        previous_ = qInstallMessageHandler(&LogLines::handler);
    }
    ~LogLines() {
        // The earlier handler goes back first; after that no new message is sent here, and the
        // pointer can be cleared.
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    // Counts whole lines that are equal to the text; a part of a line doesn't match.
    int count(const QString& line) const { return static_cast<int>(lines_.count(line)); }

private:
    static LogLines*& current() {
        static LogLines* instance = nullptr;
        return instance;
    }
    // Static because Qt takes a plain function pointer, so the recorder is reached through
    // current(). A null category becomes empty text, which gives ": message".
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (LogLines* self = current())
            self->lines_ << QString::fromUtf8(context.category ? context.category : "") +
                                QStringLiteral(": ") + message;
    }
    QStringList lines_;
    QtMessageHandler previous_;
};

// The snapshot is public and read anew on each call, so a test can change the device while the
// registry holds this object.
class FixedDeviceConfig : public DeviceConfigSource {
public:
    DeviceConfigSnapshot deviceConfig() const override { return snapshot; }
    DeviceConfigSnapshot snapshot;
};

// A fresh database file with device id "7" registered and the clock fixed at
// 2025-03-05 10:00 local time.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
        // Set before the config is registered, so a lookup through the registry finds device 7
        // from the start. The id shows up in codes such as "CS-7-1".
        config->snapshot.deviceId = QStringLiteral("7");
        getIt().replaceInstance<DeviceConfigSource>(config);
        Clock::fix(test::local(2025, 3, 5, 10));
    }
    void TearDown() override { getIt().reset(); }

    // Passing nullopt makes the device look unregistered. It takes effect at the next
    // deviceConfig() call, without registering the config again.
    void setDeviceId(std::optional<QString> id) { config->snapshot.deviceId = std::move(id); }

    Rows query(const QString& sql, const Params& params = {}) {
        return test::await(db->query(sql, params));
    }
    void exec(const QString& sql, const Params& params = {}) {
        test::await(db->execute(sql, params));
    }
    qint64 count(const QString& table) {
        // A table name can't be bound as a parameter, so it is joined into the SQL; callers pass
        // fixed names.
        return query(QStringLiteral("SELECT COUNT(*) as n FROM ") + table)
            .front()["n"]
            .get<qint64>();
    }
    Json row(const QString& table, qint64 id) {
        const Rows rows =
            query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {id});
        // A missing row gives a null Json instead of failing.
        return rows.empty() ? Json() : rows.front();
    }
    void addEmployee(qint64 id, const QString& name) {
        test::await(
            db->insert(QStringLiteral("employees"), Json{{"id", id},
                                                         {"name", name},
                                                         {"email", name + QStringLiteral("@x")},
                                                         {"password", "digest"},
                                                         {"job_employee_id", 1}}));
    }
    void addBranch(qint64 id, const QString& name) {
        test::await(db->insert(QStringLiteral("branches"), Json{{"id", id}, {"name", name}}));
    }
    // Employees 9 Sara and 10 Omar, branches 1 Main and 2 Harbour.
    void addPeople() {
        addEmployee(9, "Sara");
        addEmployee(10, "Omar");
        addBranch(1, "Main");
        addBranch(2, "Harbour");
    }
    void addVariable(qint64 id) {
        test::await(db->insert(QStringLiteral("product_variables"), Json{{"id", id},
                                                                         {"product_id", 12},
                                                                         {"branch_id", 1},
                                                                         {"name_ar", "متغير"},
                                                                         {"name_en", "Var"}}));
    }

    // Declared before the database handle, so it is destroyed after it: the handle is let go
    // before the directory goes. Members of derived fixtures, such as the services, are destroyed
    // even earlier.
    test::TempDir dir;
    std::shared_ptr<Database> db;
    std::shared_ptr<FixedDeviceConfig> config = std::make_shared<FixedDeviceConfig>();
};

}  // namespace docservices
