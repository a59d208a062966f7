/*
 * Runs the local services for sales, purchases, quotations and expenses against a database and
 * checks what they store, find and number. The cases save documents through a service, then look
 * at them through the same service, the raw rows or the log. Several follow a document's upload
 * state: a saved one counts as not uploaded until it is written back with a remote id. Expected
 * codes such as SI-7-1 and fixed row ids belong to the first document saved in a case, so the
 * order of the saves matters. One table of functions puts six kinds of document through the same
 * check of updates.
 */
#include <gtest/gtest.h>

#include "app/services/local/cashier_return_local_service.h"
#include "app/services/local/expense_invoice_local_service.h"
#include "app/services/local/offers_invoice_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/purchase_invoice_local_service.h"
#include "app/services/local/purchase_return_local_service.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "app/services/local/sales_return_local_service.h"
#include "services_fixture.h"

namespace docservices {

namespace {

// Takes one text from each item and keeps the list's order, so a single comparison checks which
// documents came back, how many and in what order.
template <typename T, typename F>
QList<QString> texts(const QList<T>& list, F field) {
    QList<QString> out;
    for (const auto& item : list) out << field(item);
    return out;
}

}  // namespace

// --- sales ---

TEST_F(ServicesTest, SalesInvoiceSearchIsUsedAsGiven) {
    SalesInvoiceLocalService sales(db);
    auto page = test::await(sales.getInvoicesPaginated(1, ""));
    EXPECT_TRUE(page.items.isEmpty());
    // An empty table still has one page, not zero.
    EXPECT_EQ(page.numberOfPages, 1);

    test::await(sales.addSalesInvoice(salesInvoice("100")));
    test::await(sales.addSalesInvoice(salesInvoice("A 100")));
    test::await(sales.addSalesInvoice(salesInvoice("x'; DROP TABLE sales_invoices; --")));
    // The invoice number 7 has nothing in common with the search for 9876 below; only the
    // customer's phone, 0559876, can lead to this invoice.
    SalesInvoiceModel withCustomer = salesInvoice("7");
    withCustomer.customer = ClientModel::fromJson(
        Json{{"id", 4}, {"name", "Huda"}, {"phone", "0559876"}, {"type", "individual"}});
    test::await(sales.addSalesInvoice(withCustomer));

    auto numbers = [&](const QString& search) {
        return texts(test::await(sales.getInvoicesPaginated(1, search)).items,
                     [](const SalesInvoiceModel& s) { return s.invoiceNumber; });
    };
    EXPECT_EQ(numbers("").size(), 4);
    // The leading space is part of the search: it is found in \"A 100\" but not in \"100\". A
    // trimmed search would return both. The search of purchase invoices differs here, since it
    // does trim.
    EXPECT_EQ(numbers(" 100"), QList<QString>{"A 100"});
    // The quote is matched as plain text. If it ended the SQL string, the statement would break or
    // do something else instead of finding this one invoice.
    EXPECT_EQ(numbers("x'; DROP"), QList<QString>{"x'; DROP TABLE sales_invoices; --"});
    // The count is that of the search, 1, and not that of the four stored invoices.
    EXPECT_EQ(test::await(sales.getInvoicesPaginated(1, "x'; DROP")).count, 1);
    EXPECT_EQ(numbers("9876"), QList<QString>{"7"});
}

TEST_F(ServicesTest, SalesInvoiceUploadStateAndUpdates) {
    SalesInvoiceLocalService sales(db);
    test::await(sales.addSalesInvoice(salesInvoice(freshSalesNumber())));
    test::await(sales.addSalesInvoice(salesInvoice("2")));
    // A remote id of 0 is no remote id: the invoice must still count as waiting, which keeps the
    // count at 2.
    exec("UPDATE sales_invoices SET remoteId = 0 WHERE id = 1");
    EXPECT_EQ(test::await(sales.getNotUploadedCount()), 2);
    auto invoice = test::await(sales.getAllNotUploaded()).first();
    EXPECT_EQ(invoice.code, "SI-7-1");
    invoice.remoteId = 90;
    test::await(sales.updateSalesInvoice(invoice));
    EXPECT_EQ(test::await(sales.getNotUploadedCount()), 1);
}

// --- whole-row updates ---

namespace {

// Saves one document of its kind, reads it back and rewrites it with remote id
// 3: under its own id, or under `id` when one is given.
using Rewrite = std::function<void(std::shared_ptr<Database>, std::optional<qint64> id)>;

// Works on its own copy of the model, so the caller's stays as it was read. Without an id the
// model keeps the one it was saved under and the update finds its row; with 55 it points at a row
// that does not exist.
template <typename Model>
Model rewritten(Model model, std::optional<qint64> id) {
    if (id) model.id = *id;
    model.remoteId = 3;
    return model;
}

// One kind of document and what its update must say. Every call of rewrite first saves a new
// document, so the call with a missing id also adds a row, and only the update after it is to
// fail. The texts are compared word for word, so a changed message in a service has to be changed
// here too.
struct WholeRowUpdate {
    const char* name;
    Rewrite rewrite;
    // The failure of a rewrite under id 55, which no row has.
    const char* missingError;
    // The line logged after a rewrite, before the id; "" when none is.
    const char* updatedLine;
};

// Each function builds its own service on the database it is given and keeps nothing between
// calls. To cover another kind of document, add an entry that saves, reads back and rewrites; the
// test loops over whatever is listed.
std::vector<WholeRowUpdate> wholeRowUpdates() {
    return {
        {"order",
         [](std::shared_ptr<Database> db, std::optional<qint64> id) {
             OrderLocalService s(db);
             // The saved order comes straight back from the call that creates it. The other kinds
             // are read back from the list of documents not yet uploaded.
             const CashierInvoiceModel order = test::await(s.createNewOrder(orderRow(1)));
             test::await(s.updateOrderItem(rewritten(order, id)));
         },
         "Failed to update order: No order found with id 55", ""},
        {"cashier return",
         [](std::shared_ptr<Database> db, std::optional<qint64> id) {
             CashierReturnLocalService s(db);
             test::await(s.createReturnInvoice(cashierReturnRow(1, "CI-7-1")));
             // first() needs a list that is not empty, so the return just created must be among
             // those of session 1. The first rewrite gives its document a remote id, which takes
             // it off this list; the second call then finds the one it has just saved.
             test::await(s.updateReturnInvoice(
                 rewritten(test::await(s.getNotUploadedBySession(1)).first(), id)));
         },
         "Failed to update return invoice: No return invoice found with id 55", ""},
        {"purchase return",
         [](std::shared_ptr<Database> db, std::optional<qint64> id) {
             PurchaseReturnLocalService s(db);
             // The 55 here is an argument of the return and not its row id, so it has no bearing
             // on the missing id 55 of the error text.
             test::await(s.createReturnInvoice(1, 9, 55, "100", "RET-100-1", {}, 1, 20.0));
             test::await(
                 s.updateReturnInvoice(rewritten(test::await(s.getAllNotUploaded()).first(), id)));
         },
         "Failed to update purchase return invoice: No purchase return invoice found with id 55",
         ""},
        {"sales invoice",
         [](std::shared_ptr<Database> db, std::optional<qint64> id) {
             SalesInvoiceLocalService s(db);
             test::await(s.addSalesInvoice(salesInvoice(freshSalesNumber())));
             test::await(
                 s.updateSalesInvoice(rewritten(test::await(s.getAllNotUploaded()).first(), id)));
         },
         "Failed to update sales invoice: No sales invoice found with id 55",
         "SalesInvoiceLocalService: Sales invoice updated: "},
        {"purchase invoice",
         [](std::shared_ptr<Database> db, std::optional<qint64> id) {
             PurchaseInvoiceLocalService s(db);
             test::await(s.addPurchaseInvoice(purchaseInvoice("P-1")));
             test::await(s.updatePurchaseInvoice(
                 rewritten(test::await(s.getAllNotUploaded()).first(), id)));
         },
         "Failed to update purchase invoice: No purchase invoice found with id 55",
         "PurchaseInvoiceLocalService: Purchase invoice updated: "},
        {"quotation",
         [](std::shared_ptr<Database> db, std::optional<qint64> id) {
             OffersInvoiceLocalService s(db);
             test::await(s.addOffersInvoice(quotation("QUO-2025-001")));
             test::await(
                 s.updateOffersInvoice(rewritten(test::await(s.getAllNotUploaded()).first(), id)));
         },
         "Failed to update offers invoice: No offers invoice found with id 55",
         "OffersInvoiceLocalService: Offers invoice updated: "},
    };
}

}  // namespace

// A rewrite that matches no row used to pass (and log) as a save, so the
// caller never learnt that its document was gone.
TEST_F(ServicesTest, AWholeRowUpdateOfAMissingRowFailsAndLogsNoSuccess) {
    for (const WholeRowUpdate& update : wholeRowUpdates()) {
        SCOPED_TRACE(update.name);
        LogLines log;
        // First the update that succeeds: each kind's first document has id 1, which is the id
        // expected at the end of the logged line.
        update.rewrite(db, std::nullopt);
        const QString updated = QString::fromUtf8(update.updatedLine);
        if (!updated.isEmpty()) {
            // This also guards the check for 55 further down. If the wording in the table no
            // longer matched the log, a count of 0 there would prove nothing, but this count of 1
            // would already have failed.
            EXPECT_EQ(log.count(updated + "1"), 1);
        }
        try {
            // Saving the second document must work as before. Were it to throw, the catch would
            // take that too, but the comparison of the message would tell it from the expected
            // failure.
            update.rewrite(db, 55);
            ADD_FAILURE() << "the update of a missing row passed";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), update.missingError);
        }
        if (!updated.isEmpty()) {
            EXPECT_EQ(log.count(updated + "55"), 0);
        }
    }
}

