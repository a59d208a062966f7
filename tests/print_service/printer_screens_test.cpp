/*
 * Drives the printer list and the add/edit wizard as a user would, with taps and typed keys, then
 * checks widgets, cubit state, stored printers and toasts. The fixture supplies the shared cubit,
 * database and fakes for system printers and Bluetooth scans, so a test sets these up before the
 * screen that reads them is put on show. Work that ends later is awaited with waitUntil or settle
 * before it is checked. Longer tests go through the desktop shell or the phone navigator to a stub
 * printer on loopback, and a parameterized suite covers the test button of a card for each kind of
 * connection.
 */
#include <QLabel>
#include <QListWidget>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/printers/widgets/available_printers.h"
#include "app/presentation/printers/widgets/printer_card.h"
#include "app/presentation/printers/widgets/printer_segment_choice.h"
#include "app/presentation/printers/widgets/printer_steps.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigator.h"
#include "helper/async.h"
#include "screen_fixture.h"
#include "support/escpos_ticket_parser.h"
#include "support/stub_printer.h"

namespace {

using test::printerRecord;
using Toast = test::ToastRecorder::Toast;

// Takes the record by value and returns the changed copy, so a printer can be built and named
// inside a list initializer.
PrinterModel named(PrinterModel p, const QString& deviceName) {
    p.deviceName = deviceName;
    return p;
}

class PrinterScreens : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The wait is a static setting shared by the discovery steps. Setting it here before each
        // test undoes the longer waits that some tests choose for themselves.
        PrinterDiscoveryStep::setBluetoothWait(std::chrono::milliseconds(50));
    }
    // Adds two categories, 12 and 5, and puts all products into category 12. Ids run from 1 to the
    // given count and the barcode is the id as text, so product 7 is named "Product 7" with
    // barcode "7".
    void seedCatalogue(int products) {
        test::await(
            db->execute(QStringLiteral("INSERT INTO categories (id, name_ar, name_en, sort) VALUES "
                                       "(12, 'مشروبات', 'Drinks', 1), (5, 'حلويات', 'Sweets', 2)"),
                        {}));
        for (int i = 1; i <= products; ++i)
            test::await(db->execute(
                QStringLiteral("INSERT INTO products (id, name_ar, name_en, barcode, category_id, "
                               "unit_measure_id) VALUES (?, ?, ?, ?, 12, 1)"),
                {i, QStringLiteral("منتج %1").arg(i).toStdString(),
                 QStringLiteral("Product %1").arg(i).toStdString(), std::to_string(i)}));
    }
    // Types into the list's field and returns the labels offered once a new search has begun. An
    // empty text is typed as a space and then deleted, because clearing a field that is already
    // empty would change nothing. The wait for labels is not asserted, so a search without results
    // returns an empty list after two seconds.
    static QStringList suggestionsFor(MultiSelectDropListCore* list, const QString& text) {
        list->lineEdit()->clear();
        const int before = list->searchesStarted();
        QTest::keyClicks(list->lineEdit(), text.isEmpty() ? QStringLiteral(" ") : text);
        if (text.isEmpty()) QTest::keyClick(list->lineEdit(), Qt::Key_Backspace);
        // Waits for the search counter to move first; otherwise labels left from an earlier search
        // could be taken for the answer to this one.
        test::waitUntil([&] { return list->searchesStarted() > before; });
        test::waitUntil([&] { return !list->suggestionLabels().isEmpty(); }, 2000);
        return list->suggestionLabels();
    }
    // Tests address these by position: 0 is a main printer with a device name, 1 a 58 mm printer
    // without one set here, and 2 an A4 category printer already at ten copies.
    QList<PrinterModel> threePrinters() const {
        return {named(printerRecord("c", "MainPrinters", {"0"}), "Front desk"),
                printerRecord("k", "MainPrinters", {"1"}, PrintSize::mm58),
                printerRecord("g", "CategoryPrinters", {"12"}, PrintSize::a4, 10)};
    }
};

TEST_F(PrinterScreens, EmptyListShowsTheEmptyStateOnBothLayouts) {
    auto* screen = put(new PrintersScreen);
    EXPECT_TRUE(screen->emptyState()->isVisible());
    EXPECT_TRUE(screen->cards().isEmpty());
    EXPECT_TRUE(screen->addButton()->isVisible());
    // The same screen object changes layout here. With no printers the phone layout hides the add
    // button and leaves adding to the empty state; the button comes back once there is a card.
    resize({400, 800});
    EXPECT_TRUE(screen->emptyState()->isVisible());
    EXPECT_FALSE(screen->addButton()->isVisible());
    setPrinters({printerRecord("c", "MainPrinters", {"0"})});
    // The screen is already on show when the list changes, so the cubit is asked to reload before
    // the cards are checked.
    cubit->refreshList();
    settle();
    EXPECT_TRUE(screen->addButton()->isVisible());
    EXPECT_FALSE(screen->emptyState()->isVisible());
}

