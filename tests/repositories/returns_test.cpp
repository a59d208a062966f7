/*
 * Runs cashier, sales and purchase returns through their repositories against the fixture's
 * database and checks the stored rows, the codes and the totals kept with session 3. SetUp seeds
 * those totals, so a test can tell a moved figure from an untouched one, and expectTotals reads
 * them back. A cashier return moves the return figures, while sales and purchase returns leave
 * them alone. Writing a return needs an open session: the tests close session 3 to see a refusal,
 * or open sessions 4 and 5 to see what carries over from one session to the next.
 */
#include "app/core/i18n/locale_settings.h"
#include "app/models/purchase_invoice_model.h"
#include "app/repository/cashier_return_invoice_repository.h"
#include "app/repository/purchase_return_invoice_repository.h"
#include "app/repository/sales_invoice_repository.h"
#include "repo_fixture.h"

namespace {

using repotest::failureOf;

// One returned unit of product 12, variable 40. Each call builds a fresh list, so a test can take
// lines()[0] and vary its quantity without touching another test's data.
QList<CashierCartItem> lines() {
    return {CashierCartItem::fromJson(test::cartLineMap(1))};
}

// The order the lines come back from: ten of them, no discount.
CashierInvoiceModel soldOrder() {
    CashierInvoiceModel order;
    order.code = QStringLiteral("CI-7-1");
    order.items = {CashierCartItem::fromJson(test::cartLineMap(10))};
    return order;
}

// The stored lines of a return, as the cloud takes them.
const std::string kReturnsCashierLinesText =
    R"json([{"productId":12,"quantity":1,"varId":40,"product":{"name_ar":"منتج","name_en":"Prod",)json"
    R"json("description":"null","sku":"SKU1","barcode":" 6281 ","is_multivariate":false,"image":null,)json"
    R"json("type":"null","category_id":0,"unit_measure_id":0,"brand_id":null,"is_weighted":false,)json"
    R"json("is_stocked":false,"is_sold_when_out_of_stock":false,"is_available_for_purchase":false,)json"
    R"json("is_available_for_sale":false,"is_purchased_as_bundle":false,"is_sold_as_bundle":false,)json"
    R"json("bundle_units_count":0,"bundle_barcode":null,"is_taxable":false,"tax_inclusive":false,)json"
    R"json("is_tobacco_taxable":false,"tax":0,"tobacco_tax":0},"variable":{"id":40,"product_id":12,)json"
    R"json("branch_id":1,"name_ar":"متغير","name_en":"Var","expiry_date":null,"stock_quantity":0,)json"
    R"json("min_sale_price":0,"purchase_price":0,"is_taxable":false,"tax_inclusive":false,)json"
    R"json("is_tobacco_taxable":false,"tax":15,"tobacco_tax":0,)json"
    R"json("min_price_details":{"price_with_out_any_tax":1},"price_details":[{"tenant_price_type_id":1,)json"
    R"json("price_type":{"id":1,"key":"retail","is_default":true},"price_with_out_any_tax":100.0}]},)json"
    R"json("localId":1,"price_type_key":"retail"}])json";
// The comparison is on raw text, so key order, spelling and number format all count: local_id sits
// beside sellingPrice, 1.5 has no trailing zeros, and fields that the test leaves unset are still
// written out with their defaults.
const std::string kReturnsSalesLinesText =
    R"json([{"product":{"name_ar":"","name_en":"Tea","description":"","sku":"","barcode":"",)json"
    R"json("is_multivariate":false,"image":null,"type":"","category_id":0,"unit_measure_id":0,)json"
    R"json("brand_id":null,"is_weighted":false,"is_stocked":false,"is_sold_when_out_of_stock":false,)json"
    R"json("is_available_for_purchase":false,"is_available_for_sale":false,"is_purchased_as_bundle":false,)json"
    R"json("is_sold_as_bundle":false,"bundle_units_count":0,"bundle_barcode":null,"is_taxable":false,)json"
    R"json("tax_inclusive":false,"is_tobacco_taxable":false,"tax":0,"tobacco_tax":0},"variable":{"id":50,)json"
    R"json("product_id":5,"branch_id":0,"name_ar":"","name_en":"","expiry_date":null,"stock_quantity":0,)json"
    R"json("min_sale_price":0,"purchase_price":0,"is_taxable":false,"tax_inclusive":false,)json"
    R"json("is_tobacco_taxable":false,"tax":0,"tobacco_tax":0,)json"
    R"json("min_price_details":{"price_with_out_any_tax":0},"price_details":[]},"local_id":2,)json"
    R"json("quantity":1.5,"sellingPrice":11.25,"wholesalePrice":0,"purchasePrice":0,"discountPercentage":0,)json"
    R"json("taxPercentage":15,"price_type_key":"retail"}])json";

class Returns : public repotest::RepoTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because the UPDATE below changes an existing row.
        // With no session 3 in place it would match nothing, and the totals would stay unseeded.
        RepoTest::SetUp();
        InformationSession info;
        info.totalSales = Num(300);
        info.totalReturns = Num(100);
        info.numberOfReturnInvoices = 2;
        info.numberOfInvoices = 4;
        // The totals are kept as JSON text in a single column, so seeding replaces the whole
        // record and not single figures.
        sql("UPDATE sessions SET information_session = ? WHERE id = 3", {info.toJsonString()});
    }
    std::shared_ptr<CashierReturnInvoiceRepository> cashier() {
        return get<CashierReturnInvoiceRepository>();
    }
    std::shared_ptr<SalesInvoiceRepository> sales() { return get<SalesInvoiceRepository>(); }
    std::shared_ptr<PurchaseReturnInvoiceRepository> purchase() {
        return get<PurchaseReturnInvoiceRepository>();
    }
    // Takes the two figures that a return may move. Sales, invoice count and discounts are
    // compared with their starting values, so a return that disturbed one of them fails in
    // whichever test calls this.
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
    test::await(cashier()->createReturnInvoice(soldOrder(), lines()));
    // The seeded 100 grows by the full line total, since the order has no discount to share out,
    // and the count goes from 2 to 3.
    expectTotals(Num(100) + Num(lines()[0].total()), 3);
    const Rows r = rows("SELECT * FROM cashier_invoice_returns");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["original_invoice_code"], "CI-7-1");
    EXPECT_EQ(r[0]["branch_id"], 1);
    EXPECT_EQ(r[0]["session_id"], 3);
    EXPECT_EQ(r[0]["creator_employee_id"], 1);
    // The code ends in the row's own id, so the expected text is built from the stored row: id 1
    // gives CR-7-1.
    EXPECT_EQ(r[0]["code"], QStringLiteral("CR-7-%1").arg(r[0]["id"].get<qint64>()).toStdString());
    // This holds because the test runs on a fixed clock, not on the real time. The stored text
    // carries milliseconds and no zone suffix.
    EXPECT_EQ(r[0]["created_at"], "2025-03-05T12:00:00.000");
    EXPECT_EQ(test::await(cashier()->getReturnInvoicesForInvoice("CI-7-1")).size(), 1);
}

