/*
 * Lays out the ticket for returned goods and, like the sale's receipt, wraps one content function
 * for both printer bytes and an image. The amounts paid back come from the return itself, while
 * the item rows show the goods at line price. The code therefore walks the returned items twice:
 * once to print them and once to sum them, so that any gap between the two figures can be shown as
 * a discount.
 */
#include "app/printing/thermal/cashier_return_invoice_ticket.h"

#include <exception>

#include "app/printing/thermal/raster_rows.h"
#include "app/printing/thermal/ticket_values.h"
#include "helper/text_forms.h"

namespace {

// As the item row prints it; a line without a price prints none.
double pricedLineTotal(const CashierCartItem& item) {
    try {
        // The total can throw. Counting such a line as 0 lets the sum, and with it the whole
        // ticket, go on; it then adds nothing to the discount worked out from that sum.
        return item.total();
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

void buildCashierReturnInvoiceContent(const std::optional<BranchModel>& branch, ThermalPaper paper,
                                      const CashierReturnInvoiceModel& invoice,
                                      ThermalRasterSink& sink) {
    rasterCenteredText(sink, paper, QStringLiteral("فاتورة مرتجع"), ticketTitleStyle);
    rasterCenteredText(sink, paper, QStringLiteral("رقم المرتجع: ") + invoice.displayCode(),
                       ticketTitleStyle);
    sink.feed(1);
    ticketBranchHead(sink, paper, branch);
    sink.rowRaster(
        {{ticketTime(invoice.createdAt), 3, RasterAlign::left, ticketBodyStyle, Qt::LeftToRight},
         {ticketDate(invoice.createdAt) + QLatin1Char('\n') + ticketEmployeeText(invoice.employee),
          5, RasterAlign::center, ticketBodyStyle, Qt::RightToLeft},
         {QStringLiteral("مرتجع ") + invoice.displayCode(), 3, RasterAlign::right, ticketBodyStyle,
          Qt::RightToLeft}},
        2);
    ticketBranchNumbers(sink, branch);
    // Printed without a test, so the row appears even when the code is empty.
    labelValueRasterRow(sink, QStringLiteral("الفاتورة الأصلية"), invoice.originalInvoiceCode);
    if (const auto customer = ticketCustomer(invoice.client))
        labelValueRasterRow(sink, QStringLiteral("اسم العميل"), *customer);

    ticketItemHeader(sink);
    for (const CashierCartItem& item : invoice.returnItems) ticketItemRow(sink, item);
    sink.separator();

    labelValueRasterRow(sink, QStringLiteral("عدد الأصناف"),
                        QString::number(invoice.returnItems.size()));
    // The return amount is what goes back to the customer, VAT included.
    labelValueRasterRow(sink, QStringLiteral("إجمالي المرتجع بدون الضريبة"),
                        toPrice(toCents(invoice.totalReturnAmount - invoice.totalTaxAmount)));
    // The row above is the return amount less this tax, so the two add up to the final total: a
    // return of 115 with 15 of tax prints 100 and then 15.
    labelValueRasterRow(sink, QStringLiteral("ضريبة القيمة المضافة"),
                        toPrice(invoice.totalTaxAmount));
    // The lines print at their full price; a return of a discounted order
    // pays back less, and this row makes the ticket add up as the receipt's
    // own discount row does.
    double lines = 0;
    for (const CashierCartItem& item : invoice.returnItems) lines += pricedLineTotal(item);
    // Both sides are brought to cents before the subtraction and the result once more after it, so
    // binary noise can't reach the test below. Lines of 100 against a return of 90 give 10.
    const double discount = toCents(toCents(lines) - toCents(invoice.totalReturnAmount));
    // The smallest discount shown is one cent. If the lines sum to the return amount or to less,
    // the difference is zero or negative and the row is left out.
    if (discount >= 0.01) labelValueRasterRow(sink, QStringLiteral("الخصم"), toPrice(discount));
    labelValueRasterRow(sink, QStringLiteral("الإجمالي شامل الضريبة"),
                        toPrice(invoice.totalReturnAmount), ticketEmphasisStyle);
}

QByteArray buildCashierReturnInvoiceTicketBytes(const std::optional<BranchModel>& branch,
                                                PrintSize size,
                                                const CashierReturnInvoiceModel& invoice) {
    return buildThermalTicketBytes(size, [&](ThermalRasterSink& sink, ThermalPaper paper) {
        buildCashierReturnInvoiceContent(branch, paper, invoice, sink);
    });
}

QImage buildCashierReturnInvoiceImage(const std::optional<BranchModel>& branch,
                                      const CashierReturnInvoiceModel& invoice) {
    return buildThermalTicketImage([&](ThermalRasterSink& sink, ThermalPaper paper) {
        buildCashierReturnInvoiceContent(branch, paper, invoice, sink);
    });
}
