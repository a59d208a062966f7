/*
 * Drives PrintersCubit, the controller of the printer list and the printer editor, against a
 * PrintServices whose sender records jobs in place of a real printer. A test fills the editor
 * through setters and text controllers, awaits one of the cubit's coroutines, then compares the
 * cubit state, the stored records from savedPrinters() and the toasts. Order matters: initialize()
 * resets the editor and a change of connection type clears fields, so input is entered after both.
 * Where a failure is caught or a task is detached, the log is checked as well.
 */
#include "app/presentation/printers/controller/printers_cubit.h"

#include <QSignalSpy>

#include "helper/async.h"
#include "print_fixture.h"
#include "support/log_capture.h"

namespace {

using test::printerRecord;
using Toast = test::ToastRecorder::Toast;

// The builders capture this and read testThrows and a4Outcome when they are called, not when they
// are built. A test can therefore change either one after SetUp() and the next test print follows
// it.
class PrintersCubitTest : public test::ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        // The service is built first because the cubit is handed it. Its builders set thermalTest
        // and a4Test and nothing else, so a test that prints another kind of ticket has to add a
        // builder first.
        service = std::make_shared<PrintServices>(config, sender, builders(),
                                                  test::RecordedPauses().pause(), nullptr);
        cubit = std::make_unique<PrintersCubit>(config, service);
    }
    PrintTicketBuilders builders() {
        PrintTicketBuilders b;
        b.thermalTest = [this](PrintSize) {
            // Thrown while the ticket is being built, so there are no bytes to send. The text "no
            // paper" is what the log checks in TestEditorReportsEachOutcome look for.
            if (testThrows) throw std::runtime_error("no paper");
            return QByteArray("test");
        };
        // A coroutine lambda reaches its captured this through the closure object, not through the
        // coroutine frame, so the builder has to stay alive until the task has finished.
        b.a4Test = [this]() -> QCoro::Task<PrintOutcome> { co_return a4Outcome; };
        return b;
    }
    Toast warning(const QString& text) const { return {ToastKind::warning, text}; }
    // Chooses the type before filling the fields, because a change of type can clear them. The
    // texts go in untouched, blanks included, which leaves trimming and validation to
    // savePrinter().
    void networkEditor(const QString& name, const QString& ip, const QString& port) {
        cubit->selectPrinterType(MyConnectionType::network);
        cubit->nameController.setText(name);
        cubit->addressController.setText(ip);
        cubit->portController.setText(port);
    }

    // Held here as well as by the service, so a test can change connectResult or read jobs after
    // the service has been built.
    std::shared_ptr<test::RecordingSender> sender = std::make_shared<test::RecordingSender>();
    std::shared_ptr<PrintServices> service;
    std::unique_ptr<PrintersCubit> cubit;
    bool testThrows = false;
    PrintOutcome a4Outcome = PrintOutcome::printed;
};

// The saved list is read during construction. The fixture's cubit was created before this record
// was stored, which is why the test builds a fresh one.
TEST_F(PrintersCubitTest, StartsFromTheInitialStateWithTheSavedList) {
    setPrinters({printerRecord("a", "MainPrinters", {"0"})});
    PrintersCubit fresh(config, service);
    const PrintersState& s = fresh.state();
    EXPECT_EQ(s.printers.size(), 1);
    EXPECT_FALSE(s.editingPrinterId);
    EXPECT_EQ(s.printerSpecify, "MainPrinters");
    EXPECT_EQ(s.selectedPrinterType, MyConnectionType::usb);
    EXPECT_EQ(s.printSize, PrintSize::mm80);
    EXPECT_TRUE(s.printerItems.isEmpty());
    EXPECT_EQ(s.scanRequestId, 0);
    EXPECT_EQ(s.copies, 1);
    EXPECT_EQ(fresh.portController.text(), "9100");
}

// An empty optional in the patch means "keep the old value", so it cannot also mean "erase".
// Erasing has its own switches, and they win when both are given: the id goes from "x" to none,
// not to "y".
TEST_F(PrintersCubitTest, CopyWithClearSwitchesWinOverGivenValues) {
    PrintersState s;
    s.editingPrinterId = QStringLiteral("x");
    s.usbVendorId = QStringLiteral("v");
    const PrintersState next = s.copyWith({.editingPrinterId = QStringLiteral("y"),
                                           .usbVendorId = QStringLiteral("w"),
                                           .clearEditingId = true,
                                           .clearUsbIds = true});
    EXPECT_FALSE(next.editingPrinterId);
    EXPECT_FALSE(next.usbVendorId);
    // An empty patch keeps the id, and s itself still holds "x" because copyWith() returns a new
    // state.
    EXPECT_EQ(s.copyWith({}).editingPrinterId, QStringLiteral("x"));
}

