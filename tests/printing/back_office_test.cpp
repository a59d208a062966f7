/*
 * Checks the content of the back-office tickets without comparing pixels. Each builder draws into
 * a RecordingRasterSink, whose script lists the drawing calls as text, such as "centred: …" or
 * "row: … | …", with the value before its label. The tests then look for exact lines, for lines
 * that must be missing and for the closing totals. The last one builds a real image, but checks
 * its width alone.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/printing/thermal/back_office_tickets.h"
#include "support/escpos_ticket_parser.h"
#include "support/recording_raster_sink.h"
#include "support/ticket_fixtures.h"

namespace {

using test::RecordingRasterSink;

// Takes any callable that accepts the sink, and gives each call a fresh one, so scripts never mix.
// The lines are returned by value because the sink ends with the function.
template <typename Draw>
QStringList scriptOf(Draw&& draw) {
    RecordingRasterSink sink;
    draw(sink);
    return sink.script();
}

SalesItemDto salesLine(const char* nameEn, double quantity, double price) {
    SalesItemDto item;
    // Both languages get the same text, so the expected rows do not depend on which name the
    // ticket picks.
    item.product.nameAr = item.product.nameEn = QString::fromUtf8(nameEn);
    item.variable.nameAr = item.variable.nameEn = QStringLiteral("Std");
    item.quantity = Num(quantity);
    item.sellingPrice = Num(price);
    // With 15 % tax, two pieces at 10 give 20 + 3 = 23, the line total the sales invoice test
    // expects.
    item.taxPercentage = Num(qint64(15));
    return item;
}

// Unlike salesLine(), it sets no tax, so a line total is plain quantity times price: 2 × 4.25 =
// 8.50.
PurchaseItemDto purchaseLine(const char* nameEn, double quantity, double price) {
    PurchaseItemDto item;
    item.product.nameAr = item.product.nameEn = QString::fromUtf8(nameEn);
    item.variable.nameAr = item.variable.nameEn = QStringLiteral("Std");
    item.quantity = Num(quantity);
    item.purchasePrice = Num(price);
    return item;
}

TEST(BackOfficeTickets, SalesInvoiceScript) {
    SalesInvoiceModel invoice;
    invoice.id = 5;
    invoice.invoiceNumber = QStringLiteral("S-9");
    invoice.creationDate = test::ticketTestTime();
    invoice.branch = test::sampleBranch();
    invoice.paymentMethod.nameAr = QStringLiteral("نقدي");
    invoice.paymentMethod.nameEn = QStringLiteral("Cash");
    invoice.items = {salesLine("Rice", 2, 10)};
    // Paid and due add up to the invoice total: 20 + 3 = 23.
    invoice.paidAmount = Num(qint64(20));
    invoice.customerAmountDue = Num(qint64(3));
    // Notes made of blanks count as no notes, so their row must be missing.
    invoice.invoiceNotes = QStringLiteral("   ");
    const QStringList script =
        scriptOf([&](auto& sink) { buildSalesInvoiceContent(invoice, ThermalPaper::mm80, sink); });
    EXPECT_EQ(script[0], "centred: فاتورة مبيعات");
    // The heading number is built from the id and the year, with the id padded to three digits: 5
    // becomes SAL-2025-005. The invoice's own number, S-9, appears in the date row instead.
    EXPECT_EQ(script[1], "centred: رقم الفاتورة: SAL-2025-005");
    EXPECT_EQ(script[6], "row: 4:07:09 PM | 5/3/2025 | S-9");
    // No customer is set, and the row stays with a dash instead of being dropped.
    EXPECT_TRUE(script.contains("row: — | العميل"));
    EXPECT_TRUE(script.contains("row: Cash | طريقة الدفع"));
    EXPECT_TRUE(script.contains("row: 23 | 10 | 2 | Rice - Std"));
    EXPECT_TRUE(script.contains("row: 1 | عدد الأصناف"));
    EXPECT_TRUE(script.filter("ملاحظات").isEmpty());
    EXPECT_EQ(script.mid(script.size() - 3),
              (QStringList{"row: 23 | الإجمالي", "row: 20 | المدفوع", "row: 3 | المتبقي"}));
}

TEST(BackOfficeTickets, SalesReturnSkipsEmptyLinesAndHasNoBranch) {
    SalesReturnInvoicesModel r;
    r.id = 4;
    r.createdAt = test::ticketTestTime();
    r.originalInvoiceNumber = QStringLiteral("S-9");
    // Tea has quantity 0. Its line must neither be printed nor counted, so three items give a
    // count of 2.
    r.returnItems = {salesLine("Rice", 1, 10), salesLine("Tea", 0, 5), salesLine("Milk", 2, 3)};
    // As the return stores them: the lines' totals (10 + 6 + 15 %) and their VAT.
    r.totalReturnAmount = Num(18.4);
    // The amount without tax is derived by subtraction: 18.4 − 2.4 = 16. Whole amounts print
    // without decimals, others with two, hence "16" next to "2.40".
    r.totalTaxAmount = Num(2.4);
    const QStringList script = scriptOf([&](auto& sink) {
        buildSalesReturnInvoiceContent(std::nullopt, QStringLiteral("  Ali  "), ThermalPaper::mm80,
                                       r, sink);
    });
    // Without a branch the heading falls back to a fixed name, and the commercial register line is
    // left out.
    EXPECT_EQ(script[3], "centred: توفان");
    EXPECT_TRUE(script.filter("السجل التجاري").isEmpty());
    // The name was passed with blanks around it and has to come out trimmed.
    EXPECT_TRUE(script.contains("row: Ali | العميل"));
    EXPECT_TRUE(script.filter("Tea").isEmpty());
    EXPECT_TRUE(script.contains("row: 2 | عدد الأصناف"));
    // The VAT is counted once: inside the stored amount, not on top of it.
    EXPECT_EQ(script.mid(script.size() - 3),
              (QStringList{"row: 16 | إجمالي المرتجع بدون الضريبة",
                           "row: 2.40 | ضريبة القيمة المضافة",
                           "row: 18.40 | الإجمالي شامل الضريبة"}));
}

TEST(BackOfficeTickets, PurchaseReturnFallsBackToTheCreditNoteNumber) {
    PurchaseReturnInvoicesModel r;
    r.id = 7;
    r.createdAt = test::ticketTestTime();
    // No number is set on the return, so both the heading and the date row use one made from the
    // id and the year: 7 gives CN-2025-007.
    r.returnItems = {purchaseLine("Oil", 2, 4.25)};
    r.totalReturnAmount = Num(8.5);
    const QStringList script = scriptOf([&](auto& sink) {
        buildPurchaseReturnInvoiceContent(std::nullopt, ThermalPaper::mm80, r, sink, std::nullopt);
    });
    EXPECT_EQ(script[1], "centred: رقم المرتجع: CN-2025-007");
    EXPECT_EQ(script[3], "centred: توفان");
    EXPECT_TRUE(script.filter("الرقم الضريبي").isEmpty());
    EXPECT_EQ(script[4], "row: 4:07:09 PM | 5/3/2025 | CN-2025-007");
    // A missing supplier drops the whole row, unlike the missing customer of a sales invoice,
    // which leaves a dash.
    EXPECT_TRUE(script.filter("| المورد").isEmpty());
    EXPECT_TRUE(script.contains("row: 8.50 | 4.25 | 2 | Oil - Std"));
    EXPECT_EQ(script.last(), "row: 8.50 | إجمالي المرتجع");
}

TEST(BackOfficeTickets, QuotationNamesAndExpenseRows) {
    OffersInvoiceModel q;
    q.invoiceNumber = QStringLiteral("Q-1");
    q.releaseDate = test::ticketTestTime();
    // Ten days after 5/3/2025, which the ticket must show as 15/3/2025.
    q.expiryDate = test::ticketTestTime().addDays(10);
    OffersItemDto multi;
    multi.product.nameEn = multi.product.nameAr = QStringLiteral("Shirt");
    multi.product.isMultivariate = true;
    multi.variable.nameEn = multi.variable.nameAr = QStringLiteral("Red");
    multi.quantity = Num(qint64(1));
    multi.priceTypeKey = QStringLiteral("retail");
    // A copy that differs in one flag, so the difference between the two printed names can come
    // from nothing else.
    OffersItemDto single = multi;
    single.product.isMultivariate = false;
    q.items = {multi, single};
    const QStringList quote =
        scriptOf([&](auto& sink) { buildOffersInvoiceContent(q, ThermalPaper::mm80, sink); });
    EXPECT_EQ(quote[1], "centred: رقم العرض: Q-1");
    EXPECT_TRUE(quote.contains("row: — | العميل"));
    EXPECT_TRUE(quote.contains("row: 15/3/2025 | تاريخ الانتهاء"));
    // The multivariate line first, then the single-variable one.
    QStringList names = quote.filter(QRegularExpression(" \\| Shirt( - Red)?$"));
    // Cuts each row down to its last cell, the item name.
    for (QString& row : names) row = row.section(QStringLiteral(" | "), -1);
    // The flag works the other way round from what its name may suggest: the item marked
    // multivariate prints as "Shirt" alone, the other one with its variable as "Shirt - Red".
    EXPECT_EQ(names, (QStringList{"Shirt", "Shirt - Red"}));

    ExpenseInvoiceModel e;
    e.code = QStringLiteral("EXP-1");
    e.expenseDate = test::ticketTestTime();
    // A blank payee is treated like a missing one and shows a dash.
    e.payee = QStringLiteral("  ");
    e.notes = QStringLiteral("paid in cash");
    ExpenseInvoiceItemDto plain;
    plain.name = QStringLiteral("Rent");
    plain.quantity = 1;
    plain.unitPrice = 1500;
    // A blank expense type adds nothing, so this line prints as "Rent", while the typed one prints
    // as "Power (Utilities)".
    plain.expenseType.nameAr = plain.expenseType.nameEn = QStringLiteral("  ");
    ExpenseInvoiceItemDto typed = plain;
    typed.name = QStringLiteral("Power");
    typed.expenseType.nameAr = typed.expenseType.nameEn = QStringLiteral("Utilities");
    e.items = {plain, typed};
    e.totalPrice = 3000;
    const QStringList expense =
        scriptOf([&](auto& sink) { buildExpenseInvoiceContent(e, ThermalPaper::mm80, sink); });
    EXPECT_TRUE(expense.contains("row: — | الجهة"));
    // No employee is set, and that row is dropped rather than dashed.
    EXPECT_TRUE(expense.filter("الموظف").isEmpty());
    EXPECT_TRUE(expense.contains("row: الإجمالي | السعر | الكمية | البند"));
    EXPECT_TRUE(expense.contains("row: 1500 | 1500 | 1 | Rent"));
    EXPECT_TRUE(expense.contains("row: 1500 | 1500 | 1 | Power (Utilities)"));
    EXPECT_TRUE(expense.contains("row: 2 | عدد البنود"));
    // The notes come after the total, as the very last row.
    EXPECT_EQ(expense.mid(expense.size() - 2),
              (QStringList{"row: 3000 | الإجمالي", "row: paid in cash | ملاحظات"}));
}

TEST(BackOfficeTickets, PurchaseInvoiceImageIsEightyMillimetres) {
    // An empty invoice must still give a full-width image: 576 dots, or 72 bytes of 8 dots per
    // row.
    EXPECT_EQ(buildPurchaseInvoiceImage(PurchaseInvoiceModel{}).width(), 576);
}

}  // namespace
