/*
 * Carries out what a user picks for a purchase invoice, whether from the list's menus or from the
 * display screen's buttons. runPurchaseInvoiceAction() returns at once and leaves the longer work
 * to detached coroutines. These keep their own copy of the invoice, and those that need a widget
 * hold it by guarded pointer, since the screen may close while a PDF is being built.
 */
#include "app/presentation/purchase_invoices/ui/purchase_invoice_actions.h"

#include <QPointer>
#include <QWidget>

#include "app/core/utils/provider.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/purchase_invoices/dialogs/purchase_barcode_print_dialog.h"
#include "app/presentation/purchase_invoices/purchase_invoice_routes.h"
#include "app/presentation/purchase_returns/ui/open_purchase_return.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/ui/invoice_print_helper.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "platform/pdf_printer.h"

namespace {

const QString kPurchaseInvoiceActionsSource = QStringLiteral("PurchaseInvoiceActions");

QCoro::Task<> printInvoice(QPointer<QWidget> context, PurchaseInvoiceModel invoice) {
    // The PDF is built when the helper calls this with the paper format, so the builder carries
    // its own copy of the invoice.
    InvoicePdfBuilder builder = [invoice](bool useA4) {
        return PurchaseInvoicePdfExporter::buildPdfWithFormat(invoice, useA4);
    };
    const QString name = PurchaseInvoicePdfExporter::fileNameFor(invoice);
    co_await InvoicePrintHelper::printWithPaperSelection(context, std::move(builder), name);
}

QCoro::Task<> previewInvoice(QPointer<QWidget> context, PurchaseInvoiceModel invoice) {
    const QByteArray bytes = co_await PurchaseInvoicePdfExporter::buildPdf(invoice);
    // Building the PDF can outlast the screen that asked for it, and then no preview is opened.
    if (!context) co_return;
    co_await PdfPreviewDialog::show(PurchaseInvoicePdfExporter::fileNameFor(invoice), bytes,
                                    /*showPrintButton=*/false, /*showShareButton=*/true);
}

}  // namespace

// Needs no widget, so it can finish after the screen has closed. The creation form awaits it
// directly, while the menu action detaches it.
QCoro::Task<> sharePurchaseInvoice(PurchaseInvoiceModel invoice) {
    const QByteArray bytes = co_await PurchaseInvoicePdfExporter::buildPdf(invoice);
    // The .pdf ending is added here because fileNameFor() is used without one for printing and for
    // the preview.
    co_await shareService()->shareFile(
        PurchaseInvoicePdfExporter::fileNameFor(invoice) + QStringLiteral(".pdf"), bytes);
}

// The invoice reference need only last for this call, as the print, share and preview coroutines
// take theirs by value.
void runPurchaseInvoiceAction(QWidget* context, const PurchaseInvoiceModel& invoice,
                              ActionTable action) {
    switch (action) {
    case ActionTable::show: {
        // Both forms of the target are prepared, a description for the desktop and a route for the
        // phone, and the second argument tells openScreen() which layout is in use.
        detach(openScreen(context, !isMobileView(),
                          std::make_shared<const DisplayPurchaseInvoiceScreenDesc>(invoice),
                          DisplayPurchaseInvoiceRoute(invoice)),
               kPurchaseInvoiceActionsSource);
        return;
    }
    case ActionTable::print:
        detach(printInvoice(context, invoice), kPurchaseInvoiceActionsSource);
        return;
    case ActionTable::printBarcodeLabels:
        PurchaseBarcodePrintDialog::show(context, invoice);
        return;
    case ActionTable::returns:
        detach(openPurchaseReturn(context, invoice), kPurchaseInvoiceActionsSource);
        return;
    case ActionTable::share:
        detach(sharePurchaseInvoice(invoice), kPurchaseInvoiceActionsSource);
        return;
    // Opens a preview that offers sharing but no print button; printing has its own action with a
    // choice of paper.
    case ActionTable::save:
        detach(previewInvoice(context, invoice), kPurchaseInvoiceActionsSource);
        return;
    // Actions that do not apply to purchase invoices are ignored without a message.
    default:
        return;
    }
}