TEST_F(PrintersCubitTest, InitializeForAddingResetsTheEditorAndAsksForAScan) {
    networkEditor("n", "1.2.3.4", "1");
    QSignalSpy changed(cubit.get(), &Cubit::changed);
    // Read after networkEditor(), because the change from usb to network raises the counter too.
    // The difference of one then belongs to initialize() alone.
    const qint64 before = cubit->state().scanRequestId;
    cubit->initialize();
    const PrintersState& s = cubit->state();
    // A new printer starts with the cashier item "0" as its scope, so it can be saved without
    // choosing one.
    EXPECT_EQ(s.printerItems, (QList<PrinterItemModel>{{"0", "Cashier Printer"}}));
    EXPECT_EQ(s.selectedPrinterType, MyConnectionType::usb);
    EXPECT_EQ(s.printSize, PrintSize::mm80);
    EXPECT_EQ(s.copies, 1);
    EXPECT_EQ(s.scanRequestId, before + 1);
    EXPECT_TRUE(cubit->nameController.text().isEmpty());
    EXPECT_EQ(cubit->portController.text(), "9100");
    // A lower bound, because the number of signals sent during one reset is not part of the
    // contract.
    EXPECT_GE(changed.count(), 1);
}

// keyPrinter has a different meaning for each connection: the address for network, the device URL
// for Bluetooth, the queue name for USB. initialize() has to route it to the matching editor
// field. The three records are loaded one after another into the same cubit, so a value left over
// from the previous record shows up as well.
TEST_F(PrintersCubitTest, InitializeWithARecordFillsTheEditorByConnection) {
    PrinterModel net = printerRecord("n1", "MainPrinters", {"0"});
    net.deviceName = QStringLiteral("Bar");
    net.keyPrinter = QStringLiteral("127.0.0.1");
    cubit->initialize(net);
    EXPECT_EQ(cubit->state().editingPrinterId, QStringLiteral("n1"));
    EXPECT_EQ(cubit->nameController.text(), "Bar");
    EXPECT_EQ(cubit->addressController.text(), "127.0.0.1");
    EXPECT_EQ(cubit->portController.text(), "9100");

    PrinterModel bt = printerRecord("b1", "MainPrinters", {"1"});
    bt.connectionType = MyConnectionType::bluetooth;
    bt.keyPrinter = QStringLiteral("AA:BB");
    cubit->initialize(bt);
    EXPECT_EQ(cubit->state().bluetoothPrinterUrl, "AA:BB");
    // "Bar" from the network record must be gone: each initialize() starts from a blank editor,
    // not from the last one.
    EXPECT_TRUE(cubit->nameController.text().isEmpty());

    PrinterModel usb = printerRecord("u1", "CategoryPrinters", {"5"});
    usb.connectionType = MyConnectionType::usb;
    usb.keyPrinter = QStringLiteral("EPSON");
    usb.usbVendorId = QStringLiteral("04b8");
    usb.usbProductId = QStringLiteral("0202");
    cubit->initialize(usb);
    EXPECT_EQ(cubit->state().usbPrinterName, "EPSON");
    EXPECT_EQ(cubit->state().usbVendorId, QStringLiteral("04b8"));
    EXPECT_EQ(cubit->state().usbProductId, QStringLiteral("0202"));
    EXPECT_TRUE(cubit->state().bluetoothPrinterUrl.isEmpty());
    // The vendor and product ids have no text field, so they must travel through the state into
    // the model; otherwise saving an edited USB printer would lose them.
    EXPECT_EQ(cubit->editorAsModel().usbVendorId, QStringLiteral("04b8"));
}

