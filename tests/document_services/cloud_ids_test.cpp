/*
 * Checks that writing a cloud id back to a stored document changes one column of one row. Each
 * document kind is an entry pairing a create function with an id setter, and the parameterized
 * tests run every entry through the same two scenarios on the fixture's database. Two plain tests
 * at the end cover the lookup of purchase invoices by supplier number and the order id of a
 * purchase return, which has its own setter. Rows are compared as whole JSON snapshots, so a stray
 * write to another column shows up as a difference.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/services/local/cashier_return_local_service.h"
#include "app/services/local/offers_invoice_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/purchase_invoice_local_service.h"
#include "app/services/local/purchase_return_local_service.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "document_services/services_fixture.h"

namespace docservices {
namespace {

// One document kind under test. The name ends up in the test's name, so it must be unique among
// the entries and hold only letters, digits and underscores.
struct CloudIdWrite {
    const char* name;
    const char* table;
    // The spelling differs by table: remoteId for purchase and sales invoices, remote_id for the
    // other four.
    const char* column;
    // Stores one document; it gets id 1.
    std::function<void(std::shared_ptr<Database>)> create;
    // Waits for the write to end, so a test may read the row straight after the call.
    std::function<void(std::shared_ptr<Database>, qint64 id, qint64 remoteId)> setRemoteId;
};

// Evaluated while GoogleTest registers the tests, before a fixture object exists; that is why the
// entries take the database as an argument instead of capturing it.
std::vector<CloudIdWrite> cloudIdWrites() {
    return {
        {"order", "cashier_invoices", "remote_id",
         [](std::shared_ptr<Database> db) {
             test::await(OrderLocalService(db).createNewOrder(orderRow(1)));
         },
         [](std::shared_ptr<Database> db, qint64 id, qint64 remoteId) {
             test::await(OrderLocalService(db).setRemoteId(id, remoteId));
         }},
        {"cashier_return", "cashier_invoice_returns", "remote_id",
         [](std::shared_ptr<Database> db) {
             test::await(
                 CashierReturnLocalService(db).createReturnInvoice(cashierReturnRow(1, "CI-7-1")));
         },
         [](std::shared_ptr<Database> db, qint64 id, qint64 remoteId) {
             test::await(CashierReturnLocalService(db).setRemoteId(id, remoteId));
         }},
        {"purchase_invoice", "purchase_invoices", "remoteId",
         [](std::shared_ptr<Database> db) {
             test::await(
                 PurchaseInvoiceLocalService(db).addPurchaseInvoice(purchaseInvoice("P-1")));
         },
         [](std::shared_ptr<Database> db, qint64 id, qint64 remoteId) {
             test::await(PurchaseInvoiceLocalService(db).setRemoteId(id, remoteId));
         }},
        {"purchase_return", "purchase_return_invoices", "remote_id",
         [](std::shared_ptr<Database> db) {
             test::await(PurchaseReturnLocalService(db).createReturnInvoice(
                 1, 9, 55, "100", "RET-100-1", {}, 1, 20.0));
         },
         [](std::shared_ptr<Database> db, qint64 id, qint64 remoteId) {
             test::await(PurchaseReturnLocalService(db).setRemoteId(id, remoteId));
         }},
        {"sales_invoice", "sales_invoices", "remoteId",
         [](std::shared_ptr<Database> db) {
             // The number is asked for anew on each call, since one test creates two invoices in
             // the same database.
             test::await(SalesInvoiceLocalService(db).addSalesInvoice(salesInvoice(freshSalesNumber())));
         },
         [](std::shared_ptr<Database> db, qint64 id, qint64 remoteId) {
             test::await(SalesInvoiceLocalService(db).setRemoteId(id, remoteId));
         }},
        {"quotation", "offers_invoices", "remote_id",
         [](std::shared_ptr<Database> db) {
             test::await(OffersInvoiceLocalService(db).addOffersInvoice(quotation("Q-1")));
         },
         [](std::shared_ptr<Database> db, qint64 id, qint64 remoteId) {
             test::await(OffersInvoiceLocalService(db).setRemoteId(id, remoteId));
         }},
    };
}

class CloudIdWriteTest : public ServicesTest, public ::testing::WithParamInterface<CloudIdWrite> {};

// The upload writes the id after its request; anything written to the row
// meanwhile (here a changed code) must survive, and no other row changes.
TEST_P(CloudIdWriteTest, WritesOnlyTheCloudIdColumnOfThatRow) {
    const CloudIdWrite& c = GetParam();
    const QString table = QString::fromLatin1(c.table);
    c.create(db);
    // The second document, id 2, is the bystander that must come through unchanged.
    c.create(db);
    exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET code = 'EDITED' WHERE id = 1"));
    // Taken after the edit, so the snapshot already holds EDITED and a setter that put another
    // code back would fail the comparison.
    Json expected = row(table, 1);
    const Json other = row(table, 2);
    ASSERT_FALSE(expected.is_null());

    c.setRemoteId(db, 1, 4321);

    // Only this field of the snapshot moves, so equality shows both that the id arrived and that
    // the other fields stayed.
    expected[c.column] = 4321;
    EXPECT_EQ(row(table, 1), expected);
    EXPECT_EQ(row(table, 2), other);
}

// A document deleted while its upload ran: the write completes and adds
// nothing.
TEST_P(CloudIdWriteTest, MissingRowCompletesAndWritesNothing) {
    const CloudIdWrite& c = GetParam();
    const QString table = QString::fromLatin1(c.table);
    c.create(db);
    const Json before = row(table, 1);

    // Only id 1 exists here, so 55 matches no row; a failure inside the service would come out of
    // the await as an exception.
    EXPECT_NO_THROW(c.setRemoteId(db, 55, 4321));

    // The count rules out an inserted row, and the comparison below rules out a write that landed
    // on the existing one.
    EXPECT_EQ(count(table), 1);
    EXPECT_EQ(row(table, 1), before);
}

INSTANTIATE_TEST_SUITE_P(Documents, CloudIdWriteTest, ::testing::ValuesIn(cloudIdWrites()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, PurchaseInvoicesBySupplierNumberMatchExactly) {
    PurchaseInvoiceLocalService invoices(db);
    // Ids follow the insertion order, so the two S-1 invoices get ids 1 and 4. S-10 would slip in
    // with a prefix match and s-1 with a match that ignores case.
    for (const char* number : {"S-1", "S-10", "s-1", "S-1", "S_1"})
        test::await(invoices.addPurchaseInvoice(purchaseInvoice(number)));

    const auto found = test::await(invoices.getBySupplierInvoiceNumber("S-1"));
    // Must stop the test on a wrong size, because the next lines index into the result.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].id, 1);
    EXPECT_EQ(found[1].id, 4);
    // The number is compared as text, never as a pattern.
    EXPECT_TRUE(test::await(invoices.getBySupplierInvoiceNumber("S-%")).isEmpty());
    EXPECT_TRUE(test::await(invoices.getBySupplierInvoiceNumber("")).isEmpty());
}

TEST_F(ServicesTest, PurchaseReturnOrderRemoteIdIsWrittenAlone) {
    PurchaseReturnLocalService returns(db);
    test::await(returns.createReturnInvoice(1, 9, 0, "100", "RET-100-1", {}, 1, 20.0));
    test::await(returns.createReturnInvoice(1, 9, 0, "100", "RET-100-2", {}, 1, 20.0));
    exec(QStringLiteral("UPDATE purchase_return_invoices SET code = 'EDITED' WHERE id = 2"));
    Json expected = row("purchase_return_invoices", 2);
    const Json other = row("purchase_return_invoices", 1);

    // Row 2 is the target and 55 does not exist. Both writes run before the checks, so one set of
    // comparisons covers the hit and the miss.
    test::await(returns.setOrderRemoteId(2, 88));
    test::await(returns.setOrderRemoteId(55, 88));

    expected["order_remote_id"] = 88;
    EXPECT_EQ(row("purchase_return_invoices", 2), expected);
    EXPECT_EQ(row("purchase_return_invoices", 1), other);
    EXPECT_EQ(count("purchase_return_invoices"), 2);
}

}  // namespace
}  // namespace docservices
