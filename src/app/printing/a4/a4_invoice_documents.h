/*
 * Declares, for each kind of back-office document, a coroutine that yields the finished PDF bytes
 * and a plain function that yields only the block tree behind it. The content functions borrow a
 * theme that is already loaded and return a pdf::BlockPtr, the type
 * A4InvoicePdfTheme::buildDocument takes, so a layout can be inspected without writing a PDF. The
 * two formatters at the end turn timestamps into display text.
 */
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/offers_invoice_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/printing/a4/a4_invoice_pdf_theme.h"

// The six back-office documents as A4 pages, Arabic and right to left. Each
// build loads the theme anew; a theme that cannot load fails the build.

QCoro::Task<QByteArray> buildSalesInvoiceA4Pdf(SalesInvoiceModel invoice);
// The branch and customer name come as separate optionals beside the model. Arguments are taken by
// value because a coroutine copies them into its frame, where a reference could dangle once the
// caller's temporaries are gone.
QCoro::Task<QByteArray> buildSalesReturnInvoiceA4Pdf(std::optional<BranchModel> branch,
                                                     std::optional<QString> customerName,
                                                     SalesReturnInvoicesModel invoice);
QCoro::Task<QByteArray> buildPurchaseInvoiceA4Pdf(PurchaseInvoiceModel invoice);
// Here the supplier name follows the invoice, while in the sales return the customer name precedes
// it.
QCoro::Task<QByteArray> buildPurchaseReturnInvoiceA4Pdf(std::optional<BranchModel> branch,
                                                        PurchaseReturnInvoicesModel invoice,
                                                        std::optional<QString> supplierName);
QCoro::Task<QByteArray> buildOffersInvoiceA4Pdf(OffersInvoiceModel invoice);
QCoro::Task<QByteArray> buildExpenseInvoiceA4Pdf(ExpenseInvoiceModel invoice);

// The page content of each document, for a loaded theme.
pdf::BlockPtr salesInvoiceA4Content(const A4InvoicePdfTheme& theme,
                                    const SalesInvoiceModel& invoice);
// The content functions return before the caller's objects go away, so const references are enough
// here.
pdf::BlockPtr salesReturnInvoiceA4Content(const A4InvoicePdfTheme& theme,
                                          const std::optional<BranchModel>& branch,
                                          const std::optional<QString>& customerName,
                                          const SalesReturnInvoicesModel& invoice);
pdf::BlockPtr purchaseInvoiceA4Content(const A4InvoicePdfTheme& theme,
                                       const PurchaseInvoiceModel& invoice);
pdf::BlockPtr purchaseReturnInvoiceA4Content(const A4InvoicePdfTheme& theme,
                                             const std::optional<BranchModel>& branch,
                                             const PurchaseReturnInvoicesModel& invoice,
                                             const std::optional<QString>& supplierName);
pdf::BlockPtr offersInvoiceA4Content(const A4InvoicePdfTheme& theme,
                                     const OffersInvoiceModel& invoice);
pdf::BlockPtr expenseInvoiceA4Content(const A4InvoicePdfTheme& theme,
                                      const ExpenseInvoiceModel& invoice);

// "5/3/2025" and "5/3/2025 - 4:07 PM", in the English locale.
QString a4Date(const QDateTime& at);
QString a4DateTime(const QDateTime& at);