TEST_F(PrinterScreens, CardsShowTitleUsageAndPaper) {
    setPrinters(threePrinters());
    auto* screen = put(new PrintersScreen);
    const QList<PrinterCard*> cards = screen->cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->title()->text(), "Front desk");
    // No device name was set for this printer, and its title falls back to the name of its item.
    EXPECT_EQ(cards[1]->title()->text(), "item 1");
    EXPECT_EQ(cards[0]->usageValue()->text(), "Main printers");
    EXPECT_EQ(cards[2]->usageValue()->text(), "Category printers");
    EXPECT_EQ(cards[1]->paperValue()->text(), "58mm");
    EXPECT_EQ(cards[2]->paperValue()->text(), "A4");
    EXPECT_EQ(cards[0]->width(), 300);
    EXPECT_EQ(printerSpecifyLabel("ProductsPrinters"), "Product printers");
    // A usage value that is not recognised reads as main printers instead of giving an empty
    // label.
    EXPECT_EQ(printerSpecifyLabel("anything"), "Main printers");

    // A language switch re-reads every text.
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    settle();
    EXPECT_EQ(screen->cards()[0]->usageValue()->text(), t.mainPrinters);
    EXPECT_EQ(screen->cards()[0]->testButton()->label()->text(), t.printerTest);
    EXPECT_EQ(screen->addButton()->label()->text(), t.addPrinter);
    // Guards the three checks above: had the language stayed English, they would compare English
    // with English and still pass.
    EXPECT_NE(t.addPrinter, "Add Printer");
}

// A card's title is as tall as the lines it shows, in both languages and on
// both layouts; a name too long for it is cut, whole in its tooltip.
TEST_F(PrinterScreens, ACardTitleIsAsTallAsItsLine) {
    // The phrase has 33 characters, so ten copies make 330 and the cut leaves a name of exactly
    // 300.
    const QString longName = QStringLiteral("Kitchen printer by the back door ").repeated(10).left(300);
    QList<PrinterModel> printers = threePrinters();
    printers.append(named(printerRecord("l", "MainPrinters", {"2"}), longName));
    setPrinters(printers);
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : {QSize(1366, 900), QSize(400, 800)}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(int(locale)).arg(size.width()).toStdString());
            auto* screen = put(new PrintersScreen);
            // Resized after the screen is put up, so later passes also take a living screen from
            // one layout to the other before its titles are measured.
            resize(size);
            settle();
            int shown = 0;
            for (PrinterCard* card : screen->cards()) {
                // Hidden cards have no meaningful geometry and are passed over. The count checked
                // after the loop proves that all four cards were measured, so the loop can't pass
                // by skipping them.
                if (!card->isVisible()) continue;
                ++shown;
                QLabel* title = card->title();
                // A wrapping label needs a height that depends on its width, which its size hint
                // does not take from the width it really got. A label on a single line has no such
                // dependence, so the hint is enough.
                const int needed = title->wordWrap() ? title->heightForWidth(title->width())
                                                     : title->sizeHint().height();
                EXPECT_GE(title->height(), needed) << title->text().toStdString();
                // Also measures the inside of the label, since margins could leave too little room
                // for the text even when the outer height is enough.
                EXPECT_GE(title->contentsRect().height(), QFontMetrics(title->font()).height());
            }
            EXPECT_EQ(shown, 4);
            EXPECT_EQ(screen->cards()[3]->title()->toolTip(), longName);
        }
    }
}

TEST_F(PrinterScreens, CopiesAreStoredAtOnceAndStopAtTen) {
    setPrinters(threePrinters());
    auto* screen = put(new PrintersScreen);
    // The first printer goes from one copy to two, and the stored list must follow without any
    // save button being pressed.
    tap(screen->cards()[0]->counter()->plusButton());
    ASSERT_TRUE(test::waitUntil([&] { return savedPrinters()[0].copies == 2; }));
    // This printer starts at ten, so the tap must leave both the counter and the stored value at
    // ten and answer with a warning.
    tap(screen->cards()[2]->counter()->plusButton());
    settle();
    EXPECT_EQ(screen->cards()[2]->counter()->value().toInt(), 10);
    EXPECT_EQ(savedPrinters()[2].copies, 10);
    ASSERT_FALSE(shownToasts().isEmpty());
    EXPECT_EQ(shownToasts().last().kind, ToastKind::warning);
}

