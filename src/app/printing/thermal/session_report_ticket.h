#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

#include "app/models/cashier_invoice_model.h"
#include "app/models/session_model.h"
#include "app/printing/thermal/thermal_raster_sink.h"

// The shift reports of a session. Their labels come from the string table, so
// they print in the interface language.

struct _PaymentMethodTotal {
    QString name;
    double amount = 0;
    bool operator==(const _PaymentMethodTotal&) const = default;
};

struct _SoldProductLine {
    QString name;
    double quantity = 0;
    double total = 0;
    bool operator==(const _SoldProductLine&) const = default;
};

// Takings per payment method over the orders, each order's payments as
// applied (cash up to what was due), by name; equal names keep the order they
// were first met in.
QList<_PaymentMethodTotal> aggregateSessionPaymentMethodTotals(
    const QList<CashierInvoiceModel>& orders);

QByteArray buildSessionReportTicketBytes(const QList<CashierInvoiceModel>& orders, PrintSize size,
                                         const SessionModel& session);
QImage buildSessionReportImage(const QList<CashierInvoiceModel>& orders,
                               const SessionModel& session);
void buildSessionReportContent(const QList<CashierInvoiceModel>& orders, ThermalPaper paper,
                               const SessionModel& session, ThermalRasterSink& sink);

// The title, the session's head rows and a separator, shared by both reports.
void sessionReportHead(ThermalRasterSink& sink, ThermalPaper paper, const QString& title,
                       const SessionModel& session);
// A feed and the time of printing.
void sessionReportTail(ThermalRasterSink& sink, ThermalPaper paper);
