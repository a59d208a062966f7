/*
 * Feeds random printer records and random Bluetooth device lists to the discovery code and checks
 * the rows that come back. System printers go in through a fake SystemPrinters passed to
 * scanWindowsUsbPrinters. Bluetooth devices go straight to _mapDiscoveredDevices, and each printer
 * it returns goes on to bluetoothPrinterToRow. Each test has its own fixed seed, which most
 * failure messages give together with the iteration.
 */
#include <gtest/gtest.h>

#include "app/printing/hardware/printer_discovery_filter.h"
#include "app/printing/hardware/unified_bluetooth_escpos.h"
#include "fuzz.h"
#include "support/test_helpers.h"

// What the system's printer list and nearby Bluetooth devices report is
// outside input: any names, addresses, urls and locations give a sorted list
// of rows without a crash, and never a row the filters should have dropped.

namespace {

class ListedPrinters : public SystemPrinters {
public:
    QList<SystemPrinterInfo> printers;
    bool canList() const override { return true; }
    QList<SystemPrinterInfo> list() const override { return printers; }
};

// Invalid UTF-8 in a nasty string turns into U+FFFD when decoded, so what reaches the scan is odd
// text but still a well-formed QString.
QString text(fuzz::Gen& gen) {
    static const std::vector<std::string> hints{"usb://EPSON/TM",
                                                "USB001",
                                                "IP_10.0.0.5",
                                                "WSD-1",
                                                "socket://127.0.0.1:9100",
                                                "ipp://127.0.0.1/p",
                                                "PDF",
                                                "fax",
                                                " ",
                                                "",
                                                "nul:",
                                                "FILE:",
                                                "https://x",
                                                "LPT1:"};
    if (gen.chance(40)) return QString::fromStdString(gen.pick(hints));
    return QString::fromUtf8(QByteArray::fromStdString(gen.nastyString()));
}

TEST(PrinterDiscoveryFuzz, SystemPrinterRecords) {
    const std::uint64_t seed = 61;
    fuzz::run("discovery.usb", seed, 300, [&](fuzz::Gen& gen, int i) {
        auto source = std::make_shared<ListedPrinters>();
        const int count = int(gen.range(0, 30));
        // Braced initialisers are evaluated left to right, so one seed fills the three fields in
        // the same order with any compiler.
        for (int n = 0; n < count; ++n) source->printers.append({text(gen), text(gen), text(gen)});
        const QList<DiscoveredPrinterRow> rows = test::await(scanWindowsUsbPrinters(source));
        for (int r = 0; r < rows.size(); ++r) {
            const DiscoveredPrinterRow& row = rows[r];
            EXPECT_EQ(row.name, row.id) << fuzz::where("discovery.usb", seed, i);
            EXPECT_FALSE(isVirtualSystemPrinterName(row.name))
                << fuzz::where("discovery.usb", seed, i);
            // A location is either absent or real text: a printer that is kept and has only " " to
            // offer must not come out with a blank one.
            if (row.location) {
                EXPECT_FALSE(row.location->isEmpty());
                EXPECT_EQ(*row.location, row.location->trimmed());
            }
            // QString compares by code unit, so "Z" comes before "a". Equal names may follow each
            // other.
            if (r > 0) {
                EXPECT_LE(rows[r - 1].name, row.name) << fuzz::where("discovery.usb", seed, i);
            }
        }
        EXPECT_LE(rows.size(), count);
    });
}

TEST(PrinterDiscoveryFuzz, BluetoothDeviceLists) {
    const std::uint64_t seed = 62;
    fuzz::run("discovery.bluetooth", seed, 300, [&](fuzz::Gen& gen, int i) {
        QList<ScannedBluetoothDevice> devices;
        const int count = int(gen.range(0, 40));
        for (int n = 0; n < count; ++n)
            devices.append({text(gen), text(gen), ScannedBluetoothDevice::Kind(gen.range(0, 2))});
        const QList<UnifiedBluetoothPrinter> printers =
            UnifiedBluetoothEscpos::_mapDiscoveredDevices(devices);
        // Two devices with the same address count twice, so the mapping may drop the kind `other`
        // but must not merge duplicates.
        int kept = 0;
        for (const ScannedBluetoothDevice& d : devices)
            kept += d.kind != ScannedBluetoothDevice::other;
        EXPECT_EQ(printers.size(), kept) << fuzz::where("discovery.bluetooth", seed, i);
        for (const UnifiedBluetoothPrinter& p : printers) {
            const DiscoveredPrinterRow row = bluetoothPrinterToRow(p.address, p.name);
            // The address serves as id and as location here, while a system printer's row has its
            // name as id.
            EXPECT_EQ(row.id, p.address);
            EXPECT_EQ(row.location, std::optional<QString>(p.address));
        }
    });
}

}  // namespace
