/*
 * Drives inventory counts and stock transfers through the program's own widgets, from the sidebar
 * or the phone's drawer down to the rows left in the database. A test signs in, seeds stock and
 * opens a screen, then alternates presses with waits: a press starts work that ends later, so the
 * cubit or the screen is watched until it shows the result. Widgets are looked up by key or
 * variable id among those visible at that moment, because a redraw may replace them. Results are
 * checked in what the widgets show, what the cubit holds and what the tables store.
 */
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/inventory/controller/inventory_cubit.h"
#include "app/presentation/inventory/controller/stock_transfer_cubit.h"
#include "app/presentation/inventory/screens/inventory_screen.h"
#include "app/presentation/inventory/screens/stock_transfer_screen.h"
#include "app/presentation/inventory/widgets/counting_widgets.h"
#include "inventory_fixture.h"
#include "shell/shell_fixture.h"
#include "support/worker_hold.h"

namespace inventorytest {
namespace {

using shelltest::click;
using shelltest::settle;

// The program's root and shell, signed in as the demo tenant's cashier, whose
// device holds two branches of the cashier and their products.
class InventoryRoadTest : public shelltest::ShellTest {
protected:
    // Runs after signIn and before a screen is opened, so that the screen's first load already
    // finds these rows.
    void seedStock() {
        // The literals hold Arabic names, so they are decoded as UTF-8; each statement is awaited,
        // which keeps them in order.
        auto sql = [this](const char* statement) {
            test::await(db->execute(QString::fromUtf8(statement)));
        };
        // Replaces whatever rows already have these ids, so names and active flags are known
        // whatever signing in left behind.
        sql("INSERT OR REPLACE INTO branches (id, name, active) VALUES (1, 'Main', 1), "
            "(2, 'North', 1)");
        sql("INSERT OR IGNORE INTO branch_employees (branch_id, employee_id) VALUES (1, 1), "
            "(2, 1)");
        sql("INSERT OR REPLACE INTO products (id, name_ar, name_en, barcode, category_id, "
            "unit_measure_id, is_available_for_purchase) VALUES (1, 'شاي', 'Tea', 'B1', 1, 1, 1), "
            "(2, 'قهوة', 'Coffee', 'B2', 1, 1, 1)");
        // Stock belongs to a variable in one branch: Tea has 11, 12 and 13 in Main and 14 in
        // North, Coffee only 21 in Main. The tests rely on the 12.5 of variable 12 and on the ids.
        sql("INSERT OR REPLACE INTO product_variables (id, product_id, branch_id, name_ar, "
            "name_en, stock_quantity, price_details) VALUES "
            "(11, 1, 1, 'شاي صغير', 'Tea small', 50, '[]'), "
            "(12, 1, 1, 'شاي كبير', 'Tea large', 12.5, '[]'), "
            "(13, 1, 1, 'علبة شاي', 'Tea box', 5, '[]'), "
            "(14, 1, 2, 'شاي صغير', 'Tea small', 9, '[]'), "
            "(21, 2, 1, 'قهوة', 'Coffee', 7, '[]')");
        LocalSettingModel::Changes off;
        off.autoUploadToApi = false;
        test::await(configRepo->updateSetting(off));
    }
    // Matches the key on visible widgets only, since a hidden page may carry the same key. Gives
    // null when none is visible, so check the result before using it where the widget may be
    // missing.
    template <typename W>
    W* shown(const QString& key) {
        for (W* w : root->findChildren<W*>())
            if (w->property("key").toString() == key && w->isVisible()) return w;
        return nullptr;
    }
    // Asks onTop first and falls back to the shell's content, so one call serves a screen opened
    // as a page of its own and one placed inside the shell. Null when neither holds a W.
    template <typename W>
    W* screenOnTop() {
        if (W* w = onTop<W>()) return w;
        return shell && shell->content() ? shell->content()->findChild<W*>() : nullptr;
    }
    // Null also when the tile exists but is hidden, which lets the tests use it both to wait for a
    // tile and to check that it is gone.
    ProductVariableTile* tileOf(qint64 variableId) {
        for (auto* tile : root->findChildren<ProductVariableTile*>())
            if (tile->variableId() == variableId && tile->isVisible()) return tile;
        return nullptr;
    }
    // The texts in the order they were recorded; tests clear toasts first so that an exact list
    // can be compared.
    QStringList toastTexts() const {
        QStringList out;
        for (const auto& toast : toasts) out << toast.text;
        return out;
    }
    Rows rows(const QString& statement) { return test::await(db->query(statement)); }
    // Signs in with stock in place and opens the sidebar's entry, loaded.
    template <typename Screen, typename Loaded>
    Screen* openFromSidebar(const QString& name) {
        // The order matters: seeding needs the signed-in database, and the click makes the screen
        // load, so stock added later could be missed.
        signIn();
        seedStock();
        click(entry(name));
        auto* screen = screenOnTop<Screen>();
        // Waits for the cubit to reach the Loaded state. The word template is required because the
        // type of screen depends on a template parameter.
        if (!screen || !test::waitUntil([&] { return screen->cubit()->template is<Loaded>(); })) {
            // ADD_FAILURE with a null return, as the ASSERT macros only work in functions
            // returning void; callers assert on the pointer to stop the test.
            ADD_FAILURE() << "the screen of " << name.toStdString() << " did not load";
            return nullptr;
        }
        settle();
        return screen;
    }
};

TEST_F(InventoryRoadTest, ACountFromTheSidebarToItsClose) {
    auto* screen = openFromSidebar<InventoryScreen, InventoryLoaded>(QStringLiteral("Inventory"));
    ASSERT_TRUE(screen);
    EXPECT_TRUE(entry(QStringLiteral("Inventory"))->selected());

    auto* branch = shown<CustomDropList>(QStringLiteral("inventoryBranch"));
    ASSERT_TRUE(branch);
    // pick takes a position, not an id: position 1 is North, whose id is 2.
    branch->pick(1);
    settle();
    EXPECT_EQ(screen->cubit()->selectedBranch()->id, 2);
    // Looked up again instead of reusing branch, so the test does not depend on the drop list
    // surviving the redraw. It goes back to Main, where the variables counted below are.
    shown<CustomDropList>(QStringLiteral("inventoryBranch"))->pick(0);
    settle();
    toasts.clear();
    // The second press finds the button busy and only asks to wait; the
    // worker is held, so the start surely runs then.
    test::WorkerHold hold(*db);
    shown<PrimaryButton>(QStringLiteral("startInventorySession"))->tap();
    // Redrawn busy but not yet painted: the old button has left the tree.
    auto* busy = byKey<PrimaryButton>(root, QStringLiteral("startInventorySession"));
    // byKey was used because it ignores visibility; shown could pass over a button that is not on
    // screen yet.
    ASSERT_TRUE(busy);
    EXPECT_TRUE(busy->params().isLoading);
    busy->tap();
    // Must come before the wait below: the start cannot finish while the worker is held.
    hold.release();
    ASSERT_TRUE(test::waitUntil([&] { return screen->sessionScreen() != nullptr; }));
    settle();
    // The request to wait comes first because it was raised while the worker was held, and the
    // start's own toast only after the release.
    EXPECT_EQ(toastTexts(), (QStringList{"Please wait for processing", "Start Inventory Session"}));
    // One row shows that the second press did not start a second session.
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM inventory_sessions")).size(), 1u);

    auto* search = shown<CustomTextFormField>(QStringLiteral("inventoryProductSearch"));
    ASSERT_TRUE(search);
    search->lineEdit()->setFocus();
    QTest::keyClicks(search->lineEdit(), QStringLiteral("Tea"));
    // One product, not three: Tea's three variables are tiles of the same product.
    ASSERT_TRUE(test::waitUntil([&] { return screen->cubit()->products().size() == 1; }));
    settle();
    // Typing was never interrupted by the redraws it caused: the field is
    // the same one.
    EXPECT_EQ(search->lineEdit()->text(), "Tea");
    EXPECT_EQ(shown<CustomTextFormField>(QStringLiteral("inventoryProductSearch")), search);
    const std::pair<qint64, const char*> tiles[] = {
        {11, "Tea small"}, {12, "Tea large"}, {13, "Tea box"}};
    for (const auto& [id, name] : tiles) {
        ProductVariableTile* tile = tileOf(id);
        ASSERT_TRUE(tile) << id;
        EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("variableName"))->text(), name);
        EXPECT_EQ(tile->findChild<QLabel*>(QStringLiteral("productTitle"))->text(), "Tea");
    }
    // Coffee is in the same branch, so only the search can have removed its tile.
    EXPECT_FALSE(tileOf(21));

