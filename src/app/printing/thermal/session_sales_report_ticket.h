#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

#include "app/printing/thermal/session_report_ticket.h"

// The products sold in a session, most sold first.
QByteArray buildSessionSalesReportTicketBytes(const QList<CashierInvoiceModel>& orders,
                                              PrintSize size, const SessionModel& session);
QImage buildSessionSalesReportImage(const QList<CashierInvoiceModel>& orders,
                                    const SessionModel& session);
void buildSessionSalesReportContent(const QList<CashierInvoiceModel>& orders, ThermalPaper paper,
                                    const SessionModel& session, ThermalRasterSink& sink);

namespace thermal {
// One line per product variable sold, by quantity, largest first; equal
// quantities keep the order they were first sold in.
QList<_SoldProductLine> _aggregateSoldProducts(const QList<CashierInvoiceModel>& orders);
}  // namespace thermal
