/*
 * Checks that each kind of saved document gets a code built from a prefix, the device id and the
 * row id, such as ST-7-99 for row 99 on device 7. One list holds a save per kind, and the tests
 * run it with a device id and without one, then read the database file through a separate
 * connection. An expense invoice may bring its own code, which is kept and needs no device id.
 */
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "app/core/utils/document_code.h"
#include "app/services/local/cashier_return_local_service.h"
#include "app/services/local/expense_invoice_local_service.h"
#include "app/services/local/inventory_session_local_service.h"
#include "app/services/local/offers_invoice_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/purchase_invoice_local_service.h"
#include "app/services/local/purchase_return_local_service.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "app/services/local/sales_return_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/local/stock_transfer_local_service.h"
#include "services_fixture.h"

namespace docservices {

namespace {

// One save of each kind that gets a code, with its table and prefix.
struct Save {
    QString table;
    QString prefix;
    // Must work twice in a row on one database, and must let the service's exception through,
    // since the test without a device id waits for it.
    std::function<void()> run;
};

}  // namespace

class DocumentCodes : public ServicesTest {
protected:
    // The lambdas capture the fixture and read db only when run, so they are valid only inside the
    // test that asked for the list.
    std::vector<Save> saves() {
        return {
            {"cashier_invoices", "CI",
             [this] { test::await(OrderLocalService(db).createNewOrder(orderRow(1))); }},
            {"sessions", "CS",
             [this] {
                 // One open session per employee: the last is closed first.
                 exec(
                     "UPDATE sessions SET end_date = '2025-03-05T12:00:00.000' "
                     "WHERE end_date IS NULL");
                 test::await(SessionsLocalService(db).startNewSession(1, 9, 100.0));
             }},
            {"cashier_invoice_returns", "CR",
             [this] {
                 test::await(CashierReturnLocalService(db).createReturnInvoice(
                     cashierReturnRow(1, "CI-7-1")));
             }},
            {"sales_invoices", "SI",
             [this] {
                 test::await(SalesInvoiceLocalService(db).addSalesInvoice(salesInvoice(freshSalesNumber())));
             }},
            {"sales_return_invoices", "SR",
             [this] {
                 test::await(
                     SalesReturnLocalService(db).createReturnInvoice(salesReturnRow(1, "S-1")));
             }},
            {"purchase_invoices", "PI",
             [this] {
                 // Both runs store the same supplier number, so the row id alone tells the two
                 // codes apart.
                 test::await(
                     PurchaseInvoiceLocalService(db).addPurchaseInvoice(purchaseInvoice("100")));
             }},
            {"purchase_return_invoices", "PR",
             [this] {
                 test::await(PurchaseReturnLocalService(db).createReturnInvoice(
                     1, 9, 55, "100", "RET-100-1", {}, 1, 20.0));
             }},
            {"offers_invoices", "QT",
             [this] {
                 test::await(
                     OffersInvoiceLocalService(db).addOffersInvoice(quotation("QUO-2025-001")));
             }},
            {"inventory_sessions", "IS",
             [this] {
                 // One open count per employee: the last is closed first.
                 exec(
                     "UPDATE inventory_sessions SET end_date = '2025-03-05T12:00:00.000', "
                     "status = 'closed'");
                 // The update above has no WHERE clause: on the first run it finds no rows, on the
                 // second it closes the count that would block this one.
                 test::await(InventorySessionLocalService(db).startNewSession(1, 9));
             }},
            {"stock_transfers", "ST",
             [this] { test::await(StockTransferLocalService(db).startNewTransfer(9, 1, "", 2)); }},
            {"expense_invoices", "EXP",
             [this] { test::await(ExpenseInvoiceLocalService(db).addExpenseInvoice(expense())); }},
        };
    }
};

TEST(DocumentCode, IsPrefixDeviceAndRowId) {
    // The row id is passed before the device id but comes last in the code: id 5 on device 12
    // gives ST-12-5.
    EXPECT_EQ(buildDocumentCode(DocumentCodePrefix::stockTransfer, 5, QStringLiteral("12")),
              QStringLiteral("ST-12-5"));
    EXPECT_EQ(buildDocumentCode(DocumentCodePrefix::cashierInvoice, 5, QStringLiteral("12")),
              QStringLiteral("CI-12-5"));
    // Without this refusal the code would be CI--5, which row 5 of another such device would
    // share.
    EXPECT_THROW(buildDocumentCode(DocumentCodePrefix::cashierInvoice, 5, QString()),
                 DeviceIdNotRegistered);
}

TEST_F(DocumentCodes, NoRegisteredSourceIsNoDeviceId) {
    // Empties the service registry, so the lookup finds no source to ask for a device id.
    getIt().reset();
    try {
        registeredDeviceId();
        FAIL() << "expected a failure";
    } catch (const DeviceIdNotRegistered& e) {
        // The wording counts as well as the type: the test of refused saves recognises this error
        // by its text.
        EXPECT_STREQ(e.what(), "Device ID is not registered");
    }
}

TEST_F(DocumentCodes, SaveDocumentCodeOfAMissingRowChangesNothing) {
    // The code is worked out from the id passed in, so it is returned even though no row 99 exists
    // to receive it.
    EXPECT_EQ(test::await(saveDocumentCode(db, 99, DocumentCodePrefix::stockTransfer,
                                           QStringLiteral("stock_transfers"))),
              QStringLiteral("ST-7-99"));
    EXPECT_EQ(count("stock_transfers"), 0);
}

TEST_F(DocumentCodes, EveryNewRowGetsPrefixDeviceAndId) {
    for (const Save& save : saves()) {
        SCOPED_TRACE(save.table.toStdString());
        save.run();
        // The second save shows that the last part follows the row id; after one save, a fixed 1
        // would pass too.
        save.run();
        const Rows rows = query("SELECT id, code FROM " + save.table + " ORDER BY id");
        ASSERT_EQ(rows.size(), 2u);
        for (const Json& r : rows)
            EXPECT_EQ(r["code"].get<QString>(),
                      save.prefix + "-7-" + QString::number(r["id"].get<qint64>()));
    }
    // A sales return stores its code in two columns, and they must agree.
    const Json salesReturn = query("SELECT code, return_code FROM sales_return_invoices").front();
    EXPECT_EQ(salesReturn["return_code"], salesReturn["code"]);
}

TEST_F(DocumentCodes, WithoutDeviceIdNothingIsWritten) {
    // Two ways to lack a device id, no value and an empty one; both must stop the save with the
    // same message.
    for (const auto& id : {std::optional<QString>(), std::optional<QString>(QString())}) {
        setDeviceId(id);
        for (const Save& save : saves()) {
            SCOPED_TRACE(save.table.toStdString());
            // The session and inventory entries run an update before their save, but that adds no
            // row, so equal counts still mean that nothing was inserted.
            const qint64 before = count(save.table);
            try {
                save.run();
                // Unlike FAIL, this does not leave the test, so the remaining kinds are still
                // tried.
                ADD_FAILURE() << "the save did not fail";
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "Device ID is not registered");
            }
            EXPECT_EQ(count(save.table), before);
        }
    }
    // The loop counts only the tables that hold codes; expense lines have a table of their own.
    EXPECT_EQ(count("expense_invoice_items"), 0);
}

