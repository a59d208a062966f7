#include "platform/cups_job.h"

#include <stdexcept>
#include <string>

#ifndef Q_OS_WIN
#include <cups/cups.h>

void runPrintQueueJob(const QByteArray& queue, const QByteArray& title, const char* format,
                      const QByteArray& data, int copies) {
    if (queue.isEmpty()) throw std::runtime_error("no print queue named");
    cups_option_t* options = nullptr;
    int count =
        cupsAddOption("copies", QByteArray::number(std::max(1, copies)).constData(), 0, &options);
    const int job =
        cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    if (job == 0)
        throw std::runtime_error(std::string("print job refused: ") + cupsLastErrorString());
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, title.constData(), format,
                          1) != HTTP_STATUS_CONTINUE)
        throw std::runtime_error(std::string("print job not started: ") + cupsLastErrorString());
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(),
                             static_cast<size_t>(data.size())) != HTTP_STATUS_CONTINUE) {
        cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
        throw std::runtime_error(std::string("print data not sent: ") + cupsLastErrorString());
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) != IPP_STATUS_OK)
        throw std::runtime_error(std::string("print job failed: ") + cupsLastErrorString());
}
#endif
