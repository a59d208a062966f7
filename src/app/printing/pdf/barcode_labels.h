#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QRectF>
#include <QString>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "app/models/label_pdf_test_settings.h"
#include "app/printing/a4/a4_invoice_pdf_theme.h"
#include "app/printing/hardware/printer_pause.h"
#include "app/models/label_pdf_page_data.h"
#include "platform/pdf_printer.h"

// Sizes inside a label, in points: the factors apply to the millimetre
// numbers themselves, not to the page size in points.
struct LabelSizes {
    double nameSize = 0;
    double priceSize = 0;
    double barcodeHeight = 0;
    double barcodeWidth = 0;
    double gapBelowName = 0;
    double gapBelowBarcode = 0;
};
LabelSizes labelSizes(const LabelPdfTestSettings& settings);

// The label page: its millimetres in points, the settings' margins as margins.
PageFormat buildLabelPageFormat(const LabelPdfTestSettings& settings);

// Code 128 of the value, without text under the bars, as bars in the unit
// square. Throws std::invalid_argument with zint's text for a value it
// refuses (empty, too long, characters outside Latin-1).
QList<QRectF> code128Bars(const QString& value);

// One label page: the name on one line, the barcode, then price and value.
pdf::BlockPtr labelPageContent(const A4InvoicePdfTheme& theme, const LabelPdfPageData& label,
                               const LabelSizes& sizes);

// The largest label side or margin accepted, in millimetres.
inline constexpr double kMaxLabelMm = 1000;
// Throws std::invalid_argument for sizes that are not finite, below 1 mm or
// above kMaxLabelMm, and for margins that leave no room.
void checkLabelSettings(const LabelPdfTestSettings& settings);

// One page per label, in order. Throws std::invalid_argument "labels must not
// be empty" for no labels, and for settings checkLabelSettings refuses.
QCoro::Task<QByteArray> generateLabelsPdf(QList<LabelPdfPageData> labels,
                                          LabelPdfTestSettings settings);
QByteArray generateLabelsPdfNow(const QList<LabelPdfPageData>& labels,
                                const LabelPdfTestSettings& settings);
// The test label: "إسبريسو", "1000011", "20 ر.س".
QCoro::Task<QByteArray> generateLabelPdf(LabelPdfTestSettings settings);
LabelPdfPageData testLabel();

// The direct print got no answer in time; the job may still print.
class LabelPrintNoAnswer : public std::runtime_error {
public:
    LabelPrintNoAnswer() : std::runtime_error("label printer did not answer in time") {}
};

inline constexpr std::chrono::milliseconds kLabelDirectPrintWait{25000};

// Sends the PDF to the installed printer of exactly that (trimmed) name:
// without a dialog where the platform can, completing once the queue accepted
// the job; else through the print dialog with the printer's name as job
// name. Throws std::runtime_error "empty printer name", "printer not found:
// <name>", the platform's refusal, or LabelPrintNoAnswer after `wait`.
QCoro::Task<PrintOutcome> printLabelPdfToUsbPrinter(
    PageFormat format, QByteArray pdf, QString printerName,
    std::chrono::milliseconds wait = kLabelDirectPrintWait);

// Job names of the label dialogs, one safe file-name component each.
QString purchaseBarcodesJobName(const QString& invoiceCode);
QString labelTestJobName(const LabelPdfTestSettings& settings);

// Prints label PDFs on the label printer of the device settings, reporting
// through the toasts. One shared instance (the registry's singleton).
class BarcodeLabelPrintService {
public:
    static std::shared_ptr<BarcodeLabelPrintService> sharedInstance();

    QCoro::Task<> printLabelPages(QString jobName, QList<LabelPdfPageData> labels);
    QCoro::Task<> printPdfBytes(QString jobName, QByteArray pdf, LabelPdfTestSettings settings);

    enum class DirectResult { printed, cancelled, failed, noAnswer };
    // Never throws.
    QCoro::Task<DirectResult> _printToUsb(PageFormat format, QByteArray pdf,
                                          LabelPdfTestSettings settings);

    // Waits the tests shorten or record.
    std::chrono::milliseconds directPrintWait = kLabelDirectPrintWait;
    int dialogDelayMs = 150;
    PrinterPause pause = realPrinterPause();
};
