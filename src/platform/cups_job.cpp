/*
 * Runs a blocking print job off the calling thread and, except on Windows, sends a document to a
 * CUPS queue. Exceptions of the job cross the thread as text and are thrown again in the awaiting
 * coroutine. The CUPS calls build on each other in order: create the job, start its document, send
 * the data, finish.
 */
#include "platform/cups_job.h"

#include <QCoroFuture>
#include <QString>
#include <QtConcurrent>
#include <stdexcept>
#include <string>

QCoro::Task<> runBlockingPrintJob(std::function<void()> job) {
    // The worker's lambda owns the job, so it can run on even if the awaiting coroutine is gone.
    QFuture<QString> done = QtConcurrent::run([job = std::move(job)]() -> QString {
        try {
            job();
            return {};
        } catch (const std::exception& e) {
            const QString text = QString::fromUtf8(e.what());
            // An empty text means success, so an exception without a message needs a text of its
            // own.
            return text.isEmpty() ? QStringLiteral("print job failed") : text;
        } catch (...) {
            return QStringLiteral("print job failed");
        }
    });
    const QString error = co_await done;
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
}

#ifndef Q_OS_WIN
#include <cups/cups.h>

void runPrintQueueJob(const QByteArray& queue, const QByteArray& title, const char* format,
                      const QByteArray& data, int copies, const QByteArray& media) {
    if (queue.isEmpty()) throw std::runtime_error("no print queue named");
    cups_option_t* options = nullptr;
    // Each call takes the count so far and returns the new one: 1 after copies, 2 with media. A
    // copies value of 0 or less is sent as 1.
    int count =
        cupsAddOption("copies", QByteArray::number(std::max(1, copies)).constData(), 0, &options);
    if (!media.isEmpty()) count = cupsAddOption("media", media.constData(), count, &options);
    const int job =
        cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    if (job == 0)
        throw std::runtime_error(std::string("print job refused: ") + cupsLastErrorString());
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, title.constData(), format,
                          1) != HTTP_STATUS_CONTINUE) {
        // Copied before the cancel, whose own request would replace CUPS's last error.
        const std::string error = cupsLastErrorString();
        // A created job without its document would wait in the queue for good.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        throw std::runtime_error("print job not started: " + error);
    }
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(),
                             static_cast<size_t>(data.size())) != HTTP_STATUS_CONTINUE) {
        cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
        throw std::runtime_error(std::string("print data not sent: ") + cupsLastErrorString());
    }
    // Reads the server's answer to the document: success means that the queue took it, not that it
    // is on paper.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) != IPP_STATUS_OK)
        throw std::runtime_error(std::string("print job failed: ") + cupsLastErrorString());
}
#endif
