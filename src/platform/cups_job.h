#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <functional>

// One document as one job on a named print queue, blocking: run it on a
// worker thread. The queue name reaches the spooler as a destination name,
// never through a shell. Throws std::runtime_error when the job is refused or
// the data cannot be sent.
//
// format is a MIME type ("application/pdf", "application/vnd.cups-raw");
// media, when given, is a CUPS media name such as "Custom.113.39x62.36pt".
void runPrintQueueJob(const QByteArray& queue, const QByteArray& title, const char* format,
                      const QByteArray& data, int copies = 1, const QByteArray& media = {});

// Runs a blocking spooler call on a worker thread, so the event loop keeps
// turning, and throws its failure here as std::runtime_error with its text:
// QtConcurrent itself carries only QException across threads, and a plain
// error would arrive as an anonymous QUnhandledException.
QCoro::Task<> runBlockingPrintJob(std::function<void()> job);
