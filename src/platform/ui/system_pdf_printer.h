#pragma once

#include <optional>

#include "platform/pdf_printer.h"

// The system print dialog. On Linux the PDF bytes themselves go to the chosen
// CUPS queue as a PDF job (or to the file of "print to file"); on Windows the
// pages are rendered through QPrinter.
class SystemPdfPrinter : public PdfPrinter {
public:
    QCoro::Task<PrintOutcome> print(QString jobName, QByteArray pdf) override;
    QCoro::Task<PrintOutcome> printWithFormat(QString jobName, QByteArray pdf,
                                              PageFormat format) override;
    // Linux: a PDF job straight to the named CUPS queue.
    bool supportsDirectPrint() const override;
    QCoro::Task<> printDirect(QString printerName, QString jobName, QByteArray pdf,
                              PageFormat format) override;

private:
    QCoro::Task<PrintOutcome> run(QString jobName, QByteArray pdf, std::optional<PageFormat> format);
};

// The CUPS media name of a page format: "Custom.<w>x<h>pt".
QByteArray cupsMediaOf(const PageFormat& format);

// "Save a copy as…": the platform has no share sheet here, so the user picks
// where the copy goes (Documents proposed).
class SaveCopyShareService : public ShareService {
public:
    QCoro::Task<> shareFile(QString fileName, QByteArray bytes) override;
};
