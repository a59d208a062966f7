#include "app/core/i18n/locale_settings.h"
#include "app/printing/hardware/esc_pos_sender.h"
#include "app/printing/hardware/tcp_printer_transport.h"
#include "app/printing/thermal/raster_rows.h"
#include "app/repository/sessions_repository.h"
#include "app/services/local/sessions_local_service.h"
#include "checkout_fixture.h"
#include "support/escpos_ticket_parser.h"
#include "support/stub_printer.h"

namespace {

using checkouttest::cartOf;

QList<QByteArray> rasterBlocksOf(const QByteArray& ticket) {
    QList<QByteArray> blocks;
    for (const auto& block : test::parseEscPosTicket(ticket).blocks)
        if (block.kind == test::ParsedTicket::Block::raster) blocks << block.data;
    return blocks;
}

// The raster block a label row of that value prints as on 80 mm, drawn alone.
QByteArray printedRow(const QString& label, const QString& value,
                      const RasterTextStyle& style = ticketBodyStyle) {
    const QList<QByteArray> blocks = rasterBlocksOf(
        buildThermalTicketBytes(PrintSize::mm80, [&](ThermalRasterSink& sink, ThermalPaper) {
            labelValueRasterRow(sink, label, value, style);
        }));
    return blocks.isEmpty() ? QByteArray() : blocks.front();
}

// The checkout, the session and the print service as the program has them,
// on the fixture's database file: the customer tickets and the session's
// reports go to a network printer listening on loopback.
class DrawerCountsTest : public checkouttest::CheckoutTest {
protected:
    void SetUp() override {
        CheckoutTest::SetUp();
        ASSERT_TRUE(printer.listen());
        PrinterModel cashier =
            test::printerRecord(QStringLiteral("cashier"), QStringLiteral("MainPrinters"), {"0"});
        cashier.port = printer.port();
        LocalSettingModel::Changes c;
        c.printers = QList<PrinterModel>{cashier};
        test::await(config->updateSetting(c));
        getIt().replaceInstance(std::make_shared<PrintServices>(
            config,
            std::make_shared<EscPosSender>(test::stubPrinterTransport(), nullptr,
                                           nullptr),
            PrintTicketBuilders::templates(), pauses.pause(), &lifecycle));
    }

    test::StubPrinter printer;
};

// Coffee 11.50 and a croissant 14.95 (23 + 3.45 VAT) sold twice: 10 % off,
// paid with 30 in cash, and 5 off, paid with 25. The receipts charge 23.80
// and 21.45 and hand back the rest; the drawer, the session's cash, the
// closing balance and the closing report's cash line all hold 45.25.
TEST_F(DrawerCountsTest, TheDrawerHoldsWhatTheReceiptsCharged) {
    struct Sale {
        DiscountType type;
        qint64 value;
        QString cash, charged, change;
    };
    const QList<Sale> sales{{DiscountType::percentage, 10, "30", "23.80", "6.20"},
                            {DiscountType::amount, 5, "25", "21.45", "3.55"}};
    for (const Sale& sale : sales) {
        auto cart = cartOf({10, 13});
        for (CashierCartItem& item : cart->items) {
            item.variable.isTaxable = true;
            item.variable.tax = Num(15);
        }
        auto cubit = checkout(cart);
        cubit->setNewDiscountType(sale.type);
        cubit->makeDiscount(Num(sale.value));
        // The amount to pay is the amount charged.
        ASSERT_TRUE(cubit->amountController(1));
        EXPECT_EQ(cubit->amountController(1)->text(), sale.charged);
        cubit->amountController(1)->setText(sale.cash);
        const auto saved = test::await(cubit->saveOrder());
        ASSERT_TRUE(saved.has_value());
        // Stored as typed.
        EXPECT_EQ(saved->invoice.getCashAmount(), Num(sale.cash.toLongLong()));
    }

    ASSERT_TRUE(test::waitUntil([&] { return printer.jobs().size() == 2; }));
    const QString total = QStringLiteral("الإجمالي");
    for (qsizetype i = 0; i < sales.size(); ++i) {
        const QList<QByteArray> receipt = rasterBlocksOf(printer.jobs()[i]);
        EXPECT_TRUE(receipt.contains(printedRow(total, sales[i].charged, ticketEmphasisStyle)))
            << sales[i].charged.toStdString();
        EXPECT_TRUE(receipt.contains(printedRow(QStringLiteral("الباقي"), sales[i].change)))
            << sales[i].change.toStdString();
    }

    const InformationSession info = InformationSession::fromJsonString(
        value(QStringLiteral("SELECT information_session FROM sessions WHERE id = 3"))
            .get<QString>());
    EXPECT_DOUBLE_EQ(info.totalPaymentCash.toDouble(), 45.25);
    EXPECT_DOUBLE_EQ(info.totalSales.toDouble(), 52.90);
    EXPECT_DOUBLE_EQ(info.totalDiscounts.toDouble(), 7.65);

    const QList<CashierInvoiceModel> orders =
        test::await(get<SessionsRepository>()->getSessionOrders(3));
    ASSERT_EQ(orders.size(), 2);
    const SessionModel closed =
        test::await(get<SessionsLocalService>()->closeOpenSession(3, Clock::now()));
    ASSERT_TRUE(closed.endBalance.has_value());
    EXPECT_DOUBLE_EQ(closed.endBalance->toDouble(), 45.25);
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("SELECT end_balance FROM sessions WHERE id = 3")).get<double>(),
        45.25);

    // The closing report counts the cash that stayed, not the 55 handed over.
    test::await(PrintServices::sharedInstance()->printSessionReport(closed, orders));
    ASSERT_TRUE(test::waitUntil([&] { return printer.jobs().size() == 3; }));
    const QList<QByteArray> report = rasterBlocksOf(printer.jobs()[2]);
    const QString cash = orders.front().paymentMethods.front().model.name();
    EXPECT_TRUE(report.contains(printedRow(cash, QStringLiteral("45.25"))));
    EXPECT_FALSE(report.contains(printedRow(cash, QStringLiteral("55"))));
    EXPECT_TRUE(report.contains(
        printedRow(t.closingBoxBalance, QStringLiteral("45.25"), ticketEmphasisStyle)));
}

}  // namespace
