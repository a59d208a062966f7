/*
 * Draws random orders, earlier returns and lines to return, and checks the figures
 * CashierReturnAmounts works out from them. pickedLine makes a line with odd prices and
 * quantities, readCartLine may damage it further and drops what the model refuses to read. The
 * result of the calculation then goes into a stored return, whose lines are split again with the
 * order at hand and without it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "app/models/cashier_return_amounts.h"
#include "documents/document_test_helpers.h"
#include "fuzz.h"

// What a cashier return pays back is worked out from stored rows: the order's
// lines and discount and every earlier return's lines and amounts. Whatever
// those rows hold, every figure is a finite amount of at least 0, never more
// VAT than money, and the returns of a discounted order never pass the
// amount charged.

namespace {

constexpr std::uint64_t kAmountsSeed = 20261216;

std::optional<CashierCartItem> readCartLine(fuzz::Gen& gen, const Json& base) {
    const Json value = gen.chance(40) ? fuzz::mutateDeep(gen, base) : base;
    try {
        return CashierCartItem::fromJson(value);
    } catch (const std::exception&) {
        return std::nullopt;  // the history read fails as a whole then
    }
}

// The ids come from small ranges, 3 products by 2 variables, so lines of the order, the earlier
// returns and the new return often meet on the same pair.
Json pickedLine(fuzz::Gen& gen) {
    // The extremes are there to overflow: 1e300 times a quantity of 4e18 is more than a double can
    // hold.
    static const std::vector<double> bases = {100, 0.01, 0.99, 1.0 / 3, 1e300, -4, 0};
    static const std::vector<qint64> quantities = {1, 2, 7, 0, -3, 4000000000000000000};
    Json line = test::cartLineMap(gen.pick(quantities), gen.pick(bases));
    line["productId"] = gen.range(1, 3);
    line["varId"] = gen.range(40, 41);
    line["variable"]["is_taxable"] = gen.chance(50);
    return line;
}

// Both checks are needed, since infinity passes the comparison with 0.
void expectAmount(double value, const std::string& where) {
    EXPECT_TRUE(std::isfinite(value)) << where;
    EXPECT_GE(value, 0.0) << where;
}

TEST(CashierReturnAmountsFuzz, FiguresStayAmountsAndWithinTheAmountCharged) {
    fuzz::run("CashierReturnAmounts", kAmountsSeed, 1500, [](fuzz::Gen& gen, int iteration) {
        const std::string where = fuzz::where("CashierReturnAmounts", kAmountsSeed, iteration);
        CashierInvoiceModel order;
        order.code = QStringLiteral("CI-7-1");
        for (int i = 0, n = int(gen.range(0, 3)); i < n; ++i)
            if (auto line = readCartLine(gen, pickedLine(gen))) order.items << *line;
        if (gen.chance(80)) {
            order.discountType = gen.chance(50) ? DiscountType::percentage : DiscountType::amount;
            // Includes discounts that make little sense, such as 150 percent, a negative value and
            // one near the top of a double's range.
            static const std::vector<double> values = {10, 0.02, 100, 150, -5, 1e308, 33.333};
            order.discountValue = gen.pick(values);
        }
        QList<CashierReturnInvoiceModel> earlier;
        double paidBack = 0;
        for (int r = 0, n = int(gen.range(0, 3)); r < n; ++r) {
            CashierReturnInvoiceModel ret;
            for (int i = 0, m = int(gen.range(0, 2)); i < m; ++i)
                if (auto line = readCartLine(gen, pickedLine(gen))) ret.returnItems << *line;
            static const std::vector<double> amounts = {0, 0.01, 10.35, -3, 1e300, NAN};
            ret.totalReturnAmount = gen.pick(amounts);
            ret.totalTaxAmount = gen.pick(amounts);
            // A NaN added here would turn the sum into NaN, every comparison with it would be
            // false, and the limit below would go unchecked. Negative amounts do count.
            if (std::isfinite(ret.totalReturnAmount)) paidBack += ret.totalReturnAmount;
            earlier << ret;
        }
        QList<CashierCartItem> returning;
        for (int i = 0, n = int(gen.range(0, 3)); i < n; ++i)
            if (auto line = readCartLine(gen, pickedLine(gen))) returning << *line;

        const CashierReturnAmounts amounts = CashierReturnAmounts::of(order, returning, earlier);
        expectAmount(amounts.total, where);
        expectAmount(amounts.tax, where);
        EXPECT_LE(amounts.tax, amounts.total) << where;
        // The result has one entry per returned line, so a line that pays nothing must still be
        // there.
        ASSERT_EQ(amounts.lines.size(), returning.size()) << where;
        for (const CashierReturnLineAmount& line : amounts.lines) {
            expectAmount(line.total, where);
            expectAmount(line.tax, where);
            expectAmount(line.withoutTax, where);
        }
        double charged = 0;
        bool discounted = false;
        try {
            discounted = order.discountAmount() >= 0.01;
            charged = order.totalAfterDiscount();
        } catch (const std::exception&) {
        }
        // The limit can be tested only where the earlier payments themselves lie between 0 and the
        // amount charged. With 90 charged and 10.35 paid back, this return may give at most 79.65,
        // plus half a hundredth for rounding.
        if (discounted && std::isfinite(charged) && paidBack >= 0 && paidBack <= charged) {
            EXPECT_LE(paidBack + amounts.total, charged + 0.005) << where;
        }

        CashierReturnInvoiceModel stored;
        stored.returnItems = returning;
        stored.totalReturnAmount = amounts.total;
        stored.totalTaxAmount = amounts.tax;
        // The null entry stands for a return whose order is not known. The cast gives both entries
        // the same type, which the braced list needs.
        for (const CashierInvoiceModel* known :
             {&order, static_cast<CashierInvoiceModel*>(nullptr)})
            for (const CashierReturnLineAmount& line :
                 CashierReturnAmounts::linesOf(known, stored)) {
                expectAmount(line.total, where);
                expectAmount(line.tax, where);
                expectAmount(line.withoutTax, where);
            }
    });
}

}  // namespace
