#include <QHash>
#include <cmath>

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/data/api/device_config_source.h"
#include "app/data/api/dio_client.h"
#include "app/printing/thermal/cashier_return_invoice_ticket.h"
#include "app/printing/thermal/raster_rows.h"
#include "app/repository/sync_repository.h"
#include "app/services/sync/upload_gate.h"
#include "fake_cloud/fake_cloud_server.h"
#include "return_fixture.h"
#include "support/escpos_ticket_parser.h"
#include "support/recording_raster_sink.h"
#include "sync/upload_documents.h"

// Returns of a discounted order pay back the order's share of each line, and
// all of them together exactly the amount charged.

namespace {

using returns_test::Line;
using returns_test::ReturnTest;

qint64 centsIn(double amount) {
    return std::llround(amount * 100);
}

// One return: the quantity of each line key going back.
using ReturnStep = QHash<QString, qint64>;

class DiscountedReturnTest : public ReturnTest {
protected:
    // Saves one return of `o` through a fresh return screen's controller.
    bool returnOf(const CashierInvoiceModel& o, const ReturnStep& step) {
        auto cubit = controller();
        test::await(cubit->initialize(o, false));
        for (auto it = step.cbegin(); it != step.cend(); ++it)
            cubit->updateReturnQuantity(it.key(), it.value());
        return test::await(cubit->saveReturnInvoice());
    }
    // The stored returns, oldest first, as {total, tax}.
    QList<std::pair<double, double>> storedReturns() {
        QList<std::pair<double, double>> out;
        for (const Json& row : rows(QStringLiteral(
                 "SELECT total_return_amount, total_tax_amount FROM cashier_invoice_returns "
                 "ORDER BY id")))
            out.append(
                {row["total_return_amount"].get<double>(), row["total_tax_amount"].get<double>()});
        return out;
    }
};

// The raster block a label row of that value prints as, drawn alone.
QByteArray returnRowBlock(const QString& label, const QString& value,
                          const RasterTextStyle& style = ticketBodyStyle) {
    const test::ParsedTicket probe = test::parseEscPosTicket(
        buildThermalTicketBytes(PrintSize::mm80, [&](ThermalRasterSink& sink, ThermalPaper) {
            labelValueRasterRow(sink, label, value, style);
        }));
    for (const auto& block : probe.blocks)
        if (block.kind == test::ParsedTicket::Block::raster) return block.data;
    return {};
}

QList<QByteArray> rasterBlocks(const QByteArray& ticket) {
    QList<QByteArray> out;
    for (const auto& block : test::parseEscPosTicket(ticket).blocks)
        if (block.kind == test::ParsedTicket::Block::raster) out << block.data;
    return out;
}

// The totals rows of a return ticket: without tax, VAT, discount, total.
void expectTicketTotals(const QByteArray& ticket, const QStringList& figures) {
    const QList<QByteArray> printed = rasterBlocks(ticket);
    const QStringList labels{QStringLiteral("إجمالي المرتجع بدون الضريبة"),
                             QStringLiteral("ضريبة القيمة المضافة"), QStringLiteral("الخصم"),
                             QStringLiteral("الإجمالي شامل الضريبة")};
    for (qsizetype i = 0; i < labels.size(); ++i)
        EXPECT_TRUE(printed.contains(
            returnRowBlock(labels[i], figures[i], i == 3 ? ticketEmphasisStyle : ticketBodyStyle)))
            << labels[i].toStdString() << " " << figures[i].toStdString();
}

// Coffee 11.50 + croissant 14.95 at 10 % off: charged 23.80, VAT 3.10. The
// coffee comes back first at its share, the croissant takes the rest.
TEST_F(DiscountedReturnTest, CoffeeThenCroissantPayBackTheAmountCharged) {
    const CashierInvoiceModel o =
        order({{1, 10, 1, 10}, {2, 20, 1, 13}}, "1", true, "percentage", 10);
    ASSERT_DOUBLE_EQ(o.totalAfterDiscount(), 23.80);
    ASSERT_DOUBLE_EQ(o.chargedTaxSplit().tax, 3.10);

    auto cubit = controller();
    test::await(cubit->initialize(o, false));
    cubit->updateReturnQuantity(QStringLiteral("1-10"), 1);
    EXPECT_DOUBLE_EQ(cubit->totalReturnAmount(), 10.35);
    EXPECT_DOUBLE_EQ(cubit->totalTaxAmount(), 1.35);
    ASSERT_TRUE(test::await(cubit->saveReturnInvoice()));
    EXPECT_EQ(storedReturns(), (QList<std::pair<double, double>>{{10.35, 1.35}}));
    EXPECT_DOUBLE_EQ(session3().info.totalReturns.toDouble(), 10.35);
    ASSERT_TRUE(test::waitUntil([&] { return stub.jobs().size() == 1; }));
    // The line prints at its price; the discount row makes the rows add up.
    expectTicketTotals(stub.jobs().first(), {"9", "1.35", "1.15", "10.35"});
    EXPECT_FALSE(rasterBlocks(stub.jobs().first())
                     .contains(returnRowBlock(QStringLiteral("الإجمالي شامل الضريبة"),
                                              QStringLiteral("11.50"), ticketEmphasisStyle)));

    // The second return is the one that empties the order.
    auto rest = controller();
    test::await(rest->initialize(o, true));
    EXPECT_DOUBLE_EQ(rest->totalReturnAmount(), 13.45);
    EXPECT_DOUBLE_EQ(rest->totalTaxAmount(), 1.75);
    ASSERT_TRUE(test::await(rest->saveReturnInvoice()));
    EXPECT_EQ(storedReturns(), (QList<std::pair<double, double>>{{10.35, 1.35}, {13.45, 1.75}}));
    EXPECT_EQ(centsIn(session3().info.totalReturns.toDouble()), 2380);
    EXPECT_EQ(session3().info.numberOfReturnInvoices, 2);
    ASSERT_TRUE(test::waitUntil([&] { return stub.jobs().size() == 2; }));
    expectTicketTotals(stub.jobs()[1], {"11.70", "1.75", "1.50", "13.45"});

    // The drawer gives back what the order took: opening 0 + cash 0 − 23.80.
    const SessionModel closed =
        test::await(get<SessionsLocalService>()->closeOpenSession(3, Clock::now()));
    EXPECT_EQ(
        centsIn(
            value(QStringLiteral("SELECT end_balance FROM sessions WHERE id = 3")).get<double>()),
        -2380);
    EXPECT_EQ(closed.id, 3);

    // The cloud receives the same figures, in the fields' own form.
    fake_cloud::FakeCloudServer cloud;
    ASSERT_NE(cloud.start(), 0);
    AppSettings::Values settings = AppSettings::defaults();
    settings.apiBaseUrl = cloud.baseUrl();
    getIt().replaceInstance(std::make_shared<AppSettings>(settings));
    setAppInfo(AppInfo{QStringLiteral("1.2.3"), QStringLiteral("45")});
    fake_cloud::FakeDevice device;
    device.guid = QStringLiteral("{DEVICE-1}");
    device.id = 7;
    cloud.tenant().connect(device);
    cloud.tenant().devices.push_back(device);
    struct Enrolled : DeviceConfigSource {
        DeviceConfigSnapshot snapshot;
        DeviceConfigSnapshot deviceConfig() const override { return snapshot; }
    };
    auto enrolled = std::make_shared<Enrolled>();
    enrolled->snapshot = {cloud.tenant().subdomain, device.token, QStringLiteral("7")};
    getIt().replaceInstance<DeviceConfigSource>(enrolled);
    auto client = std::make_shared<DioClient>(DioClient::Options{});
    SyncRepository sync(upload::repositoryServices(db, client, config));
    UploadGate gate;
    auto guard = gate.tryEnter();
    ASSERT_TRUE(guard.has_value());
    EXPECT_TRUE(test::await(sync.uploadCasherData(*guard, {})).isEmpty());
    const auto sent = cloud.requestsTo("POST", "/mobile/cashier-return-invoice/create");
    ASSERT_EQ(sent.size(), 2u);
    const std::vector<std::pair<double, double>> expected{{10.35, 1.35}, {13.45, 1.75}};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        ASSERT_TRUE(sent[i].json.has_value());
        const Json& body = *sent[i].json;
        EXPECT_TRUE(body.at("total_amount").is_number_float()) << i;
        EXPECT_DOUBLE_EQ(body.at("total_amount").get<double>(), expected[i].first) << i;
        EXPECT_DOUBLE_EQ(body.at("total_tax_amount").get<double>(), expected[i].second) << i;
        // The lines keep their unit prices, as the order's own upload does.
        EXPECT_DOUBLE_EQ(body.at("items").at(0).at("unit_price").get<double>(),
                         i == 0 ? 11.5 : 14.95);
    }
    DioClient::resetTransport();
    setAppInfo(std::nullopt);
}