TEST_F(PrinterScreens, DeleteAsksFirstAndRemovesOnlyOnConfirm) {
    setPrinters({named(printerRecord("c", "MainPrinters", {"0"}), "Bar")});
    auto* screen = put(new PrintersScreen);
    tap(screen->cards()[0]->deleteIcon());
    ConfirmDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    QStringList texts;
    // Collects the text of every label in the dialog, so the checks hold wherever the title and
    // the question are placed.
    for (QLabel* l : dialog->findChildren<QLabel*>()) texts.append(l->text());
    EXPECT_TRUE(texts.contains("Delete printer item 0"));
    EXPECT_TRUE(texts.contains("Are you sure you want to delete item 0"));
    EXPECT_EQ(dialog->confirmButton()->label()->text(), "Delete");
    tap(dialog->cancelButton());
    settle();
    // Cancelling must leave the stored printer alone; only the second round, which confirms, may
    // remove it.
    EXPECT_EQ(savedPrinters().size(), 1);

    tap(screen->cards()[0]->deleteIcon());
    // The dialog is looked up again for the second tap, as the earlier pointer belongs to the one
    // that was cancelled.
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    tap(dialog->confirmButton());
    ASSERT_TRUE(test::waitUntil([&] { return savedPrinters().isEmpty(); }));
    settle();
    EXPECT_TRUE(screen->emptyState()->isVisible());
}

TEST_F(PrinterScreens, ScopeSegmentsFollowTheRules) {
    seedCatalogue(2);
    cubit->initialize();
    auto* screen = put(new AddPrinterScreen);
    PrinterScopeStep* scope = screen->scopeStep();
    // A freshly initialized wizard starts on the main scope with the cashier chosen, so a scope is
    // present before anything is tapped.
    EXPECT_TRUE(scope->mainSegment()->selected());
    EXPECT_TRUE(scope->cashierSegment()->selected());

    // Picking categories, the same one offered again gives one item.
    tap(scope->categorySegment());
    EXPECT_EQ(cubit->state().printerSpecify, "CategoryPrinters");
    EXPECT_TRUE(cubit->state().printerItems.isEmpty());
    const QStringList offered = suggestionsFor(scope->categoryList(), QStringLiteral("dri"));
    // The lower-case "dri" finds "Drinks", so the search ignores case, and "Sweets" is left out.
    EXPECT_EQ(offered, QStringList{"Drinks"});
    scope->categoryList()->pickSuggestion(0);
    settle();
    // The numeric category id 12 from the database becomes the text "12" in the printer's item.
    EXPECT_EQ(cubit->state().printerItems, (QList<PrinterItemModel>{{"12", "Drinks"}}));
    // An empty search lists what can still be picked, and a category that is already chosen is no
    // longer among it.
    EXPECT_FALSE(suggestionsFor(scope->categoryList(), QString()).contains("Drinks"));

    // The selected segment keeps the choice; products empty it.
    tap(scope->categorySegment());
    EXPECT_EQ(cubit->state().printerItems.size(), 1);
    tap(scope->productsSegment());
    EXPECT_TRUE(cubit->state().printerItems.isEmpty());
    // With a device chosen, the empty scope is the reason left for refusing the save. Without this
    // line the warning could be the one about selecting a printer.
    cubit->setUsbSelection(QStringLiteral("EPSON"));
    tap(screen->saveButton());
    ASSERT_FALSE(shownToasts().isEmpty());
    EXPECT_EQ(shownToasts().last(),
              (Toast{ToastKind::warning, "Please specify the printer scope"}));
    EXPECT_TRUE(savedPrinters().isEmpty());

    // Main over a list whose first id is 1 is the kitchen printer.
    cubit->setScope({{"1", "x"}}, "ProductsPrinters");
    tap(scope->mainSegment());
    EXPECT_EQ(cubit->state().printerItems, (QList<PrinterItemModel>{{"1", "Kitchen Printer"}}));
    // The first id is 7, not 1, so main falls back to the cashier printer with item 0.
    cubit->setScope({{"7", "x"}}, "CategoryPrinters");
    tap(scope->mainSegment());
    EXPECT_EQ(cubit->state().printerItems, (QList<PrinterItemModel>{{"0", "Cashier Printer"}}));
    tap(scope->kitchenSegment());
    EXPECT_EQ(cubit->state().printerItems, (QList<PrinterItemModel>{{"1", "Kitchen Printer"}}));

    // A saved item that is not a number shows with id 0.
    cubit->setScope({{"x", "Old"}}, "CategoryPrinters");
    // Lets the list widget take over the new state before its selection is read.
    settle();
    ASSERT_EQ(scope->categoryList()->selection().size(), 1u);
    EXPECT_EQ(scope->categoryList()->selection()[0].categoryId, 0);
    EXPECT_EQ(scope->categoryList()->selection()[0].nameEn, "Old");
}

