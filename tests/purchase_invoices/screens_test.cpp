/*
 * Tests the purchase invoice list, creation form and display as real widgets, on a desktop and a
 * phone size. A test stores its data, opens a screen through the fixture and waits for it to load,
 * then acts on the widgets or the cubit and compares what is drawn with the draft, the collected
 * toasts or the database. The three fixture classes add the opening, waiting and reading steps of
 * their screen. Resetting host ends a window, after which its widget pointers must be fetched
 * again, while stored rows remain for the next window of the same test.
 */
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

#include "app/core/widgets/cards.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/date_fields/custom_date_picker_field.h"
#include "app/presentation/common/widgets/invoices_filter_dialog.h"
#include "app/core/widgets/headers.h"
#include "app/navigation/ui/navigation.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/presentation/purchase_invoices/screens/creation_purchase_invoice_screen.h"
#include "app/presentation/purchase_invoices/screens/display_purchase_invoice_screen.h"
#include "app/presentation/purchase_invoices/screens/purchase_invoices_screen.h"
#include "app/presentation/purchase_invoices/ui/purchase_invoice_actions.h"
#include "app/presentation/purchase_invoices/widgets/purchase_invoice_sections.h"
#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"
#include "app/printing/ui/invoice_print_helper.h"
#include "screens_fixture.h"
#include "support/plain_text_checks.h"

namespace purchasetest {
namespace {

// The two sizes lie on either side of the width of 600 at which the fixture switches from the
// phone route to the desktop stack.
const QSize kDesktop{1920, 1080};
const QSize kPhone{400, 800};

ScreenDescPtr listDesc() { return ScreenDesc::of(ScreenKind::purchaseInvoices); }
ScreenDescPtr formDesc() { return ScreenDesc::of(ScreenKind::creationPurchaseInvoice); }

// Takes the first label of each cell; a cell without one gives an empty text, so positions match
// the columns. The cast is unchecked, so the row must be a RowTable.
QStringList cellTexts(QWidget* row) {
    QStringList out;
    for (QWidget* cell : static_cast<RowTable*>(row)->cellWidgets()) {
        QLabel* label = cell->findChild<QLabel*>();
        out << (label ? label->text() : QString());
    }
    return out;
}

// The texts a draft line shows from its name on, as its cells read them.
QStringList lineTexts(PurchaseInvoiceProductsEdit* products, int row) {
    // Model columns 1 to 4 are name, quantity, purchase price and minimum sale price, so mid(1) of
    // the result is the three numbers. Column 0 lies before the name and column 5 is the delete
    // cell.
    QStringList out;
    for (int column = 1; column <= 4; ++column)
        out << products->linesModel()->index(row, column).data().toString();
    return out;
}

int lineCount(PurchaseInvoiceProductsEdit* products) { return products->linesModel()->rowCount(); }

// Adds the two waits of the list tests: list() for the widget and loaded() for its data. Call
// loaded() after a step that reloads, before reading the rows.
class ListScreenTest : public ScreensTest {
protected:
    PurchaseInvoicesScreen* list() {
        auto* screen = waitShown<PurchaseInvoicesScreen>();
        EXPECT_TRUE(screen);
        return screen;
    }
    void loaded(PurchaseInvoicesScreen* screen) {
        // A state other than initial and loading counts as loaded, the empty list included.
        ASSERT_TRUE(test::waitUntil(
            [&] { return !screen->cubit()->is<PurchaseInvoicesListLoading>() &&
                         !screen->cubit()->is<PurchaseInvoicesInitialState>(); }));
        settle();
    }
};

TEST_F(ListScreenTest, DesktopRowsPagesAndTheFilter) {
    // Odd numbers get supplier and branch 2, even ones 1, so North holds the 11 odd invoices from
    // N1 to N21. N23 goes to branch 1 and, unlike the others, counts as uploaded.
    for (int i = 1; i <= 22; ++i) stored(QStringLiteral("N%1").arg(i), 1 + i % 2, 1 + i % 2);
    stored("N23", 1, 1, test::local(2025, 3, 5, 9), 12.5, 40);
    open(kDesktop, listDesc(), PurchaseInvoicesRoute());
    auto* screen = list();
    loaded(screen);
    ASSERT_EQ(screen->rows().size(), 10);
    EXPECT_EQ(cellTexts(screen->rows()[0]).mid(0, 2), (QStringList{"N23", "Coffee House"}));
    EXPECT_EQ(static_cast<RowTable*>(screen->rows()[0])->statusPill()->text(), "Is Uploaded");
    EXPECT_EQ(static_cast<RowTable*>(screen->rows()[1])->statusPill()->text(), "Is Not Uploaded");
    EXPECT_EQ(static_cast<RowTable*>(screen->rows()[0])->actionsCell()->menu()->actions().size(), 6);
    EXPECT_FALSE(screen->filterDrawnActive());

    QToolButton* third = nullptr;
    for (QToolButton* b : screen->pagination()->numbers())
        if (b->text() == "3") third = b;
    click(third);
    loaded(screen);
    // 23 invoices at 10 a page make pages of 10, 10 and 3.
    EXPECT_EQ(screen->rows().size(), 3);

    // From after to: the dialog stays with the warning and nothing reloads.
    screen->cubit()->fromDate = test::local(2025, 3, 5);
    // Both dates are set on the cubit without a reload, so the list still stands on page 3 when
    // the dialog opens with them.
    screen->cubit()->toDate = test::local(2025, 3, 1);
    click(screen->filterButton());
    InvoicesFilterDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = dialogOf<InvoicesFilterDialog>()); }));
    toasts.clear();
    click(dialog->applyButton());
    EXPECT_EQ(toasts, QStringList{"Start date must be before end date"});
    EXPECT_EQ(dialogOf<InvoicesFilterDialog>(), dialog);
    // A reload would have gone back to page 1, as the reset below does.
    EXPECT_EQ(screen->cubit()->pageResult().page, 3);

    // A branch: the list narrows and the button looks active.
    dialog->reset();
    // reset() closes the dialog as well, so the old pointer is finished with and the next step
    // fetches a new one.
    ASSERT_TRUE(test::waitUntil([&] { return dialogOf<InvoicesFilterDialog>() == nullptr; }));
    loaded(screen);
    EXPECT_EQ(screen->cubit()->pageResult().page, 1);
    EXPECT_FALSE(screen->filterDrawnActive());
    click(screen->filterButton());
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = dialogOf<InvoicesFilterDialog>()); }));
    dialog->branchList()->pick(dialog->branchList()->combo()->findText("North"));
    click(dialog->applyButton());
    loaded(screen);
    EXPECT_TRUE(screen->filterDrawnActive());
    EXPECT_EQ(screen->cubit()->pageResult().count, 11);

    // Clearing reloads page 1 with nothing but the search text.
    QTest::keyClicks(screen->searchEditor(), QStringLiteral("N2"));
    // The branch filter is still on here, so the search matches N21 alone. After the reset the
    // same text finds N2 and N20 to N23 across both branches, which shows that the branch went and
    // the text stayed.
    loaded(screen);
    click(screen->filterButton());
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = dialogOf<InvoicesFilterDialog>()); }));
    click(dialog->resetButton());
    loaded(screen);
    EXPECT_FALSE(screen->filterDrawnActive());
    EXPECT_EQ(numbersOf(screen->cubit()->pageResult().items),
              (QStringList{"N23", "N22", "N21", "N20", "N2"}));
}

