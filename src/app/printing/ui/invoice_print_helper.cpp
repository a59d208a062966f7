/*
 * Takes an invoice from the paper question to the print dialog. The sales and expense entry points
 * each wrap their exporter in a builder and hand it, with a file name, to one shared coroutine.
 * That coroutine builds the PDF behind a progress panel, passes the bytes to the platform printer
 * and shows a preview if printing throws. The screen is held through a QPointer and checked again
 * after each of those waits, because it can be destroyed while the coroutine is suspended.
 */
#include "app/printing/ui/invoice_print_helper.h"

#include <QCoroTimer>
#include <QVBoxLayout>
#include <exception>

#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/dialogs/print_paper_dialog.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "helper/async.h"
#include "platform/pdf_printer.h"

namespace {

// Turns null by itself when the panel is destroyed, so progressPanel() never returns a dangling
// pointer.
QPointer<QWidget> g_progress;

// A dialog only its owner closes: taps outside, Esc and back leave it open.
QWidget* openProgress() {
    DialogHost* host = DialogHost::instance();
    // Without a host the build still runs, only with no panel; closeProgress() then has nothing to
    // close.
    if (!host) return nullptr;
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("invoicePdfProgress"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new CircularProgress(QColor(0xFF122E3E)), 0, Qt::AlignCenter);
    g_progress = panel;
    // Detached rather than awaited: the build has to go on while the dialog is open.
    detach(host->show(panel, false), QStringLiteral("InvoicePrintHelper.progress"));
    return panel;
}

void closeProgress(const QPointer<QWidget>& panel) {
    // By its own handle: whatever was opened above it stays.
    if (DialogHost* host = DialogHost::instance(); host && panel) host->close(panel);
}

QCoro::Task<InvoicePdfBuildResult> buildSales(SalesInvoiceModel invoice, bool useA4) {
    const SalesInvoicePdfBuildResult result =
        co_await SalesInvoicePdfExporter::buildPdfWithFormat(std::move(invoice), useA4);
    // Converts to the result type that InvoicePdfBuilder promises, which is why the exporter's
    // task is awaited here and not simply returned.
    co_return result;
}

}  // namespace

InvoicePrintHelper::Hooks& InvoicePrintHelper::hooks() {
    // One instance for the whole program, so a replaced hook stays in force for later prints until
    // it is set back.
    static Hooks h;
    return h;
}

QWidget* InvoicePrintHelper::progressPanel() {
    return g_progress;
}

QCoro::Task<> InvoicePrintHelper::printWithPaperSelection(QWidget* screen,
                                                          InvoicePdfBuilder builder,
                                                          QString fileName) {
    const QPointer<QWidget> mounted(screen);
    QCoro::Task<std::optional<InvoicePrintPaperType>> asking =
        hooks().choosePaper ? hooks().choosePaper() : SelectInvoicePrintPaperDialog::show();
    const std::optional<InvoicePrintPaperType> paper = co_await std::move(asking);
    if (!paper || !mounted) co_return;

    const QPointer<QWidget> progress = openProgress();
    InvoicePdfBuildResult result;
    std::exception_ptr failure;
    // The builder is called inside the try as well, so a throw before its task exists also reaches
    // the closing step below.
    try {
        QCoro::Task<InvoicePdfBuildResult> building = builder(*paper == InvoicePrintPaperType::a4);
        result = co_await std::move(building);
    } catch (...) {
        failure = std::current_exception();
    }
    // Closed even when the screen has gone: nothing else could close it.
    closeProgress(progress);
    // Comes before the screen check, so a failed build is reported even when the screen has gone.
    if (failure) std::rethrow_exception(failure);
    if (!mounted) co_return;

    co_await QCoro::sleepFor(hooks().printDelay);
    if (!mounted) co_return;
    // A flag carries the failure out, since co_await is not allowed inside a catch handler and the
    // preview must be awaited.
    bool failed = false;
    try {
        const std::shared_ptr<PdfPrinter> printer = pdfPrinter();
        QCoro::Task<PrintOutcome> printing =
            printer->printWithFormat(fileName, result.bytes, result.format);
        co_await std::move(printing);
    } catch (...) {
        failed = true;
    }
    if (!failed || !mounted) co_return;
    QCoro::Task<> preview = PdfPreviewDialog::show(fileName, result.bytes, true, false);
    co_await std::move(preview);
}

QCoro::Task<> SalesInvoicePrintHelper::printWithPaperSelection(QWidget* screen,
                                                               SalesInvoiceModel invoice) {
    const QString name = SalesInvoicePdfExporter::fileNameFor(invoice);
    // The invoice is captured by value because the builder runs only after the paper question has
    // been answered.
    InvoicePdfBuilder builder = [invoice](bool useA4) { return buildSales(invoice, useA4); };
    QCoro::Task<> printing =
        InvoicePrintHelper::printWithPaperSelection(screen, std::move(builder), name);
    co_await std::move(printing);
}

QCoro::Task<> ExpenseInvoicePrintHelper::printWithPaperSelection(QWidget* screen,
                                                                 ExpenseInvoiceModel invoice) {
    const QString name = ExpenseInvoicePdfExporter::fileNameFor(invoice);
    InvoicePdfBuilder builder = [invoice](bool useA4) {
        return ExpenseInvoicePdfExporter::buildPdfWithFormat(invoice, useA4);
    };
    QCoro::Task<> printing =
        InvoicePrintHelper::printWithPaperSelection(screen, std::move(builder), name);
    co_await std::move(printing);
}
