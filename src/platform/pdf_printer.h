#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// What became of a print dialog: callers that confirm a print (a success
// toast) must not do so after the user backed out.
enum class PrintOutcome { printed, cancelled };

// Prints a finished PDF as it stands. Gives printed when the job was handed
// over (or written to the file of "print to file") and cancelled when the user
// backed out; throws std::runtime_error when it could not be sent.
class PdfPrinter {
public:
    virtual ~PdfPrinter() = default;
    virtual QCoro::Task<PrintOutcome> print(QString jobName, QByteArray pdf) = 0;
};

// Hands a file to the platform's share function (on Linux: save a copy).
// Throws std::runtime_error when it could not be handed over.
class ShareService {
public:
    virtual ~ShareService() = default;
    virtual QCoro::Task<> shareFile(QString fileName, QByteArray bytes) = 0;
};
