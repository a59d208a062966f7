/*
 * Builds the PDF and the file name for each kind of business document. Where a document has two
 * forms, buildPdfWithFormat awaits the A4 builder or wraps a ticket image, and returns the bytes
 * together with the page format for printing. The plain buildPdf of those classes is the thermal
 * choice with the format dropped. Cashier documents and session reports exist only as tickets. The
 * classes hold no state, and the coroutines take their models by value, so the data lives in the
 * coroutine for as long as an A4 build is awaited.
 */
#include "app/printing/pdf/invoice_pdf_exporters.h"

#include "app/printing/a4/a4_invoice_documents.h"
#include "app/printing/thermal/back_office_tickets.h"
#include "app/printing/thermal/cashier_invoice_ticket.h"
#include "app/printing/thermal/cashier_return_invoice_ticket.h"
#include "app/printing/thermal/session_report_ticket.h"
#include "app/printing/thermal/session_sales_report_ticket.h"
#include "app/printing/thermal/thermal_pdf.h"
#include "platform/file_names.h"

InvoicePdfBuildResult thermalPdfOf(const QImage& ticket) {
    return {thermalImagesToPdf({ticket}, ThermalPaper::mm80), thermalPageFormat(ticket)};
}

namespace {

// Prefix and code are joined before cleaning, so the rule for file names holds for the finished
// name. The prefix is read as Latin-1; plain ASCII literals are what the callers pass.
QString named(const char* prefix, const QString& code) {
    return sanitizeFileName(QString::fromLatin1(prefix) + code);
}

// Every A4 document is given the same format, whatever its content or number of pages.
InvoicePdfBuildResult a4Result(QByteArray bytes) {
    return {std::move(bytes), a4PageFormat()};
}

}  // namespace

QString CashierInvoicePdfExporter::fileNameFor(const CashierInvoiceModel& order) {
    return named("invoice_", order.displayCode());
}

// The ticket is drawn and written without suspending, so the work is finished by the time the
// caller gets the task. Errors surface when it is awaited.
QCoro::Task<QByteArray> CashierInvoicePdfExporter::buildPdf(std::optional<BranchModel> branch,
                                                            CashierInvoiceModel order) {
    co_return thermalImagesToPdf({buildCashierInvoiceImage(branch, order)}, ThermalPaper::mm80);
}

QString CashierReturnInvoicePdfExporter::fileNameFor(const CashierReturnInvoiceModel& invoice) {
    return named("return_", invoice.displayCode());
}

// Works like the cashier invoice: one image, one page, and no A4 form to choose.
QCoro::Task<QByteArray> CashierReturnInvoicePdfExporter::buildPdf(
    std::optional<BranchModel> branch, CashierReturnInvoiceModel invoice) {
    co_return thermalImagesToPdf({buildCashierReturnInvoiceImage(branch, invoice)},
                                 ThermalPaper::mm80);
}

QString SalesInvoicePdfExporter::fileNameFor(const SalesInvoiceModel& invoice) {
    return named("sales_", invoice.invoiceCode());
}

// The result type adds nothing to InvoicePdfBuildResult but is a separate type, so it is filled in
// place here, while the other exporters return the base type directly.
QCoro::Task<SalesInvoicePdfBuildResult> SalesInvoicePdfExporter::buildPdfWithFormat(
    SalesInvoiceModel invoice, bool useA4) {
    SalesInvoicePdfBuildResult result;
    if (useA4) {
        result.bytes = co_await buildSalesInvoiceA4Pdf(invoice);
        result.format = a4PageFormat();
    } else {
        // thermalPdfOf returns the base type, which does not convert to the derived one. The cast
        // assigns bytes and format to the base part of the result.
        static_cast<InvoicePdfBuildResult&>(result) = thermalPdfOf(buildSalesInvoiceImage(invoice));
    }
    co_return result;
}

// Passes false to get the ticket form; callers that need A4 or the page format must use
// buildPdfWithFormat.
QCoro::Task<QByteArray> SalesInvoicePdfExporter::buildPdf(SalesInvoiceModel invoice) {
    const SalesInvoicePdfBuildResult result =
        co_await buildPdfWithFormat(std::move(invoice), false);
    co_return result.bytes;
}

QString SalesReturnInvoicePdfExporter::fileNameFor(const SalesReturnInvoicesModel& invoice) {
    return named("sales_return_", invoice.displayCode());
}

// Branch and customer name go to both forms unchanged, absent values included, so the choice of
// paper does not alter the data the document is built from.
QCoro::Task<InvoicePdfBuildResult> SalesReturnInvoicePdfExporter::buildPdfWithFormat(
    std::optional<BranchModel> branch, std::optional<QString> customerName,
    SalesReturnInvoicesModel invoice, bool useA4) {
    if (useA4) {
        QByteArray bytes = co_await buildSalesReturnInvoiceA4Pdf(branch, customerName, invoice);
        co_return a4Result(std::move(bytes));
    }
    co_return thermalPdfOf(buildSalesReturnInvoiceImage(branch, customerName, invoice));
}

QCoro::Task<QByteArray> SalesReturnInvoicePdfExporter::buildPdf(std::optional<BranchModel> branch,
                                                                std::optional<QString> customerName,
                                                                SalesReturnInvoicesModel invoice) {
    const InvoicePdfBuildResult result = co_await buildPdfWithFormat(
        std::move(branch), std::move(customerName), std::move(invoice), false);
    co_return result.bytes;
}

