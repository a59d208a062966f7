/*
 * Gives upload tests a way to fill a database with documents and to build the set of services the
 * upload run works on. Documents writes mostly through the local services and hands back row ids,
 * which a test passes on to later calls (a session id to an order, a count id to its closing) or
 * uses to read the row back. Parent rows come first: people and branches, then sessions, then what
 * belongs to them. repositoryServices builds its own service objects, so the two sides meet only
 * in the database they are both given.
 */
#pragma once

#include <QCoroTask>
#include <memory>
#include <optional>
#include <utility>

#include "app/data/api/dio_client.h"
#include "app/data/database/database.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/inventory_session_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/repository/config_repository.h"
#include "app/repository/sync_repository.h"
#include "app/services/api/sync_api_service.h"
#include "app/services/local/cashier_return_local_service.h"
#include "app/services/local/expense_invoice_local_service.h"
#include "app/services/local/inventory_session_item_local_service.h"
#include "app/services/local/inventory_session_local_service.h"
#include "app/services/local/offers_invoice_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/purchase_invoice_local_service.h"
#include "app/services/local/purchase_return_local_service.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "app/services/local/sales_return_local_service.h"
#include "app/services/local/session_totals_delta.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/local/stock_transfer_item_local_service.h"
#include "app/services/local/stock_transfer_local_service.h"
#include "document_services/services_fixture.h"
#include "helper/clock.h"

// Documents made the way the screens store them, and the upload run's
// services over one database file.
namespace upload {

// The local services of one database file, as the run uses them.
struct LocalServices {
    // The handle is copied into each service rather than moved, so they all share one Database and
    // a row written through one can be read through another.
    explicit LocalServices(std::shared_ptr<Database> db)
        : sessions(std::make_shared<SessionsLocalService>(db)),
          orders(std::make_shared<OrderLocalService>(db)),
          cashierReturns(std::make_shared<CashierReturnLocalService>(db)),
          purchaseInvoices(std::make_shared<PurchaseInvoiceLocalService>(db)),
          purchaseReturns(std::make_shared<PurchaseReturnLocalService>(db)),
          salesInvoices(std::make_shared<SalesInvoiceLocalService>(db)),
          salesReturns(std::make_shared<SalesReturnLocalService>(db)),
          offers(std::make_shared<OffersInvoiceLocalService>(db)),
          expenses(std::make_shared<ExpenseInvoiceLocalService>(db)),
          counts(std::make_shared<InventorySessionLocalService>(db)),
          countItems(std::make_shared<InventorySessionItemLocalService>(db)),
          transfers(std::make_shared<StockTransferLocalService>(db)),
          transferItems(std::make_shared<StockTransferItemLocalService>(db)) {}

    std::shared_ptr<SessionsLocalService> sessions;
    std::shared_ptr<OrderLocalService> orders;
    std::shared_ptr<CashierReturnLocalService> cashierReturns;
    std::shared_ptr<PurchaseInvoiceLocalService> purchaseInvoices;
    std::shared_ptr<PurchaseReturnLocalService> purchaseReturns;
    std::shared_ptr<SalesInvoiceLocalService> salesInvoices;
    std::shared_ptr<SalesReturnLocalService> salesReturns;
    std::shared_ptr<OffersInvoiceLocalService> offers;
    std::shared_ptr<ExpenseInvoiceLocalService> expenses;
    // Counts and transfers each take two services: one for the header row, one for its lines,
    // which are stored under the header's id.
    std::shared_ptr<InventorySessionLocalService> counts;
    std::shared_ptr<InventorySessionItemLocalService> countItems;
    std::shared_ptr<StockTransferLocalService> transfers;
    std::shared_ptr<StockTransferItemLocalService> transferItems;
};

// Makes documents the way the screens' repositories store them. Employees 9
// and 10 and branches 1 and 2 exist; the clock is fixed by the caller.
class Documents {
public:
    // Only wires up the services; no rows are inserted until addPeople or one of the document
    // methods is called.
    explicit Documents(std::shared_ptr<Database> db) : db(db), s(db) {}