    click(tileOf(12));
    auto* quantity = shown<CustomTextFormField>(QStringLiteral("countCardQuantity"));
    ASSERT_TRUE(quantity);
    // The card opens with the variable's stock, 12.5, and one press of plus adds 1 to make 13.5.
    EXPECT_EQ(quantity->lineEdit()->text(), "12.5");
    click(shown<QWidget>(QStringLiteral("countCardPlus")));
    EXPECT_EQ(screen->cubit()->quantityController()->text(), "13.5");
    click(shown<PrimaryButton>(QStringLiteral("countCardSave")));
    ASSERT_TRUE(test::waitUntil([&] { return screen->cubit()->countedItemsCount() == 1; }));
    settle();
    // A successful save closes the card, so its quantity field is no longer visible.
    EXPECT_FALSE(shown<CustomTextFormField>(QStringLiteral("countCardQuantity")));
    // The label is checked for null before its text is read; the tile is looked up anew after the
    // save.
    ASSERT_TRUE(tileOf(12)->newQuantityLabel());
    EXPECT_EQ(tileOf(12)->newQuantityLabel()->text(), "New Quantity: 13.5");
    EXPECT_EQ(screen->sessionScreen()->countedModel()->rowCount(), 1);
    EXPECT_TRUE(screen->sessionScreen()->countedView()->isVisible());