TEST_F(PrinterScreens, ProductPickerOffersAtMostFortyProducts) {
    // All 45 names contain "Product", so the search matches more than the limit and the 40 labels
    // show the cap, not the number of matches.
    seedCatalogue(45);
    cubit->initialize();
    cubit->setScope({}, "ProductsPrinters");
    auto* screen = put(new AddPrinterScreen);
    const QStringList offered =
        suggestionsFor(screen->scopeStep()->productList(), QStringLiteral("Product"));
    EXPECT_EQ(offered.size(), 40);
}

TEST_F(PrinterScreens, SaveButtonReadsByModeAndLayout) {
    cubit->initialize();
    auto* screen = put(new AddPrinterScreen);
    EXPECT_EQ(screen->saveButton()->label()->text(), "Save");
    resize({400, 800});
    EXPECT_EQ(screen->saveButton()->label()->text(), "Add Printer");
    // Initializing with a record turns the open wizard into an edit. Its button then reads the
    // same on both layouts, while in add mode the text depends on the layout.
    cubit->initialize(printerRecord("c", "MainPrinters", {"0"}));
    settle();
    EXPECT_EQ(screen->saveButton()->label()->text(), "Update printer");
    resize({1920, 1080});
    EXPECT_EQ(screen->saveButton()->label()->text(), "Update printer");
}

TEST_F(PrinterScreens, NetworkShowsTheFormWithoutScanningAndPlacesAddressByWidth) {
    cubit->initialize();
    auto* screen = put(new AddPrinterScreen);
    // The network type is chosen with the wizard already open, and the choice must neither start a
    // scan nor create a Bluetooth scanner.
    cubit->selectPrinterType(MyConnectionType::network);
    settle();
    PrinterDiscoveryStep* step = screen->discoveryStep();
    EXPECT_TRUE(step->networkForm()->isVisible());
    EXPECT_FALSE(step->scanPanel()->isVisible());
    EXPECT_FALSE(step->isScanning());
    EXPECT_TRUE(scanners->made.isEmpty());
    EXPECT_TRUE(step->addressBesidePort());
    EXPECT_EQ(step->addressField()->y(), step->portField()->y());
    // Beside each other, the address takes about three times the width of the port; a port field
    // of 100 pixels allows an address of 270 to 330.
    EXPECT_NEAR(double(step->addressField()->width()) / step->portField()->width(), 3.0, 0.3);
    resize({400, 800});
    // The step is asked for again after the layout change instead of relying on the pointer from
    // the desktop layout.
    step = screen->discoveryStep();
    ASSERT_LT(step->width(), 400);
    EXPECT_TRUE(step->networkForm()->isVisible());
    EXPECT_FALSE(step->addressBesidePort());
    EXPECT_GT(step->portField()->y(), step->addressField()->y());
}

TEST_F(PrinterScreens, UsbScanListsPicksAndShowsTheLocation) {
    // Three system printers go in and two rows come out: "Fax" is dropped, and "Bixolon" comes
    // first although it was reported last, so the rows are sorted by name.
    systemPrinters->printers = {
        {"EPSON", "usb://EPSON/TM", "Counter"}, {"Fax", "", ""}, {"Bixolon", "", ""}};
    cubit->initialize();
    auto* screen = put(new AddPrinterScreen);
    PrinterDiscoveryStep* step = screen->discoveryStep();
    ASSERT_TRUE(test::waitUntil([&] { return step->rows().size() == 2; }));
    EXPECT_EQ(step->rows()[0].name, "Bixolon");
    ASSERT_EQ(step->list()->tiles().size(), 2);
    // Tile 1 is "EPSON" after sorting. One tap has to fill the USB name, the device name and both
    // text fields, and bring up the location, here "Counter".
    tap(step->list()->tiles()[1]);
    EXPECT_EQ(cubit->state().usbPrinterName, "EPSON");
    EXPECT_EQ(cubit->state().printerDeviceName, "EPSON");
    EXPECT_EQ(step->usbNameField()->text(), "EPSON");
    EXPECT_EQ(step->manualNameField()->text(), "EPSON");
    EXPECT_TRUE(step->locationText()->isVisible());
    EXPECT_EQ(step->locationText()->text(), "Counter");
}