TEST_F(ListScreenTest, RowActionsShareSaveAndShow) {
    // The actions below are run directly, without the row's menu. The first stored invoice has the
    // code PI-7-1, and the shared file is named after that code, not after the number S-1.
    const PurchaseInvoiceModel invoice = stored("S-1");
    open(kDesktop, listDesc(), PurchaseInvoicesRoute());
    auto* screen = list();
    loaded(screen);
    runPurchaseInvoiceAction(screen, invoice, ActionTable::share);
    ASSERT_TRUE(test::waitUntil([&] { return !share->files.isEmpty(); }));
    EXPECT_EQ(share->files, QStringList{"purchase_PI-7-1.pdf"});

    runPurchaseInvoiceAction(screen, invoice, ActionTable::save);
    // Asking for QWidget accepts whichever panel the save opens. It is closed so that the display
    // opens next without a dialog above it.
    ASSERT_TRUE(test::waitUntil([&] { return dialogOf<QWidget>() != nullptr; }));
    host->dialogs()->closeTop();

    runPurchaseInvoiceAction(screen, invoice, ActionTable::show);
    auto* display = waitShown<DisplayPurchaseInvoiceScreen>();
    ASSERT_TRUE(display);
    EXPECT_EQ(display->invoice().code, "PI-7-1");
    EXPECT_EQ(stack()->currentScreen()->kind, ScreenKind::displayPurchaseInvoice);
}

TEST_F(ListScreenTest, NoInvoicesShowsThePlaceholderOnBothLayouts) {
    open(kDesktop, listDesc(), PurchaseInvoicesRoute());
    auto* screen = list();
    loaded(screen);
    EXPECT_TRUE(screen->rows().isEmpty());
    ASSERT_TRUE(screen->emptyState());
    EXPECT_TRUE(screen->emptyState()->isVisible());
    // Zero invoices still count as one page.
    EXPECT_EQ(screen->cubit()->pageResult().numberOfPages, 1);
    host.reset();
    open(kPhone, listDesc(), PurchaseInvoicesRoute());
    // The old screen went with its host, so the pointer is fetched again before use.
    screen = list();
    ASSERT_TRUE(test::waitUntil([&] { return screen->emptyState() != nullptr; }));
    EXPECT_EQ(static_cast<QLabel*>(screen->emptyState())->text(), "No invoices yet");
}

// ---- the form ----------------------------------------------------------------