TEST_F(PrintersCubitTest, SwitchingConnectionTypeClearsTheOtherTypesFields) {
    // Selecting the type that is already active must not ask for another scan, so the counter
    // stays where it was.
    const qint64 scans = cubit->state().scanRequestId;
    cubit->selectPrinterType(MyConnectionType::usb);
    EXPECT_EQ(cubit->state().scanRequestId, scans);

    cubit->setUsbSelection(QStringLiteral("EPSON"));
    cubit->nameController.setText(QStringLiteral("kept"));
    // Going from usb to network drops the USB selection but keeps the typed name, since a network
    // printer has a name field too. It also raises the scan counter by one.
    cubit->selectPrinterType(MyConnectionType::network);
    EXPECT_TRUE(cubit->state().printerDeviceName.isEmpty());
    EXPECT_TRUE(cubit->state().usbPrinterName.isEmpty());
    EXPECT_EQ(cubit->nameController.text(), "kept");
    EXPECT_EQ(cubit->state().scanRequestId, scans + 1);

    cubit->addressController.setText(QStringLiteral("127.0.0.1"));
    cubit->portController.setText(QStringLiteral("9200"));
    // Leaving network clears the name and the address, while the port goes back to "9100" instead
    // of becoming empty.
    cubit->selectPrinterType(MyConnectionType::usb);
    EXPECT_TRUE(cubit->nameController.text().isEmpty());
    EXPECT_TRUE(cubit->addressController.text().isEmpty());
    EXPECT_EQ(cubit->portController.text(), "9100");

    // The Bluetooth selection is made while usb is still the active type. Entering bluetooth must
    // keep it; leaving bluetooth again is what clears it.
    cubit->setBluetoothSelection(QStringLiteral("AA"), QStringLiteral("Pocket"));
    cubit->selectPrinterType(MyConnectionType::bluetooth);
    EXPECT_EQ(cubit->state().bluetoothPrinterUrl, "AA");
    EXPECT_EQ(cubit->state().printerDeviceName, "Pocket");
    cubit->selectPrinterType(MyConnectionType::usb);
    EXPECT_TRUE(cubit->state().bluetoothPrinterUrl.isEmpty());
}

TEST_F(PrintersCubitTest, SavingANewCashierPrinterStoresTheFullRecord) {
    cubit->initialize();
    networkEditor(" Bar ", " 127.0.0.1 ", "9100");
    EXPECT_TRUE(test::await(cubit->savePrinter()));
    ASSERT_EQ(savedPrinters().size(), 1);
    const PrinterModel saved = savedPrinters().first();
    // The id is a number, an underscore and the id of the first scope item, here "0" for the
    // cashier.
    EXPECT_EQ(saved.id, "1741180029000_0");
    EXPECT_EQ(saved.specify, "MainPrinters");
    EXPECT_EQ(saved.items, (QList<PrinterItemModel>{{"0", "Cashier Printer"}}));
    // name comes from the scope item, while the text typed in the editor is stored as deviceName.
    EXPECT_EQ(saved.name, "Cashier Printer");
    EXPECT_EQ(saved.deviceName, "Bar");
    EXPECT_EQ(saved.keyPrinter, "127.0.0.1");
    EXPECT_EQ(saved.port, 9100);
    EXPECT_EQ(saved.copies, 1);
    // The cubit's own list has to follow the store after a save, or the screen would show the old
    // one.
    EXPECT_EQ(cubit->state().printers, savedPrinters());
    EXPECT_EQ(toasts.toasts, (QList<Toast>{{ToastKind::success, "Printer added successfully"}}));

    // What another program reads from the file.
    const Rows rows = test::await(db->query(
        QStringLiteral("SELECT json_extract(local_setting,'$.printers[0].id') AS id, "
                       "json_extract(local_setting,'$.printers[0].keyPrinter') AS k, "
                       "json_extract(local_setting,'$.printers[0].port') AS p FROM config")));
    // json_extract reads the column without going through PrinterModel. A renamed key therefore
    // fails here even if saving and loading still agree with each other.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], "1741180029000_0");
    EXPECT_EQ(rows[0]["k"], "127.0.0.1");
    EXPECT_EQ(rows[0]["p"], 9100);
}

TEST_F(PrintersCubitTest, CategoryPrinterIdCarriesTheFirstCategory) {
    cubit->initialize();
    cubit->setUsbSelection(QStringLiteral("EPSON"));
    // The first item in list order supplies both the id suffix and the name: 12 and "Drinks",
    // although 3 is the smaller number.
    cubit->setScope({{"12", "Drinks"}, {"3", "Food"}}, QStringLiteral("CategoryPrinters"));
    EXPECT_EQ(cubit->editorAsModel().id, "1741180029000_12");
    EXPECT_EQ(cubit->editorAsModel().name, "Drinks");
}