TEST_F(PrinterScreens, BluetoothScanHidesNamelessDevicesAndEndsWithNoPrintersFound) {
    // Runs when the fake scanner starts. Only the first device has both a name and an address, so
    // three reported devices leave a single row.
    scanners->onStart = [](test::FakeScanner* s) {
        emit s->devicesFound({{"Pocket", "AA:01", ScannedBluetoothDevice::classic},
                              {"", "AA:02", ScannedBluetoothDevice::classic},
                              {"NoAddress", "", ScannedBluetoothDevice::lowEnergy}});
    };
    cubit->initialize();
    auto* screen = put(new AddPrinterScreen);
    cubit->selectPrinterType(MyConnectionType::bluetooth);
    PrinterDiscoveryStep* step = screen->discoveryStep();
    ASSERT_TRUE(test::waitUntil([&] { return step->rows().size() == 1; }));
    EXPECT_EQ(step->rows()[0], (DiscoveredPrinterRow{"Pocket", "AA:01", QStringLiteral("AA:01")}));
    tap(step->list()->tiles()[0]);
    EXPECT_EQ(cubit->state().bluetoothPrinterUrl, "AA:01");
    EXPECT_EQ(cubit->state().printerDeviceName, "Pocket");
    EXPECT_EQ(step->macField()->text(), "AA:01");

    // A failing scan: nothing found once the wait is over.
    ASSERT_TRUE(test::waitUntil([&] { return step->isFinished(); }));
    scanners->onStart = [](test::FakeScanner* s) { emit s->failed(QStringLiteral("off")); };
    cubit->requestPrinterScan();
    // Waits for the second scanner to exist. Until then the step still counts as finished from the
    // first scan, and the next wait could pass too early.
    ASSERT_TRUE(test::waitUntil([&] { return scanners->made.size() >= 2; }));
    ASSERT_TRUE(test::waitUntil([&] { return step->isFinished() && !step->isScanning(); }));
    EXPECT_TRUE(step->rows().isEmpty());
    EXPECT_TRUE(step->statusText()->isVisible());
    EXPECT_EQ(step->statusText()->text(), "No printers found");
}

TEST_F(PrinterScreens, TwoQuickRescansStartOneScan) {
    // Five seconds keep the first scan running through all the checks below, so both requests
    // arrive while it is active.
    PrinterDiscoveryStep::setBluetoothWait(std::chrono::milliseconds(5000));
    cubit->initialize();
    cubit->selectPrinterType(MyConnectionType::bluetooth);
    auto* screen = put(new AddPrinterScreen);
    ASSERT_TRUE(test::waitUntil([&] { return scanners->made.size() == 1; }));
    EXPECT_FALSE(screen->discoveryStep()->rescanButton()->isEnabled());
    cubit->requestPrinterScan();
    cubit->requestPrinterScan();
    settle();
    // Gives a scan that was wrongly queued some time to appear before the scanners are counted.
    QTest::qWait(50);
    EXPECT_EQ(scanners->made.size(), 1);
}

TEST_F(PrinterScreens, WithoutAnAdapterTheRealScanShowsNoPrintersFoundAtOnce) {
    // Swaps the fake for the real Qt source. This must come before the wizard is built, so that
    // its scan uses the real one.
    getIt().replaceInstance<BluetoothScannerSource>(std::make_shared<QtBluetoothScannerSource>());
    // The scan may wait up to 60 seconds but the test allows 20, so passing proves that the step
    // ended early and did not sit out the wait.
    PrinterDiscoveryStep::setBluetoothWait(std::chrono::milliseconds(60000));
    cubit->initialize();
    cubit->selectPrinterType(MyConnectionType::bluetooth);
    auto* screen = put(new AddPrinterScreen);
    PrinterDiscoveryStep* step = screen->discoveryStep();
    ASSERT_TRUE(test::waitUntil([&] { return step->isFinished(); }, 20000));
    EXPECT_EQ(step->statusText()->text(), "No printers found");
}

TEST(AvailablePrintersList, KeepsTheChoiceOnlyWhileTheNamesStayTheSame) {
    QStringList picked;
    AvailablePrinters list([&](const QString& name) { picked.append(name); });
    list.setNames({"A", "B"});
    list.choose(1);
    EXPECT_EQ(picked, QStringList{"B"});
    EXPECT_TRUE(list.tiles()[1]->chosen());
    // Setting equal names in the same order is no change, so index 1 stays chosen.
    list.setNames({"A", "B"});
    EXPECT_EQ(list.chosenIndex(), 1);
    // "B" is still present in both changed lists, yet the choice is dropped: once because a name
    // was added, once because the order was swapped. The choice belongs to the exact list, not to
    // the name.
    for (const QStringList& changed : {QStringList{"A", "B", "C"}, QStringList{"B", "A"}}) {
        list.setNames({"A", "B"});
        list.choose(1);
        list.setNames(changed);
        EXPECT_EQ(list.chosenIndex(), -1);
        for (AvailablePrinterTile* tile : list.tiles()) EXPECT_FALSE(tile->chosen());
    }
}

