/*
 * Lists what a session sold, one row per product and variant, then the counts and the amount
 * charged. The orders are read twice, for two different figures: their items give the product rows
 * at line price, and their totals after discount give the sales sum. The rows can therefore add up
 * to more than the total when orders were discounted. Head and tail come from the shift report.
 */
#include "app/printing/thermal/session_sales_report_ticket.h"

#include <QHash>
#include <algorithm>

#include "app/core/i18n/locale_settings.h"
#include "app/printing/thermal/raster_rows.h"
#include "helper/text_forms.h"

namespace thermal {

QList<_SoldProductLine> _aggregateSoldProducts(const QList<CashierInvoiceModel>& orders) {
    QList<_SoldProductLine> lines;
    QHash<QString, qsizetype> indexByKey;
    for (const CashierInvoiceModel& order : orders) {
        for (const CashierCartItem& item : order.items) {
            // The variant is part of the key, so two variants of one product get separate rows.
            // The dash keeps the ids apart: product 1 with variant 23 gives "1-23", product 12
            // with variant 3 gives "12-3".
            const QString key = QStringLiteral("%1-%2").arg(item.productId).arg(item.varId);
            const double quantity = double(item.quantity);
            const double total = quantity * item.price().totalPrice;
            const auto found = indexByKey.constFind(key);
            if (found != indexByKey.constEnd()) {
                // Later sales add to the first entry, which keeps the name it was created with.
                lines[*found].quantity += quantity;
                lines[*found].total += total;
                continue;
            }
            // The size before the append is the new entry's index, so these two steps can't be
            // swapped.
            indexByKey.insert(key, lines.size());
            lines.append({item.name(), quantity, total});
        }
    }
    // Best sellers come first; equal quantities keep the order in which they were first sold. The
    // stored positions no longer hold after this.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.quantity > b.quantity; });
    return lines;
}

}  // namespace thermal

void buildSessionSalesReportContent(const QList<CashierInvoiceModel>& orders, ThermalPaper paper,
                                    const SessionModel& session, ThermalRasterSink& sink) {
    sessionReportHead(sink, paper, t.salesReportTitle, session);
    // The unit price cell is left empty, here and in the rows below, because one product may have
    // sold at several prices. The cell still takes its width, so headings and figures line up.
    itemTableRasterRow(sink, QString(), t.productName, Qt::RightToLeft, t.quantity,
                       tableHeaderStyle, t.total);
    sink.separator();
    const QList<_SoldProductLine> lines = thermal::_aggregateSoldProducts(orders);
    double items = 0;
    for (const _SoldProductLine& line : lines) {
        itemTableRasterRow(sink, QString(), line.name,
                           thermal::_isMostlyLatin(line.name) ? Qt::LeftToRight : Qt::RightToLeft,
                           ticketNumberText(line.quantity), reportRowStyle,
                           ticketNumberText(line.total));
        items += line.quantity;
    }
    if (lines.isEmpty()) rasterCenteredText(sink, paper, t.noProductsAddedYet, ticketBodyStyle);
    sink.separator();
    // Rounded to cents after each order, so the sum stays exact over a long list.
    double sales = 0;
    // The amounts charged, as the receipts printed them.
    for (const CashierInvoiceModel& order : orders)
        sales = toCents(sales + order.totalAfterDiscount());
    // Counts distinct rows, while the next figure adds up quantities: 3 of one product and 2 of
    // another print as 2 and 5.
    labelValueRasterRow(sink, t.numberOfProducts, QString::number(lines.size()));
    labelValueRasterRow(sink, t.totalItems, toPrice(items));
    labelValueRasterRow(sink, t.numberOfInvoices, QString::number(orders.size()));
    labelValueRasterRow(sink, t.totalSales, toPrice(sales), ticketEmphasisStyle);
    sessionReportTail(sink, paper);
}

QByteArray buildSessionSalesReportTicketBytes(const QList<CashierInvoiceModel>& orders,
                                              PrintSize size, const SessionModel& session) {
    return buildThermalTicketBytes(size, [&](ThermalRasterSink& sink, ThermalPaper paper) {
        buildSessionSalesReportContent(orders, paper, session, sink);
    });
}

QImage buildSessionSalesReportImage(const QList<CashierInvoiceModel>& orders,
                                    const SessionModel& session) {
    return buildThermalTicketImage([&](ThermalRasterSink& sink, ThermalPaper paper) {
        buildSessionSalesReportContent(orders, paper, session, sink);
    });
}
