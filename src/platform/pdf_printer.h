#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// Prints a finished PDF as it stands. Completes when the job was handed over
// or the user cancelled; throws std::runtime_error when it could not be sent.
class PdfPrinter {
public:
    virtual ~PdfPrinter() = default;
    virtual QCoro::Task<> print(QString jobName, QByteArray pdf) = 0;
};

// Hands a file to the platform's share function (on Linux: save a copy).
// Throws std::runtime_error when it could not be handed over.
class ShareService {
public:
    virtual ~ShareService() = default;
    virtual QCoro::Task<> shareFile(QString fileName, QByteArray bytes) = 0;
};