TEST_F(PrinterScreens, SegmentsAnimateTowardsTheChosenLook) {
    PrinterSegmentChoice segment(QStringLiteral("USB"), false, {});
    segment.setSelected(true);
    // Directly after the selection the look must still be on its way. The wait below then asks for
    // exactly 1.0, so the animation has to land on its end value and not just near it.
    EXPECT_LT(segment.look(), 1.0);
    ASSERT_TRUE(test::waitUntil([&] { return segment.look() == 1.0; }));
}

// The whole road on the desktop: a shell, the real templates and sender, a
// stub printer on loopback.
TEST_F(PrinterScreens, DesktopMainPathAddsTestsAndRemovesANetworkPrinter) {
    test::StubPrinter stub;
    ASSERT_TRUE(stub.listen());
    auto* shell = put(new test::TestShell);
    // Opens the list through the shell's own cubit, so the later switch to the wizard and back
    // uses real screen changes.
    shell->cubit->setNewScreen(ScreenDesc::of(ScreenKind::printers));
    settle();
    auto* list = qobject_cast<PrintersScreen*>(shell->current());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->emptyState()->isVisible());
    tap(list->emptyState()->addButton());
    settle();
    auto* wizard = qobject_cast<AddPrinterScreen*>(shell->current());
    ASSERT_TRUE(wizard);
    // The wizard is stacked on top of the list, which makes two screens; a successful save must
    // bring this back to one.
    EXPECT_EQ(shell->cubit->screens().size(), 2);

    // The second connection segment is the network one, which brings up the name, address and port
    // fields used below.
    tap(wizard->connectionStep()->segments()[1]);
    tap(wizard->paperStep()->segments()[2]);
    PrinterDiscoveryStep* step = wizard->discoveryStep();
    QTest::keyClicks(step->networkNameField()->lineEdit(), QStringLiteral("Bar"));
    QTest::keyClicks(step->addressField()->lineEdit(), QStringLiteral("127.0.0.1"));
    // Selecting everything first makes the typed digits replace the port already in the field
    // instead of being added to it.
    step->portField()->lineEdit()->selectAll();
    QTest::keyClicks(step->portField()->lineEdit(), QString::number(stub.port()));
    // Typing in the field must reach the cubit's controller, since that is the value the test
    // print and the save rely on.
    EXPECT_EQ(cubit->portController.text(), QString::number(stub.port()));

    // The test print runs before anything is saved, so it has to work from what the form holds at
    // this moment.
    tap(wizard->testButton());
    ASSERT_TRUE(test::waitUntil([&] { return stub.jobs().size() == 1; }));
    // Checks the last six bytes of the job, so a ticket that arrived without its ending fails
    // here.
    EXPECT_TRUE(stub.jobs().first().endsWith(QByteArray::fromHex("1B64041D5630")));

    tap(wizard->saveButton());
    // Saving finishes later, so the return to the list is awaited before the screen count and the
    // cards are read.
    ASSERT_TRUE(test::waitUntil(
        [&] { return qobject_cast<PrintersScreen*>(shell->current()) != nullptr; }));
    settle();
    EXPECT_EQ(shell->cubit->screens().size(), 1);
    list = qobject_cast<PrintersScreen*>(shell->current());
    ASSERT_EQ(list->cards().size(), 1);
    EXPECT_EQ(list->cards()[0]->title()->text(), "Bar");
    EXPECT_TRUE(shownToasts().contains(Toast{ToastKind::success, "Printer added successfully"}));
    // A fixed id is expected, so this line depends on the fixture making id generation give the
    // same result on each run.
    EXPECT_EQ(savedPrinters()[0].id, "1741180029000_0");
    EXPECT_EQ(savedPrinters()[0].port, stub.port());

    tap(list->cards()[0]->counter()->plusButton());
    ASSERT_TRUE(test::waitUntil([&] { return savedPrinters()[0].copies == 2; }));
    settle();
    tap(list->cards()[0]->deleteIcon());
    ConfirmDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    tap(dialog->confirmButton());
    ASSERT_TRUE(test::waitUntil([&] { return savedPrinters().isEmpty(); }));
    settle();
    EXPECT_TRUE(list->emptyState()->isVisible());
}