TEST_F(ServicesTest, SalesReturnsOfTheSessionAndBranch) {
    SalesReturnLocalService returns(db);
    test::await(returns.createReturnInvoice(salesReturnRow(1, "S-1")));
    // The same invoice number with 2 as the last argument must not find the return saved for 1. A
    // number alone does not identify an invoice here.
    EXPECT_TRUE(test::await(returns.getReturnInvoicesForInvoice(1, "S-1", 2)).isEmpty());
    const auto list = test::await(returns.getReturnInvoicesForInvoice(1, "S-1", 1));
    ASSERT_EQ(list.size(), 1);
    // Both fields carry the code given on saving, so a reader may use either.
    EXPECT_EQ(list[0].returnCode, "SR-7-1");
    EXPECT_EQ(list[0].code, "SR-7-1");
}

// --- purchases ---

TEST_F(ServicesTest, PurchaseReturnNumbers) {
    PurchaseReturnLocalService returns(db);
    // Despite its name the method returns the next free number and not the largest one in use: 1
    // while the invoice has no returns.
    EXPECT_EQ(test::await(returns.getMaxReturnReturnCode("100")), 1);
    test::await(returns.createReturnInvoice(1, 9, 55, "100", "RET-100-1", {}, 1, 20.0));
    // Another branch and session count too.
    test::await(returns.createReturnInvoice(2, 9, 55, "100", "RET-100-3", {}, 8, 20.0));
    test::await(returns.createReturnInvoice(1, 9, 55, "100", "NODASH", {}, 1, 20.0));
    test::await(returns.createReturnInvoice(1, 9, 56, "200", "RET-200-9", {}, 1, 20.0));
    // The largest ending for invoice 100 is the 3 of RET-100-3, so the next is 4, although only
    // two of its returns are numbered. NODASH has no number and is passed over. RET-200-9 belongs
    // to another invoice; counted in, it would have made this 10.
    EXPECT_EQ(test::await(returns.getMaxReturnReturnCode("100")), 4);
    // NODASH adds nothing to the numbering but is still a return of this invoice, hence three.
    EXPECT_EQ(test::await(returns.getReturnInvoicesForInvoice("100")).size(), 3);

    test::await(returns.createReturnInvoice(1, 9, 57, "300", "RET-300-X", {}, 1, 20.0));
    // An ending that is no number counts as none, so the numbering starts at 1 instead of failing.
    EXPECT_EQ(test::await(returns.getMaxReturnReturnCode("300")), 1);

    // The call passes no reason, yet the row has one: the service fills it in.
    EXPECT_EQ(row("purchase_return_invoices", 1)["reason"], "damaged");
    EXPECT_EQ(row("purchase_return_invoices", 1)["code"], "PR-7-1");
    // Five returns were saved in all: three for invoice 100 and one each for 200 and 300.
    EXPECT_EQ(test::await(returns.getNotUploadedCount()), 5);
    auto first = test::await(returns.getAllNotUploaded()).first();
    first.remoteId = 3;
    test::await(returns.updateReturnInvoice(first));
    EXPECT_EQ(test::await(returns.getNotUploadedCount()), 4);
}