// The lines are stored in their wire form, byte for byte: the upload sends
// this text as it stands, and older rows were written the same way.
TEST_F(Returns, StoredLinesKeepTheirWireText) {
    test::await(cashier()->createReturnInvoice(soldOrder(), lines()));
    EXPECT_EQ(value("SELECT return_items FROM cashier_invoice_returns").get<std::string>(),
              kReturnsCashierLinesText);

    SalesItemDto line;
    line.product.nameEn = QStringLiteral("Tea");
    line.variable.id = 50;
    line.variable.productId = 5;
    line.localId = 2;
    line.quantity = Num(1.5);
    line.sellingPrice = Num(11.25);
    line.taxPercentage = Num(15);
    line.priceTypeKey = QStringLiteral("retail");
    // The stored text has to come from the line list with its 1.5, not from the copy made with 3
    // that goes in as the last argument.
    test::await(sales()->createReturnInvoice(1, "S-1", {line}, 10, 0, SalesReturnLines({line.copyWith(Num(3))})));
    EXPECT_EQ(value("SELECT return_items FROM sales_return_invoices").get<std::string>(),
              kReturnsSalesLinesText);
}

TEST_F(Returns, CashierReturnWithoutSessionWritesNothing) {
    closeSession(3);
    // The capture has to exist before the failing call, or the message logged on the way out would
    // be missed.
    test::LogCapture log;
    EXPECT_EQ(failureOf(cashier()->createReturnInvoice(soldOrder(), lines())), "Session not found");
    EXPECT_EQ(count("cashier_invoice_returns"), 0);
    EXPECT_TRUE(
        log.has("CashierReturnInvoiceRepository.createReturnInvoice: Error creating return "
                "invoice: Session not found"));
    // Reading without an open session gives an empty list, where writing fails.
    EXPECT_TRUE(test::await(cashier()->getReturnInvoicesForInvoice("CI-7-1")).isEmpty());
}

