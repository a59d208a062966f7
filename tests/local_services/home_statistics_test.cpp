#include <gtest/gtest.h>

#include "app/models/cashier_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/services/local/home_statistics_local_service.h"
#include "helper/app_locale.h"
#include "local_db.h"

namespace localtest {

namespace {

QDateTime day(int d, int hour = 12, int minute = 0) {
    return QDateTime(QDate(2026, 5, d), QTime(hour, minute));
}

SelectedPaymentMethod paid(const QString& key, double amount) {
    SelectedPaymentMethod p;
    p.model.id = 1;
    p.model.key = key;
    p.model.nameEn = key;
    p.amount = Num(amount);
    return p;
}

SalesItemDto salesLine(qint64 productId, double price, double quantity, const QString& nameEn,
                       double discountPercent = 0, double taxPercent = 0) {
    SalesItemDto line;
    line.product.id = productId;
    line.product.nameEn = nameEn;
    line.product.nameAr = "عربي " + nameEn;
    line.variable.id = productId * 10;
    line.variable.productId = productId;
    line.quantity = Num(quantity);
    line.sellingPrice = Num(price);
    line.discountPercentage = Num(discountPercent);
    line.taxPercentage = Num(taxPercent);
    return line;
}

class HomeStatistics : public LocalDbTest {
protected:
    void SetUp() override {
        LocalDbTest::SetUp();
        service = std::make_shared<HomeStatisticsLocalService>(db);
    }
    void TearDown() override { setCurrentAppLocale(savedLocale); }

    void order(const QDateTime& at, QList<CashierCartItem> items,
               QList<SelectedPaymentMethod> payments = {},
               std::optional<DiscountType> discountType = std::nullopt, double discount = 0) {
        CashierInvoiceModel o;
        o.id = ++orders_;
        o.openAt = at;
        o.createdAt = at;
        o.items = std::move(items);
        o.paymentMethods = std::move(payments);
        o.discountType = discountType;
        if (discountType) o.discountValue = discount;
        insert("cashier_invoices", o.toJson());
    }
    void sale(const QDateTime& at, QList<SalesItemDto> items) {
        SalesInvoiceModel s;
        s.creationDate = at;
        s.dueDate = at;
        s.items = std::move(items);
        insert("sales_invoices", s.toJson());
    }
    QList<TopSellingProduct> top() {
        return test::await(service->getTopSellingProducts(day(1), day(31)));
    }

    qint64 orders_ = 0;
    AppLocale savedLocale = currentAppLocale();
    std::shared_ptr<HomeStatisticsLocalService> service;
};

}  // namespace

TEST_F(HomeStatistics, EmptyRangeGivesZerosAndFourSlices) {
    order(day(3), {cartLine(1, 10, 1)}, {paid("cash", 10)});
    const PeriodMetrics cashier = test::await(service->getCashierMetrics(day(10), day(20)));
    EXPECT_EQ(cashier.count, 0);
    EXPECT_EQ(cashier.total.toDouble(), 0);
    const PeriodMetrics sales = test::await(service->getSalesMetrics(day(10), day(20)));
    EXPECT_EQ(sales.count, 0);
    EXPECT_EQ(sales.total.toDouble(), 0);

    auto slices = test::await(service->getPaymentMethodsBreakdown(day(10), day(20)));
    ASSERT_EQ(slices.size(), 4);
    const QStringList keys{"cash", "card", "bank_transfer", "e_wallet"};
    const QList<QRgb> colours{0xFF10B981, 0xFF3B82F6, 0xFFF97316, 0xFF8B5CF6};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(slices[i].methodKey, keys[i]);
        EXPECT_EQ(slices[i].amount, 0);
        EXPECT_EQ(slices[i].percent, 0);
        EXPECT_EQ(slices[i].color.rgba(), colours[i]);
    }
    EXPECT_TRUE(test::await(service->getTopSellingProducts(day(10), day(20))).isEmpty());
}

