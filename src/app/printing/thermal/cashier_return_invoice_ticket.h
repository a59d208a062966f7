/*
 * Declares the ticket of a return as printer bytes, as an image, and as the content function
 * behind both. The paper or size comes before the invoice here, unlike in the sale's functions.
 */
#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/printing/thermal/thermal_raster_sink.h"

// The customer receipt of a cashier return.
QByteArray buildCashierReturnInvoiceTicketBytes(const std::optional<BranchModel>& branch,
                                                PrintSize size,
                                                const CashierReturnInvoiceModel& invoice);
// Drawn for 80 mm paper, hence no size argument.
QImage buildCashierReturnInvoiceImage(const std::optional<BranchModel>& branch,
                                      const CashierReturnInvoiceModel& invoice);
// The sink comes last and receives the rows in printing order.
void buildCashierReturnInvoiceContent(const std::optional<BranchModel>& branch, ThermalPaper paper,
                                      const CashierReturnInvoiceModel& invoice,
                                      ThermalRasterSink& sink);