TEST_F(PrintersCubitTest, SavingAnEditedPrinterReplacesItOrAppendsItWhenGone) {
    const PrinterModel a = printerRecord("a", "MainPrinters", {"0"});
    const PrinterModel b = printerRecord("b", "MainPrinters", {"1"});
    setPrinters({a, b});
    // The record is found by its id and replaced in place, so b stays at index 1 and the list does
    // not grow.
    cubit->initialize(b);
    cubit->nameController.setText(QStringLiteral("Renamed"));
    EXPECT_TRUE(test::await(cubit->savePrinter()));
    ASSERT_EQ(savedPrinters().size(), 2);
    EXPECT_EQ(savedPrinters()[1].id, "b");
    EXPECT_EQ(savedPrinters()[1].deviceName, "Renamed");
    EXPECT_EQ(toasts.toasts.last(), (Toast{ToastKind::success, "Printer updated successfully"}));

    // The editor still holds b after the save. With b removed from the store, the next save finds
    // nothing to replace and appends the record under its old id, and the toast says "added"
    // instead of "updated".
    test::await(cubit->removePrinter(QStringLiteral("b")));
    EXPECT_TRUE(test::await(cubit->savePrinter()));
    ASSERT_EQ(savedPrinters().size(), 2);
    EXPECT_EQ(savedPrinters()[1].id, "b");
    EXPECT_EQ(toasts.toasts.last(), (Toast{ToastKind::success, "Printer added successfully"}));
}

TEST_F(PrintersCubitTest, ValidationWarnsInOrderAndStoresNothing) {
    // One row of the validation table. A row without a warning is expected to save, and storedPort
    // is then the port its record must hold; what names the row in failure messages.
    struct Case {
        const char* what;
        // Runs right after initialize(), so it starts from the usb type with the cashier scope
        // already set.
        std::function<void()> edit;
        std::optional<QString> warning;
        std::optional<qint64> storedPort{};
    };
    const QList<Case> cases{
        {"network, blank IP", [&] { networkEditor("Bar", " ", "9100"); },
         t.pleaseCompletePrinterInfoFields},
        {"network, blank port", [&] { networkEditor("Bar", "127.0.0.1", " "); },
         t.pleaseCompletePrinterInfoFields},
        {"network, IP and port out of range", [&] { networkEditor("Bar", "999.999.1.1", "70000"); },
         QStringLiteral("The printer IP is not valid: write four numbers from 0 to 255 separated by dots, "
                        "such as 192.168.1.50")},
        {"network, three numbers", [&] { networkEditor("Bar", "127.0.1", "9100"); }, t.printerIpNotValid},
        {"network, five numbers", [&] { networkEditor("Bar", "127.0.0.1.5", "9100"); }, t.printerIpNotValid},
        {"network, a blank inside", [&] { networkEditor("Bar", "kitchen printer", "9100"); },
         t.printerIpNotValid},
        {"network, a label ending in a hyphen", [&] { networkEditor("Bar", "bar-.local", "9100"); },
         t.printerIpNotValid},
        {"network, port 70000", [&] { networkEditor("Bar", "127.0.0.1", "70000"); },
         QStringLiteral("The printer port is not valid: write a whole number from 1 to 65535")},
        {"network, port abc", [&] { networkEditor("Bar", "127.0.0.1", "abc"); }, t.printerPortNotValid},
        {"network, port 0", [&] { networkEditor("Bar", "127.0.0.1", "0"); }, t.printerPortNotValid},
        {"network, port 65536", [&] { networkEditor("Bar", "127.0.0.1", "65536"); }, t.printerPortNotValid},
        {"network, port +80", [&] { networkEditor("Bar", "127.0.0.1", "+80"); }, t.printerPortNotValid},
        {"network, highest address and port", [&] { networkEditor("Bar", " 255.255.255.255 ", "65535"); },
         std::nullopt, 65535},
        {"network, port padded", [&] { networkEditor("Bar", "127.0.0.1", " 9100 "); }, std::nullopt,
         9100},
        // A printer known by its host name on the shop's network.
        {"network, host name", [&] { networkEditor("Bar", "bar-printer.local", "9100"); },
         std::nullopt, 9100},
        {"usb, name without queue", [&] { cubit->setDeviceName(QStringLiteral("EPSON")); },
         t.pleaseSelectPrinter},
        {"usb, blank queue", [&] { cubit->setUsbSelection(QStringLiteral("  ")); },
         t.pleaseSelectPrinter},
        {"bluetooth, no address",
         [&] {
             // A device name is no substitute for an address: bluetoothPrinterUrl is still empty,
             // so the save must be refused.
             cubit->selectPrinterType(MyConnectionType::bluetooth);
             cubit->setDeviceName(QStringLiteral("Pocket"));
         },
         t.pleaseSelectPrinter},
        {"empty scope",
         [&] {
             // The queue is filled in so that the empty scope is the one fault left to report.
             cubit->setUsbSelection(QStringLiteral("EPSON"));
             cubit->setScope({}, QStringLiteral("CategoryPrinters"));
         },
         t.pleaseSpecifyPrinterScope},
    };
    for (const Case& c : cases) {
        // Clears the store and the editor, so that no case depends on the one before it.
        setPrinters({});
        cubit->initialize();
        c.edit();
        // Cleared after the edit, so the comparison below sees the toasts of savePrinter() alone.
        toasts.toasts.clear();
        const bool saved = test::await(cubit->savePrinter());
        if (c.warning) {
            EXPECT_FALSE(saved) << c.what;
            // Comparing the whole list also proves that a refused save shows one toast, even when
            // two fields are wrong.
            EXPECT_EQ(toasts.toasts, (QList<Toast>{warning(*c.warning)})) << c.what;
            EXPECT_TRUE(savedPrinters().isEmpty()) << c.what;
        } else {
            EXPECT_TRUE(saved) << c.what;
            ASSERT_EQ(savedPrinters().size(), 1) << c.what;
            EXPECT_EQ(savedPrinters().first().port, c.storedPort) << c.what;
        }
    }
}

