/*
 * Runs the repositories behind the back-office forms against the fixture's local database and
 * checks branch lists, search limits, failing reads and what a save logs. A test seeds rows with
 * the fixture's helpers, calls a repository and waits with test::await, or takes the error text
 * with failureOf. Failing reads are made by dropping tables, so calls that need a table have to
 * come before its drop.
 */
#include "app/models/offers_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/repository/inventory_session_repository.h"
#include "app/repository/offers_invoice_repository.h"
#include "app/repository/purchase_invoice_repository.h"
#include "app/repository/sales_invoice_repository.h"
#include "app/repository/stock_transfer_repository.h"
#include "repo_fixture.h"

namespace {

using repotest::failureOf;

class BackOffice : public repotest::RepoTest {
protected:
    // The base SetUp has to run first, because branch 3 is added to what it prepares. The branch
    // is inactive but linked to employee 1, so only the active filter can keep it out of a list.
    void SetUp() override {
        RepoTest::SetUp();
        branch(3, "Closed", false);
        link(1, 3);
    }
    std::shared_ptr<SalesInvoiceRepository> sales() { return get<SalesInvoiceRepository>(); }
    std::shared_ptr<PurchaseInvoiceRepository> purchases() {
        return get<PurchaseInvoiceRepository>();
    }
    std::shared_ptr<OffersInvoiceRepository> offers() { return get<OffersInvoiceRepository>(); }

    // Keeps the repository's order, so the comparisons below check the order of the branches as
    // well as their ids.
    static QList<qint64> ids(const QList<BranchModel>& branches) {
        QList<qint64> out;
        for (const auto& b : branches) out << b.id;
        return out;
    }
};

TEST_F(BackOffice, OnlyTheQuotationFormOffersInactiveBranches) {
    EXPECT_EQ(ids(test::await(offers()->getBranchesForEmployee())), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(ids(test::await(sales()->getBranchesForEmployee())), (QList<qint64>{1, 2}));
    EXPECT_EQ(ids(test::await(purchases()->getBranchesForEmployee())), (QList<qint64>{1, 2}));
    signOut();
    EXPECT_TRUE(test::await(offers()->getBranchesForEmployee()).isEmpty());
    EXPECT_TRUE(test::await(sales()->getBranchesForEmployee()).isEmpty());
}

TEST_F(BackOffice, EachFormSearchesProductsUpToItsLimit) {
    category(1, "Drinks", 1);
    // 60 products are more than the largest limit of 50, so the sizes below show the limits and
    // not the number of rows.
    for (int i = 1; i <= 60; ++i) product(i, 1, 1);
    test::LogCapture log;
    EXPECT_EQ(test::await(sales()->searchProducts({}, 1)).size(), 50);
    EXPECT_EQ(test::await(purchases()->searchProducts({}, 1)).size(), 50);
    EXPECT_EQ(test::await(offers()->searchProducts({}, 1)).size(), 10);
    EXPECT_EQ(test::await(get<InventorySessionRepository>()->searchProducts(1, {})).size(), 30);
    EXPECT_EQ(test::await(get<StockTransferRepository>()->searchProducts(1, {})).size(), 30);
    // The products are all in branch 1, so a search in branch 2 finds none.
    EXPECT_TRUE(test::await(sales()->searchProducts({}, 2)).isEmpty());
    // The search text goes into the log as it is, placeholders included.
    test::await(sales()->searchProducts(QStringLiteral("%2x"), 1));
    // If the query were filled in by a first QString::arg call and the branch by a second, the %2
    // in the query would be replaced too and the log would read 1x.
    EXPECT_TRUE(
        log.has("SalesInvoiceRepository.searchProducts: Searching Products for query: "
                "%2x, branchId: 1"));
}

TEST_F(BackOffice, FailingReadsAreEmptyWhereTheFormsExpectItAndPassedOnElsewhere) {
    sql("DROP TABLE clients");
    EXPECT_TRUE(test::await(sales()->searchCustomers("a")).isEmpty());
    EXPECT_FALSE(failureOf(offers()->searchCustomers("a")).isEmpty());

    sql("DROP TABLE purchase_invoices");
    test::LogCapture log;
    EXPECT_FALSE(
        failureOf(purchases()->getPurchaseInvoices(std::nullopt, std::nullopt, 1, {}, std::nullopt))
            .isEmpty());
    // The expected text stops after the colon, so the check does not depend on the database's own
    // error wording.
    EXPECT_TRUE(
        log.has("PurchaseInvoiceRepository.getPurchaseInvoices: Failed to get purchase "
                "invoices: "));

    sql("DROP TABLE delegates");
    EXPECT_TRUE(test::await(offers()->searchDelegates("a")).isEmpty());
    sql("DROP TABLE payment_methods");
    EXPECT_TRUE(test::await(offers()->getPaymentMethods()).isEmpty());
    // The roles are swapped compared with the customer search: here the quotation form gets an
    // empty list and the sales form gets the error.
    EXPECT_FALSE(failureOf(sales()->getPaymentMethods()).isEmpty());
}

TEST_F(BackOffice, SavesLogAndPassTheDeviceFailureOn) {
    OffersInvoiceModel quotation;
    quotation.invoiceNumber = QStringLiteral("QUO-2025-001");
    quotation.releaseDate = test::local(2025, 3, 5);
    quotation.expiryDate = test::local(2025, 3, 20);
    test::LogCapture log;
    test::await(offers()->addOffersInvoice(quotation));
    EXPECT_TRUE(
        log.has("OffersInvoiceRepository.addOffersInvoice: Saving offers invoice: "
                "QUO-2025-001"));
    EXPECT_EQ(test::await(offers()->getOffersInvoices(1, {})).items.size(), 1);

    // Cleared only now, since the quotation above has to be stored first. The sales save must then
    // fail with the device error and leave no row.
    setDeviceId(std::nullopt);
    SalesInvoiceModel invoice;
    invoice.invoiceNumber = QStringLiteral("S-1");
    invoice.creationDate = test::local(2025, 3, 5, 9);
    invoice.dueDate = test::local(2025, 3, 20);
    EXPECT_EQ(failureOf(sales()->addSalesInvoice(invoice)), "Device ID is not registered");
    EXPECT_EQ(count("sales_invoices"), 0);
}

}  // namespace