struct DiscountCase {
    const char* name;
    QList<Line> lines;
    const char* type;
    double value;
    // Together they return every unit.
    QList<ReturnStep> steps;
    // The VAT paid back in cents when it cannot be the order's: a last
    // share of nothing carries none.
    qint64 vatBack = -1;
};

void PrintTo(const DiscountCase& c, std::ostream* os) {
    *os << c.name;
}

class DiscountedReturns : public DiscountedReturnTest,
                          public ::testing::WithParamInterface<DiscountCase> {};

TEST_P(DiscountedReturns, AddUpToTheAmountChargedAndItsVat) {
    const DiscountCase& c = GetParam();
    const CashierInvoiceModel o = order(c.lines, "1", true, c.type, c.value);
    const qint64 charged = centsIn(o.totalAfterDiscount());
    const qint64 vat = centsIn(o.chargedTaxSplit().tax);
    for (qsizetype i = 0; i < c.steps.size(); ++i) ASSERT_TRUE(returnOf(o, c.steps[i])) << i;

    const auto stored = storedReturns();
    ASSERT_EQ(stored.size(), c.steps.size());
    qint64 total = 0;
    qint64 tax = 0;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const auto [amount, vatBack] = stored[i];
        // Whole cents, never negative, never more VAT than money.
        EXPECT_DOUBLE_EQ(amount, centsIn(amount) / 100.0) << i;
        EXPECT_DOUBLE_EQ(vatBack, centsIn(vatBack) / 100.0) << i;
        EXPECT_GE(vatBack, 0) << i;
        EXPECT_LE(vatBack, amount) << i;
        total += centsIn(amount);
        tax += centsIn(vatBack);
    }
    EXPECT_EQ(total, charged);
    EXPECT_EQ(tax, c.vatBack < 0 ? vat : c.vatBack);
    EXPECT_LE(tax, vat);
    EXPECT_EQ(centsIn(session3().info.totalReturns.toDouble()), charged);
    // Nothing is left: a further return is refused before it is stored.
    EXPECT_FALSE(returnOf(o, {{returnLineKey(o.items.first()), 1}}));
    EXPECT_EQ(storedReturns().size(), c.steps.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiscountedReturns,
    ::testing::Values(
        DiscountCase{"tenPercentCoffeeFirst",
                     {{1, 10, 1, 10}, {2, 20, 1, 13}},
                     "percentage",
                     10,
                     {{{"1-10", 1}}, {{"2-20", 1}}}},
        DiscountCase{"tenPercentCroissantFirst",
                     {{1, 10, 1, 10}, {2, 20, 1, 13}},
                     "percentage",
                     10,
                     {{{"2-20", 1}}, {{"1-10", 1}}}},
        DiscountCase{"fixedFiveAtOnce",
                     {{1, 10, 1, 10}, {2, 20, 1, 13}},
                     "amount",
                     5,
                     {{{"1-10", 1}, {"2-20", 1}}}},
        DiscountCase{"oneCentUnitsOneByOne",
                     {{1, 10, 5, 0.01}},
                     "amount",
                     0.02,
                     {{{"1-10", 1}}, {{"1-10", 1}}, {{"1-10", 1}}, {{"1-10", 1}}, {{"1-10", 1}}},
                     0},
        DiscountCase{"thirtyThreePercentSubCentPrices",
                     {{1, 10, 3, 0.99}, {2, 20, 2, 1.0 / 3}},
                     "percentage",
                     33,
                     {{{"1-10", 1}}, {{"2-20", 1}}, {{"1-10", 1}}, {{"1-10", 1}, {"2-20", 1}}}},
        DiscountCase{"sevenPercentThreeLines",
                     {{1, 10, 4, 2.35}, {2, 20, 3, 7.77}, {3, 30, 2, 0.5}},
                     "percentage",
                     7,
                     {{{"3-30", 2}}, {{"1-10", 1}, {"2-20", 1}}, {{"1-10", 3}}, {{"2-20", 2}}}},
        DiscountCase{"fixedAboveOneLine",
                     {{1, 10, 2, 3.3}, {2, 20, 1, 0.2}},
                     "amount",
                     7.5,
                     {{{"2-20", 1}}, {{"1-10", 1}}, {{"1-10", 1}}}},
        DiscountCase{"oneHundredPercent",
                     {{1, 10, 2, 10}},
                     "percentage",
                     100,
                     {{{"1-10", 1}}, {{"1-10", 1}}}},
        DiscountCase{"onePercentHalfCents",
                     {{1, 10, 7, 0.87}, {2, 20, 9, 1.23}},
                     "percentage",
                     1,
                     {{{"2-20", 4}}, {{"1-10", 7}}, {{"2-20", 5}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two return screens opened on the same order: the later save is priced and
// checked against what the first one stored meanwhile.
TEST_F(DiscountedReturnTest, AStaleScreenIsPricedAndCheckedAgainstWhatWasStoredMeanwhile) {
    // 5 × 0.0115 print 0.06; 0.02 off: 0.04 charged, a unit's share 0.01.
    const CashierInvoiceModel o = order({{1, 10, 5, 0.01}}, "1", true, "amount", 0.02);
    ASSERT_DOUBLE_EQ(o.totalAfterDiscount(), 0.04);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(returnOf(o, {{"1-10", 1}}));
    auto first = controller();
    auto second = controller();
    test::await(first->initialize(o, false));
    test::await(second->initialize(o, false));
    first->updateReturnQuantity(QStringLiteral("1-10"), 1);
    second->updateReturnQuantity(QStringLiteral("1-10"), 1);
    EXPECT_DOUBLE_EQ(second->totalReturnAmount(), 0.01);
    ASSERT_TRUE(test::await(first->saveReturnInvoice()));
    // The second now takes the last unit, and with it what is left: nothing.
    ASSERT_TRUE(test::await(second->saveReturnInvoice()));
    const auto stored = storedReturns();
    ASSERT_EQ(stored.size(), 5);
    EXPECT_DOUBLE_EQ(stored[4].first, 0);
    EXPECT_EQ(centsIn(session3().info.totalReturns.toDouble()), 4);

    // A screen that still offers two units cannot take back more than is left.
    auto stale = controller();
    const CashierInvoiceModel big = order({{2, 20, 2, 10}}, "2", true, "percentage", 10);
    test::await(stale->initialize(big, true));
    ASSERT_TRUE(returnOf(big, {{"2-20", 1}}));
    toasts.clear();
    EXPECT_FALSE(test::await(stale->saveReturnInvoice()));
    EXPECT_EQ(toasts, QStringList{"Failed to create return invoice"});
    EXPECT_EQ(storedReturns().size(), 6);
}

// Without a discount every figure is the lines' own, as it always was.
TEST_F(DiscountedReturnTest, UndiscountedReturnsKeepTheLinesPrices) {
    const CashierInvoiceModel o = order({{1, 10, 3, 0.99}, {2, 20, 2, 1.0 / 3}});
    const PriceDetailsModel a = o.items[0].price();
    const PriceDetailsModel b = o.items[1].price();
    ASSERT_TRUE(returnOf(o, {{"1-10", 1}}));
    ASSERT_TRUE(returnOf(o, {{"1-10", 2}, {"2-20", 2}}));
    const auto stored = storedReturns();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_DOUBLE_EQ(stored[0].first, a.totalPrice);
    EXPECT_DOUBLE_EQ(stored[0].second, a.priceTax);
    EXPECT_DOUBLE_EQ(stored[1].first, 2 * a.totalPrice + 2 * b.totalPrice);
    EXPECT_DOUBLE_EQ(stored[1].second, 2 * a.priceTax + 2 * b.priceTax);
    // Its ticket has no discount row.
    const Rows last = rows(QStringLiteral("SELECT * FROM cashier_invoice_returns ORDER BY id"));
    test::RecordingRasterSink sink;
    buildCashierReturnInvoiceContent(std::nullopt, ThermalPaper::mm80,
                                     CashierReturnInvoiceModel::fromJson(last.back()), sink);
    EXPECT_EQ(sink.rowLabelled(QStringLiteral("الخصم")), nullptr);
    ASSERT_NE(sink.rowLabelled(QStringLiteral("الإجمالي شامل الضريبة")), nullptr);
}

}  // namespace
