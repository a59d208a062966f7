/*
 * Lays out product labels as a PDF, one page per label, and prints that PDF on a named installed
 * printer. Settings in millimetres are checked and turned into a page format and inner sizes, and
 * each label then becomes a centred block of text and Code 128 bars for the PDF writer. For
 * printing, the service first tries the named printer and opens a dialog only when that attempt
 * failed. A direct print and a timer report to one shared Completion, so a slow job is told apart
 * from a refused one. That difference decides whether a second print may be offered.
 */
#include "app/printing/pdf/barcode_labels.h"

#include <zint.h>

#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/printing/pdf/pdf_formats.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "platform/completion.h"
#include "platform/file_names.h"
#include "platform/raw_print_queue.h"

namespace {
Q_LOGGING_CATEGORY(lcLabels, "BarcodeLabelPrintService")

double clamp(double v, double low, double high) {
    return std::clamp(v, low, high);
}
}  // namespace

// Scales with the label and clamps so that tiny labels stay readable and large ones stay in
// proportion. For 50 x 30 mm the name is 0.38 * 30 = 11.4, the price 9, the barcode 2.4 * 50 = 120
// wide, and its height of 0.42 * 30 = 12.6 is raised to 14. The two gaps, here 6 and 1.5, have no
// limits.
LabelSizes labelSizes(const LabelPdfTestSettings& s) {
    const double h = s.heightMm;
    const double w = s.widthMm;
    // The values are matched to the fields of LabelSizes by position, so reordering that struct
    // means reordering this list.
    return {clamp(0.38 * h, 8, 22),
            clamp(0.3 * h, 7, 18),
            clamp(0.42 * h, 14, 70),
            clamp(2.4 * w, 35, 200),
            0.2 * h,
            0.05 * h};
}

// Sides and margins convert with the same factor, so 50 mm becomes about 141.73 points. The
// margins go in as top, bottom, left, right.
PageFormat buildLabelPageFormat(const LabelPdfTestSettings& s) {
    return {s.widthMm * kPointsPerMm,      s.heightMm * kPointsPerMm,
            s.marginTopMm * kPointsPerMm,  s.marginBottomMm * kPointsPerMm,
            s.marginLeftMm * kPointsPerMm, s.marginRightMm * kPointsPerMm};
}

// Zint returns the bars as a linked list of rectangles in its own units, and dividing by the size
// of the whole drawing makes them fractions. A bar at x 20, 4 wide, in a drawing 200 wide becomes
// x 0.1 and width 0.02.
QList<QRectF> code128Bars(const QString& value) {
    // The deleter releases the symbol together with its vector, on the throwing paths too. The
    // rectangles read below belong to it and must be copied out before it goes.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) throw std::runtime_error("barcode encoder unavailable");
    symbol->symbology = BARCODE_CODE128;
    // Tells zint that the input is UTF-8, which has to agree with the toUtf8() conversion below.
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    const QByteArray data = value.toUtf8();
    const int error = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()),
        0);
    // Codes below ZINT_ERROR are warnings, with which zint still delivers a symbol, so they are
    // let through.
    if (error >= ZINT_ERROR || !symbol->vector)
        throw std::invalid_argument(symbol->errtxt[0] ? symbol->errtxt : "barcode not encodable");
    const zint_vector* v = symbol->vector;
    QList<QRectF> bars;
    // Keeps the divisions below away from a zero width or height; such a drawing yields no bars.
    if (v->width <= 0 || v->height <= 0) return bars;
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        bars.append(
            QRectF(r->x / v->width, r->y / v->height, r->width / v->width, r->height / v->height));
    return bars;
}

