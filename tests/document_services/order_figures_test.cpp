// The dashboard's figures and line tallies stored with each order (by the
// save, or by the version step for orders saved before) against the order's
// own lines, discount and payments, on a seeded year of orders of every
// kind; and the dashboard's figures and best sellers from them against those
// it gives from the lines.
#include <gtest/gtest.h>

#include <QDate>
#include <QTime>
#include <array>
#include <cmath>
#include <optional>
#include <random>

#include "app/models/cashier_invoice_model.h"
#include "app/services/local/home_statistics_local_service.h"
#include "app/services/local/order_local_service.h"
#include "helper/dates.h"
#include "helper/text_forms.h"
#include "services_fixture.h"
#include "support/order_tallies.h"

namespace docservices {

namespace {

constexpr int kYearOrders = 480;

qint64 centsOf(double amount) {
    return std::llround(amount * 100);
}

// A line of `quantity` units at `price` before tax, taxed at 15 % or not.
Json yearLine(std::mt19937& gen, qint64 localId) {
    static const double prices[] = {0.1, 1.25, 3.3, 9.99, 11.5, 14.95, 26.45, 99.99, 250};
    CashierCartItem line;
    line.localId = localId;
    line.productId = 1 + gen() % 40;
    line.varId = line.productId;
    line.quantity = 1 + gen() % 5;
    line.product.id = line.productId;
    line.product.nameAr = QStringLiteral("منتج %1").arg(line.productId);
    line.product.nameEn = QStringLiteral("Product %1").arg(line.productId);
    line.variable.id = line.varId;
    line.variable.productId = line.productId;
    if (gen() % 3 == 0) {
        line.variable.isTaxable = true;
        line.variable.tax = Num(15);
    }
    VariablePriceDetail retail;
    retail.key = QStringLiteral("retail");
    retail.isDefault = true;
    retail.priceWithOutAnyTax = Num(prices[gen() % std::size(prices)]);
    line.variable.priceDetails = {retail};
    line.priceTypeKey = QStringLiteral("retail");
    return line.toJson();
}

// Order `index` of the year: its lines, a discount of each kind (none, a
// percentage, an amount, one larger than the lines, a type without a value)
// and payments paid exactly, over-paid in cash, split, by each kind, with a
// fraction of a cent, or not at all.
Json yearOrder(std::mt19937& gen, int index) {
    const QDateTime at(QDate(2025, 1, 1).addDays(index * 365 / kYearOrders),
                       QTime(8 + static_cast<int>(gen() % 14), static_cast<int>(gen() % 60)));
    Json row = orderRow(1, 1 + index % 2, QString::number(index), toIsoString(at));
    row["open_at"] = toIsoString(at.addSecs(-300));
    Json lines = Json::array();
    const int count = 1 + static_cast<int>(gen() % 4);
    for (int k = 0; k < count; ++k) lines.push_back(yearLine(gen, k + 1));
    row["items"] = dumpJsonText(lines);
    static const double percents[] = {5, 7.5, 10, 33.33, 100};
    static const double amounts[] = {0.3, 2.65, 5, 100000};
    switch (gen() % 5) {
        case 1:
            row["discount_type"] = "percentage";
            row["discount_value"] = percents[gen() % std::size(percents)];
            break;
        case 2:
            row["discount_type"] = "amount";
            row["discount_value"] = amounts[gen() % std::size(amounts)];
            break;
        case 3: row["discount_type"] = "percentage"; break;
        default: break;
    }
    const double charged =
        CashierInvoiceModel::fromJson(test::with(test::with(row, "id", 0), "code", ""))
            .totalAfterDiscount();
    const double card = toCents(charged * 0.4);
    Json paid = Json::array();
    switch (gen() % 10) {
        case 0: paid = {payment("cash", charged)}; break;
        case 1: paid = {payment("cash", std::ceil(charged / 10) * 10 + 5)}; break;
        case 2: paid = {payment("card", card), payment("cash", charged - card + 20)}; break;
        case 3: paid = {payment("cash", 50), payment("card", charged)}; break;
        case 4: paid = {payment("credit_card", card), payment("digital_wallet", charged - card)}; break;
        case 5: paid = {payment("bank_transfer", charged), payment("e_wallet", 1.005)}; break;
        case 6: paid = {payment("cash", charged + 0.005), payment("cash", 0.125)}; break;
        case 7: break;
        case 8: paid = {payment("voucher", 10), payment("cash", charged)}; break;
        default: paid = {payment("card", 0.125), payment("cash", charged / 3)}; break;
    }
    row["payment_methods"] = dumpJsonText(paid);
    return row;
}

// The order's figures as its lines give them, in cents: the amount charged
// and what each dashboard kind applied.
std::array<qint64, 5> centsFromLines(const CashierInvoiceModel& order) {
    std::array<qint64, 5> out{centsOf(order.totalAfterDiscount()), 0, 0, 0, 0};
    for (const SelectedPaymentMethod& payment : order.appliedPayments()) {
        const QString kind = CashierOrderFigures::kindOf(payment.model.key);
        for (int i = 0; i < CashierOrderFigures::kKinds; ++i)
            if (kind == QLatin1String(CashierOrderFigures::kinds()[i]))
                out[1 + i] += centsOf(toCents(payment.amount.toDouble()));
    }
    return out;
}

// The order's stored line tallies, in their places' order; none when the
// order is not marked as tallied.
std::optional<QList<CashierOrderTally>> storedTallies(const std::shared_ptr<Database>& db,
                                                      qint64 id) {
    const Rows mark = test::await(
        db->query(QStringLiteral("SELECT lines_tallied FROM cashier_invoices WHERE id = ?"), {id}));
    if (mark.empty() || mark.front()["lines_tallied"] != 1) return std::nullopt;
    return test::storedOrderTallies(*db, id);
}

std::array<qint64, 5> storedCents(const Json& row) {
    std::array<qint64, 5> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Json& value = row.at(CashierOrderFigures::columns()[i]);
        EXPECT_TRUE(value.is_number()) << CashierOrderFigures::columns()[i] << " of order "
                                       << row["id"];
        out[i] = value.is_number() ? centsOf(value.get<double>()) : -1;
    }
    return out;
}

QString figuresText(HomeStatisticsLocalService& service, const QDateTime& from,
                    const QDateTime& to) {
    const auto number = [](double value) { return QString::number(value, 'g', 17); };
    QString out;
    const PeriodMetrics metrics = test::await(service.getCashierMetrics(from, to));
    out += QString::number(metrics.count) + u' ' + number(metrics.total.toDouble());
    for (const PaymentMethodStat& s : test::await(service.getPaymentMethodsBreakdown(from, to)))
        out += u' ' + s.methodKey + u' ' + number(s.amount) + u' ' + number(s.percent);
    const CashierFiguresAndBestSellers all =
        test::await(service.getCashierMetricsAndTopSelling(from, to));
    out += QStringLiteral(" | ") + QString::number(all.cashier.count) + u' ' +
           number(all.cashier.total.toDouble());
    for (const PaymentMethodStat& s : all.paymentMethods) out += u' ' + number(s.amount);
    for (const TopSellingProduct& t : all.topSelling)
        out += u' ' + t.name + u' ' + number(t.soldCount.toDouble());
    return out;
}

class OrderFigures : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        addPeople();
        orders = std::make_shared<OrderLocalService>(db);
    }

    // Half the year saved by the point of sale, half written as rows of an
    // older file and given their figures by the version step's fill; some
    // orders returned in part.
    void seedYear() {
        std::mt19937 gen(20250101);
        for (int i = 1; i <= kYearOrders; ++i) {
            const Json row = yearOrder(gen, i);
            if (i % 2) {
                test::await(orders->createNewOrder(row));
            } else {
                test::await(db->insert(QStringLiteral("cashier_invoices"),
                                       test::with(row, "code", QStringLiteral("OLD-%1").arg(i))));
            }
            if (i % 7 == 0) {
                const Json saved = query("SELECT code FROM cashier_invoices WHERE id = ?", {i})
                                       .front();
                test::await(db->insert(QStringLiteral("cashier_invoice_returns"),
                                       test::with(cashierReturnRow(1, saved["code"].get<QString>()),
                                                  "code", QStringLiteral("R-%1").arg(i))));
            }
        }
        test::await(db->run([](Tx& tx) { HomeStatisticsLocalService::fillOrderData(tx); }));
    }

    // Drops what the dashboard stored of every order, or of the orders
    // `where` says: it then reads them from their lines.
    void dropStoredFigures(const QString& where = {}) {
        exec(QStringLiteral("UPDATE cashier_invoices SET charged_amount = NULL, "
                            "applied_cash = NULL, applied_card = NULL, "
                            "applied_bank_transfer = NULL, applied_e_wallet = NULL") +
             where);
    }
    void dropStoredTallies(const QString& where = {}) {
        exec(QStringLiteral("UPDATE cashier_invoices SET lines_tallied = NULL") + where);
    }

    std::shared_ptr<OrderLocalService> orders;
};

}  // namespace