TEST_F(HomeStatistics, CashierTotalIsAfterDiscountNeverBelowZero) {
    order(day(5), {cartLine(1, 100, 2)}, {}, DiscountType::percentage, 10);  // 200 → 180
    order(day(5), {cartLine(2, 30, 1)}, {}, DiscountType::amount, 50);       // 30 → 0
    order(day(5), {cartLine(3, 15, 1)});                                     // 15
    const PeriodMetrics m = test::await(service->getCashierMetrics(day(5), day(5)));
    EXPECT_EQ(m.count, 3);
    EXPECT_DOUBLE_EQ(m.total.toDouble(), 195);
}

TEST_F(HomeStatistics, RangeCoversWholeDaysAndDatesUndatedOrdersByOpening) {
    order(day(9, 23, 59), {cartLine(1, 1, 1)});
    order(day(10, 0, 0), {cartLine(1, 2, 1)});
    order(day(20, 23, 59), {cartLine(1, 4, 1)});
    order(day(21, 0, 0), {cartLine(1, 8, 1)});
    // Opened in the range, never given a creation time.
    order(day(12), {cartLine(1, 16, 1)});
    exec("UPDATE cashier_invoices SET created_at = NULL WHERE id = 5");
    // Created in the range although opened before it.
    order(day(15), {cartLine(1, 32, 1)});
    exec("UPDATE cashier_invoices SET open_at = '2026-04-01T10:00:00.000' WHERE id = 6");

    const PeriodMetrics m = test::await(service->getCashierMetrics(day(10, 18), day(20, 6)));
    EXPECT_EQ(m.count, 4);
    EXPECT_DOUBLE_EQ(m.total.toDouble(), 2 + 4 + 16 + 32);

    sale(day(9, 23, 59), {salesLine(1, 1, 1, "A")});
    sale(day(20, 23, 59), {salesLine(1, 2, 1, "A")});
    EXPECT_EQ(test::await(service->getSalesMetrics(day(10), day(20))).count, 1);
}

TEST_F(HomeStatistics, SalesTotalIsEachLineAfterDiscountWithTax) {
    // 2 × 50 = 100, 10 % off = 90, 15 % tax = 103.5; and 3 × 10 = 30.
    sale(day(5), {salesLine(1, 50, 2, "A", 10, 15), salesLine(2, 10, 3, "B")});
    sale(day(6), {});
    const PeriodMetrics m = test::await(service->getSalesMetrics(day(1), day(31)));
    EXPECT_EQ(m.count, 2);
    EXPECT_DOUBLE_EQ(m.total.toDouble(), 133.5);
}

TEST_F(HomeStatistics, PaymentsAreSplitOverFourKinds) {
    order(day(5), {cartLine(1, 200, 1)}, {paid("cash", 1.5), paid("credit_card", 0.5)});
    order(day(5), {cartLine(1, 200, 1)}, {paid("cash", 0.5), paid("voucher", 100)});
    order(day(5), {cartLine(1, 200, 1)}, {paid("card", 0.5)});
    auto slices = test::await(service->getPaymentMethodsBreakdown(day(1), day(31)));
    ASSERT_EQ(slices.size(), 4);
    EXPECT_EQ(slices[0].amount, 2);
    EXPECT_EQ(slices[1].amount, 1);
    EXPECT_DOUBLE_EQ(slices[0].percent, 66.7);
    EXPECT_DOUBLE_EQ(slices[1].percent, 33.3);
    EXPECT_EQ(slices[2].amount, 0);
    EXPECT_EQ(slices[3].amount, 0);

    order(day(5), {cartLine(1, 200, 1)}, {paid("digital_wallet", 1), paid("bank_transfer", 1)});
    slices = test::await(service->getPaymentMethodsBreakdown(day(1), day(31)));
    EXPECT_EQ(slices[2].amount, 1);
    EXPECT_EQ(slices[3].amount, 1);
    EXPECT_DOUBLE_EQ(slices[3].percent, 20);
}