TEST_F(ServicesTest, PurchaseInvoiceFilters) {
    PurchaseInvoiceLocalService purchases(db);
    test::await(purchases.addPurchaseInvoice(purchaseInvoice("P-1", 1)));
    test::await(purchases.addPurchaseInvoice(purchaseInvoice("P-12", 12)));
    test::await(purchases.addPurchaseInvoice(purchaseInvoice("P-21", 21)));
    PurchaseInvoiceModel late = purchaseInvoice("P-late", 1);
    // Midnight of 6 March is one minute past the upper limit of 23:59 on 5 March used below, so
    // the limit has to be compared with the time and not merely the month.
    late.creationDate = test::local(2025, 3, 6, 0, 0);
    test::await(purchases.addPurchaseInvoice(late));

    // An empty branch means all branches, and without an end date the list is open towards later
    // invoices.
    auto numbers = [&](std::optional<qint64> branch, const QString& search,
                       std::optional<QDateTime> to = std::nullopt) {
        return texts(
            test::await(purchases.getInvoicesPaginated(branch, std::nullopt, 1, search, to)).items,
            [](const PurchaseInvoiceModel& p) { return p.supplierInvoiceNumber; });
    };
    // A search of nothing but spaces counts as no search. The list begins with the invoice saved
    // last.
    EXPECT_EQ(numbers(std::nullopt, "   "), (QList<QString>{"P-late", "P-21", "P-12", "P-1"}));
    EXPECT_EQ(numbers(1, ""), (QList<QString>{"P-late", "P-1"}));
    EXPECT_EQ(numbers(1, "", test::local(2025, 3, 5, 23, 59)), QList<QString>{"P-1"});
    // The search is trimmed and ignores case, so it looks for p-1 anywhere in the number. P-1 and
    // P-12 contain it; P-21 and P-late do not.
    EXPECT_EQ(numbers(std::nullopt, " p-1 "), (QList<QString>{"P-12", "P-1"}));

    EXPECT_EQ(test::await(purchases.getNotUploadedCount()), 4);
    EXPECT_EQ(test::await(purchases.getAllPurchaseInvoices()).size(), 4);
    auto invoice = test::await(purchases.getAllNotUploaded()).first();
    // The upload list starts with the oldest invoice, the reverse of the page checked above, so
    // documents are handed out in the order they were saved.
    EXPECT_EQ(invoice.code, "PI-7-1");
    invoice.remoteId = 10;
    test::await(purchases.updatePurchaseInvoice(invoice));
    EXPECT_EQ(test::await(purchases.getNotUploadedCount()), 3);
}