TEST_F(PrinterScreens, EditFromACardFillsTheWizardAndReplacesThePrinter) {
    setPrinters({named(printerRecord("c", "MainPrinters", {"0"}), "Bar")});
    auto* shell = put(new test::TestShell);
    shell->cubit->setNewScreen(ScreenDesc::of(ScreenKind::printers));
    settle();
    auto* list = qobject_cast<PrintersScreen*>(shell->current());
    ASSERT_TRUE(list);
    tap(list->cards()[0]->editButton());
    settle();
    auto* wizard = qobject_cast<AddPrinterScreen*>(shell->current());
    ASSERT_TRUE(wizard);
    EXPECT_EQ(cubit->state().editingPrinterId, QStringLiteral("c"));
    EXPECT_EQ(wizard->saveButton()->label()->text(), "Update printer");
    QLineEdit* name = wizard->discoveryStep()->networkNameField()->lineEdit();
    EXPECT_EQ(name->text(), "Bar");
    // The keys are added after the loaded text, so "Bar" becomes "Bar 2".
    QTest::keyClicks(name, QStringLiteral(" 2"));
    tap(wizard->saveButton());
    ASSERT_TRUE(test::waitUntil(
        [&] { return qobject_cast<PrintersScreen*>(shell->current()) != nullptr; }));
    // One printer that still has id "c" means the edit replaced the record and did not add a
    // second one.
    ASSERT_EQ(savedPrinters().size(), 1);
    EXPECT_EQ(savedPrinters()[0].id, "c");
    EXPECT_EQ(savedPrinters()[0].deviceName, "Bar 2");
    // The port was not touched in the form, so the value loaded from the record has to survive the
    // save.
    EXPECT_EQ(savedPrinters()[0].port, 9100);
    EXPECT_TRUE(shownToasts().contains(Toast{ToastKind::success, "Printer updated successfully"}));
}

// The same road on a phone: routes on a real navigator, no shell.
TEST_F(PrinterScreens, MobileMainPathGoesThroughTheAddPrinterRoute) {
    test::StubPrinter stub;
    ASSERT_TRUE(stub.listen());
    resize({400, 800});
    auto* nav = put(new Navigator(&AppRouter::buildPage));
    // The push is detached, not awaited, because the test goes straight on to work with the page
    // it opens.
    detach(nav->push(PrintersRoute()), QStringLiteral("test"));
    settle();
    auto* list = qobject_cast<PrintersScreen*>(nav->topPage());
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->addButton()->isVisible());
    tap(list->emptyState()->addButton());
    auto* wizard = qobject_cast<AddPrinterScreen*>(nav->topPage());
    ASSERT_TRUE(wizard);
    EXPECT_EQ(nav->topRoute()->name, "AddPrinterRoute");
    EXPECT_FALSE(wizard->desktopShown());

    // A refused save keeps the screen.
    tap(wizard->saveButton());
    // Comparing pointers shows that the very same wizard is still on top, with no new page in its
    // place.
    EXPECT_EQ(nav->topPage(), wizard);
    EXPECT_EQ(shownToasts().last(), (Toast{ToastKind::warning, "Please select a printer"}));

    tap(wizard->connectionStep()->segments()[1]);
    PrinterDiscoveryStep* step = wizard->discoveryStep();
    QTest::keyClicks(step->networkNameField()->lineEdit(), QStringLiteral("Bar"));
    QTest::keyClicks(step->addressField()->lineEdit(), QStringLiteral("127.0.0.1"));
    step->portField()->lineEdit()->selectAll();
    QTest::keyClicks(step->portField()->lineEdit(), QString::number(stub.port()));
    tap(wizard->testButton());
    ASSERT_TRUE(test::waitUntil([&] { return stub.jobs().size() == 1; }));
    tap(wizard->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return nav->pageCount() == 1; }));
    settle();
    // Uses the list pointer from before the wizard was pushed: the page below stays alive and has
    // to show the new card after the wizard is gone.
    ASSERT_EQ(list->cards().size(), 1);
    EXPECT_EQ(list->cards()[0]->title()->text(), "Bar");
    EXPECT_TRUE(list->addButton()->isVisible());
}

}  // namespace