// Summed in binary, a thousand orders of 0.10, 0.20, 0.30, 1.15 and 7.07
// come to 1763.9999999999973: the figure is the sum of their cents, whether
// the orders' figures are stored or read from their lines.
class HomeStatisticsInCents : public HomeStatistics, public ::testing::WithParamInterface<bool> {};

TEST_P(HomeStatisticsInCents, CashierTotalIsTheSumOfTheOrdersCents) {
    const bool storedFigures = GetParam();
    const double prices[] = {0.1, 0.2, 0.3, 1.15, 7.07};
    test::await(db->transaction([&](Tx& tx) {
        for (int i = 0; i < 1000; ++i) {
            CashierInvoiceModel o;
            o.id = i + 1;
            o.openAt = day(1 + i % 28);
            o.createdAt = o.openAt;
            o.items = {cartLine(1 + i % 5, prices[i % 5], 1)};
            o.paymentMethods = {paid("cash", prices[i % 5])};
            tx.insert(QStringLiteral("cashier_invoices"), o.toJson());
            if (storedFigures)
                tx.update(QStringLiteral("cashier_invoices"),
                          CashierOrderFigures::toRow(CashierOrderFigures::of(o)), Json(o.id));
        }
    }));
    const PeriodMetrics m = test::await(service->getCashierMetrics(day(1), day(31)));
    EXPECT_EQ(m.count, 1000);
    EXPECT_EQ(m.total.toDouble(), 1764);
    const auto figures = test::await(service->getCashierMetricsAndTopSelling(day(1), day(31)));
    EXPECT_EQ(figures.cashier.total.toDouble(), 1764);
    ASSERT_EQ(figures.paymentMethods.size(), 4);
    EXPECT_EQ(figures.paymentMethods[0].amount, 1764);
}

INSTANTIATE_TEST_SUITE_P(Figures, HomeStatisticsInCents, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "Stored" : "FromLines");
                         });

// The chart shows the money as it settled each order, as the drawer holds
// it: the change handed back out of the cash is no payment. Coffee 11.50 +
// croissant 14.95 at 10 % off charged 23.80 and was paid with 30; a fixed 5
// off charged 21.45 and was paid with 25; 40 charged was paid 15 by card and
// 30 in cash. Drawer: 23.80 + 21.45 + 25 = 70.25.
TEST_F(HomeStatistics, PaymentsCountTheCashThatStayedInTheDrawer) {
    const QList<CashierCartItem> lines{cartLine(1, 11.5, 1), cartLine(2, 14.95, 1)};
    order(day(5), lines, {paid("cash", 30)}, DiscountType::percentage, 10);
    order(day(5), lines, {paid("cash", 25)}, DiscountType::amount, 5);
    order(day(5), {cartLine(3, 40, 1)}, {paid("card", 15), paid("cash", 30)});
    const auto slices = test::await(service->getPaymentMethodsBreakdown(day(1), day(31)));
    ASSERT_EQ(slices.size(), 4);
    EXPECT_EQ(slices[0].methodKey, QStringLiteral("cash"));
    EXPECT_EQ(slices[0].amount, 70.25);
    EXPECT_EQ(slices[1].amount, 15);
    // The dashboard's one read of the period gives the same split.
    const auto figures = test::await(service->getCashierMetricsAndTopSelling(day(1), day(31)));
    EXPECT_EQ(figures.cashier.total.toDouble(), 85.25);
    ASSERT_EQ(figures.paymentMethods.size(), 4);
    EXPECT_EQ(figures.paymentMethods[0].amount, 70.25);
    EXPECT_EQ(figures.paymentMethods[1].amount, 15);
}