QString PurchaseInvoicePdfExporter::fileNameFor(const PurchaseInvoiceModel& invoice) {
    return named("purchase_", invoice.invoiceCode());
}

// The A4 build is awaited and may suspend; the ticket branch runs straight through.
QCoro::Task<InvoicePdfBuildResult> PurchaseInvoicePdfExporter::buildPdfWithFormat(
    PurchaseInvoiceModel invoice, bool useA4) {
    if (useA4) {
        QByteArray bytes = co_await buildPurchaseInvoiceA4Pdf(invoice);
        co_return a4Result(std::move(bytes));
    }
    co_return thermalPdfOf(buildPurchaseInvoiceImage(invoice));
}

QCoro::Task<QByteArray> PurchaseInvoicePdfExporter::buildPdf(PurchaseInvoiceModel invoice) {
    const InvoicePdfBuildResult result = co_await buildPdfWithFormat(std::move(invoice), false);
    co_return result.bytes;
}

QString PurchaseReturnInvoicePdfExporter::fileNameFor(const PurchaseReturnInvoicesModel& invoice) {
    // The return's own code wins. A return without one is named by its credit note number, so the
    // file name does not end at the prefix as long as that number exists.
    return named("purchase_return_",
                 invoice.returnCode.isEmpty() ? invoice.creditNoteNumber() : invoice.returnCode);
}

// The supplier name follows the invoice here, whereas the sales return takes its customer name
// before the invoice. Keep that in mind when copying calls between the two.
QCoro::Task<InvoicePdfBuildResult> PurchaseReturnInvoicePdfExporter::buildPdfWithFormat(
    std::optional<BranchModel> branch, PurchaseReturnInvoicesModel invoice,
    std::optional<QString> supplierName, bool useA4) {
    if (useA4) {
        QByteArray bytes = co_await buildPurchaseReturnInvoiceA4Pdf(branch, invoice, supplierName);
        co_return a4Result(std::move(bytes));
    }
    co_return thermalPdfOf(buildPurchaseReturnInvoiceImage(branch, invoice, supplierName));
}

QCoro::Task<QByteArray> PurchaseReturnInvoicePdfExporter::buildPdf(
    std::optional<BranchModel> branch, PurchaseReturnInvoicesModel invoice,
    std::optional<QString> supplierName) {
    const InvoicePdfBuildResult result = co_await buildPdfWithFormat(
        std::move(branch), std::move(invoice), std::move(supplierName), false);
    co_return result.bytes;
}

// The file is named after the quotation code, with a quotation_ prefix, although the model speaks
// of offers.
QString OffersInvoicePdfExporter::fileNameFor(const OffersInvoiceModel& invoice) {
    return named("quotation_", invoice.quotationCode());
}

QCoro::Task<InvoicePdfBuildResult> OffersInvoicePdfExporter::buildPdfWithFormat(
    OffersInvoiceModel invoice, bool useA4) {
    if (useA4) {
        QByteArray bytes = co_await buildOffersInvoiceA4Pdf(invoice);
        co_return a4Result(std::move(bytes));
    }
    co_return thermalPdfOf(buildOffersInvoiceImage(invoice));
}

QCoro::Task<QByteArray> OffersInvoicePdfExporter::buildPdf(OffersInvoiceModel invoice) {
    const InvoicePdfBuildResult result = co_await buildPdfWithFormat(std::move(invoice), false);
    co_return result.bytes;
}

QString ExpenseInvoicePdfExporter::fileNameFor(const ExpenseInvoiceModel& invoice) {
    return named("expense_", invoice.code);
}

QCoro::Task<InvoicePdfBuildResult> ExpenseInvoicePdfExporter::buildPdfWithFormat(
    ExpenseInvoiceModel invoice, bool useA4) {
    if (useA4) {
        QByteArray bytes = co_await buildExpenseInvoiceA4Pdf(invoice);
        co_return a4Result(std::move(bytes));
    }
    co_return thermalPdfOf(buildExpenseInvoiceImage(invoice));
}

// Arguments are moved on, as this wrapper has no use for the invoice after the call.
QCoro::Task<QByteArray> ExpenseInvoicePdfExporter::buildPdf(ExpenseInvoiceModel invoice) {
    const InvoicePdfBuildResult result = co_await buildPdfWithFormat(std::move(invoice), false);
    co_return result.bytes;
}

QString SessionReportsPdfExporter::fileNameFor(const SessionModel& session) {
    return named("session_", session.displayCode());
}

// The order of the appends is the order of the pages. Only the bytes are returned: two reports can
// differ in height, and one ticket format could not describe both.
QCoro::Task<QByteArray> SessionReportsPdfExporter::buildPdf(QList<CashierInvoiceModel> orders,
                                                            SessionModel session,
                                                            bool includeSessionReport,
                                                            bool includeSalesReport) {
    QList<QImage> images;
    // A report is drawn only when asked for; both are drawn from the same orders and session.
    if (includeSessionReport) images.append(buildSessionReportImage(orders, session));
    if (includeSalesReport) images.append(buildSessionSalesReportImage(orders, session));
    co_return thermalImagesToPdf(images, ThermalPaper::mm80);
}