class FormScreenTest : public ScreensTest {
protected:
    // Opens the form and returns once its branches are loaded. It uses EXPECT because ASSERT
    // cannot stand in a function that returns a value, so a missing screen is reported and comes
    // back as null.
    CreationPurchaseInvoiceScreen* form(QSize size) {
        open(size, formDesc(), CreationPurchaseInvoiceRoute());
        auto* screen = waitShown<CreationPurchaseInvoiceScreen>();
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        EXPECT_TRUE(test::waitUntil([&] { return !screen->cubit()->branches().isEmpty(); }));
        settle();
        return screen;
    }
    void addBySearch(CreationPurchaseInvoiceScreen* screen, const QString& text) {
        // The text must match exactly one product, since suggestion 0 is picked. The wait compares
        // the draft with its size before, so the helper also works on a draft that already has
        // lines.
        InvoiceProductSearchField* search = screen->products()->searchField();
        const qsizetype before = screen->cubit()->draftItems().size();
        QTest::keyClicks(search->lineEdit(), text);
        search->searchNow();
        ASSERT_TRUE(test::waitUntil([&] { return search->suggestions().size() == 1; }));
        search->pickSuggestion(0);
        ASSERT_TRUE(test::waitUntil([&] { return screen->cubit()->draftItems().size() == before + 1; }));
        settle();
    }
    // Taps the keypad cell of a line's `column`th cell from its name on.
    void tapKeypadCell(CreationPurchaseInvoiceScreen* screen, int row, int column) {
        FieldLinesTable* table = screen->products()->linesTable();
        ASSERT_TRUE(table);
        // Table parts count one further than the columns given here: 1, the quantity, is part 2;
        // 2, the purchase price, is part 3; 3, the minimum sale price, is part 4. The centre of an
        // empty rectangle would send the click to a wrong place, so that case fails first.
        const QRect at = table->partRect(row, column + 1);
        ASSERT_FALSE(at.isEmpty());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at.center());
        settle();
    }
};

// Prices the cloud stored with binary noise show as the decimals they stand
// for: a minimum selling price of 4.8999999999999995 reads 4.9.
TEST_F(FormScreenTest, StoredPricesShowWithoutBinaryNoise) {
    // 0.1 + 0.2 is 0.30000000000000004 in binary floating point, so the purchase price carries
    // noise as well and must read 0.3.
    purchasable(4, "Mint", "B-MINT", {{41, "Mint", 0.1 + 0.2, 4.8999999999999995}});
    auto* screen = form(kDesktop);
    addBySearch(screen, QStringLiteral("Mint"));
    ASSERT_EQ(lineCount(screen->products()), 1);
    EXPECT_EQ(lineTexts(screen->products(), 0).mid(1), (QStringList{"1", "0.3", "4.9"}));
}

TEST_F(FormScreenTest, TheDesktopFormFillsTheDraftThroughItsWidgets) {
    auto* screen = form(kDesktop);
    auto cubit = screen->cubit();
    // Both payment dates are today once the section showed.
    ASSERT_TRUE(test::waitUntil([&] { return cubit->productDeliveryDate.has_value(); }));
    // Exact equality needs a clock that stands still between the two reads.
    EXPECT_EQ(*cubit->productDeliveryDate, Clock::now());
    EXPECT_EQ(cubit->paymentDueDate, Clock::now());

    auto* supplier = screen->mainInformation()->supplierField();
    QTest::keyClicks(supplier->lineEdit(), QStringLiteral("Sweet"));
    ASSERT_TRUE(test::waitUntil([&] { return supplier->suggestionLabels() == QStringList{"Sweet Co"}; }));
    supplier->pickSuggestion(0);
    ASSERT_TRUE(cubit->selectedSupplier);
    EXPECT_EQ(cubit->selectedSupplier->name, "Sweet Co");

    int emissions = 0;
    // Counts the cubit's change signals from here on. Typing the number stores it in the draft
    // without raising one, so widgets that follow the cubit are not refreshed at each keystroke.
    QObject::connect(cubit.get(), &Cubit::changed, cubit.get(), [&] { ++emissions; });
    QTest::keyClicks(screen->mainInformation()->numberField()->lineEdit(), QStringLiteral("INV-7"));
    EXPECT_EQ(cubit->supplierInvoiceNumber, "INV-7");
    EXPECT_EQ(emissions, 0);

    addBySearch(screen, QStringLiteral("Cake"));
    ASSERT_EQ(lineCount(screen->products()), 1);
    EXPECT_EQ(lineTexts(screen->products(), 0).mid(1),
              (QStringList{"1", "2.5", "4"}));

    tapKeypadCell(screen, 0, 1);
    keypad(QStringLiteral("120"));
    EXPECT_EQ(cubit->draftItems()[0].quantity, Num(120));
    // Nothing typed is 0, and a 0 cell shows 0.
    tapKeypadCell(screen, 0, 3);
    keypad(QString());
    EXPECT_EQ(lineTexts(screen->products(), 0).mid(1),
              (QStringList{"120", "2.5", "0"}));
    // A price shows the decimals it holds; only amounts go to the cent.
    tapKeypadCell(screen, 0, 2);
    keypad(QStringLiteral("0.125"));
    EXPECT_EQ(lineTexts(screen->products(), 0).mid(1), (QStringList{"120", "0.125", "0"}));
    tapKeypadCell(screen, 0, 2);
    // Back to 2.5, so that 120 × 2.5 = 300 is the total the paid amount is held against.
    keypad(QStringLiteral("2.5"));

    // 500 paid of 300: the warning and the total.
    toasts.clear();
    click(screen->payment()->paidField()->lineEdit());
    keypad(QStringLiteral("500"));
    EXPECT_EQ(toasts, QStringList{"Paid amount cannot exceed total amount"});
    // The draft and both fields must agree on the cap: 300 paid leaves 0 due.
    EXPECT_EQ(cubit->paidAmount(), Num(300.0));
    EXPECT_EQ(screen->payment()->paidField()->lineEdit()->text(), "300");
    EXPECT_EQ(screen->payment()->dueField()->lineEdit()->text(), "0");

    // A picked due date stays through later line changes.
    click(screen->payment()->dueDateField()->box());
    // The replaced date picker answers with pickedDay, 1 April 2025. The quantity change after it
    // makes the total 2 × 2.5 = 5, which must leave the date alone.
    ASSERT_TRUE(test::waitUntil([&] { return cubit->paymentDueDate.date() == QDate(2025, 4, 1); }));
    tapKeypadCell(screen, 0, 1);
    keypad(QStringLiteral("2"));
    EXPECT_EQ(cubit->paymentDueDate.date(), QDate(2025, 4, 1));
    EXPECT_EQ(screen->payment()->dueDateField()->shownDate().date(), QDate(2025, 4, 1));
    // The desktop creation date cannot pass today.
    click(screen->mainInformation()->creationDateField()->box());
    ASSERT_FALSE(pickerLastDays.isEmpty());
    // 5 March 2025 is today on the test's clock.
    EXPECT_EQ(pickerLastDays.last(), QDate(2025, 3, 5));

    render(host.get(), QStringLiteral("form_lines"));
    toasts.clear();
    click(screen->saveButton());
    auto* list = waitShown<PurchaseInvoicesScreen>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(test::waitUntil([&] { return list->rows().size() == 1; }));
    EXPECT_EQ(cellTexts(list->rows()[0]).mid(0, 2), (QStringList{"INV-7", "Sweet Co"}));
    EXPECT_EQ(toasts, QStringList{"Purchase invoice added successfully"});
    EXPECT_EQ(count(QStringLiteral("purchase_invoices")), 1);
}

