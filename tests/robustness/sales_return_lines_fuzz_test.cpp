#include <gtest/gtest.h>

#include <cmath>

#include "app/models/sales_invoice_model.h"
#include "app/models/sales_return_lines.h"
#include "fuzz.h"

// What is left to return of a sales invoice is worked out from stored rows
// (the invoice's lines and every earlier return's lines): whatever those rows
// hold, each remaining quantity is a finite number between 0 and the sold one,
// and the store's check never lets a return pass what was sold.

namespace {

Json salesReturnLine(qint64 productId, qint64 variableId, qint64 localId, double quantity) {
    return Json{{"product", Json{{"id", productId}, {"name_en", "Tea"}, {"name_ar", "شاي"}}},
                {"variable", Json{{"id", variableId}, {"product_id", productId}}},
                {"local_id", localId},
                {"quantity", quantity},
                {"sellingPrice", 10},
                {"discountPercentage", 0},
                {"taxPercentage", 15}};
}

// A line of either invoice, or one read from a damaged row.
std::optional<SalesItemDto> readLine(fuzz::Gen& gen, const Json& base) {
    const Json value = gen.chance(40) ? fuzz::mutateDeep(gen, base) : base;
    try {
        return SalesItemDto::fromJson(value);
    } catch (const std::exception&) {
        return std::nullopt;  // the history read fails as a whole then
    }
}

TEST(SalesReturnLinesFuzz, RemainingStaysBetweenZeroAndSold) {
    fuzz::run("SalesReturnLines", 20261215, 1500, [](fuzz::Gen& gen, int iteration) {
        const std::vector<Json> bases = {salesReturnLine(1, 11, 1, 3), salesReturnLine(1, 11, 2, 2.5),
                                         salesReturnLine(2, 21, 3, 1e300), salesReturnLine(3, 31, 0, -4)};
        QList<SalesItemDto> sold;
        for (int i = 0, n = int(gen.range(0, 4)); i < n; ++i)
            if (auto l = readLine(gen, gen.pick(bases))) sold << *l;
        QList<SalesReturnInvoicesModel> returns;
        for (int r = 0, n = int(gen.range(0, 3)); r < n; ++r) {
            SalesReturnInvoicesModel ret;
            for (int i = 0, m = int(gen.range(0, 3)); i < m; ++i)
                if (auto l = readLine(gen, gen.pick(bases))) ret.returnItems << *l;
            returns << ret;
        }
        const SalesReturnLines lines(sold);
        const QHash<QString, double> remaining = lines.remaining(returns);
        for (auto it = remaining.cbegin(); it != remaining.cend(); ++it) {
            EXPECT_TRUE(std::isfinite(it.value())) << fuzz::where("remaining", 20261215, iteration);
            EXPECT_GE(it.value(), 0.0) << fuzz::where("remaining", 20261215, iteration);
            EXPECT_LE(it.value(), lines.sold().value(it.key()))
                << fuzz::where("remaining", 20261215, iteration);
        }
        // Adding what is left never breaches; one more unit always does.
        QHash<QString, double> adding;
        for (auto it = remaining.cbegin(); it != remaining.cend(); ++it)
            adding[it.key()] = it.value();
        EXPECT_TRUE(lines.firstBreach(returns, adding).isEmpty())
            << fuzz::where("firstBreach", 20261215, iteration);
        if (!adding.isEmpty()) {
            const QString key = adding.cbegin().key();
            adding[key] += 1;
            EXPECT_EQ(lines.firstBreach(returns, adding), key)
                << fuzz::where("firstBreach", 20261215, iteration);
        }
    });
}

}  // namespace