// The block from column() is copied so that the page's own alignment can be set on it. A value
// that cannot be encoded throws here, out of code128Bars, and no page is made.
pdf::BlockPtr labelPageContent(const A4InvoicePdfTheme& theme, const LabelPdfPageData& label,
                               const LabelSizes& sizes) {
    using namespace pdf;
    const TextStyle name = theme.textStyle(theme.bold, sizes.nameSize, Qt::black, QFont::Bold);
    const TextStyle small = theme.textStyle(theme.bold, sizes.priceSize, Qt::black, QFont::Bold);
    auto barcode = std::make_shared<Block>();
    barcode->kind = Block::Kind::barcode;
    barcode->bars = code128Bars(label.barcodeValue);
    // The bars are only fractions of a unit square; these two sizes, in points, give them their
    // place on the label.
    barcode->fixedWidth = sizes.barcodeWidth;
    barcode->fixedHeight = sizes.barcodeHeight;
    auto page = std::make_shared<Block>(*column(QList<BlockPtr>{
        text(label.title, name, Qt::AlignHCenter, 1), gap(sizes.gapBelowName), barcode,
        gap(sizes.gapBelowBarcode),
        row({{text(label.priceText, small), 0}, {text(label.barcodeValue, small), 0}},
            Qt::AlignVCenter, true)}));
    page->crossAlign = Qt::AlignVCenter;
    page->centreChildren = true;
    return page;
}

void checkLabelSettings(const LabelPdfTestSettings& s) {
    const auto inRange = [](double v, double low, double high) {
        return std::isfinite(v) && v >= low && v <= high;
    };
    // Settings are typed by hand and stored: a page of kilometres or a
    // margin past the page would give the writer nothing sane to draw on.
    if (!inRange(s.widthMm, 1, kMaxLabelMm) || !inRange(s.heightMm, 1, kMaxLabelMm))
        throw std::invalid_argument("label size out of range");
    // Each margin is tested alone before the sums. Otherwise a negative margin could hide one that
    // is too large, and a NaN would slip through, as every >= comparison with it is false.
    for (double m : {s.marginTopMm, s.marginBottomMm, s.marginLeftMm, s.marginRightMm})
        if (!inRange(m, 0, kMaxLabelMm)) throw std::invalid_argument("label margin out of range");
    // Equality is refused as well: margins of 20 and 20 mm on a 40 mm label leave nothing, while
    // 19.5 and 20 pass with half a millimetre to draw on.
    if (s.marginLeftMm + s.marginRightMm >= s.widthMm ||
        s.marginTopMm + s.marginBottomMm >= s.heightMm)
        throw std::invalid_argument("label margins leave no room");
}

// Theme, sizes and format are worked out once and shared by the pages. An exception from any label
// ends the whole build, so a caller gets either a page for each label or no PDF.
QByteArray generateLabelsPdfNow(const QList<LabelPdfPageData>& labels,
                                const LabelPdfTestSettings& settings) {
    if (labels.isEmpty()) throw std::invalid_argument("labels must not be empty");
    checkLabelSettings(settings);
    const A4InvoicePdfTheme theme = A4InvoicePdfTheme::loadNow();
    const LabelSizes sizes = labelSizes(settings);
    const PageFormat format = buildLabelPageFormat(settings);
    QList<pdf::PdfPage> pages;
    for (const LabelPdfPageData& label : labels) {
        pdf::PdfPage page;
        page.page = format;
        // QMarginsF takes left, top, right, bottom, which is not the order used when the
        // PageFormat was filled.
        page.margins =
            QMarginsF(format.marginLeft, format.marginTop, format.marginRight, format.marginBottom);
        page.content = labelPageContent(theme, label, sizes);
        page.centreVertically = true;
        pages.append(page);
    }
    return pdf::writePdf(pages);
}

// Nothing inside suspends, so the whole PDF is built on the calling thread before the task is
// returned. Exceptions are kept in the task and appear when it is awaited.
QCoro::Task<QByteArray> generateLabelsPdf(QList<LabelPdfPageData> labels,
                                          LabelPdfTestSettings settings) {
    co_return generateLabelsPdfNow(labels, settings);
}

LabelPdfPageData testLabel() {
    return {QStringLiteral("إسبريسو"), QStringLiteral("1000011"), QStringLiteral("20 ر.س")};
}

