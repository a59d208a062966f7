/*
 * Checks what the thermal ticket builders print, at three depths. Content builders draw into a
 * recording sink, and tests compare the events as a readable script or column by column. The
 * framing and discount tests take finished ESC/POS bytes, run them through the test parser and
 * look at the resulting blocks. The last test renders the customer ticket as an image and inspects
 * its pixels. Many cases start from the shared sample order and change just the fields they need,
 * so their expected figures follow from that order's lines and payments.
 */
#include <gtest/gtest.h>

#include "app/printing/thermal/back_office_tickets.h"
#include "app/printing/thermal/cashier_invoice_ticket.h"
#include "app/printing/thermal/cashier_return_invoice_ticket.h"
#include "app/printing/thermal/kitchen_invoice_ticket.h"
#include "app/printing/thermal/raster_rows.h"
#include "app/printing/thermal/session_report_ticket.h"
#include "app/printing/thermal/session_sales_report_ticket.h"
#include "app/printing/thermal/test_ticket.h"
#include "helper/app_locale.h"
#include "helper/clock.h"
#include "support/escpos_ticket_parser.h"
#include "support/locale_scope.h"
#include "support/recording_raster_sink.h"
#include "support/ticket_fixtures.h"

namespace {

using test::RecordingRasterSink;
using Event = RecordingRasterSink::Event;

using test::LocaleScope;

// Draws the customer ticket into a fresh recorder on 80 mm paper and returns its events as text,
// in drawing order. A row's cells are listed by column index, so the item name, which is column 3,
// comes last in the text.
QStringList customerScript(const std::optional<BranchModel>& branch,
                           const CashierInvoiceModel& order) {
    RecordingRasterSink sink;
    buildCashierInvoiceContent(branch, order, ThermalPaper::mm80, sink);
    return sink.script();
}

TEST(CustomerTicket, FullScript) {
    // Payment method and item names follow the app language, so the Arabic names below hold only
    // while this scope lives.
    LocaleScope ar(AppLocale::ar);
    const QStringList script = customerScript(test::sampleBranch(), test::sampleOrder());
    // The figures hang together: 23 + 7.50 + 18 make the total 48.50, of which 3 is VAT and 45.50
    // the rest. Paid is 50 + 10.50 = 60.50, so the change is 60.50 - 48.50 = 12. A new price in
    // the sample order therefore shifts several rows at once.
    const QStringList expected = {
        "centred: فاتورة ضريبية مبسطة",
        "centred: رقم الفاتورة: INV-0042",
        "feed 1",
        "centred: مطعم الورد",
        "centred: الرياض - حي العليا",
        "centred: 0551234567",
        "row: 4:07:09 PM | 5/3/2025\nأحمد علي | فاتورة INV-0042",
        "row: 1010101010 | السجل التجاري",
        "row: 300000000000003 | الرقم الضريبي",
        "row: نقدي (50) , شبكة (10.50) | طريقة الدفع",
        "row: شركة النور | اسم العميل",
        "separator",
        "row: الإجمالي | السعر | الكمية | الصنف",
        "separator",
        "row: 23 | 11.50 | 2 | قهوة عربية - كبير",
        "row: 7.50 | 2.50 | 3 | Coca-Cola 330ml",
        "row: 18 | 18 | 1 | كيكة الشوكولاتة بالبندق المحمص مع صوص الكراميل المملح",
        "separator",
        "row: 3 | عدد الأصناف",
        "row: 45.50 | الإجمالي بدون الضريبة",
        "row: 3 | ضريبة القيمة المضافة",
        "row: 48.50 | الإجمالي",
        "row: 60.50 | المدفوع",
        "row: 12 | الباقي",
    };
    // Comparing the whole list catches a missing, extra or reordered row as well as a wrong text.
    EXPECT_EQ(script, expected);
}

// The script holds texts only, so spacing, alignment, direction and style are read here from the
// recorded events themselves.
TEST(CustomerTicket, ColumnsDirectionsAndStyles) {
    RecordingRasterSink sink;
    buildCashierInvoiceContent(test::sampleBranch(), test::sampleOrder(), ThermalPaper::mm80, sink);
    // Rows are looked up by their label cell, which is the name for table rows and the caption for
    // totals. The lookup can give null, so each result is asserted before it is read.
    const Event* header = sink.rowLabelled(QStringLiteral("الصنف"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->spacing, 2);
    EXPECT_EQ(header->columns[0].style, tableHeaderStyle);
    EXPECT_EQ(header->columns[3].align, RasterAlign::right);

    // Direction is chosen per cell: this name runs left to right although the heading of the same
    // column is Arabic.
    const Event* latin = sink.rowLabelled(QStringLiteral("Coca-Cola 330ml"));
    ASSERT_NE(latin, nullptr);
    EXPECT_EQ(latin->columns[3].textDirection, Qt::LeftToRight);
    EXPECT_EQ(latin->columns[0].align, RasterAlign::center);
    EXPECT_EQ(latin->columns[0].style, ticketBodyStyle);

    // A totals row has two cells, the figure at index 0 and the caption at index 1. They run in
    // opposite directions, and the grand total takes the emphasis style where item figures take
    // the body style.
    const Event* total = sink.rowLabelled(QStringLiteral("الإجمالي"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->columns[0].style, ticketEmphasisStyle);
    EXPECT_EQ(total->columns[0].textDirection, Qt::LeftToRight);
    EXPECT_EQ(total->columns[1].textDirection, Qt::RightToLeft);
    EXPECT_EQ(total->spacing, 4);

    // Taken by position: title, number, feed and three branch lines fill indexes 0 to 5, so the
    // time and date row is 6. With no branch, as in the next test, the same row sits at index 4.
    const Event& info = sink.events()[6];
    ASSERT_EQ(info.kind, Event::row);
    EXPECT_EQ(info.columns[0].textDirection, Qt::LeftToRight);
    EXPECT_EQ(info.columns[1].align, RasterAlign::center);
    EXPECT_EQ(info.columns[1].flex, 5);
}

// Each missing value has its own fallback. Without a code the number line keeps its bare caption
// while the reference falls back to 42; a name of blanks counts as no name and gives a dash;
// without a branch a fixed name stands in and the address and phone lines go.
TEST(CustomerTicket, WithoutBranchCodePaymentsOrClient) {
    CashierInvoiceModel order = test::sampleOrder();
    order.code.clear();
    order.client.reset();
    order.employee->name = QStringLiteral("   ");
    order.paymentMethods.clear();
    const QStringList script = customerScript(std::nullopt, order);
    EXPECT_EQ(script.mid(0, 5),
              (QStringList{"centred: فاتورة ضريبية مبسطة", "centred: رقم الفاتورة:", "feed 1",
                           "centred: توفان كاشير", "row: 4:07:09 PM | 5/3/2025\n— | فاتورة 42"}));
    // The payment row stays and shows a dash. It follows the info row directly because the
    // registration and tax number rows need a branch.
    EXPECT_EQ(script[5], "row: — | طريقة الدفع");
    EXPECT_TRUE(script.filter("اسم العميل").isEmpty());
    EXPECT_TRUE(script.filter("السجل التجاري").isEmpty());
    EXPECT_TRUE(script.filter("الرقم الضريبي").isEmpty());
    // With nothing paid the paid row still prints, as 0, but the amount owed must not turn up as
    // negative change.
    EXPECT_TRUE(script.contains("row: 0 | المدفوع"));
    EXPECT_TRUE(script.filter("الباقي").isEmpty());
    EXPECT_TRUE(script.filter("الخصم").isEmpty());
}

// The payment is copied from the order's own total, so no change row may appear even when the sums
// carry binary noise. Here 3 × 0.115 is 0.345, and the discount of 0.10 leaves about 0.245, which
// neither a double nor two decimals hold exactly.
TEST(CustomerTicket, ExactPaymentHasNoChangeAndDiscountShows) {
    CashierInvoiceModel order = test::sampleOrder();
    order.items = {test::ticketLine("ماء", "Water", 3, 0.1, true)};  // 3 × 0.115: binary noise
    order.discountType = DiscountType::amount;
    order.discountValue = 0.1;
    // Keeps only the first payment, so the amount set on the next line is the whole sum paid.
    order.paymentMethods.resize(1);
    order.paymentMethods[0].amount = Num(order.totalAfterDiscount());
    const QStringList script = customerScript(std::nullopt, order);
    EXPECT_TRUE(script.contains("row: 0.10 | الخصم"));
    EXPECT_TRUE(script.filter("الباقي").isEmpty());
}

TEST(CustomerTicket, LineNumbersAndEnglishNames) {
    // English changes the item and payment method names, while the captions of the ticket stay
    // Arabic.
    LocaleScope en(AppLocale::en);
    CashierInvoiceModel order = test::sampleOrder();
    order.items = {test::ticketLine("عصير", "Juice", 3, 2.5)};
    const QStringList script = customerScript(std::nullopt, order);
    EXPECT_TRUE(script.contains("row: 7.50 | 2.50 | 3 | Juice"));
    EXPECT_TRUE(script.contains("row: Cash (50) , Card (10.50) | طريقة الدفع"));
}

TEST(CustomerTicket, LineWithoutPriceTypeFailsTheBuild) {
    CashierInvoiceModel order = test::sampleOrder();
    order.items[0].priceTypeKey.reset();
    RecordingRasterSink sink;
    // The builder refuses the whole ticket with a logic_error instead of printing a line whose
    // price type is unset.
    EXPECT_THROW(buildCashierInvoiceContent(std::nullopt, order, ThermalPaper::mm80, sink),
                 std::logic_error);
}

// Coffee 11.50 and a croissant 14.95 (23 + 3.45 VAT), paid exactly, with a
// discount on the order.
CashierInvoiceModel discountedCoffeeOrder(DiscountType type, double value, double paid) {
    // The true flag adds 15% VAT to a price: 10 becomes 11.50 and 13 becomes 14.95, 26.45
    // together. The caller passes the expected total as paid, which keeps a change row off the
    // ticket.
    CashierInvoiceModel order = test::sampleOrder();
    order.items = {
        test::ticketLine(QStringLiteral("قهوة"), QStringLiteral("Coffee"), 1, 10, true),
        test::ticketLine(QStringLiteral("كرواسون"), QStringLiteral("Croissant"), 1, 13, true)};
    order.discountType = type;
    order.discountValue = value;
    order.paymentMethods.resize(1);
    order.paymentMethods[0].amount = Num(paid);
    return order;
}

// One discount and the four figures its receipt must show.
struct DiscountedReceipt {
    // Ends up in the generated test name, so it must be unique among the cases and made of
    // letters, digits or underscores.
    const char* name;
    DiscountType type;
    double value;
    // Without tax, VAT, discount, total, as printed.
    QStringList figures;
};

class DiscountedCustomerTicket : public ::testing::TestWithParam<DiscountedReceipt> {};

// The raster block a label row of that value prints as, drawn alone.
QByteArray labelRowBlock(PrintSize size, const QString& label, const QString& value,
                         const RasterTextStyle& style) {
    // The probe ticket holds nothing but this row, so its first raster block is the row as drawn
    // for that paper. Rows in the ticket bytes are pixels, not text, so a full ticket is searched
    // by comparing such blocks.
    const test::ParsedTicket probe = test::parseEscPosTicket(
        buildThermalTicketBytes(size, [&](ThermalRasterSink& sink, ThermalPaper) {
            labelValueRasterRow(sink, label, value, style);
        }));
    for (const auto& block : probe.blocks)
        if (block.kind == test::ParsedTicket::Block::raster) return block.data;
    // Empty when the probe produced no raster block. The caller has to check for this before it
    // relies on a comparison.
    return {};
}

// The receipt states the VAT held in the amount charged, beside its own
// discount row, and without tax + VAT come to the total to the cent.
TEST_P(DiscountedCustomerTicket, StatesTheTaxOfTheAmountCharged) {
    const DiscountedReceipt& c = GetParam();
    const CashierInvoiceModel order =
        discountedCoffeeOrder(c.type, c.value, c.figures[3].toDouble());
    // In the same order as the figures, because index i pairs the two lists below. Index 3 is the
    // total, the one row here drawn in the emphasis style.
    const QStringList labels{QStringLiteral("الإجمالي بدون الضريبة"),
                             QStringLiteral("ضريبة القيمة المضافة"), QStringLiteral("الخصم"),
                             QStringLiteral("الإجمالي")};
    const QStringList script = customerScript(std::nullopt, order);
    const qsizetype count = script.indexOf(QStringLiteral("row: 2 | عدد الأصناف"));
    // A failed search gives -1, and mid(count + 1) would then compare the whole ticket with the
    // totals.
    ASSERT_GE(count, 0);
    QStringList expected;
    for (qsizetype i = 0; i < labels.size(); ++i)
        expected << QStringLiteral("row: ") + c.figures[i] + QStringLiteral(" | ") + labels[i];
    // The paid row equals the total and closes the ticket; a change row after it would make the
    // comparison fail.
    expected << QStringLiteral("row: ") + c.figures[3] + QStringLiteral(" | المدفوع");
    EXPECT_EQ(script.mid(count + 1), expected);
    // Compared in whole cents, since doubles such as 18.65 + 2.80 need not equal 21.45 exactly:
    // 1865 + 280 = 2145.
    EXPECT_EQ(qRound64(c.figures[0].toDouble() * 100) + qRound64(c.figures[1].toDouble() * 100),
              qRound64(c.figures[3].toDouble() * 100));

    // The printer's bytes carry the very rows, on every paper.
    for (const PrintSize size : {PrintSize(PrintSize::mm58), PrintSize(PrintSize::mm80)}) {
        QList<QByteArray> printed;
        for (const auto& block :
             test::parseEscPosTicket(buildCashierInvoiceTicketBytes(std::nullopt, order, size))
                 .blocks)
            if (block.kind == test::ParsedTicket::Block::raster) printed << block.data;
        for (qsizetype i = 0; i < labels.size(); ++i) {
            // Style is part of the pixels, so the probe must use the very style the ticket uses or
            // it would match nothing.
            const QByteArray row = labelRowBlock(size, labels[i], c.figures[i],
                                                 i == 3 ? ticketEmphasisStyle : ticketBodyStyle);
            ASSERT_FALSE(row.isEmpty());
            EXPECT_TRUE(printed.contains(row)) << c.name << " " << c.figures[i].toStdString();
        }
        // Not the VAT of the lines before the discount.
        EXPECT_FALSE(printed.contains(
            labelRowBlock(size, labels[1], QStringLiteral("3.45"), ticketBodyStyle)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Discounts, DiscountedCustomerTicket,
    ::testing::Values(
        DiscountedReceipt{
            "percentage", DiscountType::percentage, 10, {"20.70", "3.10", "2.65", "23.80"}},
        DiscountedReceipt{"fixed", DiscountType::amount, 5, {"18.65", "2.80", "5", "21.45"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The lines are passed apart from the order, so a kitchen ticket can carry fewer items than the
// order has while its heading still comes from the order.
QStringList kitchenScript(const CashierInvoiceModel& order, const QList<CashierCartItem>& lines) {
    RecordingRasterSink sink;
    buildKitchenInvoiceContent(order, lines, ThermalPaper::mm80, sink, QStringLiteral("عامة"));
    return sink.script();
}

// The kitchen ticket shows names and counts without prices, and the time without seconds. No
// separator closes the table, so the item rows end the script.
TEST(KitchenTicket, FullScript) {
    LocaleScope ar(AppLocale::ar);
    const CashierInvoiceModel order = test::sampleOrder();
    EXPECT_EQ(kitchenScript(order, order.items),
              (QStringList{"centred: مطبخ - عامة", "feed 1", "row: أحمد علي | المحرر",
                           "centred: رقم الطلب : INV-0042", "centred: نوع الطلب : سفري",
                           "row: 4:07 PM | 5/3/2025", "row: شركة النور | اسم العميل", "separator",
                           "row: العدد | الصنف", "separator", "row: 2 | قهوة عربية - كبير",
                           "row: 3 | Coca-Cola 330ml",
                           "row: 1 | كيكة الشوكولاتة بالبندق المحمص مع صوص الكراميل المملح"}));
}

// A missing order type or client drops its row, whereas a missing employee leaves a dash and a
// missing code falls back to 42. The table heading and both its separators print even with no
// lines below them.
TEST(KitchenTicket, BareOrderAndNoLines) {
    CashierInvoiceModel order = test::sampleOrder();
    order.code.clear();
    order.orderType.reset();
    order.client.reset();
    order.employee.reset();
    EXPECT_EQ(
        kitchenScript(order, {}),
        (QStringList{"centred: مطبخ - عامة", "feed 1", "row: — | المحرر", "centred: رقم الطلب : 42",
                     "row: 4:07 PM | 5/3/2025", "separator", "row: العدد | الصنف", "separator"}));
}

// A weighed count keeps its two decimals, a whole one has none.
TEST(KitchenTicket, CountsAreNumberTexts) {
    EXPECT_EQ(ticketNumberText(0.5), "0.50");
    EXPECT_EQ(ticketNumberText(2), "2");
}

TEST(TestTicket, FixedRowsAndHeader) {
    Clock::fix(test::ticketTestTime());
    RecordingRasterSink sink;
    buildThermalTestTicketContent(ThermalPaper::mm80, sink);
    const QStringList script = sink.script();
    EXPECT_TRUE(script.contains("row: اجمالي | السعر | الكمية | الصنف"));
    // One time and reference row, one heading, eight items and six closing rows.
    EXPECT_EQ(script.filter("row: ").size(), 1 + 1 + 8 + 6);
    // The last eight events are the six closing rows, a separator and the trial note. Zero prints
    // as 0.00 here, where the customer ticket prints a zero sum as 0.
    EXPECT_EQ(script.mid(script.size() - 8),
              (QStringList{"row: 8 | عدد الاصناف", "row: 493.46 | الاجمالى العام",
                           "row: 493.46 | صافي المطلوب", "row: 0.00 | الخصم",
                           "row: 493.46 | المدفوع", "row: 0.00 | الباقي", "separator",
                           "centred: *** فاتورة تجريبية — اختبار الطباعة ***"}));
    for (const char* label : {"الاجمالى العام", "صافي المطلوب"})
        EXPECT_EQ(sink.rowLabelled(QString::fromUtf8(label))->columns[0].style,
                  ticketEmphasisStyle);
    for (const char* label : {"عدد الاصناف", "الخصم", "المدفوع", "الباقي"})
        EXPECT_EQ(sink.rowLabelled(QString::fromUtf8(label))->columns[0].style, ticketBodyStyle);
    const Event* latin = sink.rowLabelled(QStringLiteral("KitKat 4 Finger"));
    ASSERT_NE(latin, nullptr);
    EXPECT_EQ(latin->columns[3].textDirection, Qt::LeftToRight);
}

// The narrower reference column of 58 mm wraps "فاتورة 10402", so the row
// under the titles (the last block before the first separator) grows.
TEST(TestTicket, ReferenceColumnWrapsOnFiftyEightMillimetres) {
    // Overwrites the height with each raster block and stops at the first separator, so the row
    // just above that separator is what remains. It gives 0 if no raster block came first.
    const auto infoRowHeight = [](PrintSize size) {
        const test::ParsedTicket ticket =
            test::parseEscPosTicket(buildThermalTestTicketBytes(size));
        int height = 0;
        for (const auto& block : ticket.blocks) {
            if (block.kind == test::ParsedTicket::Block::separator) break;
            if (block.kind == test::ParsedTicket::Block::raster) height = block.height;
        }
        return height;
    };
    // Only the order of the two heights is checked, so the test does not depend on exact font
    // metrics.
    EXPECT_GT(infoRowHeight(PrintSize::mm58), infoRowHeight(PrintSize::mm80));
}

// Every bytes builder on every paper: the strict parser takes the whole
// ticket, blocks are paper-wide, and the counts of rules and feeds hold.
SalesReturnInvoicesModel salesReturn() {
    SalesItemDto item;
    // Both languages get the same name, so the printed item does not depend on the locale in
    // force.
    item.product.nameAr = item.product.nameEn = QStringLiteral("Rice");
    item.quantity = Num(qint64(1));
    item.sellingPrice = Num(qint64(10));
    SalesReturnInvoicesModel r;
    r.returnItems = {item};
    return r;
}

PurchaseReturnInvoicesModel purchaseReturn() {
    PurchaseItemDto item;
    item.product.nameAr = item.product.nameEn = QStringLiteral("Oil");
    item.quantity = Num(qint64(1));
    // A purchase return carries purchasePrice where the sales return above carries sellingPrice.
    item.purchasePrice = Num(qint64(4));
    PurchaseReturnInvoicesModel r;
    r.returnItems = {item};
    return r;
}

// One bytes builder with the structure its ticket must have. The counts are the same on each
// paper; the block width and the hyphens per separator are what vary.
struct FramingCase {
    const char* name;
    std::function<QByteArray(PrintSize)> build;
    int separators;
    int feedsOfOne;
    // The feed that ends the ticket, kept apart from the single-line feeds counted above.
    int finalFeed;
};

class TicketFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(TicketFraming, ParsesWhole) {
    const FramingCase& c = GetParam();
    // xL is the raster width in bytes, eight dots each: 0x30 is 48 bytes or 384 dots, 0x40 is 512
    // dots and 0x48 is 576. A4 gets the same width as 80 mm paper.
    for (const auto& [size, xL] :
         {std::pair{PrintSize(PrintSize::mm58), 0x30}, std::pair{PrintSize(PrintSize::mm72), 0x40},
          std::pair{PrintSize(PrintSize::mm80), 0x48}, std::pair{PrintSize(PrintSize::a4), 0x48}}) {
        const QByteArray bytes = c.build(size);
        test::ParsedTicket ticket;
        // A parse error must end the test here, or the checks below would read an empty ticket.
        ASSERT_NO_THROW(ticket = test::parseEscPosTicket(bytes)) << c.name << " " << xL;
        EXPECT_EQ(ticket.finalFeed, c.finalFeed);
        EXPECT_EQ(ticket.count(test::ParsedTicket::Block::separator), c.separators) << c.name;
        EXPECT_EQ(ticket.feedsOf(1), c.feedsOfOne) << c.name;
        for (const auto& block : ticket.blocks) {
            if (block.kind == test::ParsedTicket::Block::separator) {
                // Separators are sent as text, so their length is counted in characters: 32 for 48
                // raster bytes, 42 for 64 and 48 for 72.
                EXPECT_EQ(block.hyphens, xL == 0x30 ? 32 : xL == 0x40 ? 42 : 48);
            }
            if (block.kind != test::ParsedTicket::Block::raster) continue;
            EXPECT_EQ(block.widthBytes, xL);
            // Digit 0 is left alignment. A block already spans the paper, so centring is done
            // inside its pixels and not by the printer.
            EXPECT_EQ(block.alignDigit, '0');
        }
    }
}

// The counts must follow the builders: the customer case has the three separators of its full
// script, the kitchen case two.
INSTANTIATE_TEST_SUITE_P(
    Tickets, TicketFraming,
    ::testing::Values(FramingCase{"customer",
                                  [](PrintSize s) {
                                      return buildCashierInvoiceTicketBytes(test::sampleBranch(),
                                                                            test::sampleOrder(), s);
                                  },
                                  3, 1, 6},
                      FramingCase{"kitchen",
                                  [](PrintSize s) {
                                      const auto order = test::sampleOrder();
                                      return buildKitchenInvoiceTicketBytes(order, order.items, s,
                                                                            QStringLiteral("قسم"));
                                  },
                                  2, 1, 6},
                      FramingCase{"cashier_return",
                                  [](PrintSize s) {
                                      return buildCashierReturnInvoiceTicketBytes(
                                          test::sampleBranch(), s, test::sampleReturn());
                                  },
                                  3, 1, 6},
                      FramingCase{"sales_return",
                                  [](PrintSize s) {
                                      return buildSalesReturnInvoiceTicketBytes(
                                          test::sampleBranch(), std::nullopt, s, salesReturn());
                                  },
                                  3, 1, 6},
                      FramingCase{"purchase_return",
                                  [](PrintSize s) {
                                      return buildPurchaseReturnInvoiceTicketBytes(
                                          std::nullopt, s, purchaseReturn(), QStringLiteral("X"));
                                  },
                                  3, 1, 6},
                      FramingCase{"sales_report",
                                  [](PrintSize s) {
                                      return buildSessionSalesReportTicketBytes(
                                          {test::sampleOrder()}, s, test::sampleSession());
                                  },
                                  3, 2, 6},
                      FramingCase{"session_report_with_payments",
                                  [](PrintSize s) {
                                      return buildSessionReportTicketBytes({test::sampleOrder()}, s,
                                                                           test::sampleSession());
                                  },
                                  3, 2, 6},
                      FramingCase{"session_report_without_payments",
                                  [](PrintSize s) {
                                      CashierInvoiceModel order = test::sampleOrder();
                                      // Without payments the session report has one separator
                                      // fewer, 2 instead of 3.
                                      order.paymentMethods.clear();
                                      return buildSessionReportTicketBytes({order}, s,
                                                                           test::sampleSession());
                                  },
                                  2, 2, 6},
                      FramingCase{"test_ticket", buildThermalTestTicketBytes, 4, 1, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CustomerImage, IsEightyMillimetresWithBands) {
    const QImage image = buildCashierInvoiceImage(test::sampleBranch(), test::sampleOrder());
    // 576 pixels is the 80 mm raster width, 72 bytes of eight dots.
    EXPECT_EQ(image.width(), 576);
    EXPECT_GT(image.height(), 600);
    // The top margin, and at the bottom the 80-pixel feed band and the margin,
    // are white; the title starts right under the top margin.
    const auto rowIsWhite = [&](int y) {
        // Only full white passes, so even a faint grey edge of a glyph counts as ink.
        for (int x = 0; x < 576; ++x)
            if (qGray(image.pixel(x, y)) != 255) return false;
        return true;
    };
    for (int y = 0; y < 32; ++y) ASSERT_TRUE(rowIsWhite(y)) << y;
    // The 112 rows are the 80 of the feed band and the 32 of the margin.
    for (int y = image.height() - 112; y < image.height(); ++y) ASSERT_TRUE(rowIsWhite(y)) << y;
    bool inkNearTheTop = false;
    // Stops at the first row with ink, which must come within 32 rows of the margin.
    for (int y = 32; y < 64 && !inkNearTheTop; ++y) inkNearTheTop = !rowIsWhite(y);
    EXPECT_TRUE(inkNearTheTop);
}

}  // namespace