TEST_F(OrderFigures, EveryOrderOfAYearStoresWhatItsLinesGive) {
    seedYear();
    const Rows rows = query("SELECT * FROM cashier_invoices ORDER BY id");
    ASSERT_EQ(rows.size(), std::size_t(kYearOrders));
    for (const Json& row : rows) {
        const CashierInvoiceModel order = CashierInvoiceModel::fromJson(row);
        EXPECT_EQ(storedCents(row), centsFromLines(order)) << "order " << order.id;
        EXPECT_EQ(storedTallies(db, order.id), CashierOrderTally::of(order)) << "order " << order.id;
    }

    // A change to the order works its figures and tallies out again.
    CashierInvoiceModel changed = CashierInvoiceModel::fromJson(rows.front());
    changed.discountType = DiscountType::amount;
    changed.discountValue = 1.5;
    changed.paymentMethods = {SelectedPaymentMethod::fromJson(payment("cash", 1000))};
    changed.items.append(changed.items.front());
    changed.items.back().quantity = 9;
    changed.items.back().product.nameEn = QStringLiteral("Renamed");
    test::await(orders->updateOrderItem(changed));
    EXPECT_EQ(storedCents(query("SELECT * FROM cashier_invoices WHERE id = ?", {changed.id}).front()),
              centsFromLines(changed));
    EXPECT_EQ(storedTallies(db, changed.id), CashierOrderTally::of(changed));
}