// --- quotations ---

struct NumberCase {
    // The quotation numbers saved before the next one is asked for. An empty list stands for a
    // database without quotations.
    std::vector<const char*> stored;
    const char* next;
};

class NextQuotationNumber : public ServicesTest,
                            public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NextQuotationNumber, FollowsTheLargestOfTheYear) {
    OffersInvoiceLocalService offers(db);
    for (const char* number : GetParam().stored)
        test::await(offers.addOffersInvoice(quotation(number)));
    // The year is passed in, so the expected numbers do not depend on the day the test runs.
    EXPECT_EQ(test::await(offers.generateNextInvoiceNumber(2025)), GetParam().next);
}

// Numbers are padded to at least three digits, which is no upper limit: 009 leads to 010 and 999
// to 1000. Another year's 050 does not count, so 2025 starts at 001. In the last case neither
// number fits the pattern: 12A does not end in a plain number and the other has a lower-case
// prefix. Reading them loosely would give 013 or 008 instead of 001.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextQuotationNumber,
    ::testing::Values(NumberCase{{}, "QUO-2025-001"},
                      NumberCase{{"QUO-2025-001", "QUO-2025-002", "QUO-2025-003", "QUO-2025-004",
                                  "QUO-2025-005", "QUO-2025-006", "QUO-2025-007", "QUO-2025-008",
                                  "QUO-2025-009"},
                                 "QUO-2025-010"},
                      NumberCase{{"QUO-2025-999"}, "QUO-2025-1000"},
                      NumberCase{{"QUO-2024-050"}, "QUO-2025-001"},
                      NumberCase{{"QUO-2025-12A", "quo-2025-007"}, "QUO-2025-001"}));

TEST_F(ServicesTest, QuotationSearchAndUploadState) {
    OffersInvoiceLocalService offers(db);
    test::await(offers.addOffersInvoice(quotation("QUO-2025-001", "for the hotel")));
    test::await(offers.addOffersInvoice(quotation("QUO-2025-002", "o'clock; sharp")));
    auto numbers = [&](const QString& search) {
        return texts(test::await(offers.getInvoicesPaginated(1, search)).items,
                     [](const OffersInvoiceModel& o) { return o.invoiceNumber; });
    };
    // The word is in the text given with the first quotation, not in its number, and is found
    // whatever its case.
    EXPECT_EQ(numbers("HOTEL"), QList<QString>{"QUO-2025-001"});
    // The quote and the semicolon are searched for as they stand and must not end the SQL text or
    // the statement.
    EXPECT_EQ(numbers("o'clock;"), QList<QString>{"QUO-2025-002"});
    EXPECT_EQ(numbers("").size(), 2);

    EXPECT_EQ(test::await(offers.getNotUploadedCount()), 2);
    auto offer = test::await(offers.getAllNotUploaded()).first();
    EXPECT_EQ(offer.code, "QT-7-1");
    offer.remoteId = 4;
    test::await(offers.updateOffersInvoice(offer));
    EXPECT_EQ(test::await(offers.getNotUploadedCount()), 1);
}

