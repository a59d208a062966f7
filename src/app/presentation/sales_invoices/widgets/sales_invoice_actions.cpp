/*
 * Holds what the sales invoice screens share about a stored invoice: its texts, the uploaded test,
 * and the ways to share, preview or open it. Sharing and previewing first wait for
 * SalesInvoicePdfExporter to build the PDF, so they take the invoice by value to keep it over the
 * wait.
 */
#include "app/presentation/sales_invoices/widgets/sales_invoice_actions.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/sales_invoices/sales_invoices_routes.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "platform/pdf_printer.h"

QString salesCustomerName(const SalesInvoiceModel& invoice) {
    return invoice.customer ? invoice.customer->name : t.notSpecified;
}

QString salesInvoiceTypeTitle(InvoiceType type) {
    return type == InvoiceType::company ? t.companyTaxInvoice
                                        : t.simplifiedTaxInvoiceForIndividuals;
}

bool salesInvoiceUploaded(const SalesInvoiceModel& invoice) {
    // A missing remote id counts as 0, so none and 0 both mean not uploaded.
    return invoice.remoteId.value_or(0) >= 1;
}

QCoro::Task<> shareSalesInvoice(SalesInvoiceModel invoice) {
    const QByteArray bytes = co_await SalesInvoicePdfExporter::buildPdf(invoice);
    co_await shareService()->shareFile(
        SalesInvoicePdfExporter::fileNameFor(invoice) + QStringLiteral(".pdf"), bytes);
}

QCoro::Task<> previewSalesInvoice(QPointer<QWidget> screen, SalesInvoiceModel invoice) {
    const QByteArray bytes = co_await SalesInvoicePdfExporter::buildPdf(invoice);
    // The screen may have closed while the PDF was being built; then no dialog opens.
    if (!screen) co_return;
    co_await PdfPreviewDialog::show(SalesInvoicePdfExporter::fileNameFor(invoice), bytes,
                                    /*showPrintButton=*/false, /*showShareButton=*/true);
}

void openSalesInvoiceDisplay(QWidget* context, const SalesInvoiceModel& invoice, bool mobile) {
    // Both targets are handed over, the desktop description and the route, and the inverted flag
    // says which layout is in use.
    detach(openScreen(context, !mobile, std::make_shared<const DisplaySalesInvoiceScreenDesc>(invoice),
                      DisplaySalesInvoiceRoute(invoice)),
           QStringLiteral("SalesInvoicesScreen"));
}