    // Inserts straight into the tables with fixed ids, because the methods below refer to employee
    // 9 and branches 1 and 2 by number.
    void addPeople() {
        // Spelling out the type of the first pair is enough: the list's element type is deduced
        // from it, and the second pair converts to that type.
        for (const auto& [id, name] : {std::pair<qint64, const char*>{9, "Sara"}, {10, "Omar"}}) {
            test::await(
                db->insert(QStringLiteral("employees"), Json{{"id", id},
                                                             {"name", name},
                                                             {"email", std::string(name) + "@x"},
                                                             {"password", "digest"},
                                                             {"job_employee_id", 1}}));
        }
        for (const auto& [id, name] : {std::pair<qint64, const char*>{1, "Main"}, {2, "Harbour"}})
            test::await(db->insert(QStringLiteral("branches"), Json{{"id", id}, {"name", name}}));
    }

    // The id of a new session of employee 9 in branch 1; closed when asked.
    qint64 session(bool closed) {
        test::await(s.sessions->startNewSession(1, 9, 100.0));
        // The id is read back from the table, so this must directly follow the insert, before
        // another session is added.
        const qint64 id = lastId("sessions");
        if (closed) {
            // Closes one hour (3600 s) after the clock's current time, so the closing time is
            // reproducible as long as the caller keeps the clock fixed.
            test::await(s.sessions->closeSession(id, 150.0, Clock::now().addSecs(3600)));
        }
        return id;
    }
    // Without a delta the service receives nullopt; with one, the delta is moved into the same
    // call that creates the order. The id comes from the returned order, so no lastId lookup is
    // needed.
    qint64 order(qint64 sessionId, const QString& number,
                 std::optional<SessionTotalsDelta> delta = std::nullopt) {
        return test::await(s.orders->createNewOrder(docservices::orderRow(sessionId, 1, number),
                                                    std::move(delta)))
            .id;
    }
    qint64 cashierReturn(qint64 sessionId, const QString& originalCode) {
        test::await(s.cashierReturns->createReturnInvoice(
            docservices::cashierReturnRow(sessionId, originalCode)));
        return lastId("cashier_invoice_returns");
    }
    // The invoice gets exactly one line, variable 31 of product 30 with quantity 2, replacing
    // whatever items the prepared model held.
    qint64 purchaseInvoice(const QString& supplierNumber) {
        PurchaseInvoiceModel invoice = docservices::purchaseInvoice(supplierNumber);
        PurchaseItemDto item;
        item.product.id = 30;
        item.variable.id = 31;
        item.quantity = Num(qint64{2});
        invoice.items = {item};
        test::await(s.purchaseInvoices->addPurchaseInvoice(invoice));
        return lastId("purchase_invoices");
    }
    // A return made before its invoice had a cloud id (order_remote_id 0).
    qint64 purchaseReturn(const QString& supplierNumber, qint64 orderRemoteId = 0) {
        // Counts the returns of all suppliers, not just this one, so that repeated calls get
        // different numbers: a first return for A is RET-A-1, and a following one for B is
        // RET-B-2.
        const qint64 n = count("purchase_return_invoices") + 1;
        test::await(s.purchaseReturns->createReturnInvoice(
            1, 9, orderRemoteId, supplierNumber,
            QStringLiteral("RET-%1-%2").arg(supplierNumber).arg(n), {}, 1, 20.0));
        return lastId("purchase_return_invoices");
    }
    qint64 salesInvoice(const QString& number) {
        test::await(s.salesInvoices->addSalesInvoice(docservices::salesInvoice(number)));
        return lastId("sales_invoices");
    }
    qint64 salesReturn(qint64 sessionId) {
        test::await(
            s.salesReturns->createReturnInvoice(docservices::salesReturnRow(sessionId, "1")));
        return lastId("sales_return_invoices");
    }
    qint64 quotation(const QString& number) {
        test::await(s.offers->addOffersInvoice(docservices::quotation(number)));
        return lastId("offers_invoices");
    }
    // Employee 9 is the default; passing nullopt leaves the invoice's employee as the prepared
    // model has it. Only the employee's id is filled in.
    qint64 expense(std::optional<qint64> employeeId = 9) {
        ExpenseInvoiceModel invoice = docservices::expense({}, 1);
        if (employeeId) {
            EmployeeModel employee;
            employee.id = *employeeId;
            invoice.employee = employee;
        }
        return test::await(s.expenses->addExpenseInvoice(invoice)).id;
    }
    // A count of `items` lines (variables 1000, 1001, ... counted 10 against 8).
    qint64 inventoryCount(int items, bool closed) {
        const qint64 id = test::await(s.counts->startNewSession(1, 9));
        // Each line has its own variable id, so the upserts add lines instead of updating one: 3
        // items give 1000, 1001 and 1002, and 0 gives a count with no lines.
        for (int i = 0; i < items; ++i) test::await(s.countItems->upsertItem(10, 8, 1000 + i, id));
        // Closing comes last, so the lines are already stored when the count is closed.
        if (closed) closeCount(id);
        return id;
    }
    // Also usable on its own, to close a count that a test first left open. Only the id is set on
    // the model passed in; its other fields keep their defaults.
    void closeCount(qint64 id) {
        InventorySessionModel count;
        count.id = id;
        test::await(s.counts->closeSession(count));
    }
    // Lines get ids from 2000 upwards, apart from the 1000s used by inventoryCount: 2 lines give
    // 2000 and 2001.
    qint64 transfer(int lines, bool submitted) {
        const qint64 id = test::await(s.transfers->startNewTransfer(9, 1, QString(), 2));
        for (int i = 0; i < lines; ++i) test::await(s.transferItems->upsertItem(2000 + i, 3, id));
        if (submitted) {
            // submitTransfer takes the whole record, not an id, so it is loaded again after the
            // lines are in. The row was created above, which is why the result is dereferenced
            // directly.
            const auto transfer = test::await(s.transfers->getById(id));
            test::await(s.transfers->submitTransfer(*transfer));
        }
        return id;
    }

