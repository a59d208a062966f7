/*
 * Builds the shift report of a session and the head and tail that the sales report reuses. Sales,
 * returns, discounts and counts are printed as the session holds them; the list of orders is used
 * only for the takings per payment method. Those are grouped in one pass and printed between the
 * session's figures and the closing balance. As with the receipts, one content function serves
 * both bytes and image.
 */
#include "app/printing/thermal/session_report_ticket.h"

#include <QHash>
#include <QLocale>
#include <algorithm>

#include "app/core/i18n/locale_settings.h"
#include "app/printing/thermal/raster_rows.h"
#include "helper/clock.h"
#include "helper/dates.h"
#include "helper/text_forms.h"

QList<_PaymentMethodTotal> aggregateSessionPaymentMethodTotals(
    const QList<CashierInvoiceModel>& orders) {
    QList<_PaymentMethodTotal> totals;
    // Maps a method's id to its position in the totals. Positions stay valid when the list grows,
    // which pointers to its elements might not.
    QHash<qint64, qsizetype> indexById;
    for (const CashierInvoiceModel& order : orders) {
        // As the drawer counts them: the change given for cash is not takings.
        for (const SelectedPaymentMethod& entry : order.appliedPayments()) {
            const auto found = indexById.constFind(entry.model.id);
            if (found != indexById.constEnd()) {
                // Rounded at each addition so that noise doesn't build up: 0.1 + 0.2 is stored as
                // 0.3, not 0.30000000000000004. The name stays that of the first payment met with
                // this id.
                totals[*found].amount = toCents(totals[*found].amount + entry.amount.toDouble());
                continue;
            }
            // Must precede the append, since the size before it is the index the new entry will
            // get.
            indexById.insert(entry.model.id, totals.size());
            totals.append({entry.model.name(), entry.amount.toDouble()});
        }
    }
    // Sorting moves the entries and makes the stored positions stale, so it can only run once all
    // the orders are grouped.
    std::stable_sort(totals.begin(), totals.end(),
                     [](const auto& a, const auto& b) { return a.name < b.name; });
    return totals;
}

void sessionReportHead(ThermalRasterSink& sink, ThermalPaper paper, const QString& title,
                       const SessionModel& session) {
    rasterCenteredText(sink, paper, title, reportTitleStyle);
    sink.feed(1);
    labelValueRasterRow(sink, t.sessionNumber, session.displayCode());
    labelValueRasterRow(sink, t.branch, session.branch.name);
    labelValueRasterRow(sink, t.employeeName, session.employee.name);
    labelValueRasterRow(sink, t.startDate, toMainFormat(session.startDate));
    // A session without an end date shows the current time, so a report on an open shift ends at
    // the moment of printing.
    labelValueRasterRow(sink, t.endDate, toMainFormat(session.endDate.value_or(Clock::now())));
    sink.separator();
}

void sessionReportTail(ThermalRasterSink& sink, ThermalPaper paper) {
    sink.feed(1);
    // The locale is fixed to English, so this line keeps its digits and AM/PM whatever the
    // interface language; it also runs left to right, unlike the default.
    rasterCenteredText(
        sink, paper,
        QLocale(QLocale::English).toString(Clock::now(), QStringLiteral("d/M/yyyy h:mm AP")),
        ticketBodyStyle, Qt::LeftToRight);
}

void buildSessionReportContent(const QList<CashierInvoiceModel>& orders, ThermalPaper paper,
                               const SessionModel& session, ThermalRasterSink& sink) {
    sessionReportHead(sink, paper, t.sessionReportTitle, session);
    const InformationSession& info = session.info;
    labelValueRasterRow(sink, t.openingBoxBalance, toPrice(session.startBalance));
    labelValueRasterRow(sink, t.totalSales, toPrice(info.totalSales));
    labelValueRasterRow(sink, t.totalReturns, toPrice(info.totalReturns));
    labelValueRasterRow(sink, t.totalDiscounts, toPrice(info.totalDiscounts));
    labelValueRasterRow(sink, t.numberOfInvoices, QString::number(info.numberOfInvoices));
    labelValueRasterRow(sink, t.numberOfReturnInvoices,
                        QString::number(info.numberOfReturnInvoices));
    const QList<_PaymentMethodTotal> payments = aggregateSessionPaymentMethodTotals(orders);
    // Without payments the separator and heading are skipped too, which avoids an empty section
    // between two separators.
    if (!payments.isEmpty()) {
        sink.separator();
        rasterCenteredText(sink, paper, t.paymentMethodLabel, ticketBodyStyle);
        for (const _PaymentMethodTotal& payment : payments)
            labelValueRasterRow(sink, payment.name, ticketNumberText(payment.amount));
    }
    sink.separator();
    // With no end balance the opening one is printed: a session opened with 200 then shows 200
    // here, whatever its sales.
    labelValueRasterRow(sink, t.closingBoxBalance,
                        toPrice(session.endBalance.value_or(session.startBalance)),
                        ticketEmphasisStyle);
    sessionReportTail(sink, paper);
}

QByteArray buildSessionReportTicketBytes(const QList<CashierInvoiceModel>& orders, PrintSize size,
                                         const SessionModel& session) {
    return buildThermalTicketBytes(size, [&](ThermalRasterSink& sink, ThermalPaper paper) {
        buildSessionReportContent(orders, paper, session, sink);
    });
}

QImage buildSessionReportImage(const QList<CashierInvoiceModel>& orders,
                               const SessionModel& session) {
    // The lambda holds references to the arguments. That is enough because the builder runs it
    // before returning and doesn't keep it.
    return buildThermalTicketImage([&](ThermalRasterSink& sink, ThermalPaper paper) {
        buildSessionReportContent(orders, paper, session, sink);
    });
}