// The desktop table keeps its rows through changes (only the touched line
// repaints), and a keypad cell opens from the keys as well as by a tap.
TEST_F(FormScreenTest, TheDesktopTableFollowsChangesAndOpensTheKeypadFromTheKeys) {
    // The products are read before the form opens. Their lines are then added through the cubit,
    // so the table has to follow changes it did not start.
    const ProductModel cake = product(QStringLiteral("Cake"));
    const ProductModel tea = product(QStringLiteral("Tea"));
    auto* screen = form(kDesktop);
    auto cubit = screen->cubit();
    cubit->addProduct(cake);
    cubit->addProductWithVariable(tea, tea.vars[1]);
    settle();
    FieldLinesTable* table = screen->products()->linesTable();
    ASSERT_TRUE(table);
    // The spies start after both lines are in, so they count the quantity change alone: one
    // dataChanged whose first argument, the top left index, is in row 1, and no modelReset. A
    // reset would make the view lose its current cell.
    QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(table->model(), &QAbstractItemModel::modelReset);
    cubit->updateProductQuantity(1, Num(4));
    settle();
    EXPECT_EQ(screen->products()->linesTable(), table);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(lineTexts(screen->products(), 1)[1], "4");
    // The table grows with its lines: every row is in view.
    EXPECT_TRUE(table->viewport()->rect().contains(table->visualRect(table->model()->index(1, 5))));

    table->setFocus();
    table->setCurrentIndex(table->model()->index(1, 3));
    QTest::keyClick(table, Qt::Key_Return);
    keypad(QStringLiteral("8"));
    EXPECT_EQ(cubit->draftItems()[1].purchasePrice, Num(8));
    // A digit typed on the cell opens the keypad holding it, which takes the
    // keys typed after it opened.
    QTest::keyClick(table, Qt::Key_1);
    KeyboardNumber* typedPad = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (typedPad = dialogOf<KeyboardNumber>()) != nullptr; }));
    EXPECT_EQ(typedPad->displayText(), "1");
    QTest::keyClick(typedPad, Qt::Key_2);
    EXPECT_EQ(typedPad->displayText(), "12");
    QTest::keyClick(typedPad, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return dialogOf<KeyboardNumber>() == nullptr; }));
    EXPECT_EQ(cubit->draftItems()[1].purchasePrice, Num(12));
    // Keys sent at once, before the event loop runs (a scanner, a typing
    // tool), all reach the keypad in order, in either digit set, and the
    // Enter after them enters the number.
    for (const QString& typed : {QStringLiteral("\u0662\u066B\u0665"), QStringLiteral("2.5")}) {
        // The first text is 2.5 in Arabic-Indic digits with the Arabic decimal separator. Both
        // rounds must end at the same number, so the trace tells which text failed.
        SCOPED_TRACE(typed.toStdString());
        table->setCurrentIndex(table->model()->index(1, 4));
        for (QChar ch : typed) {
            // digitValue() is 2 for either form of the digit 2, which gives Key_2. For a separator
            // it is -1, and the character's own code serves as the key.
            const int key = ch.digitValue() >= 0 ? Qt::Key_0 + ch.digitValue() : int(ch.unicode());
            // postEvent queues the key and takes ownership of the event. The whole text is in the
            // queue before the keypad can open, unlike keyClick, which delivers each key at once.
            QCoreApplication::postEvent(table, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(ch)));
        }
        QCoreApplication::postEvent(table, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        ASSERT_TRUE(test::waitUntil([&] { return cubit->draftItems()[1].minSalePrice == Num(2.5); }));
        ASSERT_TRUE(test::waitUntil([&] { return dialogOf<KeyboardNumber>() == nullptr; }));
        EXPECT_EQ(lineTexts(screen->products(), 1)[3], "2.5");
        // Back to 0, or the second round's wait would pass on the value left by the first.
        cubit->updateProductMinSalePrice(1, Num(0));
    }
    // Enter on a plain cell opens nothing; on the delete cell it removes.
    table->setCurrentIndex(table->model()->index(1, 1));
    // The current cell is in column 1, the name, which has no keypad.
    QTest::keyClick(table, Qt::Key_Return);
    settle();
    EXPECT_EQ(dialogOf<KeyboardNumber>(), nullptr);
    table->setCurrentIndex(table->model()->index(0, 5));
    QTest::keyClick(table, Qt::Key_Space);
    settle();
    ASSERT_EQ(cubit->draftItems().size(), 1);
    EXPECT_EQ(cubit->draftItems()[0].purchasePrice, Num(12));
    EXPECT_EQ(table->model()->rowCount(), 1);
}