// --- expenses ---

TEST_F(ServicesTest, ExpenseLinesAndColumns) {
    ExpenseInvoiceLocalService expenses(db);
    const auto saved = test::await(expenses.addExpenseInvoice(expense({}, 3)));
    // The code ends in the row id, which exists only once the row is inserted, so the saved model
    // has to be the one returned by the service and not the one passed in.
    EXPECT_EQ(saved.code, "EXP-7-" + QString::number(saved.id));
    ASSERT_EQ(saved.items.size(), 3);
    // Lines are numbered from 1, so the third line at index 2 has local id 3.
    EXPECT_EQ(saved.items[2].localId, 3);

    ExpenseInvoiceModel withPeople = expense();
    withPeople.branch = BranchModel::fromJson(Json{{"id", 1}, {"name", "Main"}});
    EmployeeModel employee;
    employee.id = 9;
    employee.name = "Sara";
    // The employee is stored inside the invoice as JSON text. This value is set so that the query
    // below can show that it is left out there.
    employee.password = "secret-digest";
    withPeople.employee = employee;
    const auto second = test::await(expenses.addExpenseInvoice(withPeople));

    const auto all = test::await(expenses.getAllExpenseInvoices());
    ASSERT_EQ(all.size(), 2);
    // The newest invoice comes first, so the one with three lines is at index 1. The second has
    // none, which also shows that lines are not handed to the wrong invoice.
    EXPECT_EQ(all[0].id, second.id);
    EXPECT_TRUE(all[0].items.isEmpty());
    ASSERT_EQ(all[1].items.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[1].items[i].localId, i + 1);
        EXPECT_EQ(all[1].items[i].name, QStringLiteral("line %1").arg(i + 1));
    }
    const Json first = row("expense_invoices", saved.id);
    // A missing branch or employee is stored as SQL NULL and not as the JSON text \"null\", so IS
    // NULL works in queries.
    EXPECT_TRUE(first["branch"].is_null());
    EXPECT_TRUE(first["employee"].is_null());
    EXPECT_EQ(first["expense_date"], "2025-03-05");
    // The search is for the key and not for its value, so a password stored as null or empty would
    // fail the check as well.
    EXPECT_EQ(query("SELECT COUNT(*) as n FROM expense_invoices WHERE employee LIKE '%password%'")
                  .front()["n"],
              0);
    // The whole type is kept as JSON text, empty names included. The comparison is exact, so the
    // order of the keys counts too.
    EXPECT_EQ(
        query("SELECT expense_type FROM expense_invoice_items LIMIT 1").front()["expense_type"],
        R"({"id":3,"name_ar":"","name_en":"","is_active":true,"sort":0})");
}

TEST_F(ServicesTest, ExpenseSyncMarks) {
    ExpenseInvoiceLocalService expenses(db);
    const auto saved = test::await(expenses.addExpenseInvoice(expense()));
    // A failed upload only leaves its reason on the invoice. It stays in the list and in the
    // count, so it can be tried again.
    test::await(expenses.markFailed(saved.id, "timeout"));
    auto pending = test::await(expenses.getAllNotUploaded());
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].syncError, "timeout");
    EXPECT_EQ(test::await(expenses.getNotUploadedCount()), 1);

    LogLines log;
    test::await(expenses.markSynced(saved.id, 321));
    EXPECT_TRUE(test::await(expenses.getAllNotUploaded()).isEmpty());
    // Success takes the invoice off the list and also clears the earlier error; otherwise the row
    // would go on showing \"timeout\" after it was synced.
    EXPECT_TRUE(row("expense_invoices", saved.id)["sync_error"].is_null());
    EXPECT_EQ(log.count(QStringLiteral("ExpenseInvoiceLocalService.markSynced: Expense invoice "
                                       "synced: local=%1 remote=321")
                            .arg(saved.id)),
              1);
}

}  // namespace docservices