QCoro::Task<QByteArray> generateLabelPdf(LabelPdfTestSettings settings) {
    co_return generateLabelsPdfNow({testLabel()}, settings);
}

namespace {

// Turns the end of a job into a string: empty for success, otherwise the error text. It shares
// ownership of the Completion, so a job that ends after the caller has given up still has a valid
// object to report to.
QCoro::Task<> reportWhenDone(QCoro::Task<> job, std::shared_ptr<Completion> done) {
    try {
        co_await std::move(job);
        done->complete(QVariant(QString()));
    } catch (const std::exception& e) {
        // An exception without text gets a fixed one, because an empty string would be read as
        // success.
        done->complete(QVariant(QString::fromUtf8(e.what()).isEmpty()
                                    ? QStringLiteral("print failed")
                                    : QString::fromUtf8(e.what())));
    } catch (...) {
        done->complete(QVariant(QStringLiteral("print failed")));
    }
}

}  // namespace

// The name must match an installed printer exactly, including case, once surrounding spaces are
// trimmed. The time limit applies to direct printing only; the dialog path waits as long as the
// dialog takes.
QCoro::Task<PrintOutcome> printLabelPdfToUsbPrinter(PageFormat format, QByteArray pdf,
                                                    QString printerName,
                                                    std::chrono::milliseconds wait) {
    const QString name = printerName.trimmed();
    if (name.isEmpty()) throw std::runtime_error("empty printer name");
    const std::shared_ptr<SystemPrinters> system = find<SystemPrinters>();
    const QList<SystemPrinterInfo> installed = system->list();
    const auto match = std::find_if(installed.begin(), installed.end(),
                                    [&](const SystemPrinterInfo& p) { return p.name == name; });
    if (match == installed.end())
        throw std::runtime_error("printer not found: " + name.toStdString());
    const std::shared_ptr<PdfPrinter> printer = find<PdfPrinter>();
    if (!printer->supportsDirectPrint()) {
        const PrintOutcome outcome = co_await printer->printWithFormat(name, pdf, format);
        co_return outcome;
    }
    // The job keeps running when the wait ends first: it is never sent again.
    auto done = std::make_shared<Completion>();
    // The task is already running when it is returned. detach takes it over, so leaving this
    // function by timeout does not end the job.
    QCoro::Task<> job = printer->printDirect(name, name, pdf, format);
    detach(reportWhenDone(std::move(job), done), QStringLiteral("printLabelPdfToUsbPrinter"));
    // The timer belongs to this call, so nothing fires once it has ended.
    QTimer timer;
    timer.setSingleShot(true);
    // The weak pointer keeps the timer's connection from holding the Completion alive.
    const std::weak_ptr<Completion> waiting = done;
    QObject::connect(&timer, &QTimer::timeout, done.get(), [waiting] {
        if (const auto d = waiting.lock()) d->complete(std::nullopt);
    });
    timer.start(wait);
    const std::optional<QVariant> answer = co_await awaitCompletion(done);
    // There are three answers: no value means the timer came first, a non-empty string is the
    // job's error, and an empty string means it was accepted.
    if (!answer) throw LabelPrintNoAnswer();
    if (const QString error = answer->toString(); !error.isEmpty())
        throw std::runtime_error(error.toStdString());
    co_return PrintOutcome::printed;
}

QString purchaseBarcodesJobName(const QString& invoiceCode) {
    return sanitizeFileName(QStringLiteral("purchase_barcodes_") + invoiceCode);
}

// Whole numbers get a decimal part, so 50 by 37.5 gives label_test_50.0x37.5 before cleaning.
// Fifteen significant digits hide binary rounding, such as 0.1 + 0.2 showing as
// 0.30000000000000004.
QString labelTestJobName(const LabelPdfTestSettings& settings) {
    const auto number = [](double mm) {
        QString text = QString::number(mm, 'g', 15);
        // Text with an exponent, such as 1e-05, is left alone, since adding .0 would spoil the
        // number.
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    };
    return sanitizeFileName(QStringLiteral("label_test_") + number(settings.widthMm) +
                            QLatin1Char('x') + number(settings.heightMm));
}