TEST_F(FormScreenTest, ASecondSaveTapWhileSavingOnlyAsksToWait) {
    auto* screen = form(kDesktop);
    auto cubit = screen->cubit();
    cubit->selectedSupplier = supplierNamed(QStringLiteral("Sweet"));
    cubit->supplierInvoiceNumber = QStringLiteral("X");
    addBySearch(screen, QStringLiteral("Cake"));
    toasts.clear();
    {
        // While the hold lives the database is kept busy, so the first save is still running at
        // the second tap. The end of the block releases it and lets that save finish.
        DatabaseHold hold(db);
        screen->saveButton()->tap();
        screen->saveButton()->tap();
        EXPECT_TRUE(screen->saveButton()->params().isLoading);
    }
    ASSERT_TRUE(test::waitUntil([&] { return waitShown<PurchaseInvoicesScreen>() != nullptr; }));
    // The order matters: the request to wait comes from the second tap, and the success follows
    // when the first save ends.
    EXPECT_EQ(toasts, (QStringList{"Please wait for processing", "Purchase invoice added successfully"}));
    EXPECT_EQ(count(QStringLiteral("purchase_invoices")), 1);
}

// Twenty 9s as the paid amount once paid 0: the keypad keeps the fifteen
// digits it can read, says so at each one too many, and the form caps them at
// the largest total a line can make (15 digits in cents).
TEST_F(FormScreenTest, ATooLongPaidAmountStopsAtFifteenDigitsAndTheTotal) {
    auto* screen = form(kDesktop);
    auto cubit = screen->cubit();
    addBySearch(screen, QStringLiteral("Cake"));
    cubit->updateProductQuantity(0, Num(qint64(3999999999999)));  // × 2.5 = 9999999999997.50
    settle();
    toasts.clear();
    click(screen->payment()->paidField()->lineEdit());
    // Of 20 nines the keypad takes 15 and refuses 5, with one toast each. The 15 nines then exceed
    // the total, which adds the sixth message and lowers the amount to that total.
    keypad(QString(20, u'9'));
    QStringList warned(5, QStringLiteral("A number can have at most 15 digits"));
    warned << QStringLiteral("Paid amount cannot exceed total amount");
    EXPECT_EQ(toasts, warned);
    // The half is exact in binary and the number is below 2^53, so the doubles can be compared
    // directly.
    EXPECT_EQ(cubit->paidAmount().toDouble(), 9999999999997.5);
    EXPECT_NE(screen->payment()->paidField()->lineEdit()->text(), QStringLiteral("0"));
}

