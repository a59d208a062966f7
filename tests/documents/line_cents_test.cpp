#include <gtest/gtest.h>

#include <cmath>

#include "app/models/dto/offers_item_dto.h"
#include "app/models/dto/purchase_item_dto.h"
#include "app/models/dto/sales_item_dto.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/sales_invoice_model.h"

namespace {

// Whole cents of a figure that must already be whole cents.
qint64 centsOf(double value) {
    return std::llround(value * 100);
}

bool wholeCents(double value) {
    return std::abs(value * 100 - double(centsOf(value))) < 1e-6;
}

// The decimal rule worked in whole cents: half a cent goes away from zero.
qint64 percentOf(qint64 cents, qint64 percent) {
    return (cents * percent + 50) / 100;
}

SalesItemDto centsSalesLine(qint64 quantity, double price, qint64 discount, qint64 tax) {
    SalesItemDto line;
    line.quantity = Num(quantity);
    line.sellingPrice = Num(price);
    line.discountPercentage = Num(discount);
    line.taxPercentage = Num(tax);
    line.priceTypeKey = QStringLiteral("retail");
    return line;
}

// A quotation line of one unit priced by hand at `base` before a VAT of `tax` %.
OffersItemDto centsQuotationLine(double base, qint64 tax, qint64 discount) {
    OffersItemDto line;
    line.variable.isTaxable = true;
    line.variable.tax = Num(tax);
    line.variable.customPriceWithOutAnyTax = Num(base);
    line.quantity = Num(1);
    line.discountPercentage = Num(discount);
    line.priceTypeKey = QStringLiteral("custom_price");
    return line;
}

// Every tax rate from 1 to 100 % over every amount up to 50 in steps of 0.05.
class LineCentsTable : public ::testing::TestWithParam<int> {};

TEST_P(LineCentsTable, SalesLinesAddUpToTheCentAndInvoicesAddUpTheirLines) {
    const qint64 rate = GetParam();
    for (const qint64 quantity : {1, 3}) {
        for (const qint64 discount : {0, 10, 15}) {
            SalesInvoiceModel invoice;
            qint64 subtotals = 0, discounts = 0, taxes = 0, totals = 0;
            for (qint64 amount = 0; amount <= 5000; amount += 5) {
                const SalesItemDto line =
                    centsSalesLine(quantity, double(amount) / 100, discount, rate);
                const LineCents c = line.cents();
                const qint64 gross = quantity * amount;
                const qint64 off = percentOf(gross, discount);
                const qint64 tax = percentOf(gross - off, rate);
                // Told only on a failure: a message made for every line
                // would cost more than the line.
                const auto where = [&] {
                    return testing::Message() << quantity << " x " << amount << " cents, "
                                              << discount << " % off, " << rate << " % tax";
                };
                for (const double figure : {c.subtotal, c.discount, c.tax, c.total})
                    ASSERT_TRUE(wholeCents(figure)) << figure << ", " << where();
                ASSERT_EQ(centsOf(c.subtotal), gross) << where();
                ASSERT_EQ(centsOf(c.discount), off) << where();
                ASSERT_EQ(centsOf(c.tax), tax) << where();
                ASSERT_EQ(centsOf(c.beforeTax()) + centsOf(c.tax), centsOf(c.total)) << where();
                ASSERT_GE(c.total, 0) << where();
                ASSERT_GE(c.tax, 0) << where();
                invoice.items.append(line);
                subtotals += gross;
                discounts += off;
                taxes += tax;
                totals += gross - off + tax;
            }
            const LineCents sums = invoice.figures();
            EXPECT_EQ(centsOf(sums.subtotal), subtotals);
            EXPECT_EQ(centsOf(sums.discount), discounts);
            EXPECT_EQ(centsOf(sums.tax), taxes);
            EXPECT_EQ(centsOf(sums.total), totals);
            EXPECT_TRUE(wholeCents(sums.total));
            EXPECT_EQ(invoice.getTotal().toDouble(), sums.total);
        }
    }
}

TEST_P(LineCentsTable, QuotationLinesAddUpToTheCent) {
    const qint64 rate = GetParam();
    for (const qint64 discount : {0, 10}) {
        qint64 taxes = 0, totals = 0;
        QList<OffersItemDto> lines;
        for (qint64 amount = 0; amount <= 5000; amount += 5) {
            const OffersItemDto line = centsQuotationLine(double(amount) / 100, rate, discount);
            const LineCents c = line.cents();
            const qint64 tax = percentOf(amount, rate);
            const qint64 off = percentOf(amount, discount);
            const auto where = [&] {
                return testing::Message()
                       << amount << " cents, " << discount << " % off, " << rate << " % tax";
            };
            for (const double figure : {c.subtotal, c.discount, c.tax, c.total})
                ASSERT_TRUE(wholeCents(figure)) << figure << ", " << where();
            ASSERT_EQ(centsOf(c.subtotal), amount) << where();
            ASSERT_EQ(centsOf(c.tax), tax) << where();
            ASSERT_EQ(centsOf(c.total), amount - off + tax) << where();
            ASSERT_EQ(centsOf(c.beforeTax()) + centsOf(c.tax), centsOf(c.total)) << where();
            ASSERT_GE(c.total, 0) << where();
            lines.append(line);
            taxes += tax;
            totals += amount - off + tax;
        }
        const LineCents sums =
            LineCents::sum(lines, [](const OffersItemDto& l) { return l.cents(); });
        EXPECT_EQ(centsOf(sums.tax), taxes);
        EXPECT_EQ(centsOf(sums.total), totals);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, LineCentsTable, ::testing::Range(1, 101));

// The shop's example: a cake of 11.50 at 15 % is 1.73 of tax and 13.23; with
// a line of 29.00 the invoice is 40.50 + 6.08 = 46.58, and the upload says so.
TEST(LineCents, TheCakeAndItsInvoice) {
    SalesInvoiceModel invoice;
    invoice.items = {centsSalesLine(1, 11.5, 0, 15), centsSalesLine(1, 29, 0, 15)};
    const LineCents cake = invoice.items[0].cents();
    EXPECT_EQ(cake.tax, 1.73);
    EXPECT_EQ(cake.total, 13.23);
    const LineCents sums = invoice.figures();
    EXPECT_EQ(sums.beforeTax(), 40.5);
    EXPECT_EQ(sums.tax, 6.08);
    EXPECT_EQ(sums.total, 46.58);
    invoice.paidAmount = Num(46.58);
    const Json body = invoice.toUploadJson();
    EXPECT_EQ(dumpJson(body.at("total_price")), "46.58");
    EXPECT_EQ(body.at("total_price"), body.at("paid_amount"));
    // Each line's units give back the line as it is counted.
    for (const Json& item : body.at("items"))
        EXPECT_NEAR(item.at("quantity").get<double>() * item.at("total_price").get<double>(),
                    item.at("local_id") == 1 ? 13.23 : 33.35, 1e-9);
}

// Lines without tax are counted in cents too: 3 × 0.335 is 1.01, and the
// document's total is the sum of its lines so counted.
TEST(LineCents, PurchaseAndExpenseLines) {
    PurchaseItemDto bought;
    bought.quantity = Num(3);
    bought.purchasePrice = Num(0.335);
    EXPECT_EQ(bought.lineTotal().toDouble(), 1.01);
    PurchaseItemDto whole;
    whole.quantity = Num(2);
    whole.purchasePrice = Num(4);
    // A whole amount keeps the integer form it was always stored with.
    EXPECT_EQ(dumpJson(PurchaseItemDto::linesTotal({whole}).toJson()), "8");
    EXPECT_EQ(PurchaseItemDto::linesTotal({bought, bought, whole}).toDouble(), 10.02);

    ExpenseInvoiceModel expense;
    ExpenseInvoiceItemDto paid;
    paid.quantity = 3;
    paid.unitPrice = 0.335;
    expense.items = {paid, paid};
    EXPECT_EQ(paid.total(), 1.01);
    EXPECT_EQ(expense.calculatedTotalPrice(), 2.02);
}

}  // namespace