// The missing port is filled in when the record is loaded into the editor, and the save then
// writes 9100 out explicitly.
TEST_F(PrintersCubitTest, StoredRecordsWithoutAPortStillPrintTo9100) {
    PrinterModel old = printerRecord("old", "MainPrinters", {"0"});
    old.port.reset();
    old.deviceName = QStringLiteral("Old");
    cubit->initialize(old);
    EXPECT_EQ(cubit->portController.text(), "9100");
    EXPECT_TRUE(test::await(cubit->savePrinter()));
    EXPECT_EQ(savedPrinters().first().port, 9100);
}

TEST_F(PrintersCubitTest, CopiesAndRemovalOfUnknownIds) {
    const PrinterModel a = printerRecord("a", "MainPrinters", {"0"});
    setPrinters({a});
    // The settings are compared as JSON text as well, so a change outside the printer list would
    // also be noticed.
    const QString before = config->localInstance().localeSettings->toJsonString();
    test::await(cubit->updateCopies(3, QStringLiteral("zz")));
    test::await(cubit->removePrinter(QStringLiteral("zz")));
    EXPECT_EQ(savedPrinters(), QList<PrinterModel>{a});
    EXPECT_EQ(config->localInstance().localeSettings->toJsonString(), before);
    EXPECT_TRUE(toasts.toasts.isEmpty());
}

// Two quick copies changes on two cards: both survive.
TEST_F(PrintersCubitTest, OverlappingCopiesChangesKeepBothValues) {
    setPrinters(
        {printerRecord("a", "MainPrinters", {"0"}), printerRecord("b", "MainPrinters", {"1"})});
    // QCoro tasks start running when they are called, so the second change begins before the first
    // has been awaited. If each wrote back a list it had read earlier, the later write would undo
    // the other: a would lose its 2 or b its 5.
    auto first = cubit->updateCopies(2, QStringLiteral("a"));
    auto second = cubit->updateCopies(5, QStringLiteral("b"));
    // A QCoro task can be moved but not copied, hence std::move.
    test::await(std::move(first));
    test::await(std::move(second));
    ASSERT_EQ(savedPrinters().size(), 2);
    EXPECT_EQ(savedPrinters()[0].copies, 2);
    EXPECT_EQ(savedPrinters()[1].copies, 5);
    EXPECT_EQ(cubit->state().printers, savedPrinters());
}