TEST_F(FormScreenTest, ThePhoneCapsThePaidAmountAndEditsLinesOnASheet) {
    auto* screen = form(kPhone);
    auto cubit = screen->cubit();
    ASSERT_TRUE(screen->products()->emptyText());
    addBySearch(screen, QStringLiteral("Cake"));
    cubit->updateProductQuantity(0, Num(120));  // 120 × 2.5 = 300
    settle();

    toasts.clear();
    click(screen->payment()->paidField()->lineEdit());
    keypad(QStringLiteral("500"));
    // The desktop warns at this point; the phone lowers 500 to 300 without a toast.
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(cubit->paidAmount(), Num(300.0));

    // A part payment of 10 is set first, so that the effect of the sheet's save on the paid amount
    // can be seen.
    cubit->updatePaidAmount(Num(10));
    settle();
    PurchaseLinesCards* cards = screen->products()->linesCards();
    ASSERT_TRUE(cards);
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->partRect(0, PurchaseCardPart::edit).center());
    settle();
    auto* sheet = waitShown<PurchaseLineEditSheet>();
    ASSERT_TRUE(sheet);
    // The current value is shown as the placeholder, and a field left empty keeps it: quantity and
    // minimum sale price are still 120 and 4 after the save.
    EXPECT_EQ(sheet->quantityField()->placeholder(), "120");
    QTest::keyClicks(sheet->purchasePriceField()->lineEdit(), QStringLiteral("7x.5"));
    // The field drops the letter and the point, so 7x.5 becomes 75. It is cleared before the price
    // of 7 is typed.
    EXPECT_EQ(sheet->purchasePriceField()->text(), "75");
    sheet->purchasePriceField()->lineEdit()->clear();
    QTest::keyClicks(sheet->purchasePriceField()->lineEdit(), QStringLiteral("7"));
    // The sheet's rise ends before the picture.
    QTest::qWait(600);
    render(host.get(), QStringLiteral("form_line_sheet"));
    click(shown<PrimaryButton>(QStringLiteral("purchaseLineSheetSave")));
    ASSERT_TRUE(test::waitUntil([&] { return shown<PurchaseLineEditSheet>() == nullptr; }));
    const PurchaseItemDto line = cubit->draftItems()[0];
    EXPECT_EQ(line.quantity, Num(120));
    EXPECT_EQ(line.purchasePrice, Num(7));
    EXPECT_EQ(line.minSalePrice, Num(4.0));
    // The changed line sets the paid amount to the new total, 120 × 7 = 840, in place of the 10.
    EXPECT_EQ(cubit->paidAmount(), Num(840));
    // The phone's creation date may go up to 2100.
    click(screen->mainInformation()->creationDateField()->box());
    ASSERT_FALSE(pickerLastDays.isEmpty());
    EXPECT_EQ(pickerLastDays.last(), QDate(2100, 1, 1));
    // The picked 1 April lies after the test's today of 5 March, which the phone accepts.
    EXPECT_EQ(cubit->creationDate().date(), QDate(2025, 4, 1));
}

// The phone's cards: the name, the three values as typed, and the edit and
// delete icons of each line acting on that line only.
TEST_F(FormScreenTest, ThePhoneCardsShowEachLineAndActOnTheirOwnLine) {
    const ProductModel cake = product(QStringLiteral("Cake"));
    const ProductModel tea = product(QStringLiteral("Tea"));
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        auto* screen = form(kPhone);
        ASSERT_TRUE(screen);
        auto cubit = screen->cubit();
        cubit->addProduct(cake);
        cubit->addProductWithVariable(tea, tea.vars[1]);
        cubit->updateProductMinSalePrice(0, Num(0));
        settle();
        PurchaseLinesCards* cards = screen->products()->linesCards();
        ASSERT_TRUE(cards);
        EXPECT_FALSE(screen->products()->emptyText());
        ASSERT_EQ(cards->model()->rowCount(), 2);
        EXPECT_EQ(cards->model()->index(0, 4).data(kPurchaseLinePlainRole).toString(), "0");
        // Both cards stand whole in the list, one under the other.
        EXPECT_TRUE(cards->viewport()->rect().contains(cards->visualRect(cards->model()->index(1, 0))));
        if (auto* area = screen->findChild<QScrollArea*>()) area->ensureWidgetVisible(cards, 0, 400);
        render(host.get(), QStringLiteral("form_cards"));

        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->partRect(1, PurchaseCardPart::edit).center());
        auto* sheet = waitShown<PurchaseLineEditSheet>();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->purchasePriceField()->placeholder(), "10");
        ContextExtentions::pop(sheet);
        ASSERT_TRUE(test::waitUntil([&] { return shown<PurchaseLineEditSheet>() == nullptr; }));

        const QString second = cubit->draftItems()[1].name();
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->partRect(0, PurchaseCardPart::remove).center());
        settle();
        ASSERT_EQ(cubit->draftItems().size(), 1);
        EXPECT_EQ(cubit->draftItems()[0].name(), second);
        EXPECT_EQ(cards->model()->rowCount(), 1);
        cubit->removeProduct(0);
        settle();
        EXPECT_TRUE(screen->products()->emptyText());
        // The cards widget outlives its last line and is merely hidden, so the pointer can still
        // be read here.
        EXPECT_FALSE(cards->isVisible());
        host.reset();
        settle();
    }
}

// A busy worker: the form shows, and its date fields report today, before
// the draft has its branches. The dates the form shows stay the draft's, so
// the save does not ask for a delivery date the field already shows.
TEST_F(FormScreenTest, DatesShownBeforeTheBranchesArriveStayInTheDraft) {
    for (const QSize size : {kPhone, kDesktop}) {
        SCOPED_TRACE(size.width());
        // Held by pointer so that it can be released halfway. The form opens and its date fields
        // report while the database is still busy, and the draft must keep those dates when the
        // branches arrive afterwards.
        auto hold = std::make_unique<DatabaseHold>(db);
        open(size, formDesc(), CreationPurchaseInvoiceRoute());
        auto* screen = waitShown<CreationPurchaseInvoiceScreen>();
        ASSERT_TRUE(screen);
        settle();
        hold.reset();
        ASSERT_TRUE(test::waitUntil([&] { return !screen->cubit()->branches().isEmpty(); }));
        settle();
        EXPECT_TRUE(screen->cubit()->productDeliveryDate.has_value());
        host.reset();
        settle();
    }
}