TEST_F(DocumentCodes, ExpenseWithItsOwnCodeNeedsNoDeviceId) {
    // With the id gone, building a code anywhere along the way would throw, so success means the
    // given code was used directly.
    setDeviceId(std::nullopt);
    ExpenseInvoiceLocalService service(db);
    const auto saved = test::await(service.addExpenseInvoice(expense("EXP-M-1", 1)));
    EXPECT_EQ(saved.code, QStringLiteral("EXP-M-1"));
    EXPECT_EQ(row("expense_invoices", saved.id)["code"], "EXP-M-1");
}

TEST_F(DocumentCodes, ExpenseWithATakenCodeLeavesNothingBehind) {
    ExpenseInvoiceLocalService service(db);
    test::await(service.addExpenseInvoice(expense("EXP-M-1")));
    // The first save holds the code already, so the database refuses the second, and the checks
    // below make sure no part of it stays.
    EXPECT_THROW(test::await(service.addExpenseInvoice(expense("EXP-M-1", 2))), DatabaseError);
    EXPECT_EQ(count("expense_invoices"), 1);
    EXPECT_EQ(count("expense_invoice_items"), 0);
    // A count of one does not say which code the row has, so TEMP- codes are looked for
    // separately.
    EXPECT_EQ(
        query("SELECT COUNT(*) as n FROM expense_invoices WHERE code LIKE 'TEMP-%'").front()["n"],
        0);
}