    toasts.clear();
    click(shown<PrimaryButton>(QStringLiteral("endSession")));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->cubit()->activeSession().has_value(); }));
    settle();
    EXPECT_EQ(toastTexts(), QStringList{"Session Closed Successfully"});
    auto* startAgain = shown<PrimaryButton>(QStringLiteral("startInventorySession"));
    ASSERT_TRUE(startAgain);
    // Free for the next count, without leaving the page.
    EXPECT_FALSE(startAgain->params().isLoading);
    const Rows stored =
        rows(QStringLiteral("SELECT status, end_date IS NOT NULL AS ended "
                            "FROM inventory_sessions"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["status"], "closed");
}

// A count below 0 typed in either digit set is refused with its reason;
// it is never stored without its sign.
TEST_F(InventoryRoadTest, ACountBelowZeroIsRefused) {
    auto* screen = openFromSidebar<InventoryScreen, InventoryLoaded>(QStringLiteral("Inventory"));
    ASSERT_TRUE(screen);
    click(shown<PrimaryButton>(QStringLiteral("startInventorySession")));
    // Two waits, because the session screen can be there before its products have loaded as tiles.
    ASSERT_TRUE(test::waitUntil([&] { return screen->sessionScreen() != nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return tileOf(12) != nullptr; }));
    settle();
    // The second text is a plain minus followed by the Arabic-Indic digit three; both must end up
    // as "-3".
    for (const QString& typed : {QStringLiteral("-3"), QString::fromUtf8("-٣")}) {
        SCOPED_TRACE(typed.toStdString());
        click(tileOf(12));
        auto* quantity = shown<CustomTextFormField>(QStringLiteral("countCardQuantity"));
        ASSERT_TRUE(quantity);
        // The field already holds the stock, so the selection makes the first key replace it;
        // otherwise the minus would join the 12.5.
        quantity->lineEdit()->selectAll();
        // Each key as the keyboard sends it, with the text it types.
        for (QChar ch : typed) {
            // digitValue is 3 for both forms of the digit, giving Key_3, and -1 for the minus,
            // giving Key_Minus. The event's text keeps the character as typed, so the field still
            // receives the Arabic digit.
            QKeyEvent key(QEvent::KeyPress, ch.digitValue() >= 0 ? Qt::Key_0 + ch.digitValue() : Qt::Key_Minus,
                          Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(quantity->lineEdit(), &key);
        }
        EXPECT_EQ(screen->cubit()->quantityController()->text(), "-3");
        // Cleared on each pass, so the second refusal has to raise its own toast.
        toasts.clear();
        click(shown<PrimaryButton>(QStringLiteral("countCardSave")));
        settle();
        EXPECT_EQ(toastTexts(), QStringList{"A quantity cannot be below 0"});
        // The refusal leaves nothing behind, neither in the cubit's count nor, below, in the
        // table.
        EXPECT_EQ(screen->cubit()->countedItemsCount(), 0);
        EXPECT_EQ(rows(QStringLiteral("SELECT id FROM inventory_session_items")).size(), 0u);
    }
}

TEST_F(InventoryRoadTest, OnAPhoneTheCountTabsFollowTheSaves) {
    // A narrow window, where the sidebar is reached through the bottom navigation's centre button
    // and the screen opens as its own route.
    signIn({400, 800});
    seedStock();
    click(shell->bottomNavigation()->centreButton());
    click(shell->drawerSidebar()->item(QStringLiteral("Inventory")));
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("InventoryRoute"); }));
    auto* screen = screenOnTop<InventoryScreen>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::waitUntil([&] { return screen->cubit()->is<InventoryLoaded>(); }));
    settle();
    click(shown<PrimaryButton>(QStringLiteral("startInventorySession")));
    ASSERT_TRUE(test::waitUntil([&] { return screen->sessionScreen() != nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return tileOf(11) != nullptr; }));
    settle();
    // Reads the button afresh on each call, so the title is the current one. The cast is unchecked
    // and relies on the tab at index 1 being a PrimaryButton.
    auto tabTitle = [&] {
        return static_cast<PrimaryButton*>(screen->sessionScreen()->tabButtons()[1])
            ->label()
            ->text();
    };
    EXPECT_EQ(tabTitle(), "Counted products (0)");
    for (qint64 id : {11, 21}) {
        click(tileOf(id));
        click(shown<PrimaryButton>(QStringLiteral("countCardSave")));
        // Each save is awaited before the next tile is clicked, so the two counts cannot overlap.
        ASSERT_TRUE(
            test::waitUntil([&] { return screen->cubit()->countedQuantityFor(id).has_value(); }));
        settle();
    }
    EXPECT_EQ(tabTitle(), "Counted products (2)");
    click(screen->sessionScreen()->tabButtons()[1]);
    EXPECT_EQ(screen->sessionScreen()->tabs()->currentIndex(), 1);
    EXPECT_EQ(screen->sessionScreen()->countedModel()->rowCount(), 2);
    EXPECT_TRUE(screen->sessionScreen()->countedView()->isVisible());
}

