/*
 * Declares how callers get a back-office document as a thermal ticket, in up to three forms. The
 * Image functions return a picture, the Content functions draw on a sink and paper the caller
 * already has, and the TicketBytes functions, offered for the two returns only, give bytes for a
 * chosen print size. Each call works from the model it is given and needs no earlier call.
 */
#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/offers_invoice_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/printing/thermal/thermal_raster_sink.h"

// The thermal-width forms of the back-office documents. All six share one
// layout; the two returns also print on the cashier printers.

QImage buildSalesInvoiceImage(const SalesInvoiceModel& invoice);
// Draws on the sink directly and returns nothing; the sink belongs to the caller. The branch is
// read from the invoice itself.
void buildSalesInvoiceContent(const SalesInvoiceModel& invoice, ThermalPaper paper,
                              ThermalRasterSink& sink);

// The branch and customer name are passed in because the ticket does not take them from the
// return. Without a customer name the customer row is left out.
QByteArray buildSalesReturnInvoiceTicketBytes(const std::optional<BranchModel>& branch,
                                              const std::optional<QString>& customerName,
                                              PrintSize size,
                                              const SalesReturnInvoicesModel& invoice);
QImage buildSalesReturnInvoiceImage(const std::optional<BranchModel>& branch,
                                    const std::optional<QString>& customerName,
                                    const SalesReturnInvoicesModel& invoice);
void buildSalesReturnInvoiceContent(const std::optional<BranchModel>& branch,
                                    const std::optional<QString>& customerName, ThermalPaper paper,
                                    const SalesReturnInvoicesModel& invoice,
                                    ThermalRasterSink& sink);

QImage buildPurchaseInvoiceImage(const PurchaseInvoiceModel& invoice);
void buildPurchaseInvoiceContent(const PurchaseInvoiceModel& invoice, ThermalPaper paper,
                                 ThermalRasterSink& sink);

// The argument order differs from the purchaseReturnInvoice builder in PrintTicketBuilders, which
// starts with the invoice and ends with the size, so it cannot be assigned there without an
// adapter.
QByteArray buildPurchaseReturnInvoiceTicketBytes(const std::optional<BranchModel>& branch,
                                                 PrintSize size,
                                                 const PurchaseReturnInvoicesModel& invoice,
                                                 const std::optional<QString>& supplierName);
QImage buildPurchaseReturnInvoiceImage(const std::optional<BranchModel>& branch,
                                       const PurchaseReturnInvoicesModel& invoice,
                                       const std::optional<QString>& supplierName);
// Here supplierName comes last, while the sales return takes customerName second.
void buildPurchaseReturnInvoiceContent(const std::optional<BranchModel>& branch, ThermalPaper paper,
                                       const PurchaseReturnInvoicesModel& invoice,
                                       ThermalRasterSink& sink,
                                       const std::optional<QString>& supplierName);

QImage buildOffersInvoiceImage(const OffersInvoiceModel& invoice);
void buildOffersInvoiceContent(const OffersInvoiceModel& invoice, ThermalPaper paper,
                               ThermalRasterSink& sink);

QImage buildExpenseInvoiceImage(const ExpenseInvoiceModel& invoice);
void buildExpenseInvoiceContent(const ExpenseInvoiceModel& invoice, ThermalPaper paper,
                                ThermalRasterSink& sink);