TEST_F(DocumentCodes, TheFileSeenFromOutside) {
    for (const Save& save : saves()) save.run();
    ExpenseInvoiceModel withEmployee = expense("EXP-M-1", 2);
    // The employee carries a password on purpose: it gives the check on the employee column
    // something to catch.
    withEmployee.employee = EmployeeModel::fromJson(Json{{"id", 9},
                                                         {"name", "Sara"},
                                                         {"email", "s@x"},
                                                         {"password", "digest"},
                                                         {"job_employee_id", 1},
                                                         {"type", "cashier"}});
    test::await(ExpenseInvoiceLocalService(db).addExpenseInvoice(withEmployee));
    // Gives up the fixture's hold on the database before the file is opened separately. From here
    // on db is null, so a save from the list can no longer be run.
    db.reset();

    SQLite::Database file(dir.file(QStringLiteral("app_database.db")).toStdString(),
                          SQLite::OPEN_READONLY);
    // Anchored at both ends, so a TEMP- code or trailing text does not match. The prefixes repeat
    // the eleven in saves(), so a new kind has to be added in both places.
    const QRegularExpression codeForm(
        QStringLiteral("^(CI|CS|CR|SI|SR|PI|PR|QT|IS|ST|EXP)-7-[0-9]+$"));
    // The list is built again just for its table names; EXP-M-1 is left out of the query because a
    // code brought by the caller need not have this form.
    for (const Save& save : saves()) {
        SQLite::Statement codes(
            file, "SELECT code FROM " + save.table.toStdString() + " WHERE code <> 'EXP-M-1'");
        while (codes.executeStep())
            EXPECT_TRUE(
                codeForm.match(QString::fromStdString(codes.getColumn(0).getString())).hasMatch())
                << codes.getColumn(0).getString();
    }
    EXPECT_EQ(
        file.execAndGet("SELECT count(*) FROM expense_invoices WHERE code LIKE 'TEMP-%'").getInt(),
        0);
    // Searches for the JSON key with its quotes, so it is found whatever value it holds.
    EXPECT_EQ(file.execAndGet("SELECT count(*) FROM expense_invoices WHERE employee LIKE "
                              "'%\"password\"%'")
                  .getInt(),
              0);
    // Keeps the check above from passing on an empty column: exactly one expense, the one added
    // last, has an employee stored.
    EXPECT_EQ(file.execAndGet("SELECT count(*) FROM expense_invoices WHERE employee IS NOT NULL")
                  .getInt(),
              1);
    // Each save ran once, so sessions has a single row to read.
    const Json info =
        Json::parse(file.execAndGet("SELECT information_session FROM sessions").getString());
    ASSERT_TRUE(info.is_object());
    // Pins the number of keys in the stored session information; adding or dropping one means
    // changing this figure too.
    EXPECT_EQ(info.size(), 8u);
}

}  // namespace docservices