// What is left of a line is read again where the return is written: a
// return past it stores nothing and leaves the drawer as it was.
TEST_F(Returns, CashierReturnAboveWhatIsLeftWritesNothing) {
    // Takes 8 of the 10 sold, which leaves 2 for the steps below.
    test::await(cashier()->createReturnInvoice(soldOrder(), {lines()[0].copyWith(8)}));
    // Read back from the database so that the check after the refusal compares with exactly what
    // the first return left behind.
    const Num afterFirst = session3().info.totalReturns;
    // 8 already returned and 3 more would make 11 of 10, so this one is refused as a whole and not
    // cut down to the 2 that are left.
    EXPECT_EQ(failureOf(cashier()->createReturnInvoice(soldOrder(), {lines()[0].copyWith(3)})),
              t.invalidReturnQuantity);
    EXPECT_EQ(count("cashier_invoice_returns"), 1);
    expectTotals(afterFirst, 3);
    // Exactly the remaining 2 is accepted: 8 + 2 = 10, so the limit itself is still allowed.
    test::await(cashier()->createReturnInvoice(soldOrder(), {lines()[0].copyWith(2)}));
    EXPECT_EQ(count("cashier_invoice_returns"), 2);
}

TEST_F(Returns, ReturnsOfEarlierSessionsOrOtherBranchesAreNotListed) {
    // Three sessions in turn return one unit of the same invoice. That is 3 of the 10 sold at the
    // most, so the quantity limit cannot get in the way of what is tested here.
    test::await(cashier()->createReturnInvoice(soldOrder(), lines()));
    closeSession(3);
    session(4, 2, 1);
    test::await(cashier()->createReturnInvoice(soldOrder(), lines()));
    closeSession(4);
    session(5, 1, 1);
    // Two returns of this invoice are stored by now, under sessions 3 and 4, yet session 5 sees
    // none until it writes its own.
    EXPECT_TRUE(test::await(cashier()->getReturnInvoicesForInvoice("CI-7-1")).isEmpty());
    test::await(cashier()->createReturnInvoice(soldOrder(), lines()));
    const auto listed = test::await(cashier()->getReturnInvoicesForInvoice("CI-7-1"));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].sessionId, 5);
}

TEST_F(Returns, CodesWithReturns) {
    // No codes asked for gives an empty set and no failure.
    EXPECT_TRUE(test::await(cashier()->getInvoiceCodesWithReturns({})).isEmpty());
    test::await(cashier()->createReturnInvoice(soldOrder(), lines()));
    // The answer holds those of the given codes that have a return. CI-7-2 has none, so it drops
    // out.
    EXPECT_EQ(test::await(cashier()->getInvoiceCodesWithReturns({"CI-7-1", "CI-7-2"})),
              QSet<QString>{"CI-7-1"});
}