TEST_F(FormScreenTest, APhoneCreationPutsTheNewInvoiceFirstInTheList) {
    // Stored first, it takes the code PI-7-1, so the invoice made below gets PI-7-2 in its code
    // and file name.
    stored("OLD-1");
    open(kPhone, listDesc(), PurchaseInvoicesRoute());
    auto* list = waitShown<PurchaseInvoicesScreen>();
    ASSERT_TRUE(test::waitUntil([&] { return list->rows().size() == 1; }));
    click(list->addButton());
    auto* screen = waitShown<CreationPurchaseInvoiceScreen>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->cubit()->branches().isEmpty(); }));
    settle();
    screen->cubit()->selectedSupplier = supplierNamed(QStringLiteral("Coffee"));
    QTest::keyClicks(screen->mainInformation()->numberField()->lineEdit(), QStringLiteral("NEW-2"));
    addBySearch(screen, QStringLiteral("Cake"));
    click(screen->shareButton());
    // The save, then the invoice's PDF drawn and handed over before the
    // form leaves: the longest step of the suite on a loaded machine.
    ASSERT_TRUE(test::waitUntil([&] { return nav->pageCount() == 1; }, 30000));
    // The list page stayed beneath the form, so its pointer still holds and its rows must have
    // been refreshed for the return.
    ASSERT_TRUE(test::waitUntil([&] { return list->rows().size() == 2; }));
    EXPECT_EQ(numbersOf(list->cubit()->allInvoices()), (QStringList{"NEW-2", "OLD-1"}));
    EXPECT_EQ(share->files, QStringList{"purchase_PI-7-2.pdf"});
    settle();
    render(host.get(), QStringLiteral("list_rows"));
}

// ---- the display -------------------------------------------------------------

class DisplayScreenTest : public ScreensTest {
protected:
    // Passes the invoice both ways, as the stack's screen description and as the phone route;
    // open() uses the one that fits the size.
    DisplayPurchaseInvoiceScreen* display(QSize size, const PurchaseInvoiceModel& invoice) {
        open(size, std::make_shared<DisplayPurchaseInvoiceScreenDesc>(invoice),
             DisplayPurchaseInvoiceRoute(invoice));
        return waitShown<DisplayPurchaseInvoiceScreen>();
    }
    // A missing or hidden label gives a marker text, which shows up in the failed comparison and
    // cannot be mistaken for the dash of a missing date.
    static QString label(QWidget* root, const QString& name) {
        for (QLabel* l : root->findChildren<QLabel*>(name))
            if (l->isVisible()) return l->text();
        return QStringLiteral("<none>");
    }
};

TEST_F(DisplayScreenTest, TitlesCountTheLinesAndMissingDatesReadDash) {
    PurchaseInvoiceModel one = stored("D-1");
    PurchaseInvoiceModel two = one;
    // The second line is added to the copy and not to the database, so the counts show that the
    // display draws the invoice it was given.
    two.items << one.items.front();
    two.paymentDetails.paymentDueDate = test::local(2025, 3, 20);
    const struct {
        PurchaseInvoiceModel invoice;
        QSize size;
        const char* title;
        const char* due;
    } cases[] = {
        {one, kPhone, "Invoice Products ( 1 Product )", "-"},
        {two, kPhone, "Invoice Products ( 2 products )", "20 March 2025"},
        {two, kDesktop, "Invoice Products ( 2 Items )", "20 March 2025"},
    };
    for (const auto& c : cases) {
        auto* screen = display(c.size, c.invoice);
        ASSERT_TRUE(screen);
        settle();
        EXPECT_EQ(label(screen, "purchaseProductsTitle"), QString(c.title));
        EXPECT_EQ(label(screen, "viewDueDate"), QString(c.due));
        EXPECT_EQ(label(screen, "viewDeliveryDate"), "-");
        EXPECT_EQ(label(screen, "statusPill"), "Is Not Uploaded");
        EXPECT_EQ(label(screen, "viewSupplier"), "Coffee House");
        EXPECT_EQ(label(screen, "viewBranch"), "Main");
        auto* lines = screen->findChild<PurchaseInvoiceProductsView*>();
        ASSERT_TRUE(lines);
        EXPECT_EQ(lines->linesModel()->rowCount(), c.invoice.items.size());
        host.reset();
    }
}

TEST_F(DisplayScreenTest, TheDesktopSharesAndAnUploadedInvoiceSaysSo) {
    // The last argument, 77, marks the invoice as uploaded; D-1 above was stored without it and
    // reads as not uploaded.
    const PurchaseInvoiceModel invoice = stored("D-9", 1, 1, test::local(2025, 3, 5, 9), 10, 77);
    auto* screen = display(kDesktop, invoice);
    ASSERT_TRUE(screen);
    EXPECT_EQ(label(screen, "statusPill"), "Is Uploaded");
    // This button depends on the layout: it shares on a desktop and prints on a phone.
    click(screen->otherButton());
    ASSERT_TRUE(test::waitUntil([&] { return !share->files.isEmpty(); }));
    EXPECT_EQ(share->files, QStringList{"purchase_PI-7-1.pdf"});
}

