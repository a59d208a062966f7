/*
 * Lays out a sale's receipt once, as a run of rows pushed into a ThermalRasterSink, and offers
 * that layout as printer bytes or as an image. Both wrappers hand the same content function to the
 * shared builders, so the two forms carry the same rows and differ only in paper and sink. Rows
 * land in the order of the calls: titles, branch, time and employee, payment and customer, items,
 * then the sums. The order supplies the amounts; only the paid sum and the change are worked out
 * here.
 */
#include "app/printing/thermal/cashier_invoice_ticket.h"

#include <QStringList>

#include "app/printing/thermal/raster_rows.h"
#include "app/printing/thermal/ticket_values.h"
#include "helper/text_forms.h"

namespace thermal {

QString _paymentMethodsText(const CashierInvoiceModel& order) {
    // Joining an empty list would give an empty string, and the payment row would show its label
    // with no value.
    if (order.paymentMethods.isEmpty()) return QStringLiteral("—");
    QStringList parts;
    for (const SelectedPaymentMethod& p : order.paymentMethods)
        parts.append(p.model.name() + QStringLiteral(" (") + toPrice(p.amount) + QLatin1Char(')'));
    return parts.join(QStringLiteral(" , "));
}

}  // namespace thermal

void buildCashierInvoiceContent(const std::optional<BranchModel>& branch,
                                const CashierInvoiceModel& order, ThermalPaper paper,
                                ThermalRasterSink& sink) {
    rasterCenteredText(sink, paper, QStringLiteral("فاتورة ضريبية مبسطة"), ticketTitleStyle);
    rasterCenteredText(sink, paper, QStringLiteral("رقم الفاتورة: ") + order.code,
                       ticketTitleStyle);
    sink.feed(1);
    ticketBranchHead(sink, paper, branch);
    sink.rowRaster(
        {{ticketTime(order.createdAt), 3, RasterAlign::left, ticketBodyStyle, Qt::LeftToRight},
         {ticketDate(order.createdAt) + QLatin1Char('\n') + ticketEmployeeText(order.employee), 5,
          RasterAlign::center, ticketBodyStyle, Qt::RightToLeft},
         {QStringLiteral("فاتورة ") + order.displayCode(), 3, RasterAlign::right, ticketBodyStyle,
          Qt::RightToLeft}},
        2);
    ticketBranchNumbers(sink, branch);
    labelValueRasterRow(sink, QStringLiteral("طريقة الدفع"), thermal::_paymentMethodsText(order));
    // The customer row is left out altogether when there is no customer to name.
    if (const auto customer = ticketCustomer(order.client))
        labelValueRasterRow(sink, QStringLiteral("اسم العميل"), *customer);

    ticketItemHeader(sink);
    for (const CashierCartItem& item : order.items) ticketItemRow(sink, item);
    sink.separator();

    // Counts lines, not units: one line with a quantity of 3 adds 1 here.
    labelValueRasterRow(sink, QStringLiteral("عدد الأصناف"), QString::number(order.items.size()));
    // What the amount charged holds, not the lines before the discount: a
    // tax invoice must not state more VAT than the sale carries.
    const ChargedTaxSplit charged = order.chargedTaxSplit();
    labelValueRasterRow(sink, QStringLiteral("الإجمالي بدون الضريبة"), toPrice(charged.withoutTax));
    labelValueRasterRow(sink, QStringLiteral("ضريبة القيمة المضافة"), toPrice(charged.tax));
    const double discount = order.discountAmount();
    // Rounded before the test, so a discount of 0.004 becomes 0.00 and prints no row, where a
    // plain test above zero would print one.
    if (roundHalfAwayFromZero(discount, 2) > 0)
        labelValueRasterRow(sink, QStringLiteral("الخصم"), toPrice(discount));
    const double total = order.totalAfterDiscount();
    labelValueRasterRow(sink, QStringLiteral("الإجمالي"), toPrice(total), ticketEmphasisStyle);
    double paid = 0;
    for (const SelectedPaymentMethod& p : order.paymentMethods) paid += p.amount.toDouble();
    labelValueRasterRow(sink, QStringLiteral("المدفوع"), toPrice(paid));
    // Against the total as it was paid, in cents: 44.28 paid for 44.275
    // settles it, and binary noise must not print a change of 0.
    const double change = -centsLeftToPay(total, paid);
    // The amount left to pay is negated to give the change: 50 paid for 44.25 leaves -5.75, so
    // 5.75 prints. An exact or short payment gives zero or less and no row.
    if (change >= 0.01) labelValueRasterRow(sink, QStringLiteral("الباقي"), toPrice(change));
}

QByteArray buildCashierInvoiceTicketBytes(const std::optional<BranchModel>& branch,
                                          const CashierInvoiceModel& order, PrintSize size) {
    return buildThermalTicketBytes(size, [&](ThermalRasterSink& sink, ThermalPaper paper) {
        buildCashierInvoiceContent(branch, order, paper, sink);
    });
}

QImage buildCashierInvoiceImage(const std::optional<BranchModel>& branch,
                                const CashierInvoiceModel& order) {
    return buildThermalTicketImage([&](ThermalRasterSink& sink, ThermalPaper paper) {
        buildCashierInvoiceContent(branch, order, paper, sink);
    });
}