std::shared_ptr<BarcodeLabelPrintService> BarcodeLabelPrintService::sharedInstance() {
    return find<BarcodeLabelPrintService>();
}

// Turns every exception into a result, so that printPdfBytes can choose its next step with a
// switch.
QCoro::Task<BarcodeLabelPrintService::DirectResult> BarcodeLabelPrintService::_printToUsb(
    PageFormat format, QByteArray pdf, LabelPdfTestSettings settings) {
    if (settings.usbPrinterName.trimmed().isEmpty()) co_return DirectResult::failed;
    try {
        const PrintOutcome outcome = co_await printLabelPdfToUsbPrinter(
            format, pdf, settings.usbPrinterName, directPrintWait);
        co_return outcome == PrintOutcome::printed ? DirectResult::printed
                                                   : DirectResult::cancelled;
    } catch (const LabelPrintNoAnswer&) {
        // This handler has to come before the one for std::exception, from which
        // LabelPrintNoAnswer derives. Caught there, a timeout would count as failed and lead to a
        // dialog and perhaps a second copy.
        qCWarning(lcLabels) << "label printer did not answer in time";
        co_return DirectResult::noAnswer;
    } catch (const std::exception& e) {
        qCInfo(lcLabels) << "direct label print failed:" << e.what();
        co_return DirectResult::failed;
    } catch (...) {
        co_return DirectResult::failed;
    }
}

// Only DirectResult::failed goes on to the dialog; the other results end here, and a cancelled
// print ends without a toast.
QCoro::Task<> BarcodeLabelPrintService::printPdfBytes(QString jobName, QByteArray pdf,
                                                      LabelPdfTestSettings settings) {
    if (settings.usbPrinterName.trimmed().isEmpty()) {
        setWarningMassage(t.labelPdfSelectUsbPrinter);
        co_return;
    }
    try {
        const PageFormat format = buildLabelPageFormat(settings);
        const DirectResult direct = co_await _printToUsb(format, pdf, settings);
        switch (direct) {
            case DirectResult::printed: setSuccessMassage(t.testPrintedSuccessfully); co_return;
            case DirectResult::cancelled: co_return;
            case DirectResult::noAnswer:
                // The first job may still print: a dialog now could print twice.
                setWarningMassage(t.main.somethingErrorTryAgain);
                co_return;
            case DirectResult::failed: break;
        }
        QCoro::Task<> waiting = pause(dialogDelayMs);
        co_await std::move(waiting);
        const std::shared_ptr<PdfPrinter> printer = find<PdfPrinter>();
        // Unlike the attempt before it, this dialog carries the caller's job name.
        const PrintOutcome outcome = co_await printer->printWithFormat(jobName, pdf, format);
        if (outcome == PrintOutcome::printed) setSuccessMassage(t.testPrintedSuccessfully);
    } catch (const std::exception& e) {
        setErrorMassage(QString(t.labelPdfGenerateFailed)
                            .replace(QStringLiteral("@error"), QString::fromUtf8(e.what())));
    }
}

QCoro::Task<> BarcodeLabelPrintService::printLabelPages(QString jobName,
                                                        QList<LabelPdfPageData> labels) {
    if (labels.isEmpty()) {
        setWarningMassage(t.noBarcodeProductsInInvoice);
        co_return;
    }
    // Takes a copy, so the PDF and the print use the same settings even if the stored ones change
    // while this coroutine is suspended.
    const LabelPdfTestSettings settings = localSetting().labelPdfTestSettings;
    if (!settings.hasUsbPrinter()) {
        setWarningMassage(t.labelPdfSelectUsbPrinter);
        co_return;
    }
    const QByteArray pdf = co_await generateLabelsPdf(labels, settings);
    co_await printPdfBytes(jobName, pdf, settings);
}