TEST_F(DisplayScreenTest, ThePhonePrintsAskingForThePaper) {
    const PurchaseInvoiceModel invoice = stored("D-3");
    int asked = 0;
    auto& hooks = InvoicePrintHelper::hooks();
    // The hooks outlive this test. The replacement refers to the local counter, so the old one
    // must be back before the test returns.
    const auto saved = hooks.choosePaper;
    hooks.choosePaper = [&]() -> QCoro::Task<std::optional<InvoicePrintPaperType>> {
        ++asked;
        co_return std::nullopt;
    };
    auto* screen = display(kPhone, invoice);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->otherButton()->label()->text(), "Print");
    click(screen->otherButton());
    // EXPECT lets the test go on to put the hook back even when the wait fails.
    EXPECT_TRUE(test::waitUntil([&] { return asked == 1; }));
    hooks.choosePaper = saved;
}

// A supplier's invoice number is typed by people (here, or on another device
// and downloaded): the list's rows and the display draw it as its characters,
// on both layouts, and an <img> in it reads no file.
TEST_F(ListScreenTest, ATypedInvoiceNumberShowsAsItsCharactersInTheListAndTheDisplay) {
    test::TypedNames typed;
    std::vector<PurchaseInvoiceModel> invoices;
    // Each typed text becomes the number of its own invoice, and the models are kept for the
    // display half below.
    for (const auto& name : typed.names()) invoices.push_back(stored(name.text));
    for (QSize size : {kDesktop, kPhone}) {
        open(size, listDesc(), PurchaseInvoicesRoute());
        auto* screen = list();
        loaded(screen);
        // grab() paints the whole screen now, so a picture that a label would load is asked for
        // here, before the final check.
        screen->grab();
        for (const auto& name : typed.names())
            test::expectNameShownAsText(screen, name.text,
                                        QStringLiteral("list: ") + QLatin1String(name.kind));
        host.reset();
    }
    for (const PurchaseInvoiceModel& invoice : invoices) {
        for (QSize size : {kDesktop, kPhone}) {
            open(size, std::make_shared<DisplayPurchaseInvoiceScreenDesc>(invoice),
                 DisplayPurchaseInvoiceRoute(invoice));
            auto* screen = waitShown<DisplayPurchaseInvoiceScreen>();
            ASSERT_TRUE(screen);
            settle();
            screen->grab();
            test::expectNameShownAsText(screen, invoice.supplierInvoiceNumber,
                                        QStringLiteral("display"));
            host.reset();
        }
    }
    // Read last, after the list and each display have been painted in both sizes.
    EXPECT_FALSE(typed.pictureOpened());
}

// ---- pictures ----------------------------------------------------------------

TEST_F(ListScreenTest, EveryScreenRendersInBothLanguagesAndSizes) {
    // One invoice is uploaded and the other is not. The second also has an added line, a delivery
    // date and a number with a slash and a colon, so the pictures cover both upload states and a
    // fuller display.
    const PurchaseInvoiceModel a = stored("INV-7", 1, 1, test::local(2025, 3, 4, 9), 300, 12);
    PurchaseInvoiceModel b = stored("SUP/2024:01", 2, 2, test::local(2025, 3, 5, 10), 42.5);
    b.items << a.items.front();
    b.paymentDetails.productDeliveryDate = test::local(2025, 3, 9);
    // Three screens in two languages and two sizes give 12 pictures; the empty list adds 4 more.
    // Each host is reset before the next window opens.
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : {kDesktop, kPhone}) {
            open(size, listDesc(), PurchaseInvoicesRoute());
            auto* screen = list();
            ASSERT_TRUE(test::waitUntil([&] { return screen->rows().size() == 2; }));
            render(host.get(), QStringLiteral("list_rows"));
            host.reset();

            open(size, std::make_shared<DisplayPurchaseInvoiceScreenDesc>(b),
                 DisplayPurchaseInvoiceRoute(b));
            ASSERT_TRUE(waitShown<DisplayPurchaseInvoiceScreen>());
            render(host.get(), QStringLiteral("display"));
            host.reset();

            open(size, formDesc(), CreationPurchaseInvoiceRoute());
            auto* form = waitShown<CreationPurchaseInvoiceScreen>();
            ASSERT_TRUE(form);
            ASSERT_TRUE(test::waitUntil([&] { return !form->cubit()->branches().isEmpty(); }));
            form->cubit()->addProduct(product(QStringLiteral("Cake")));
            form->cubit()->addProductWithVariable(product(QStringLiteral("Tea")),
                                                  product(QStringLiteral("Tea")).vars[1]);
            render(host.get(), QStringLiteral("form_lines"));
            host.reset();
        }
    }
    // The table is emptied while no window is open, so the lists opened below load no rows.
    sql(QStringLiteral("DELETE FROM purchase_invoices"));
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : {kDesktop, kPhone}) {
            open(size, listDesc(), PurchaseInvoicesRoute());
            auto* screen = list();
            ASSERT_TRUE(test::waitUntil([&] { return screen->emptyState() != nullptr; }));
            render(host.get(), QStringLiteral("list_empty"));
            host.reset();
        }
    }
}

}  // namespace
}  // namespace purchasetest
