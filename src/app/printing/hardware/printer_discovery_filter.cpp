/*
 * Decides which installed printers may be offered as USB printers, and holds the state of a
 * running Bluetooth scan. For USB, the system's list is filtered by name and then by port or
 * location text, turned into rows and sorted. For Bluetooth, the scan object carries two one-way
 * flags: closed_ tells the scanner's handlers to stop reporting, and settled_ keeps the final
 * signal from being sent twice.
 */
#include "app/printing/hardware/printer_discovery_filter.h"

#include <algorithm>

#include "app/printing/hardware/unified_bluetooth_escpos.h"
#include "app/service_registry.h"
#include "helper/async.h"

namespace {

// Matches inside longer words too: "fax" is found in "Telefax 200".
bool matchesAnywhere(const QString& text, const QStringList& patterns) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&text](const QString& p) { return text.contains(p, Qt::CaseInsensitive); });
}

bool startsWithAny(const QString& text, const QStringList& patterns) {
    return std::any_of(patterns.begin(), patterns.end(), [&text](const QString& p) {
        return text.startsWith(p, Qt::CaseInsensitive);
    });
}

// These are compared with the start of the text only, so "ipp:" does not cover "ipps:" and both
// are listed, while "http" alone would already match "https".
const QStringList& networkPortPatterns() {
    // The Windows port names, and the CUPS device-uri schemes that mean the
    // same on Linux, so that network queues are not offered as USB printers.
    static const QStringList patterns{
        QStringLiteral("IP_"),     QStringLiteral("WSD-"),  QStringLiteral("PORTPROMPT:"),
        QStringLiteral("nul:"),    QStringLiteral("FILE:"), QStringLiteral("http"),
        QStringLiteral("https"),   QStringLiteral("ipp:"),  QStringLiteral("ipps:"),
        QStringLiteral("socket:"), QStringLiteral("lpd:"),  QStringLiteral("dnssd:"),
        QStringLiteral("smb:")};
    return patterns;
}

}  // namespace

bool isVirtualSystemPrinterName(const QString& name) {
    static const QStringList patterns{QStringLiteral("pdf"), QStringLiteral("onenote"),
                                      QStringLiteral("fax"), QStringLiteral("xps"),
                                      QStringLiteral("send to")};
    const QString trimmed = name.trimmed();
    // A blank name counts as virtual, so a nameless entry is never offered.
    return trimmed.isEmpty() || matchesAnywhere(trimmed, patterns);
}

bool isNetworkPortHint(const std::optional<QString>& text) {
    if (!text) return false;
    const QString trimmed = text->trimmed();
    return !trimmed.isEmpty() && startsWithAny(trimmed, networkPortPatterns());
}

bool isLikelyUsbSystemPrinter(const SystemPrinterInfo& printer) {
    const QString name = printer.name.trimmed();
    if (name.isEmpty() || isVirtualSystemPrinterName(name)) return false;
    // The url is judged before the location, and the first hint that decides wins. A url starting
    // with "usb" accepts the printer whatever its location says; a url of "LPT1:" decides nothing,
    // so a location starting with "socket:" still rejects it.
    for (const QString& hint : {printer.url.trimmed(), printer.location.trimmed()}) {
        if (hint.isEmpty()) continue;
        if (isNetworkPortHint(hint)) return false;
        if (hint.startsWith(QStringLiteral("usb"), Qt::CaseInsensitive)) return true;
    }
    // Without a telling hint the printer is kept, so an unknown port type is offered rather than
    // hidden.
    return true;
}

DiscoveredPrinterRow bluetoothPrinterToRow(const QString& address, const QString& name) {
    return DiscoveredPrinterRow{name, address, address};
}

QCoro::Task<QList<DiscoveredPrinterRow>> scanWindowsUsbPrinters(
    std::shared_ptr<SystemPrinters> source) {
    QList<DiscoveredPrinterRow> rows;
    try {
        // The registry lookup sits inside the try, so an exception from it also ends in an empty
        // list.
        if (!source) source = find<SystemPrinters>();
        if (!source || !source->canList()) co_return rows;
        for (const SystemPrinterInfo& p : source->list()) {
            if (!isLikelyUsbSystemPrinter(p)) continue;
            QString location = p.location.trimmed();
            if (location.isEmpty()) location = p.url.trimmed();
            // The name is stored untrimmed, as the system gave it, and doubles as the id; trimming
            // serves only the checks and the location.
            rows.append({p.name, p.name,
                         location.isEmpty() ? std::nullopt : std::optional<QString>(location)});
        }
    } catch (...) {
        // Rows gathered before the exception are dropped, so callers get the full list or none.
        co_return QList<DiscoveredPrinterRow>{};
    }
    // Plain character-code order: upper case before lower case.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const DiscoveredPrinterRow& a, const DiscoveredPrinterRow& b) {
                         return a.name < b.name;
                     });
    co_return rows;
}

QCoro::Task<QList<DiscoveredPrinterRow>> scanConnectedUsbPrinters(
    std::shared_ptr<SystemPrinters> source) {
    QList<DiscoveredPrinterRow> rows = co_await scanWindowsUsbPrinters(std::move(source));
    co_return rows;
}

void BluetoothPrinterScan::close() {
    closed_ = true;
}

void BluetoothPrinterScan::settle() {
    if (settled_) return;
    // Set before the signal goes out, so a slot that calls settle() again returns at once.
    settled_ = true;
    emit settled();
}

void BluetoothPrinterScan::cancel() {
    if (closed_) return;
    // Closed before the stop begins, so results arriving meanwhile are ignored. Neither `ended`
    // nor `settled` is emitted from here.
    closed_ = true;
    detach(UnifiedBluetoothEscpos::stopScan(), QStringLiteral("UnifiedBluetoothEscpos.stopScan"));
}