// The payments are read beside the lines for the split alone: a damaged
// payment list fails the split, never the order's count and amount.
TEST_F(HomeStatistics, DamagedPaymentsFailOnlyThePaymentSplit) {
    order(day(5), {cartLine(1, 20, 1)}, {paid("cash", 20)});
    test::await(db->query(QStringLiteral("UPDATE cashier_invoices SET payment_methods = '[{'")));
    const PeriodMetrics m = test::await(service->getCashierMetrics(day(1), day(31)));
    EXPECT_EQ(m.count, 1);
    EXPECT_EQ(m.total.toDouble(), 20);
    EXPECT_ANY_THROW(test::await(service->getPaymentMethodsBreakdown(day(1), day(31))));
}

TEST_F(HomeStatistics, BestSellersMergeCashierAndSalesLinesAndRankFive) {
    // Products 1..7; 6 and 2 tie at 4 and 6 was met first.
    order(day(2), {cartLine(6, 1, 4, "F"), cartLine(1, 1, 1, "A")});
    order(day(3), {cartLine(2, 1, 4, "B"), cartLine(3, 1, 9, "C")});
    sale(day(4), {salesLine(1, 1, 7, "A (sales name)"), salesLine(4, 1, 2, "D"),
                  salesLine(5, 1, 1, "E"), salesLine(7, 1, 3, "G")});
    setCurrentAppLocale(AppLocale::en);
    const auto list = top();
    ASSERT_EQ(list.size(), 5);
    const QStringList names{"C", "A", "F", "B", "G"};
    const QList<double> counts{9, 8, 4, 4, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].name, names[i]);
        EXPECT_EQ(list[i].soldCount.toDouble(), counts[i]);
        EXPECT_EQ(list[i].rank, i + 1);
    }
    setCurrentAppLocale(AppLocale::ar);
    EXPECT_EQ(top()[0].name, "قهوة");
    EXPECT_EQ(top()[2].name, "قهوة");
}