namespace {

TEST_F(PrinterScreens, RoutesFortyEightAndFiftyFiveBuildThePrinterScreens) {
    QMap<int, QString> names;
    // Indexes the routes by number, because the checks are about which number belongs to which
    // name.
    for (const RouteEntry& entry : AppRouter::routes()) names.insert(entry.number, entry.name);
    EXPECT_EQ(names.value(48), "PrintersRoute");
    EXPECT_EQ(names.value(55), "AddPrinterRoute");
    // The built pages have no parent here, so the unique pointers own them and delete them when
    // the test ends.
    std::unique_ptr<QWidget> list(AppRouter::buildPage(PrintersRoute()));
    std::unique_ptr<QWidget> wizard(AppRouter::buildPage(AddPrinterRoute()));
    EXPECT_TRUE(qobject_cast<PrintersScreen*>(list.get()));
    EXPECT_TRUE(qobject_cast<AddPrinterScreen*>(wizard.get()));
    // The temporary owner lives until the end of the whole expression, so the raw pointer is still
    // valid during the cast.
    EXPECT_TRUE(qobject_cast<PrintersScreen*>(
        std::unique_ptr<QWidget>(buildPrintersScreen(*ScreenDesc::of(ScreenKind::printers))).get()));
}

}  // namespace

namespace {

// How the printer of a card takes the test ticket.
enum class TestTarget {
    networkStub,
    networkRefused,
    usbAccepted,
    usbRefused,
    bluetoothUnreachable
};

struct TestPrintCase {
    const char* name;
    TestTarget target;
    // The complete list of toasts expected, in order, and not just one that has to be among them.
    QList<Toast> shown;
};

// Builds on the screen fixture, so each case gets the same setup and short Bluetooth wait, and
// adds the access to its parameter.
class CardTestPrint : public PrinterScreens, public ::testing::WithParamInterface<TestPrintCase> {};

// The success toast only follows a ticket the printer took; otherwise the
// transport's own message is all the user sees.
TEST_P(CardTestPrint, SuccessOnlyWhenTheTicketReachedThePrinter) {
    const TestPrintCase& c = GetParam();
    test::StubPrinter stub;
    ASSERT_TRUE(stub.listen());
    PrinterModel p = printerRecord("c", "MainPrinters", {"0"});
    switch (c.target) {
        // The two network cases change only the port; connection type and address come from the
        // record as it was built.
        case TestTarget::networkStub: p.port = stub.port(); break;
        case TestTarget::networkRefused: p.port = test::refusedLoopbackPort(); break;
        case TestTarget::usbAccepted:
        case TestTarget::usbRefused:
            p.connectionType = MyConnectionType::usb;
            p.keyPrinter = QStringLiteral("Office");
            // The two USB cases share their printer and differ only here: failing from job 0 makes
            // the queue refuse the very first ticket.
            if (c.target == TestTarget::usbRefused) queue->failFromJob = 0;
            break;
        case TestTarget::bluetoothUnreachable:
            p.connectionType = MyConnectionType::bluetooth;
            p.keyPrinter = QStringLiteral("AA:AA:AA:AA:AA:AA");
            // Names the printer's own address, so keyPrinter has to be set before this line.
            bt->unreachable = {p.keyPrinter};
            break;
    }
    setPrinters({p});
    auto* screen = put(new PrintersScreen);
    ASSERT_EQ(screen->cards().size(), 1);
    tap(screen->cards()[0]->testButton());
    // Waits for at least the expected number, then settles, so a toast that comes too late or too
    // often is caught by the exact comparison below.
    ASSERT_TRUE(test::waitUntil([&] { return shownToasts().size() >= c.shown.size(); }));
    settle();
    EXPECT_EQ(shownToasts(), c.shown);
    if (c.target == TestTarget::networkStub) {
        ASSERT_EQ(stub.jobs().size(), 1);
        // An arrived job alone could be nearly empty; at least one raster block shows that the
        // ticket carries a printed image.
        EXPECT_GT(
            test::parseEscPosTicket(stub.jobs().first()).count(test::ParsedTicket::Block::raster),
            0);
    }
}

const Toast kPrinted{ToastKind::success, QStringLiteral("Test printed successfully")};
const Toast kFailed{ToastKind::error, QStringLiteral("Print failed")};

// A Bluetooth printer out of reach gives a warning of its own, while refused network and USB
// tickets share the general error. The case names become part of the test names, so they must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    PrinterScreens, CardTestPrint,
    ::testing::Values(TestPrintCase{"networkStub", TestTarget::networkStub, {kPrinted}},
                      TestPrintCase{"networkRefused", TestTarget::networkRefused, {kFailed}},
                      TestPrintCase{"usbAccepted", TestTarget::usbAccepted, {kPrinted}},
                      TestPrintCase{"usbRefused", TestTarget::usbRefused, {kFailed}},
                      TestPrintCase{
                          "bluetoothUnreachable",
                          TestTarget::bluetoothUnreachable,
                          {Toast{ToastKind::warning, QStringLiteral("Printer not connected")}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