TEST_F(OrderFigures, TheDashboardGivesFromThemWhatItGivesFromTheLines) {
    seedYear();
    HomeStatisticsLocalService service(db);
    std::vector<std::pair<QDateTime, QDateTime>> periods;
    for (int month = 1; month <= 12; ++month) {
        const QDate first(2025, month, 1);
        periods.emplace_back(first.startOfDay(), QDateTime(first.addMonths(1).addDays(-1), QTime(12, 0)));
    }
    periods.emplace_back(test::local(2025, 1, 1), test::local(2025, 12, 31));
    std::vector<QString> fromFigures;
    for (const auto& [from, to] : periods) fromFigures.push_back(figuresText(service, from, to));

    // Some orders without figures, others without tallies (their stored
    // lines left behind), some without either: each is read from its lines
    // at its place. Then every order.
    dropStoredFigures(QStringLiteral(" WHERE id % 5 = 0"));
    dropStoredTallies(QStringLiteral(" WHERE id % 3 = 0"));
    for (std::size_t i = 0; i < periods.size(); ++i)
        EXPECT_EQ(fromFigures[i], figuresText(service, periods[i].first, periods[i].second))
            << "mixed " << periods[i].first.toString(Qt::ISODate).toStdString();
    dropStoredFigures();
    dropStoredTallies();
    for (std::size_t i = 0; i < periods.size(); ++i)
        EXPECT_EQ(fromFigures[i], figuresText(service, periods[i].first, periods[i].second))
            << periods[i].first.toString(Qt::ISODate).toStdString();
}

// A line of `quantity` units of product `productId` under the names given.
Json namedLine(qint64 productId, qint64 quantity, const QString& nameEn, qint64 localId) {
    CashierCartItem line;
    line.localId = localId;
    line.productId = productId;
    line.varId = productId;
    line.quantity = quantity;
    line.product.id = productId;
    line.product.nameAr = QStringLiteral("ع ") + nameEn;
    line.product.nameEn = nameEn;
    line.variable.id = productId;
    line.variable.productId = productId;
    VariablePriceDetail retail;
    retail.key = QStringLiteral("retail");
    retail.isDefault = true;
    retail.priceWithOutAnyTax = Num(2.5);
    line.variable.priceDetails = {retail};
    line.priceTypeKey = QStringLiteral("retail");
    return line.toJson();
}