TEST_F(Returns, SalesReturnLeavesTheTotalsAndStaysListedAfterItsSessionEnds) {
    // The model carries the same id and number that are passed to createReturnInvoice, so the
    // lookup below refers to the invoice the return was stored for.
    SalesInvoiceModel invoice;
    invoice.id = 1;
    invoice.invoiceNumber = QStringLiteral("S-1");
    test::await(sales()->createReturnInvoice(1, "S-1", {}, 57.5, 7.5));
    // Unlike a cashier return, this one leaves both return figures at their seeded 100 and 2.
    expectTotals(Num(100), 2);
    const Rows r = rows("SELECT id, code, return_code FROM sales_return_invoices");
    ASSERT_EQ(r.size(), 1u);
    // Both columns hold the same code, which again ends in the row's id.
    EXPECT_EQ(r[0]["code"], r[0]["return_code"]);
    EXPECT_EQ(r[0]["code"], QStringLiteral("SR-7-%1").arg(r[0]["id"].get<qint64>()).toStdString());
    EXPECT_EQ(test::await(sales()->getReturnInvoicesForInvoice(invoice)).size(), 1);
    // What an invoice has given back stays given back once the session ends.
    closeSession(3);
    EXPECT_EQ(test::await(sales()->getReturnInvoicesForInvoice(invoice)).size(), 1);
    // The listing outlives the session but writing does not: a new return still needs an open one,
    // and the row count stays at 1.
    EXPECT_EQ(failureOf(sales()->createReturnInvoice(1, "S-1", {}, 5, 0)),
              "Session not found");
    EXPECT_EQ(count("sales_return_invoices"), 1);
}

TEST_F(Returns, PurchaseReturnsAreCodedPerInvoiceAcrossSessionsAndLeaveTotals) {
    test::LogCapture log;
    test::await(purchase()->createReturnInvoice("100", 0, {}, 20));
    // The logged number is the one the new return gets. Invoice 100 has no earlier return, so it
    // is 1 and the code becomes RET-100-1.
    EXPECT_TRUE(
        log.has("PurchaseReturnInvoiceRepository.createReturnInvoice: Max return code for "
                "branch 1, session 3, invoice 100: 1"));
    closeSession(3);
    session(4, 2, 1);
    // The numbering belongs to the invoice, so it goes on with 2 in the new session and does not
    // start again at 1.
    test::await(purchase()->createReturnInvoice("100", 55, {}, 20));
    QStringList codes;
    for (const Json& r : rows("SELECT return_code FROM purchase_return_invoices ORDER BY id"))
        codes << QString::fromStdString(r["return_code"].get<std::string>());
    EXPECT_EQ(codes, (QStringList{"RET-100-1", "RET-100-2"}));
    // The ids 1 and 2 can be written out because these are the first two rows of the table. A
    // remote id of 0 is stored as 0, not as null.
    EXPECT_EQ(value("SELECT order_remote_id FROM purchase_return_invoices WHERE id = 1"), 0);
    EXPECT_EQ(value("SELECT order_remote_id FROM purchase_return_invoices WHERE id = 2"), 55);
    // Session 3 is closed by now, but its totals can still be read and show that neither return
    // moved them.
    expectTotals(Num(100), 2);
}

TEST_F(Returns, OverlappingPurchaseReturnsGetDistinctCodes) {
    // Both calls start before either is awaited. If reading the highest number and inserting the
    // row could interleave, both would find no earlier return and take RET-100-1.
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
    // Purchase returns leave the session's totals alone, yet they are refused without an open
    // session all the same.
    closeSession(3);
    EXPECT_EQ(failureOf(purchase()->createReturnInvoice("100", 0, {}, 20)), "Session not found");
    EXPECT_EQ(count("purchase_return_invoices"), 0);
}

}  // namespace
