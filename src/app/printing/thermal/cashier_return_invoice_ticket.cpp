#include "app/printing/thermal/cashier_return_invoice_ticket.h"

#include "app/printing/thermal/raster_rows.h"
#include "app/printing/thermal/ticket_values.h"
#include "helper/text_forms.h"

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
    labelValueRasterRow(sink, QStringLiteral("ضريبة القيمة المضافة"),
                        toPrice(invoice.totalTaxAmount));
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