// The dashboard's best sellers are those of one walk over the orders in id
// order, and ids need not follow the days (an order synced late, or dated
// by its creation after a later one was opened). Orders 1, 4 and 6 are of
// the later days, 2, 3 and 5 of the earlier ones (days 1 to 16 of 31): X
// and P are met first in order 1 (X under the name of that line), Q in
// order 2, A in order 3; Z leads only with the orders of both parts of the
// month added up. Each case leaves a different set of orders with stored
// tallies.
class HomeStatisticsHalves : public HomeStatistics,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(HomeStatisticsHalves, BestSellersAreThoseOfOneWalkOverTheOrders) {
    order(day(20), {cartLine(24, 1, 2, "X first"), cartLine(16, 1, 3, "P")});
    order(day(3), {cartLine(17, 1, 2, "Q"), cartLine(24, 1, 1, "X later")});
    order(day(4), {cartLine(1, 1, 3, "A"), cartLine(2, 1, 3, "B"), cartLine(3, 1, 3, "C"),
                   cartLine(4, 1, 3, "D"), cartLine(5, 1, 3, "E")});
    order(day(21), {cartLine(6, 1, 3, "F"), cartLine(7, 1, 3, "G"), cartLine(8, 1, 3, "H"),
                    cartLine(9, 1, 3, "I"), cartLine(10, 1, 3, "J")});
    order(day(5), {cartLine(26, 1, 2, "Z")});
    order(day(22), {cartLine(26, 1, 2, "Z")});
    sale(day(10), {salesLine(17, 1, 1, "Q (sales name)"), salesLine(19, 1, 3, "S")});
    const QString tallied = QString::fromUtf8(GetParam());
    if (!tallied.isEmpty()) {
        test::await(db->run([](Tx& tx) { HomeStatisticsLocalService::fillOrderTallies(tx); }));
        exec(QStringLiteral("UPDATE cashier_invoices SET lines_tallied = NULL WHERE id NOT IN (%1)")
                 .arg(tallied));
        exec(QStringLiteral("DELETE FROM cashier_invoice_tallies WHERE order_id NOT IN (%1)")
                 .arg(tallied));
    }
    setCurrentAppLocale(AppLocale::en);
    const QList<TopSellingProduct> dashboard =
        test::await(service->getCashierMetricsAndTopSelling(day(1), day(31))).topSelling;
    const QStringList names{"Z", "X first", "P", "Q", "A"};
    // Q's sales line is of a real quantity.
    const QList<Num> counts{Num(4), Num(3), Num(3), Num(3.0), Num(3)};
    ASSERT_EQ(dashboard.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dashboard[i].name, names[i]) << i;
        EXPECT_EQ(dashboard[i].soldCount.isInt(), counts[i].isInt()) << i;
        EXPECT_EQ(dashboard[i].soldCount, counts[i]) << i;
        EXPECT_EQ(dashboard[i].rank, i + 1);
    }
    // The one walk the figures fall back to gives the same.
    const QList<TopSellingProduct> walk = top();
    ASSERT_EQ(walk.size(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(walk[i].name, names[i]) << i;
}

// Orders 1 and 2 add up past 64 bits, which makes the count a real, and
// order 3 takes part of it back: the dashboard's count is that of one walk
// in id order, a real, never a whole sum taken in another order.
TEST_F(HomeStatistics, BestSellersPastSixtyFourBitsAreThoseOfOneWalk) {
    constexpr qint64 kHuge = qint64{1} << 62;
    order(day(20), {cartLine(1, 1, kHuge, "Huge")});
    order(day(3), {cartLine(1, 1, kHuge, "Huge")});
    order(day(21), {cartLine(1, 1, -kHuge, "Huge")});
    const QList<TopSellingProduct> dashboard =
        test::await(service->getCashierMetricsAndTopSelling(day(1), day(31))).topSelling;
    ASSERT_EQ(dashboard.size(), 1);
    EXPECT_FALSE(dashboard[0].soldCount.isInt());
    EXPECT_EQ(dashboard[0].soldCount.toDouble(), static_cast<double>(kHuge));
    EXPECT_EQ(dashboard, top());
}

// Product ids anywhere in their range, far past the catalogue or below 0,
// are each counted apart, and one id met again adds to its own count.
TEST_F(HomeStatistics, BestSellersKeepIdsFarApartApart) {
    constexpr qint64 kFar = qint64{5} << 40;
    order(day(3), {cartLine(kFar, 1, 4, "Far"), cartLine(-3, 1, 3, "Below"),
                   cartLine(2, 1, 2, "Near")});
    order(day(4), {cartLine(kFar + 1, 1, 5, "Next to far"), cartLine(-3, 1, 3, "Below"),
                   cartLine(kFar, 1, 1, "Far")});
    setCurrentAppLocale(AppLocale::en);
    const QList<TopSellingProduct> dashboard =
        test::await(service->getCashierMetricsAndTopSelling(day(1), day(31))).topSelling;
    ASSERT_EQ(dashboard.size(), 4);
    const QStringList names{"Below", "Far", "Next to far", "Near"};
    const QList<Num> counts{Num(6), Num(5), Num(5), Num(2)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dashboard[i].name, names[i]) << i;
        EXPECT_EQ(dashboard[i].soldCount, counts[i]) << i;
    }
    EXPECT_EQ(dashboard, top());
}

INSTANTIATE_TEST_SUITE_P(Tallies, HomeStatisticsHalves,
                         ::testing::Values("", "1, 2, 3, 4, 5, 6", "1, 3, 5", "2, 4, 6"),
                         [](const auto& info) {
                             const std::string tallied = info.param;
                             if (tallied.empty()) return std::string("NoneTallied");
                             if (tallied.size() > 8) return std::string("AllTallied");
                             return "Tallied" + std::string(1, tallied[0]) +
                                    std::string(1, tallied[3]) + std::string(1, tallied[6]);
                         });

}  // namespace localtest
