#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/offers_invoice_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/models/session_model.h"
#include "app/printing/pdf/pdf_formats.h"

// Each document as the bytes of a PDF file and the file's name. Names come
// from document codes, which may hold typed text: they are cleaned into one
// safe file-name component, without extension. The thermal form is the 80 mm
// ticket image as one page; documents with an A4 form build it on request.

class CashierInvoicePdfExporter {
public:
    static QString fileNameFor(const CashierInvoiceModel& order);
    static QCoro::Task<QByteArray> buildPdf(std::optional<BranchModel> branch,
                                            CashierInvoiceModel order);
};

class CashierReturnInvoicePdfExporter {
public:
    static QString fileNameFor(const CashierReturnInvoiceModel& invoice);
    static QCoro::Task<QByteArray> buildPdf(std::optional<BranchModel> branch,
                                            CashierReturnInvoiceModel invoice);
};

class SalesInvoicePdfExporter {
public:
    static QString fileNameFor(const SalesInvoiceModel& invoice);
    static QCoro::Task<QByteArray> buildPdf(SalesInvoiceModel invoice);
    static QCoro::Task<SalesInvoicePdfBuildResult> buildPdfWithFormat(SalesInvoiceModel invoice,
                                                                      bool useA4);
};

class SalesReturnInvoicePdfExporter {
public:
    static QString fileNameFor(const SalesReturnInvoicesModel& invoice);
    static QCoro::Task<QByteArray> buildPdf(std::optional<BranchModel> branch,
                                            std::optional<QString> customerName,
                                            SalesReturnInvoicesModel invoice);
    static QCoro::Task<InvoicePdfBuildResult> buildPdfWithFormat(
        std::optional<BranchModel> branch, std::optional<QString> customerName,
        SalesReturnInvoicesModel invoice, bool useA4);
};

class PurchaseInvoicePdfExporter {
public:
    static QString fileNameFor(const PurchaseInvoiceModel& invoice);
    static QCoro::Task<QByteArray> buildPdf(PurchaseInvoiceModel invoice);
    static QCoro::Task<InvoicePdfBuildResult> buildPdfWithFormat(PurchaseInvoiceModel invoice,
                                                                 bool useA4);
};

class PurchaseReturnInvoicePdfExporter {
public:
    static QString fileNameFor(const PurchaseReturnInvoicesModel& invoice);
    static QCoro::Task<QByteArray> buildPdf(std::optional<BranchModel> branch,
                                            PurchaseReturnInvoicesModel invoice,
                                            std::optional<QString> supplierName);
    static QCoro::Task<InvoicePdfBuildResult> buildPdfWithFormat(
        std::optional<BranchModel> branch, PurchaseReturnInvoicesModel invoice,
        std::optional<QString> supplierName, bool useA4);
};

class OffersInvoicePdfExporter {
public:
    static QString fileNameFor(const OffersInvoiceModel& invoice);
    static QCoro::Task<QByteArray> buildPdf(OffersInvoiceModel invoice);
    static QCoro::Task<InvoicePdfBuildResult> buildPdfWithFormat(OffersInvoiceModel invoice,
                                                                 bool useA4);
};

class ExpenseInvoicePdfExporter {
public:
    static QString fileNameFor(const ExpenseInvoiceModel& invoice);
    static QCoro::Task<QByteArray> buildPdf(ExpenseInvoiceModel invoice);
    static QCoro::Task<InvoicePdfBuildResult> buildPdfWithFormat(ExpenseInvoiceModel invoice,
                                                                 bool useA4);
};

class SessionReportsPdfExporter {
public:
    static QString fileNameFor(const SessionModel& session);
    // One page per included report: the session report, then the sales
    // report. Neither: one blank A4 page.
    static QCoro::Task<QByteArray> buildPdf(QList<CashierInvoiceModel> orders, SessionModel session,
                                            bool includeSessionReport = true,
                                            bool includeSalesReport = true);
};

// The thermal build of one ticket image: one 80 mm page and its format.
InvoicePdfBuildResult thermalPdfOf(const QImage& ticket);
