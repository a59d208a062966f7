#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <stdexcept>

#include "platform/page_format.h"

// What became of a print: callers that confirm a print (a success toast) must
// not do so after the user backed out, nor when nothing reached the printer
// (failed: the failure has been shown already).
enum class PrintOutcome { printed, cancelled, failed };

// Prints a finished PDF as it stands. Gives printed when the job was handed
// over (or written to the file of "print to file") and cancelled when the user
// backed out; throws std::runtime_error when it could not be sent.
class PdfPrinter {
public:
    virtual ~PdfPrinter() = default;
    virtual QCoro::Task<PrintOutcome> print(QString jobName, QByteArray pdf) = 0;

    // The same with the page the dialog offers and the job's media set from
    // the format; the bytes still go as they stand.
    virtual QCoro::Task<PrintOutcome> printWithFormat(QString jobName, QByteArray pdf,
                                                      PageFormat format) {
        Q_UNUSED(format);
        return print(std::move(jobName), std::move(pdf));
    }

    // Whether printDirect can reach a named printer without a dialog here.
    virtual bool supportsDirectPrint() const { return false; }
    // Sends the PDF to the named printer without a dialog. Completes once the
    // queue accepted the job; throws std::runtime_error when it refused it.
    virtual QCoro::Task<> printDirect(QString printerName, QString jobName, QByteArray pdf,
                                      PageFormat format) {
        Q_UNUSED(printerName);
        Q_UNUSED(jobName);
        Q_UNUSED(pdf);
        Q_UNUSED(format);
        throw std::runtime_error("direct printing is not supported");
    }
};

// Hands a file to the platform's share function (on Linux: save a copy).
// Throws std::runtime_error when it could not be handed over.
class ShareService {
public:
    virtual ~ShareService() = default;
    virtual QCoro::Task<> shareFile(QString fileName, QByteArray bytes) = 0;
};
