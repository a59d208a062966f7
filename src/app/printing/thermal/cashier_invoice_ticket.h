/*
 * Declares a sale's receipt as printer bytes, as an image, and as the bare content function that
 * both of them run.
 */
#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/printing/thermal/thermal_raster_sink.h"

// The customer receipt of a cashier order.
QByteArray buildCashierInvoiceTicketBytes(const std::optional<BranchModel>& branch,
                                          const CashierInvoiceModel& order, PrintSize size);
// Takes no PrintSize, because the image is drawn for 80 mm paper whatever the printer uses.
QImage buildCashierInvoiceImage(const std::optional<BranchModel>& branch,
                                const CashierInvoiceModel& order);
// Emits rows only; the reset and the cut belong to the byte builder.
void buildCashierInvoiceContent(const std::optional<BranchModel>& branch,
                                const CashierInvoiceModel& order, ThermalPaper paper,
                                ThermalRasterSink& sink);

namespace thermal {
// "Cash (10) , Card (5.50)", or "—" without payments.
QString _paymentMethodsText(const CashierInvoiceModel& order);
}  // namespace thermal
