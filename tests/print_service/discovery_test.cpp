/*
 * Tests how printers are found, from the rules that pick local USB printers out of the system list
 * to Bluetooth scans over fake scanners. The USB scans are awaited and give sorted rows. A
 * Bluetooth test calls scanPrinters(), waits until the fake source has made a scanner, emits that
 * scanner's signals and reads the outcome through signal spies. The running scan is reached
 * through static functions and so outlives a single test body, which is why the fixture stops it
 * in TearDown.
 */
#include <QSignalSpy>

#include "app/printing/hardware/printer_discovery_filter.h"
#include "app/printing/hardware/unified_bluetooth_escpos.h"
#include "app/service_registry.h"
#include "discovery_fakes.h"
#include "support/log_capture.h"
#include "support/test_helpers.h"

namespace {

TEST(UsbFilter, ListsOnlyLikelyLocalUsbPrinters) {
    struct Case {
        QString name, url, location;
        bool listed;
    };
    const QList<Case> cases{
        {"Microsoft Print to PDF", "", "", false},
        {"FAX", "usb://x", "", false},
        {"OneNote (Desktop)", "", "USB001", false},
        {"Microsoft XPS Writer", "", "", false},
        {"Send To Kindle", "", "", false},
        {"my pDf printer", "", "", false},
        {"   ", "", "", false},
        {"EPSON", "", "IP_10.0.0.5", false},
        {"EPSON", "", "WSD-1234", false},
        {"EPSON", "", "USB001", true},
        {"EPSON", "", "", true},
        {"EPSON", "usb://EPSON/TM", "IP_10.0.0.5", true},
        {"EPSON", "socket://127.0.0.1:9100", "", false},
        {"EPSON", "ipp://127.0.0.1/p", "", false},
        {"EPSON", " HTTP://127.0.0.1 ", "", false},
        {"EPSON", "", "nul:", false},
        {"EPSON", "", "Front desk", true},
    };
    // The streamed text names the failing row, since the loop shares one expectation.
    for (const Case& c : cases)
        EXPECT_EQ(isLikelyUsbSystemPrinter({c.name, c.url, c.location}), c.listed)
            << c.name.toStdString() << " / " << c.url.toStdString() << " / "
            << c.location.toStdString();
    // A missing or blank port gives no hint of a network. " ip_1" does, so spaces and case are
    // ignored.
    EXPECT_FALSE(isNetworkPortHint(std::nullopt));
    EXPECT_FALSE(isNetworkPortHint(QStringLiteral("  ")));
    EXPECT_TRUE(isNetworkPortHint(QStringLiteral(" ip_1")));
    // A printer without a name counts as virtual and is therefore kept out of the list.
    EXPECT_TRUE(isVirtualSystemPrinterName(QString()));
}

TEST(UsbScan, SortsByCharacterCodeAndFillsTheLocation) {
    auto printers = std::make_shared<test::ScriptedSystemPrinters>();
    // By character code capitals come before small letters, so the order is Alpha, alpha, beta.
    // PDF is dropped by the name filter.
    printers->printers = {
        {"beta", "usb://b", ""}, {"Alpha", "", " USB001 "}, {"alpha", "", ""}, {"PDF", "", ""}};
    const QList<DiscoveredPrinterRow> rows = test::await(scanWindowsUsbPrinters(printers));
    EXPECT_EQ(rows, (QList<DiscoveredPrinterRow>{{"Alpha", "Alpha", QStringLiteral("USB001")},
                                                 {"alpha", "alpha", std::nullopt},
                                                 {"beta", "beta", QStringLiteral("usb://b")}}));
    EXPECT_EQ(test::await(scanConnectedUsbPrinters(printers)), rows);
}

TEST(UsbScan, UnlistablePlatformOrFailureGivesNothing) {
    // Both cases end in an empty list and not in an exception, so the result alone does not tell
    // them from a machine without printers.
    auto cannot = std::make_shared<test::ScriptedSystemPrinters>();
    cannot->listable = false;
    EXPECT_TRUE(test::await(scanWindowsUsbPrinters(cannot)).isEmpty());
    auto throwing = std::make_shared<test::ScriptedSystemPrinters>();
    throwing->throws = true;
    EXPECT_TRUE(test::await(scanWindowsUsbPrinters(throwing)).isEmpty());
}

TEST(BluetoothRows, AddressIsIdAndLocation) {
    // The call takes the address first, but the row starts with the name; the address fills the
    // two fields after it.
    EXPECT_EQ(bluetoothPrinterToRow("AA:BB", "Pocket"),
              (DiscoveredPrinterRow{"Pocket", "AA:BB", QStringLiteral("AA:BB")}));
}

class BluetoothScanTest : public ::testing::Test {
protected:
    // scanPrinters() takes no source, so the fake must be in the registry before a scan starts.
    void SetUp() override { getIt().replaceInstance<BluetoothScannerSource>(source); }
    // Runs while the source member still exists, so stopping a scan that a test left running still
    // reaches its fake.
    void TearDown() override { test::await(UnifiedBluetoothEscpos::stopScan()); }
    std::shared_ptr<test::FakeScannerSource> source = std::make_shared<test::FakeScannerSource>();
};

TEST_F(BluetoothScanTest, ReportsClassicAndLeDevicesThenTheEnd) {
    auto scan = UnifiedBluetoothEscpos::scanPrinters();
    QSignalSpy lists(scan.get(), &BluetoothPrinterScan::devices);
    QSignalSpy ended(scan.get(), &BluetoothPrinterScan::ended);
    // The scanner can be made after scanPrinters() has returned, hence the wait before made is
    // read.
    ASSERT_TRUE(test::waitUntil([&] { return source->made.size() == 1; }));
    test::FakeScanner* scanner = source->made.first();
    EXPECT_EQ(scanner->kinds,
              (QList<BluetoothScanKind>{BluetoothScanKind::classic, BluetoothScanKind::lowEnergy}));
    // B is of kind other and is left out of the list; A and C keep their order.
    emit scanner->devicesFound({{"A", "01", ScannedBluetoothDevice::classic},
                                {"B", "02", ScannedBluetoothDevice::other},
                                {"C", "03", ScannedBluetoothDevice::lowEnergy}});
    emit scanner->finished();
    ASSERT_EQ(lists.count(), 1);
    EXPECT_EQ(lists.first().first().value<QList<UnifiedBluetoothPrinter>>(),
              (QList<UnifiedBluetoothPrinter>{{"A", "01"}, {"C", "03"}}));
    EXPECT_EQ(ended.count(), 1);
    // The end of a scan also stops its scanner, but later than the ended signal, so this is
    // polled.
    EXPECT_TRUE(test::waitUntil([&] { return scanner->stops == 1; }));
}

TEST_F(BluetoothScanTest, FailureIsLoggedAndGivesAnEmptyList) {
    test::LogCapture log;
    auto scan = UnifiedBluetoothEscpos::scanPrinters();
    QSignalSpy lists(scan.get(), &BluetoothPrinterScan::devices);
    QSignalSpy failures(scan.get(), &BluetoothPrinterScan::failed);
    QSignalSpy settled(scan.get(), &BluetoothPrinterScan::settled);
    ASSERT_TRUE(test::waitUntil([&] { return source->made.size() == 1; }));
    // One failure gives an empty list, a failed signal, a log entry and the settled signal.
    emit source->made.first()->failed(QStringLiteral("adapter off"));
    ASSERT_EQ(lists.count(), 1);
    EXPECT_EQ(failures.count(), 1);
    // The platform's end after its failure settles nothing twice.
    emit source->made.first()->finished();
    EXPECT_EQ(settled.count(), 1);
    EXPECT_TRUE(lists.first().first().value<QList<UnifiedBluetoothPrinter>>().isEmpty());
    EXPECT_TRUE(
        log.has(QStringLiteral("UnifiedBluetoothEscpos: Unified BT scan error: adapter off")));
}

TEST_F(BluetoothScanTest, NewScanStopsTheEarlierSessionAndCancelStopsWithoutWaiting) {
    auto first = UnifiedBluetoothEscpos::scanPrinters();
    ASSERT_TRUE(test::waitUntil([&] { return source->made.size() == 1; }));
    // Turns null if the scanner is deleted, which the emit below checks for.
    QPointer<test::FakeScanner> earlier = source->made.first();
    auto second = UnifiedBluetoothEscpos::scanPrinters();
    ASSERT_TRUE(test::waitUntil([&] { return source->made.size() == 2; }));
    // Read from the source because the scanner's own counter goes away with it.
    EXPECT_EQ(source->stopsOfMade.value(0), 1);
    // The earlier scanner no longer reaches anyone.
    QSignalSpy firstLists(first.get(), &BluetoothPrinterScan::devices);
    if (earlier) emit earlier->devicesFound({{"A", "01", ScannedBluetoothDevice::classic}});
    EXPECT_EQ(firstLists.count(), 0);

    // The scan is closed as soon as cancel() returns; the scanner's stop follows in its own time.
    second->cancel();
    EXPECT_TRUE(second->isClosed());
    ASSERT_TRUE(test::waitUntil([&] { return source->stopsOfMade.value(1) == 1; }));
}

TEST_F(BluetoothScanTest, StopFailuresAreLoggedExceptAMissingStream) {
    test::LogCapture log;
    // stop() throws with this text. That one message is swallowed without a log entry, while
    // "busy" below is logged; stopScan() completes normally in both cases.
    source->stopError = QStringLiteral("No active stream to cancel");
    // The returned scan is dropped at once, yet its scanner is still made and has to be stopped.
    UnifiedBluetoothEscpos::scanPrinters();
    ASSERT_TRUE(test::waitUntil([&] { return source->made.size() == 1; }));
    test::await(UnifiedBluetoothEscpos::stopScan());
    // The capture covers the whole test, so the absence of the entry must be checked before the
    // "busy" half writes it.
    EXPECT_FALSE(
        log.has(QStringLiteral("UnifiedBluetoothEscpos: Unified BT scan subscription cancel")));
    source->stopError = QStringLiteral("busy");
    UnifiedBluetoothEscpos::scanPrinters();
    ASSERT_TRUE(test::waitUntil([&] { return source->made.size() == 2; }));
    test::await(UnifiedBluetoothEscpos::stopScan());
    EXPECT_TRUE(log.has(
        QStringLiteral("UnifiedBluetoothEscpos: Unified BT scan subscription cancel: busy")));
}

}  // namespace
