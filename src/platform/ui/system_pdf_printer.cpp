/*
 * Prints a finished PDF through the print dialog or straight to a queue, and saves copies through
 * a file dialog. print and printWithFormat both end in run, which awaits the dialog's answer and
 * then takes one of three ways: write the bytes to a chosen file, draw the pages with QPainter on
 * Windows, or hand the bytes to CUPS on a worker thread. printDirect skips the dialog and uses the
 * CUPS way alone. The dialogs are widgets, so calls that open one belong on the GUI thread.
 */
#include "platform/ui/system_pdf_printer.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QStandardPaths>
#include <stdexcept>

#include "platform/completion.h"
#include "platform/cups_job.h"
#include "platform/file_names.h"

#ifdef Q_OS_WIN
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#else
#include <cups/cups.h>

#include <QCoroFuture>
#include <QtConcurrent>
#endif

namespace {

// Opens the dialog and gives its answer. The answer is kept outside the
// dialog: an await on the dialog's own signal is delivered through the dialog
// and never arrives once it is deleted. A dialog deleted while open (its
// window closed) counts as cancelled.
QCoro::Task<int> answerOf(QDialog* dialog) {
    auto answer = std::make_shared<Completion>();
    Completion* sink = answer.get();
    // sink is the context object: both connections end when the Completion is destroyed, so
    // neither lambda can use a dangling pointer.
    QObject::connect(dialog, &QDialog::finished, sink,
                     [sink](int result) { sink->complete(result); });
    QObject::connect(dialog, &QObject::destroyed, sink,
                     [sink] { sink->complete(int(QDialog::Rejected)); });
    // open() returns at once instead of blocking, so both signals are connected first.
    dialog->open();
    const std::optional<QVariant> result = co_await awaitCompletion(answer);
    co_return result ? result->toInt() : int(QDialog::Rejected);
}

// The dialogs are deleted when the coroutine is done with them.
void deleteLater(const QPointer<QDialog>& dialog) {
    // Null when the parent window has already deleted the dialog.
    if (dialog) dialog->deleteLater();
}

}  // namespace

// Points with two decimals and a dot whatever the locale: 595.276 by 841.89 gives
// "Custom.595.28x841.89pt".
QByteArray cupsMediaOf(const PageFormat& format) {
    return "Custom." + QByteArray::number(format.width, 'f', 2) + "x" +
           QByteArray::number(format.height, 'f', 2) + "pt";
}

QCoro::Task<PrintOutcome> SystemPdfPrinter::print(QString jobName, QByteArray pdf) {
    co_return co_await run(std::move(jobName), std::move(pdf), std::nullopt);
}

QCoro::Task<PrintOutcome> SystemPdfPrinter::printWithFormat(QString jobName, QByteArray pdf,
                                                            PageFormat format) {
    co_return co_await run(std::move(jobName), std::move(pdf), format);
}

bool SystemPdfPrinter::supportsDirectPrint() const {
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

QCoro::Task<> SystemPdfPrinter::printDirect(QString printerName, QString jobName, QByteArray pdf,
                                            PageFormat format) {
#ifdef Q_OS_WIN
    Q_UNUSED(printerName);
    Q_UNUSED(jobName);
    Q_UNUSED(pdf);
    Q_UNUSED(format);
    // Without a co_await or co_return this branch is a plain function, so the throw reaches the
    // caller at the call itself, not when the task is awaited.
    throw std::runtime_error("direct printing is not supported");
#else
    const QByteArray queue = printerName.toUtf8();
    const QByteArray title = sanitizeFileName(jobName).toUtf8();
    const QByteArray media = cupsMediaOf(format);
    QCoro::Task<> sent = runBlockingPrintJob([queue, title, pdf, media] {
        runPrintQueueJob(queue, title, CUPS_FORMAT_PDF, pdf, 1, media);
    });
    co_await std::move(sent);
#endif
}

QCoro::Task<PrintOutcome> SystemPdfPrinter::run(QString jobName, QByteArray pdf,
                                                std::optional<PageFormat> format) {
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    if (format) printer->setPageLayout(format->toPageLayout());
    QPointer<QDialog> dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
    // Runs on every way out, cancel and exceptions included.
    const auto cleanup = qScopeGuard([dialog] { deleteLater(dialog); });
    const int result = co_await answerOf(dialog);
    if (result != QDialog::Accepted) co_return PrintOutcome::cancelled;

    // A file name here means print to file: the PDF bytes are saved unchanged instead of being
    // rendered.
    if (!printer->outputFileName().isEmpty()) {
        writeFileAtomically(printer->outputFileName(), pdf);
        co_return PrintOutcome::printed;
    }
#ifdef Q_OS_WIN
    // Declared before document, which reads from it, so that it is destroyed later.
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        throw std::runtime_error("unreadable PDF");
    QPainter painter;
    if (!painter.begin(printer.get())) throw std::runtime_error("printer not ready");
    for (int page = 0; page < document.pageCount(); ++page) {
        // begin has already opened the first page; a break before it would put out a blank sheet.
        if (page > 0) printer->newPage();
        const QRect area = painter.viewport();
        const QSizeF points = document.pagePointSize(page);
        // The page is scaled to fit and rendered at exactly that pixel size: 300x400 points in a
        // 3000x3600 area give 2700x3600, at the top left.
        const QSize size = points.scaled(area.size(), Qt::KeepAspectRatio).toSize();
        painter.drawImage(QRect(area.topLeft(), size), document.render(page, size));
    }
    painter.end();
#else
    const QByteArray queue = printer->printerName().toUtf8();
    // Cleaning also guarantees a title: an empty job name becomes "document".
    const QByteArray title = sanitizeFileName(jobName).toUtf8();
    const int copies = std::max(1, printer->copyCount());
    const QByteArray media = format ? cupsMediaOf(*format) : QByteArray();
    // The queue's filters print the document as it stands.
    // Made outside the co_await: g++ 12 destroys temporaries of an awaited
    // expression twice.
    QCoro::Task<> sent = runBlockingPrintJob([queue, title, pdf, copies, media] {
        runPrintQueueJob(queue, title, CUPS_FORMAT_PDF, pdf, copies, media);
    });
    co_await std::move(sent);
#endif
    co_return PrintOutcome::printed;
}

QCoro::Task<> SaveCopyShareService::shareFile(QString fileName, QByteArray bytes) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
    const auto cleanup = qScopeGuard([dialog] { deleteLater(dialog.data()); });
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->setDirectory(folder);
    dialog->selectFile(fileName);
    const int result = co_await answerOf(dialog);
    // The dialog may be gone after the await, so the pointer is tested before selectedFiles.
    // Cancelling returns normally, so callers cannot tell it from a saved copy.
    if (result != QDialog::Accepted || !dialog) co_return;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) co_return;
    writeFileAtomically(chosen.first(), bytes);
}