// Seven products sold three each: the five first met win, each under the
// names of the line it was first met on, whichever orders are read from
// their lines rather than their tallies; the sales invoice's lines come
// after every order's.
TEST_F(OrderFigures, BestSellersKeepTiesAndFirstNamesWhateverOrdersAreTallied) {
    const std::vector<std::vector<Json>> orderLines{
        {namedLine(1, 2, "A1", 1), namedLine(2, 1, "B1", 2)},
        {namedLine(3, 2, "C1", 1), namedLine(1, 1, "A2", 2)},
        {namedLine(2, 2, "B2", 1), namedLine(4, 3, "D", 2)},
        {namedLine(5, 3, "E", 1), namedLine(6, 3, "F", 2), namedLine(3, 1, "C2", 3)},
    };
    for (std::size_t i = 0; i < orderLines.size(); ++i) {
        Json row = orderRow(1, 1, QString::number(i + 1), "2025-03-05T10:05:00.000");
        row["items"] = dumpJsonText(Json(orderLines[i]));
        test::await(orders->createNewOrder(row));
    }
    SalesInvoiceModel sale = salesInvoice(QStringLiteral("S-1"));
    Json saleRow = sale.toJson();
    Json saleLine = Json::object();
    saleLine["quantity"] = 3;
    saleLine["sellingPrice"] = 1;
    saleLine["product"] = Json{{"id", 7}, {"name_ar", "ع G"}, {"name_en", "G"}};
    saleLine["variable"] = Json{{"id", 70}, {"product_id", 7}};
    saleRow["items"] = dumpJsonText(Json::array({saleLine}));
    test::await(db->insert(QStringLiteral("sales_invoices"), saleRow));

    HomeStatisticsLocalService service(db);
    const QDateTime day = test::local(2025, 3, 5, 12);
    const auto bestSellers = [&] {
        QStringList out;
        for (const TopSellingProduct& t : test::await(service.getTopSellingProducts(day, day)))
            out << t.name + u' ' + t.soldCount.toString() + u' ' + QString::number(t.rank);
        for (const TopSellingProduct& t :
             test::await(service.getCashierMetricsAndTopSelling(day, day)).topSelling)
            out << t.name + u' ' + t.soldCount.toString();
        return out.join(u',');
    };
    const QString expected = QStringLiteral(
        "A1 3 1,B1 3 2,C1 3 3,D 3 4,E 3 5,A1 3,B1 3,C1 3,D 3,E 3");
    for (int untallied = 0; untallied < 16; ++untallied) {
        exec("UPDATE cashier_invoices SET lines_tallied = 1");
        for (int k = 0; k < 4; ++k)
            if (untallied & (1 << k))
                dropStoredTallies(QStringLiteral(" WHERE id = %1").arg(k + 1));
        EXPECT_EQ(bestSellers(), expected) << "orders read from their lines: " << untallied;
    }
}

// A writer that changes what the figures are made of without storing them
// again leaves none, and the dashboard reads that order from its lines.
TEST_F(OrderFigures, ARawChangeOfTheLinesDropsTheStoredFiguresAndTallies) {
    const qint64 id = test::await(orders->createNewOrder(
                                      orderRow(1, 1, "1", "2025-03-05T10:05:00.000",
                                               Json::array({payment("cash", 500)}))))
                          .id;
    EXPECT_EQ(query("SELECT charged_amount FROM cashier_invoices").front()["charged_amount"], 200.0);
    EXPECT_EQ(storedTallies(db, id)->size(), 1);
    exec("UPDATE cashier_invoices SET items = '[]', remote_id = 5");
    const Json row = query("SELECT * FROM cashier_invoices WHERE id = ?", {id}).front();
    for (const char* column : CashierOrderFigures::columns())
        EXPECT_TRUE(row[column].is_null()) << column;
    EXPECT_TRUE(row["lines_tallied"].is_null());
    EXPECT_EQ(query("SELECT count(*) AS n FROM cashier_invoice_tallies").front()["n"], 0);
    HomeStatisticsLocalService service(db);
    const auto figures = test::await(service.getCashierMetricsAndTopSelling(
        test::local(2025, 3, 5), test::local(2025, 3, 5)));
    EXPECT_EQ(figures.cashier.count, 1);
    EXPECT_EQ(figures.cashier.total.toDouble(), 0);
    EXPECT_EQ(figures.paymentMethods[0].amount, 0);
    EXPECT_TRUE(figures.topSelling.isEmpty());

    // A row written raw starts without tallies, whatever it was given or
    // was left under its id; a removed order takes its tallies along.
    const qint64 other = test::await(orders->createNewOrder(orderRow(1, 1, "2"))).id;
    exec(QStringLiteral("DELETE FROM cashier_invoices WHERE id = %1").arg(other));
    EXPECT_EQ(query("SELECT count(*) AS n FROM cashier_invoice_tallies").front()["n"], 0);
    exec(QStringLiteral("INSERT INTO cashier_invoice_tallies VALUES (%1, 0, 1, 5, 'x', 'x')")
             .arg(other));
    test::await(db->insert(QStringLiteral("cashier_invoices"),
                           test::with(test::with(orderRow(1, 1, "3"), "id", other),
                                      "lines_tallied", 1)));
    EXPECT_EQ(storedTallies(db, other), std::nullopt);
    EXPECT_EQ(query("SELECT count(*) AS n FROM cashier_invoice_tallies").front()["n"], 0);

    // Setting the cloud's id alone keeps them.
    test::await(orders->setRemoteId(id, 9));
    exec("UPDATE cashier_invoices SET charged_amount = 1, applied_cash = 1, applied_card = 0, "
            "applied_bank_transfer = 0, applied_e_wallet = 0");
    test::await(orders->setRemoteId(id, 10));
    EXPECT_EQ(query("SELECT charged_amount FROM cashier_invoices").front()["charged_amount"], 1.0);
}

}  // namespace docservices
