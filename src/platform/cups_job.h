#pragma once

#include <QByteArray>

// One document as one job on a named print queue, blocking: run it on a
// worker thread. The queue name reaches the spooler as a destination name,
// never through a shell. Throws std::runtime_error when the job is refused or
// the data cannot be sent.
//
// format is a MIME type ("application/pdf", "application/vnd.cups-raw").
void runPrintQueueJob(const QByteArray& queue, const QByteArray& title, const char* format,
                      const QByteArray& data, int copies = 1);