    // Takes the highest id as the newest row, which holds while ids grow with each insert. The
    // table needs at least one row: MAX over an empty table is NULL, which is not a number to
    // return.
    qint64 lastId(const QString& table) {
        const Rows rows =
            test::await(db->query(QStringLiteral("SELECT MAX(id) AS id FROM ") + table));
        return rows.front()["id"].get<qint64>();
    }
    // Both arguments become part of the SQL text, so where must be a complete condition. The
    // default "1" is true for every row and counts the whole table. COUNT yields one row even when
    // nothing matches, so front() has something to read.
    qint64 count(const QString& table, const QString& where = QStringLiteral("1")) {
        const Rows rows = test::await(db->query(QStringLiteral("SELECT COUNT(*) AS n FROM ") +
                                                table + QStringLiteral(" WHERE ") + where));
        return rows.front()["n"].get<qint64>();
    }
    // Returns the full row keyed by column name, or a null Json if no row has this id, so a test
    // can also check that a row is gone.
    Json row(const QString& table, qint64 id) {
        const Rows rows = test::await(db->query(
            QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {id}));
        return rows.empty() ? Json() : rows.front();
    }

    // The same handle the services in s hold, kept for the direct inserts and queries that go
    // round them.
    std::shared_ptr<Database> db;
    LocalServices s;
};

// Everything the run needs over one fresh database file, with the client's
// time-outs shortened.
inline SyncRepository::Services repositoryServices(std::shared_ptr<Database> db,
                                                   std::shared_ptr<DioClient> client,
                                                   std::shared_ptr<ConfigRepository> config) {
    // Goes out of scope on return, but the shared pointers copied below keep the services alive.
    LocalServices local(db);
    SyncRepository::Services s;
    s.db = db;
    // The client is moved in as the caller configured it; nothing is set on it here.
    s.api = std::make_shared<SyncApiService>(std::move(client));
    s.config = std::move(config);
    s.sessions = local.sessions;
    s.orders = local.orders;
    s.cashierReturns = local.cashierReturns;
    s.purchaseInvoices = local.purchaseInvoices;
    s.purchaseReturns = local.purchaseReturns;
    s.salesInvoices = local.salesInvoices;
    // Some names differ between the two structs: offers, expenses, counts and transfers here
    // become offersInvoices, expenseInvoices, inventorySessions and stockTransfers.
    s.offersInvoices = local.offers;
    s.expenseInvoices = local.expenses;
    s.inventorySessions = local.counts;
    s.inventoryItems = local.countItems;
    s.stockTransfers = local.transfers;
    s.stockTransferItems = local.transferItems;
    return s;
}

}  // namespace upload