TEST_F(PrintersCubitTest, TestEditorReportsEachOutcome) {
    // Created before the first call so that it catches the messages logged further down.
    test::LogCapture log;
    // No address.
    cubit->initialize();
    test::await(cubit->testEditor());
    EXPECT_EQ(toasts.toasts, QList<Toast>{warning(t.pleaseSelectPrinter)});

    // Bluetooth that does not connect: nothing prints.
    toasts.toasts.clear();
    cubit->selectPrinterType(MyConnectionType::bluetooth);
    // With an address in place the editor passes the check that failed above, and the test print
    // gets as far as connecting.
    cubit->setBluetoothMacManual(QStringLiteral("AA:BB"));
    sender->connectResult = false;
    test::await(cubit->testEditor());
    EXPECT_EQ(toasts.toasts, QList<Toast>{warning(t.printerNotConnected)});
    EXPECT_TRUE(sender->jobs.isEmpty());

    // Empty scope prints with the cashier item, and nothing is stored.
    toasts.toasts.clear();
    sender->connectResult = true;
    // savePrinter() refuses an empty scope, but a test print does not need one: it falls back to
    // item "0", which is why the job's id ends in "_0". The Bluetooth address from the step above
    // is still in the editor.
    cubit->setScope({}, QStringLiteral("CategoryPrinters"));
    test::await(cubit->testEditor());
    EXPECT_EQ(toasts.toasts, (QList<Toast>{{ToastKind::success, "Test printed successfully"}}));
    ASSERT_EQ(sender->jobs.size(), 1);
    EXPECT_TRUE(sender->jobs.first().printerId.endsWith("_0"));
    EXPECT_TRUE(savedPrinters().isEmpty());

    // A failing print service.
    toasts.toasts.clear();
    // Both entry points must catch the builder's exception, show the same toast and log under
    // their own prefix. An exception that escaped would be thrown again by await() and end the
    // test.
    testThrows = true;
    test::await(cubit->testEditor());
    EXPECT_EQ(toasts.toasts, (QList<Toast>{{ToastKind::error, "Print failed"}}));
    EXPECT_TRUE(log.has(QStringLiteral("PrintersCubit: test print error: no paper")));
    toasts.toasts.clear();
    test::await(cubit->testPrinter(printerRecord("x", "MainPrinters", {"0"})));
    EXPECT_EQ(toasts.toasts, (QList<Toast>{{ToastKind::error, "Print failed"}}));
    EXPECT_TRUE(log.has(QStringLiteral("PrintersCubit: testPrinter error: no paper")));
}

// A cancelled print dialog is no successful test.
TEST_F(PrintersCubitTest, A4TestToastsOnlyWhenTheDialogPrinted) {
    PrinterModel a4 = printerRecord("a4", "MainPrinters", {"0"}, PrintSize::a4);
    for (const auto& [outcome, expected] :
         {std::pair{PrintOutcome::cancelled, QList<Toast>{}},
          std::pair{PrintOutcome::printed,
                    QList<Toast>{{ToastKind::success, "Test printed successfully"}}}}) {
        toasts.toasts.clear();
        // The builder reads a4Outcome when the print runs, so setting it here is enough to script
        // the dialog's answer. A cancelled one expects an empty list, which means no warning
        // either.
        a4Outcome = outcome;
        test::await(cubit->testPrinter(a4));
        EXPECT_EQ(toasts.toasts, expected);
        toasts.toasts.clear();
        // The same outcome is checked again through the editor, so testPrinter() and testEditor()
        // must treat a cancelled dialog alike.
        cubit->initialize(a4);
        cubit->setUsbSelection(QStringLiteral("Office"));
        test::await(cubit->testEditor());
        EXPECT_EQ(toasts.toasts, expected);
    }
}

TEST_F(PrintersCubitTest, FailedSettingsWriteShowsNoToastAndKeepsTheList) {
    test::LogCapture log;
    setPrinters({printerRecord("a", "MainPrinters", {"0"})});
    // Brings the stored record into the cubit's state while the table still exists; the last check
    // relies on it.
    cubit->refreshList();
    test::await(db->execute(QStringLiteral("DROP TABLE config"), {}));
    cubit->initialize();
    cubit->setUsbSelection(QStringLiteral("EPSON"));
    toasts.toasts.clear();
    // A detached task leaves nothing to await, so the "Main Error" log line is the sign that the
    // failed write has ended. The toasts and the list can be judged only after that.
    detach(cubit->savePrinter(), QStringLiteral("PrintersScreen"));
    ASSERT_TRUE(test::waitUntil([&] { return log.has(QStringLiteral("Main Error")); }));
    EXPECT_TRUE(toasts.toasts.isEmpty());
    // Still the one record "a": a printer that could not be written must not appear in the list.
    EXPECT_EQ(cubit->state().printers.size(), 1);
}

}  // namespace