TEST_F(InventoryRoadTest, ATransferFromTheSidebarToItsDisplay) {
    auto* screen = openFromSidebar<StockTransferScreen, StockTransferLoaded>(QStringLiteral("Stock Transfer"));
    ASSERT_TRUE(screen);
    shown<CustomDropList>(QStringLiteral("transferFromBranch"))->pick(0);
    shown<CustomDropList>(QStringLiteral("transferToBranch"))->pick(1);
    settle();
    auto* notes = shown<CustomTextFormField>(QStringLiteral("transferNotes"));
    ASSERT_TRUE(notes);
    // The field wraps either a multi-line or a single-line editor. Both are cast to QWidget
    // because the two branches of the conditional need a common type.
    QTest::keyClicks(notes->textEdit() ? static_cast<QWidget*>(notes->textEdit())
                                       : static_cast<QWidget*>(notes->lineEdit()),
                     QStringLiteral("Shelf"));
    click(shown<PrimaryButton>(QStringLiteral("startStockTransfer")));
    ASSERT_TRUE(test::waitUntil([&] { return screen->form() != nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return tileOf(11) != nullptr; }));
    settle();
    click(tileOf(11));
    click(shown<QWidget>(QStringLiteral("countCardPlus")));
    click(shown<PrimaryButton>(QStringLiteral("countCardSave")));
    ASSERT_TRUE(test::waitUntil([&] { return screen->cubit()->transferItems().size() == 1; }));
    settle();
    // One press of plus ends at 2, not 51, so a transfer's card does not start from the stock of
    // 50 as a count's card would.
    EXPECT_EQ(screen->cubit()->transferQuantityFor(11), Num(2.0));
    toasts.clear();
    click(shown<PrimaryButton>(QStringLiteral("submitStockTransfer")));
    // The form goes away once the request is submitted, which brings the start button back.
    ASSERT_TRUE(test::waitUntil([&] { return screen->form() == nullptr; }));
    settle();
    EXPECT_EQ(toastTexts(), QStringList{"Transfer request submitted"});
    auto* startAgain = shown<PrimaryButton>(QStringLiteral("startStockTransfer"));
    ASSERT_TRUE(startAgain);
    EXPECT_FALSE(startAgain->params().isLoading);
    const qint64 id = screen->cubit()->transfersPage().items.front().id;
    auto* row = shown<RowTable>(QStringLiteral("transferRow_%1").arg(id));
    ASSERT_TRUE(row);
    // Triggers the row's first action directly, without opening the menu; it leads to the
    // transfer's display.
    row->actionsCell()->menu()->actions().first()->trigger();
    settle();
    auto* display = screenOnTop<DisplayStockTransferScreen>();
    ASSERT_TRUE(display);
    ASSERT_TRUE(test::waitUntil([&] { return !display->isLoading(); }));
    EXPECT_EQ(display->items().size(), 1);
    // The display still belongs to the Stock Transfer entry, which stays selected in the sidebar.
    EXPECT_TRUE(entry(QStringLiteral("Stock Transfer"))->selected());
    const Rows stored = rows(QStringLiteral("SELECT code, status, notes FROM stock_transfers"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["status"], "submitted");
    EXPECT_EQ(stored[0]["notes"], "Shelf");
}

TEST_F(InventoryRoadTest, OnAPhoneASubmittedTransferOpensItsDisplayPage) {
    signIn({400, 800});
    seedStock();
    // Inserted before the screen opens, and with no items of its own, which the last check relies
    // on.
    test::await(db->execute(QStringLiteral(
        "INSERT INTO stock_transfers (employee_id, from_branch_id, to_branch_id, transfer_date, "
        "status, code) VALUES (1, 1, 2, '2025-03-04T10:00:00.000', 'submitted', 'ST-9-1')")));
    click(shell->bottomNavigation()->centreButton());
    click(shell->drawerSidebar()->item(QStringLiteral("Stock Transfer")));
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("StockTransferRoute"); }));
    auto* screen = screenOnTop<StockTransferScreen>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::waitUntil([&] { return screen->cubit()->is<StockTransferLoaded>(); }));
    settle();
    QFrame* card = nullptr;
    // Cards are found by object name and hidden ones skipped; with a single transfer stored, one
    // visible card is expected.
    for (auto* frame : root->findChildren<QFrame*>(QStringLiteral("transferSummaryCard")))
        if (frame->isVisible()) card = frame;
    ASSERT_TRUE(card);
    click(card);
    ASSERT_TRUE(
        test::waitUntil([&] { return top() == QStringLiteral("DisplayStockTransferRoute"); }));
    auto* display = screenOnTop<DisplayStockTransferScreen>();
    ASSERT_TRUE(display);
    // Loading has to end first, since a list not yet filled would also be empty and prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return !display->isLoading(); }));
    EXPECT_TRUE(display->items().isEmpty());
}

}  // namespace
}  // namespace inventorytest
