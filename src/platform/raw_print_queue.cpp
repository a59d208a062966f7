/*
 * Sends raw bytes to a named print queue and lists the installed printers, through winspool on
 * Windows and CUPS elsewhere. sendRaw copies its arguments into a job for a worker thread and
 * awaits it, so a spooler failure surfaces at the co_await. list takes no such detour: it queries
 * the system on the calling thread and blocks until it has the answer.
 */
#include "platform/raw_print_queue.h"

#include <QCoroFuture>
#include <QList>
#include <QtConcurrent>
#include <stdexcept>
#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#include <winspool.h>
#else
#include <cups/cups.h>
#endif

#include "platform/cups_job.h"

namespace {

#ifdef Q_OS_WIN
// Printer, document and page are opened in that order and must be closed in reverse, on failure
// too.
void sendWinspool(const QString& queue, const QByteArray& bytes, bool /*longData*/) {
    // winspool takes any size in one WritePrinter loop; the long-data mode of
    // other print layers has no counterpart here.
    std::wstring name = queue.toStdWString();
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, nullptr)) throw std::runtime_error("printer not found");
    DOC_INFO_1W doc{};
    wchar_t docName[] = L"Ticket";
    wchar_t datatype[] = L"RAW";
    doc.pDocName = docName;
    doc.pDatatype = datatype;
    // Closes only the printer, then throws; a page or document already begun must be ended before
    // the call.
    const auto fail = [&](const char* what) {
        ClosePrinter(handle);
        throw std::runtime_error(what);
    };
    if (StartDocPrinterW(handle, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) fail("job refused");
    if (!StartPagePrinter(handle)) {
        EndDocPrinter(handle);
        fail("page refused");
    }
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        DWORD written = 0;
        // WritePrinter takes a 32-bit length, so the data goes in pieces of at most 1 MiB: 2.5 MiB
        // takes three calls if each piece is written whole.
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(bytes.size() - offset, 1 << 20));
        // A call that succeeds with nothing written counts as a failure, or the loop could spin
        // forever.
        if (!WritePrinter(handle, const_cast<char*>(bytes.constData() + offset), chunk, &written) ||
            written == 0) {
            EndPagePrinter(handle);
            EndDocPrinter(handle);
            fail("write failed");
        }
        offset += written;
    }
    EndPagePrinter(handle);
    EndDocPrinter(handle);
    ClosePrinter(handle);
}
#endif

}  // namespace

QCoro::Task<> SystemRawPrintQueue::sendRaw(QString queueName, QByteArray bytes, bool longData) {
    // The job's task is made outside the co_await: g++ 12 destroys temporaries
    // of an awaited expression twice.
#ifdef Q_OS_WIN
    QCoro::Task<> sent = runBlockingPrintJob(
        [queueName, bytes, longData] { sendWinspool(queueName, bytes, longData); });
#else
    Q_UNUSED(longData);  // CUPS streams any length the same way.
    QCoro::Task<> sent = runBlockingPrintJob([queueName, bytes] {
        runPrintQueueJob(queueName.toUtf8(), QByteArrayLiteral("Ticket"), CUPS_FORMAT_RAW, bytes);
    });
#endif
    co_await std::move(sent);
}

QList<SystemPrinterInfo> PlatformSystemPrinters::list() const {
    QList<SystemPrinterInfo> out;
#ifdef Q_OS_WIN
    DWORD needed = 0;
    DWORD count = 0;
    // The first call has no buffer and only asks for the size in bytes; the second one fills it.
    EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed,
                  &count);
    if (needed == 0) return out;
    QByteArray buffer(static_cast<qsizetype>(needed), '\0');
    if (!EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2,
                       reinterpret_cast<LPBYTE>(buffer.data()), needed, &needed, &count))
        return out;
    // The string pointers in these records point into buffer, so text copies them while it lives.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.constData());
    const auto text = [](const wchar_t* s) { return s ? QString::fromWCharArray(s) : QString(); };
    for (DWORD i = 0; i < count; ++i)
        out.append({text(info[i].pPrinterName), text(info[i].pPortName), text(info[i].pLocation)});
#else
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        // cupsGetOption gives null for an option the destination lacks; that becomes an empty
        // string.
        const char* uri = cupsGetOption("device-uri", d.num_options, d.options);
        const char* location = cupsGetOption("printer-location", d.num_options, d.options);
        out.append({QString::fromUtf8(d.name), uri ? QString::fromUtf8(uri) : QString(),
                    location ? QString::fromUtf8(location) : QString()});
    }
    cupsFreeDests(count, dests);
#endif
    return out;
}
