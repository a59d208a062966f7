/*
 * Prints what a kitchen has to prepare: a head with the employee, order number, time and customer,
 * then one row per line with its count and name. The order feeds only the head; the rows come from
 * the separate list of lines, so one order can be split over several tickets. There is a byte
 * builder but no image form.
 */
#include "app/printing/thermal/kitchen_invoice_ticket.h"

#include "app/printing/thermal/raster_rows.h"
#include "app/printing/thermal/ticket_values.h"

namespace thermal {

// The column headings and the item rows both go through here, so they share the 2 to 8 split and
// stay aligned. Cells are given from left to right.
void _kitchenItemRow(ThermalRasterSink& sink, const QString& name,
                     Qt::LayoutDirection nameDirection, const QString& count,
                     const RasterTextStyle& countStyle, const RasterTextStyle& nameStyle) {
    sink.rowRaster({{count, 2, RasterAlign::center, countStyle, Qt::LeftToRight},
                    {name, 8, RasterAlign::right, nameStyle, nameDirection}},
                   4);
}

}  // namespace thermal

void buildKitchenInvoiceContent(const CashierInvoiceModel& order,
                                const QList<CashierCartItem>& lines, ThermalPaper paper,
                                ThermalRasterSink& sink, const QString& titleWord) {
    rasterCenteredText(sink, paper, QStringLiteral("مطبخ - ") + titleWord, kitchenTitleStyle);
    sink.feed(1);
    labelValueRasterRow(sink, QStringLiteral("المحرر"), ticketEmployeeText(order.employee),
                        ticketEmphasisStyle);
    rasterCenteredText(sink, paper, QStringLiteral("رقم الطلب : ") + order.displayCode(),
                       kitchenOrderStyle);
    // The order type is optional and must be tested before it is dereferenced.
    if (order.orderType)
        rasterCenteredText(sink, paper, QStringLiteral("نوع الطلب : ") + order.orderType->name(),
                           ticketEmphasisStyle);
    sink.rowRaster({{ticketTime(order.createdAt, false), 4, RasterAlign::left, ticketEmphasisStyle,
                     Qt::LeftToRight},
                    {ticketDate(order.createdAt), 4, RasterAlign::right, ticketEmphasisStyle,
                     Qt::LeftToRight}},
                   4);
    if (const auto customer = ticketCustomer(order.client))
        labelValueRasterRow(sink, QStringLiteral("اسم العميل"), *customer, ticketEmphasisStyle);
    sink.separator();
    thermal::_kitchenItemRow(sink, QStringLiteral("الصنف"), Qt::RightToLeft,
                             QStringLiteral("العدد"), kitchenHeaderStyle, kitchenHeaderStyle);
    sink.separator();
    // An empty list still yields a ticket with its head and column headings.
    for (const CashierCartItem& line : lines) {
        const QString name = line.name();
        // The direction is chosen for each name: "Cola 330" holds only Latin letters besides the
        // digits and runs left to right, while a purely Arabic name runs right to left. A count of
        // 2 prints as "2" and one of 1.5 as "1.50".
        thermal::_kitchenItemRow(
            sink, name, thermal::_isMostlyLatin(name) ? Qt::LeftToRight : Qt::RightToLeft,
            ticketNumberText(double(line.quantity)), kitchenOrderStyle, kitchenItemStyle);
    }
}

QByteArray buildKitchenInvoiceTicketBytes(const CashierInvoiceModel& order,
                                          const QList<CashierCartItem>& lines, PrintSize size,
                                          const QString& titleWord) {
    return buildThermalTicketBytes(size, [&](ThermalRasterSink& sink, ThermalPaper paper) {
        buildKitchenInvoiceContent(order, lines, paper, sink, titleWord);
    });
}
