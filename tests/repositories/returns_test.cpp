#include "app/models/purchase_invoice_model.h"
#include "app/repository/cashier_return_invoice_repository.h"
#include "app/repository/purchase_return_invoice_repository.h"
#include "app/repository/sales_invoice_repository.h"
#include "repo_fixture.h"

namespace {

using repotest::failureOf;

Json lines() {
    return Json::array({test::cartLineMap(1)});
}

class Returns : public repotest::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        InformationSession info;
        info.totalSales = Num(300);
        info.totalReturns = Num(100);
        info.numberOfReturnInvoices = 2;
        info.numberOfInvoices = 4;
        sql("UPDATE sessions SET information_session = ? WHERE id = 3", {info.toJsonString()});
    }
    std::shared_ptr<CashierReturnInvoiceRepository> cashier() {
        return get<CashierReturnInvoiceRepository>();
    }
    std::shared_ptr<SalesInvoiceRepository> sales() { return get<SalesInvoiceRepository>(); }
    std::shared_ptr<PurchaseReturnInvoiceRepository> purchase() {
        return get<PurchaseReturnInvoiceRepository>();
    }
    void expectTotals(Num returns, qint64 count) {
        const InformationSession info = session3().info;
        EXPECT_EQ(info.totalReturns, returns);
        EXPECT_EQ(info.numberOfReturnInvoices, count);
        EXPECT_EQ(info.totalSales, Num(300));
        EXPECT_EQ(info.numberOfInvoices, 4);
        EXPECT_EQ(info.totalDiscounts, Num(0));
    }
};

TEST_F(Returns, CashierReturnIsStoredInTheSessionWithItsTotals) {
    test::await(cashier()->createReturnInvoice("CI-7-1", lines(), 57.5, 7.5));
    expectTotals(Num(157.5), 3);
    const Rows r = rows("SELECT * FROM cashier_invoice_returns");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["original_invoice_code"], "CI-7-1");
    EXPECT_EQ(r[0]["branch_id"], 1);
    EXPECT_EQ(r[0]["session_id"], 3);
    EXPECT_EQ(r[0]["creator_employee_id"], 1);
    EXPECT_EQ(r[0]["code"], QStringLiteral("CR-7-%1").arg(r[0]["id"].get<qint64>()).toStdString());
    EXPECT_EQ(r[0]["created_at"], "2025-03-05T12:00:00.000");
    EXPECT_EQ(test::await(cashier()->getReturnInvoicesForInvoice("CI-7-1")).size(), 1);
}

TEST_F(Returns, CashierReturnWithoutSessionWritesNothing) {
    closeSession(3);
    test::LogCapture log;
    EXPECT_EQ(failureOf(cashier()->createReturnInvoice("CI-7-1", lines(), 57.5, 7.5)),
              "Session not found");
    EXPECT_EQ(count("cashier_invoice_returns"), 0);
    EXPECT_TRUE(
        log.has("CashierReturnInvoiceRepository.createReturnInvoice: Error creating return "
                "invoice: Session not found"));
    EXPECT_TRUE(test::await(cashier()->getReturnInvoicesForInvoice("CI-7-1")).isEmpty());
}

TEST_F(Returns, ReturnsOfEarlierSessionsOrOtherBranchesAreNotListed) {
    test::await(cashier()->createReturnInvoice("CI-7-1", lines(), 10, 0));
    closeSession(3);
    session(4, 2, 1);
    test::await(cashier()->createReturnInvoice("CI-7-1", lines(), 10, 0));
    closeSession(4);
    session(5, 1, 1);
    EXPECT_TRUE(test::await(cashier()->getReturnInvoicesForInvoice("CI-7-1")).isEmpty());
    test::await(cashier()->createReturnInvoice("CI-7-1", lines(), 10, 0));
    const auto listed = test::await(cashier()->getReturnInvoicesForInvoice("CI-7-1"));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].sessionId, 5);
}

TEST_F(Returns, CodesWithReturns) {
    EXPECT_TRUE(test::await(cashier()->getInvoiceCodesWithReturns({})).isEmpty());
    test::await(cashier()->createReturnInvoice("CI-7-1", lines(), 10, 0));
    EXPECT_EQ(test::await(cashier()->getInvoiceCodesWithReturns({"CI-7-1", "CI-7-2"})),
              QSet<QString>{"CI-7-1"});
}

TEST_F(Returns, SalesReturnCountsAndStaysListedAfterItsSessionEnds) {
    SalesInvoiceModel invoice;
    invoice.id = 1;
    invoice.invoiceNumber = QStringLiteral("S-1");
    test::await(sales()->createReturnInvoice(1, "S-1", Json::array(), 57.5, 7.5));
    expectTotals(Num(157.5), 3);
    const Rows r = rows("SELECT id, code, return_code FROM sales_return_invoices");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["code"], r[0]["return_code"]);
    EXPECT_EQ(r[0]["code"], QStringLiteral("SR-7-%1").arg(r[0]["id"].get<qint64>()).toStdString());
    EXPECT_EQ(test::await(sales()->getReturnInvoicesForInvoice(invoice)).size(), 1);
    // What an invoice has given back stays given back once the session ends.
    closeSession(3);
    EXPECT_EQ(test::await(sales()->getReturnInvoicesForInvoice(invoice)).size(), 1);
    EXPECT_EQ(failureOf(sales()->createReturnInvoice(1, "S-1", Json::array(), 5, 0)),
              "Session not found");
    EXPECT_EQ(count("sales_return_invoices"), 1);
}

TEST_F(Returns, PurchaseReturnsAreCodedPerInvoiceAcrossSessionsAndLeaveTotals) {
    test::LogCapture log;
    test::await(purchase()->createReturnInvoice("100", 0, {}, 20));
    EXPECT_TRUE(
        log.has("PurchaseReturnInvoiceRepository.createReturnInvoice: Max return code for "
                "branch 1, session 3, invoice 100: 1"));
    closeSession(3);
    session(4, 2, 1);
    test::await(purchase()->createReturnInvoice("100", 55, {}, 20));
    QStringList codes;
    for (const Json& r : rows("SELECT return_code FROM purchase_return_invoices ORDER BY id"))
        codes << QString::fromStdString(r["return_code"].get<std::string>());
    EXPECT_EQ(codes, (QStringList{"RET-100-1", "RET-100-2"}));
    EXPECT_EQ(value("SELECT order_remote_id FROM purchase_return_invoices WHERE id = 1"), 0);
    EXPECT_EQ(value("SELECT order_remote_id FROM purchase_return_invoices WHERE id = 2"), 55);
    expectTotals(Num(100), 2);
}

TEST_F(Returns, OverlappingPurchaseReturnsGetDistinctCodes) {
    auto a = purchase()->createReturnInvoice("100", 0, {}, 20);
    auto b = purchase()->createReturnInvoice("100", 0, {}, 20);
    test::await(std::move(a));
    test::await(std::move(b));
    QStringList codes;
    for (const Json& r : rows("SELECT return_code FROM purchase_return_invoices ORDER BY id"))
        codes << QString::fromStdString(r["return_code"].get<std::string>());
    EXPECT_EQ(codes, (QStringList{"RET-100-1", "RET-100-2"}));
}

TEST_F(Returns, PurchaseReturnWithoutSessionWritesNothing) {
    closeSession(3);
    EXPECT_EQ(failureOf(purchase()->createReturnInvoice("100", 0, {}, 20)), "Session not found");
    EXPECT_EQ(count("purchase_return_invoices"), 0);
}

}  // namespace
