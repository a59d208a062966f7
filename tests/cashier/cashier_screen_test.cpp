/*
 * Drives the real cashier screen with clicks and key events and reads the outcome from its
 * widgets, its cubit, the toasts and the saved carts. The screen tests seed products or carts,
 * open the cashier and then act; posted events are covered by settle(), while answers that take
 * time are awaited with test::waitUntil. The super market tests add a repository whose answers
 * wait at gates, so that scans can be typed while the categories or one look-up are still under
 * way. Parameterised groups repeat the same steps over scanner speeds, focus places, languages and
 * window sizes.
 */
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>

#include "app/navigation/ui/navigation.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/cashier/dialogs/select_variable_dialog.h"
#include "app/presentation/cashier/screens/shopping_cart_screen.h"
#include "app/presentation/cashier/widgets/cart_views.h"
#include "app/presentation/cashier/widgets/product_details_dialog.h"
#include "app/presentation/cashier/widgets/products_grid_view.h"
#include "app/presentation/cashier/widgets/super_market_view.h"
#include "app/presentation/cashier/widgets/top_bars.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/cart_local_service.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "cashier_screen_fixture.h"
#include "support/log_capture.h"
#include "support/test_gate.h"

namespace cashier_test {
namespace {

QLineEdit* lineOf(CustomTextFormField* field) { return field ? field->lineEdit() : nullptr; }

// Looks at the topmost panel alone: first the panel itself, then its children. The second step
// finds a SelectVariableDialog that a phone shows inside a BottomSheetFrame; a W lying under
// another dialog is not found.
template <typename W>
W* topDialog(const AppRoot* root) {
    QWidget* panel = root->dialogs()->topPanel();
    if (!panel) return nullptr;
    if (auto* w = qobject_cast<W*>(panel)) return w;
    return panel->findChild<W*>();
}

class CashierScreenKeys : public CashierScreenTest {
protected:
    // Tea and coffee differ in the last digit of the barcode, and the cake's last argument puts it
    // in category 2. "Te" and "Co" match one name apiece, which the searches below count on.
    void SetUp() override {
        CashierScreenTest::SetUp();
        sellable(1, "Tea", "100000001");
        sellable(2, "Coffee", "100000002");
        sellable(3, "Cake", "200000003", 10, 10, 8, 1, false, 2);
    }
    QLineEdit* search() const { return lineOf(screen->desktopTopBar()->searchField()); }
};

TEST_F(CashierScreenKeys, AScannedBarcodeFillsTheSearchAndListsItsProduct) {
    ASSERT_TRUE(openCashier());
    EXPECT_EQ(screen->desktopGrid()->model()->rowCount(), 3);
    // The screen itself holds the focus, not a field, so a scanner's keys are gathered without a
    // tap first. The same check at the end shows that a finished scan leaves it ready for the
    // next.
    EXPECT_EQ(QApplication::focusWidget(), screen);
    keys(QStringLiteral("100000001"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitForSearch(QStringLiteral("100000001")));
    settle();
    EXPECT_EQ(search()->text(), "100000001");
    ASSERT_EQ(screen->desktopGrid()->model()->rowCount(), 1);
    EXPECT_EQ(c().products()[0].id, 1);
    EXPECT_EQ(QApplication::focusWidget(), screen);
}

TEST_F(CashierScreenKeys, TheSearchFieldSearchesLettersAndCollectsDigits) {
    ASSERT_TRUE(openCashier());
    search()->setFocus();
    QTest::keyClicks(search(), QStringLiteral("Te"));
    ASSERT_TRUE(waitForSearch(QStringLiteral("Te")));
    EXPECT_EQ(c().products().size(), 1);

    // Digits go to the end whatever the caret, and search nothing.
    search()->setCursorPosition(1);
    // The caret stands after the T, so an ordinary insert would give "T42e". The digits land at
    // the end of the field and of the cubit's text, while lastSearch() stays "Te" until a key such
    // as Enter asks for the search.
    keys(QStringLiteral("42"), search());
    EXPECT_EQ(search()->text(), "Te42");
    EXPECT_EQ(c().searchText().text(), "Te42");
    EXPECT_EQ(c().lastSearch(), "Te");

    // Two Backspaces bring "Te42" back to "Te". Tab would by Qt's default move the focus on; here
    // the field has to keep it.
    QTest::keyClick(search(), Qt::Key_Backspace);
    QTest::keyClick(search(), Qt::Key_Backspace);
    QTest::keyClick(search(), Qt::Key_Tab);
    ASSERT_TRUE(waitForSearch(QStringLiteral("Te")));
    EXPECT_EQ(QApplication::focusWidget(), search());

    search()->clear();
    QTest::keyClicks(search(), QStringLiteral("Co"));
    ASSERT_TRUE(waitForSearch(QStringLiteral("Co")));
    // The digit waits in the field as before; the keypad's Enter then searches "Co1", which no
    // seeded name or barcode contains, so the list is empty.
    keys(QStringLiteral("1"), search());
    QTest::keyClick(search(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitForSearch(QStringLiteral("Co1")));
    EXPECT_TRUE(c().products().isEmpty());
}

TEST_F(CashierScreenKeys, KeypadDigitsCountAsDigitsAndLettersPassOn) {
    ASSERT_TRUE(openCashier());
    QTest::keyClick(screen, Qt::Key_2, Qt::KeypadModifier);
    QTest::keyClick(screen, Qt::Key_0, Qt::KeypadModifier);
    QTest::keyClick(screen, Qt::Key_A);
    EXPECT_EQ(c().searchText().text(), "20");
    EXPECT_EQ(cashierKeyOf(Qt::Key_A, {}).kind, CashierKey::Kind::other);
    EXPECT_EQ(cashierKeyOf(Qt::Key_Enter, Qt::KeypadModifier).kind, CashierKey::Kind::keypadEnter);
    EXPECT_EQ(cashierKeyOf(Qt::Key_7, Qt::KeypadModifier).digit, 7);
}

TEST_F(CashierScreenKeys, TypedCodesNeverReachTheLog) {
    ASSERT_TRUE(openCashier());
    test::LogCapture log;
    keys(QStringLiteral("4006381333931"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitForSearch(QStringLiteral("4006381333931")));
    EXPECT_FALSE(log.lines().join(u'\n').contains(QStringLiteral("4006381333931")));
    // One log line per key, naming its kind and not its value: the code has 13 digits, so at least
    // 13 such lines.
    EXPECT_GE(log.count(QStringLiteral("CashierCubit: Key handled: digit")), 13);
}

class CashierScreenCarts : public CashierScreenTest {};

TEST_F(CashierScreenCarts, ClosingATabAsksFirstEvenForAnEmptyCart) {
    // The hour tells the carts apart later: cartAt(10) is the one whose openAt reads ten o'clock.
    // Saving them before openCashier gives the screen two tabs to start with.
    test::await(get<CashierRepository>()->saveCarts({cartAt(9), cartAt(10)}));
    ASSERT_TRUE(openCashier());
    auto tabs = screen->desktopTopBar()->tabs();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_TRUE(tabs[0]->isSelected());
    click(tabs[1]);
    EXPECT_EQ(c().selectedCart()->openAt, test::local(2025, 3, 5, 10));
    // Read again after the click: the bar may have built new tab widgets for the change, and the
    // old pointers would then dangle.
    tabs = screen->desktopTopBar()->tabs();
    EXPECT_TRUE(tabs[1]->isSelected());

    // The tab being closed is the one not selected. Cancelling keeps both carts; confirming
    // removes the nine o'clock cart, and the selection stays on the ten o'clock one, now at index
    // 0.
    click(tabs[0]->closeIcon());
    auto* question = topDialog<ConfirmDialog>(root);
    ASSERT_TRUE(question);
    render(window.get(), QStringLiteral("close_cart_confirmation"));
    click(question->cancelButton());
    EXPECT_TRUE(test::waitUntil([&] { return !root->dialogs()->hasDialog(); }));
    EXPECT_EQ(c().carts().size(), 2);

    click(screen->desktopTopBar()->tabs()[0]->closeIcon());
    question = topDialog<ConfirmDialog>(root);
    ASSERT_TRUE(question);
    click(question->confirmButton());
    ASSERT_TRUE(test::waitUntil([&] { return c().carts().size() == 1; }));
    EXPECT_EQ(c().selectedCart()->openAt, test::local(2025, 3, 5, 10));

    click(screen->desktopTopBar()->newCartButton());
    EXPECT_EQ(c().carts().size(), 2);
    EXPECT_EQ(screen->desktopTopBar()->tabs().size(), 2);
    EXPECT_TRUE(screen->desktopTopBar()->tabs()[0]->isSelected());
}

TEST_F(CashierScreenCarts, TopBarActions) {
    ASSERT_TRUE(openCashier());
    click(screen->desktopTopBar()->sessionInvoicesButton());
    EXPECT_EQ(invoicesOpened, 1);
    click(screen->desktopTopBar()->addServiceButton());
    EXPECT_TRUE(toasted(ToastKind::warning, "The 'Add Service' feature is not available yet."));
    // Counted from here rather than from zero, since the sessions page lies below. Tables adds
    // one, pop takes it off again, and leaving removes the cashier itself: pages + 1, pages, pages
    // - 1.
    const int pages = nav->pageCount();
    click(screen->desktopTopBar()->tablesButton());
    ASSERT_TRUE(test::waitUntil([&] { return nav->pageCount() == pages + 1; }));
    EXPECT_EQ(nav->topRoute()->name, QStringLiteral("TablesRoute"));
    ContextExtentions::pop(screen);
    ASSERT_TRUE(test::waitUntil([&] { return nav->pageCount() == pages; }));
    click(screen->desktopTopBar()->leaveButton());
    EXPECT_TRUE(test::waitUntil([&] { return nav->pageCount() == pages - 1; }));
}

TEST_F(CashierScreenCarts, WithoutASessionTheScreenStaysEmptyAndQuiet) {
    // A product is seeded so that the empty grid below comes from the closed session and not from
    // an empty catalogue.
    sellable(1, "Tea", "100000001");
    closeSession(3);
    // openCashier waits for CashierProducts, which this case does not reach, so the route is
    // pushed by hand and the wait is for CashierError. The error shows as empty tabs, chips and
    // grid, without a toast.
    detach(nav->push(CashierRoute(makeRouteCallback([] {}))), QStringLiteral("test"));
    settle();
    screen = nav->topPage()->findChild<CashierScreen*>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::waitUntil([&] { return c().is<CashierError>(); }));
    settle();
    EXPECT_TRUE(screen->desktopTopBar()->tabs().isEmpty());
    EXPECT_TRUE(screen->desktopCategories()->chips().isEmpty());
    EXPECT_EQ(screen->desktopGrid()->model()->rowCount(), 0);
    EXPECT_TRUE(toasts.shown.empty());
}

class CashierScreenTiles : public CashierScreenTest {
protected:
    ProductsGridView* grid() const { return screen->desktopGrid(); }
    // A product's index in the cubit's list is also its row in the grid. Products on pages not
    // loaded yet give -1, which the callers stop at.
    int rowOf(qint64 productId) const {
        for (int i = 0; i < c().products().size(); ++i)
            if (c().products()[i].id == productId) return i;
        return -1;
    }
    void tapAdd(qint64 productId, ProductsGridView* view = nullptr) {
        view = view ? view : grid();
        const int row = rowOf(productId);
        ASSERT_GE(row, 0);
        // The button's rectangle is where the tile is drawn now, so the tile is scrolled into view
        // before the rectangle is asked for; a click outside the viewport would miss it.
        view->scrollTo(view->model()->index(row, 0));
        click(view->viewport(), view->addButtonRect(row).center());
    }
    // Does not scroll as tapAdd does, so the tile has to be in view already.
    void tapInfo(qint64 productId) {
        const int row = rowOf(productId);
        ASSERT_GE(row, 0);
        click(grid()->viewport(), grid()->infoRect(row).center());
    }
};

TEST_F(CashierScreenTiles, TilesShowPriceAndStockAndAddAsTheirProductAllows) {
    sellable(1, "Tea", "100000001", 2.7);
    // Written straight to the table, because a product without variables is left out by the
    // repository and so cannot be tapped. The bare ProductModel below takes its place to reach the
    // code for that case.
    test::await(db->insert(QStringLiteral("products"), Json{{"id", 2}, {"name_ar", "Bare"}, {"name_en", "Bare"},
                                                             {"barcode", "5"}, {"category_id", 1}, {"unit_measure_id", 1}}));
    ASSERT_TRUE(openCashier());
    // The repository lists only products with variables in the branch.
    ASSERT_EQ(c().products().size(), 1);
    // 2.7 in stock shows as "2": the tile cuts the fraction off and does not round to 3.
    const ProductTileFigures tea = productTileFigures(c(), c().products()[0]);
    EXPECT_EQ(tea.stock, "2");
    ProductModel bare;
    bare.id = 2;
    const ProductTileFigures none = productTileFigures(c(), bare);
    EXPECT_EQ(none.price, 0);
    EXPECT_EQ(none.stock, "0");
    addProductFromTile(screen, screen->cubit(), bare);
    EXPECT_TRUE(toasted(ToastKind::warning, "This product has no variables"));
    EXPECT_TRUE(c().selectedCart()->items.isEmpty());

    tapAdd(1);
    tapAdd(1);
    ASSERT_EQ(c().selectedCart()->items.size(), 1);
    EXPECT_EQ(c().selectedCart()->items[0].quantity, 2);
    EXPECT_TRUE(c().isProductInCart(1));
}

TEST_F(CashierScreenTiles, AMultivariateProductAsksForItsVariableEvenWithOne) {
    sellable(7, "Shirt", "700000007", 8, 10, 8, 1, true);
    ASSERT_TRUE(openCashier());
    tapAdd(7);
    auto* dialog = topDialog<SelectVariableDialog>(root);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->chips().size(), 1);
    // A save announced meanwhile leaves the focus in the dialog.
    dialog->saveButton()->setFocus();
    test::await(c().saveCarts());
    settle();
    EXPECT_EQ(QApplication::focusWidget(), dialog->saveButton());
    test::LogCapture log;
    click(dialog->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return c().selectedCart()->items.size() == 1; }));
    // Variable ids follow from the product's: 7001 is the first of product 7, as 5002 further down
    // is the second of product 5.
    EXPECT_EQ(c().selectedCart()->items[0].varId, 7001);
    EXPECT_EQ(c().selectedCart()->items[0].quantity, 1);
    EXPECT_TRUE(log.has("SelectVariableDialog: Selected variable: Small, Id: 7001"));
}

TEST_F(CashierScreenTiles, ThePriceTypeOfTheCartRepricesTheTiles) {
    sellable(1, "Tea", "100000001", 5, 10, 8);
    ASSERT_TRUE(openCashier());
    // Taken before the mode and the price type change. Both figures come from the same product, so
    // the fall from the price seeded as 10 to the wholesale one seeded as 8 stems from those two
    // settings.
    const double retail = productTileFigures(c(), c().products()[0]).price;
    LocalSettingModel::Changes mode;
    mode.priceMode = PriceMode::variable;
    test::await(config->updateSetting(mode));
    c().updateCartPriceType(QStringLiteral("wholesale"));
    settle();
    const double wholesale = productTileFigures(c(), c().products()[0]).price;
    EXPECT_LT(wholesale, retail);
    EXPECT_DOUBLE_EQ(wholesale, c().products()[0].vars[0].priceByKey(QStringLiteral("wholesale")).totalPrice);
}

// The details' tobacco-tax fact under its fixed Arabic caption: a yes or no
// in the interface language, never the raw flag.
TEST(ProductDetailsFacts, TheTobaccoFlagReadsAsAWordOfTheLanguage) {
    struct Case {
        AppLocale locale;
        bool taxable;
        QString line;
    };
    // No fixture here, so the test sets the window size source and the language itself. Both
    // outlive the test and are put back at the end, or later tests would run in Arabic.
    setLayoutWindowSizeSource([] { return QSize(1920, 1080); });
    for (const Case& c : {Case{AppLocale::en, false, QStringLiteral("ضريبة التابغ: No")},
                          Case{AppLocale::en, true, QStringLiteral("ضريبة التابغ: Yes")},
                          Case{AppLocale::ar, false, QStringLiteral("ضريبة التابغ: لا")},
                          Case{AppLocale::ar, true, QStringLiteral("ضريبة التابغ: نعم")}}) {
        test::await(LocaleSettings::setLocale(c.locale));
        ProductModel product;
        product.id = 3;
        product.isTobaccoTaxable = c.taxable;
        ProductDetailsDialog details(product, false);
        ASSERT_EQ(details.factLines().size(), 3);
        EXPECT_EQ(details.factLines()[2]->text(), c.line);
    }
    setLayoutWindowSizeSource({});
    test::await(LocaleSettings::setLocale(AppLocale::en));
}

TEST_F(CashierScreenTiles, ScrollingNearTheEndAsksForOnePageAtATime) {
    manyProducts(120);
    ASSERT_TRUE(openCashier());
    // Pages hold 50: 120 products arrive as 50, 100 and 120 rows. The last page brings 20,
    // hasMore() turns false and page() stays 3, even after scrolling up and down once more.
    ASSERT_EQ(grid()->model()->rowCount(), 50);
    QScrollBar* bar = grid()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(test::waitUntil([&] { return grid()->model()->rowCount() == 100; }));
    // The rows are there, but the scroll bar's range may still be the old one; settling lets the
    // view lay out the new rows, so maximum() is the new end.
    settle();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(test::waitUntil([&] { return grid()->model()->rowCount() == 120; }));
    EXPECT_FALSE(c().hasMore());
    bar->setValue(0);
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(c().page(), 3);
}

TEST_F(CashierScreenTiles, ProductDetailsAddOrLeadToTheVariableChoice) {
    sellable(1, "Tea", "100000001");
    sellable(7, "Shirt", "700000007", 8, 10, 8, 2, true);
    // Written before the screen opens, as the products are read when it loads; the stored 15.0 is
    // shown as "15 %" without a decimal.
    sql(QStringLiteral("UPDATE products SET tax = 15.0 WHERE id = 1"));
    ASSERT_TRUE(openCashier());
    tapInfo(1);
    auto* details = topDialog<ProductDetailsDialog>(root);
    ASSERT_TRUE(details);
    ASSERT_EQ(details->factLines().size(), 3);
    EXPECT_EQ(details->factLines()[1]->text(), QStringLiteral("ضريبة: 15 %"));
    EXPECT_EQ(details->factLines()[2]->text(), QStringLiteral("ضريبة التابغ: No"));
    render(window.get(), QStringLiteral("product_details_dialog"));
    click(details->addButton());
    ASSERT_TRUE(test::waitUntil([&] { return !root->dialogs()->hasDialog(); }));
    ASSERT_EQ(c().selectedCart()->items.size(), 1);
    EXPECT_EQ(c().selectedCart()->items[0].quantity, 1);

    // The shirt has two variables, so its add button leads on to the choice. One dialog in the
    // count shows that the details were closed and not left underneath; closing the choice without
    // an answer adds nothing, so the tea stays the one line.
    tapInfo(7);
    details = topDialog<ProductDetailsDialog>(root);
    ASSERT_TRUE(details);
    click(details->addButton());
    ASSERT_TRUE(test::waitUntil([&] { return topDialog<SelectVariableDialog>(root) != nullptr; }));
    EXPECT_EQ(root->dialogs()->dialogCount(), 1);
    root->dialogs()->closeTop();
    ASSERT_TRUE(test::waitUntil([&] { return !root->dialogs()->hasDialog(); }));
    EXPECT_EQ(c().selectedCart()->items.size(), 1);
}

class CashierScreenCart : public CashierScreenTest {};

TEST_F(CashierScreenCart, TotalsFollowTheLinesAndTaxShowsOnlyWhenThere) {
    // Without tax a line is quantity × price, so the figures can be followed by hand, and the tax
    // row stays hidden.
    variablesTaxable = false;
    sellable(1, "Tea", "100000001", 5, 11.5);
    sellable(2, "Soap", "100000002", 0, 4);
    ASSERT_TRUE(openCashier());
    // 3 teas at 11.50 make 34.50 and a soap at 4 brings 38.50. With the soap at 2 and the tea at 1
    // it is 8 + 11.50 = 19.50. Whole sums print without decimals: 2 teas alone read "23".
    c().addVarToCartItem(c().products()[0], c().products()[0].vars[0], 3);
    settle();
    CashierDesktopCartView* cart = screen->desktopCart();
    EXPECT_FALSE(cart->taxRow()->isVisible());
    EXPECT_EQ(cart->countLabel()->text(), "3");
    EXPECT_EQ(cart->totalLabel()->text(), "34.50");
    c().addVarToCartItem(c().products()[1], c().products()[1].vars[0], 1);
    settle();
    EXPECT_EQ(cart->totalLabel()->text(), "38.50");
    // The arguments are line and quantity, not product id. The call takes 2 for a soap with no
    // stock; the stock limit shows up at the plus button below.
    c().updateCartItemQuantity(1, 2);
    c().updateCartItemQuantity(0, 1);
    settle();
    EXPECT_EQ(cart->totalLabel()->text(), "19.50");

    ASSERT_EQ(cart->linesView()->count(), 2);
    // The soap has no stock: plus refuses.
    clickLine(cart, 1, CartLinePart::plus);
    EXPECT_TRUE(toasted(ToastKind::warning, "Quantity cannot be greater than 0"));
    cart->linesView()->applyTyped(1, Num(0));
    EXPECT_TRUE(toasted(ToastKind::warning, "Quantity cannot be less than one"));
    clickLine(cart, 0, CartLinePart::plus);
    EXPECT_EQ(c().selectedCart()->items[0].quantity, 2);
    clickLine(cart, 1, CartLinePart::remove);
    ASSERT_EQ(c().selectedCart()->items.size(), 1);
    EXPECT_EQ(cart->totalLabel()->text(), "23");

    clickLine(cart, 0, CartLinePart::additions);
    EXPECT_TRUE(toasted(ToastKind::success, "Opened"));
}

// A quantity typed on a cart line whose quantity × price would pass 15 digits
// in cents is refused with the digits warning; the line and the total keep
// theirs. The largest that fits is taken whole.
TEST_F(CashierScreenCart, AQuantityWhoseTotalPassesFifteenDigitsIsRefused) {
    variablesTaxable = false;
    // The stock is as large as 15 digits allow, so the stock check does not refuse first and the
    // digits warning is the one met.
    sellable(1, "Cake", "100000001", 999999999999999.0, 11.5, 20);
    ASSERT_TRUE(openCashier());
    c().addVarToCartItem(c().products()[0], c().products()[0].vars[0], 1);
    settle();
    CashierDesktopCartView* cart = screen->desktopCart();
    const QString digits = QStringLiteral("A number can have at most 15 digits");
    // 869565217391 × 11.50 = 9999999999996.50, which is 999999999999650 cents and has 15 digits.
    // One more gives 10000000000008.00 and 16 digits. The rows share one cart and so depend on
    // their order: a refused row keeps what was there before it, 1 in the first two and
    // 869565217391 in the last.
    const struct {
        qint64 typed;
        qint64 kept;
        const char* total;
        bool warned;
    } cases[] = {{999999999999999, 1, "11.50", true},
                 {869565217392, 1, "11.50", true},
                 {869565217391, 869565217391, "9999999999996.50", false},
                 {869565217392, 869565217391, "9999999999996.50", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        // The log keeps earlier toasts, so without this the warning of the second row would count
        // for the third, which expects none.
        toasts.shown.clear();
        cart->linesView()->applyTyped(0, Num(k.typed));
        settle();
        EXPECT_EQ(c().selectedCart()->items[0].quantity, k.kept);
        EXPECT_EQ(cart->totalLabel()->text(), k.total);
        EXPECT_EQ(toasted(ToastKind::warning, digits), k.warned);
    }
    // A scan adding one more to the largest line is refused the same way.
    toasts.shown.clear();
    c().addVarToCartItem(c().products()[0], c().products()[0].vars[0], 1);
    settle();
    EXPECT_EQ(c().selectedCart()->items[0].quantity, 869565217391);
    EXPECT_TRUE(toasted(ToastKind::warning, digits));
    // So is a price type that would reprice the line past it.
    LocalSettingModel::Changes mode;
    mode.priceMode = PriceMode::variable;
    test::await(config->updateSetting(mode));
    toasts.shown.clear();
    // Wholesale is seeded at 20, dearer than the normal 11.50: 869565217391 × 20 =
    // 17391304347820.00, 16 digits in cents. The refusal leaves the line's price type key as it
    // was.
    c().updateCartPriceType(QStringLiteral("wholesale"));
    settle();
    EXPECT_EQ(c().selectedCart()->items[0].priceTypeKey, "default_price");
    EXPECT_EQ(cart->totalLabel()->text(), "9999999999996.50");
    EXPECT_TRUE(toasted(ToastKind::warning, digits));
}

TEST_F(CashierScreenCart, ContinueHandsOverTheCartItselfAndTheSoldCartLeaves) {
    sellable(1, "Tea", "100000001");
    test::await(get<CashierRepository>()->saveCarts({cartAt(9), cartAt(10)}));
    ASSERT_TRUE(openCashier());
    c().addVarToCartItem(c().products()[0], c().products()[0].vars[0], 1);
    // Holds the cart object itself, not a copy. Checkout gets the same pointer, so what it sets on
    // the cart, here the client, is seen by the cashier without being handed back.
    const auto sold = c().selectedCart();
    click(screen->desktopCart()->continueButton());
    ASSERT_TRUE(test::waitUntil([&] { return checkout.opened == 1; }));
    EXPECT_EQ(checkout.cart.get(), sold.get());

    // Checkout sets a customer and is left without a sale.
    ClientModel client;
    client.name = QStringLiteral("Huda");
    client.phone = QStringLiteral("0500000001");
    sold->client = client;
    nav->pop();
    // Coming back saves the carts, and the file is read until the client is in it. The array and
    // size checks stand first because the file may not have its new content yet and file[0] needs
    // an element.
    ASSERT_TRUE(test::waitUntil([&] {
        const Json file = cartsOnDisk();
        return file.is_array() && file.size() == 2 && file[0].contains("client") && !file[0]["client"].is_null();
    }));

    click(screen->desktopCart()->continueButton());
    // Running the callback stands for a finished sale: the sold cart goes, and the ten o'clock
    // cart becomes the selected one.
    ASSERT_TRUE(test::waitUntil([&] { return checkout.opened == 2; }));
    (*checkout.onCreateOrder)();
    EXPECT_EQ(c().carts().size(), 1);
    EXPECT_EQ(c().selectedCart()->openAt, test::local(2025, 3, 5, 10));
}

// The real repository whose categories wait for a gate, and so does the
// look-up of one code when a test names it.
class HeldCategoriesRepository : public CashierRepository {
public:
    using CashierRepository::CashierRepository;
    // The gate is passed before the real query starts, so the categories stay unknown, and the
    // screen in CashierLoading, until the test opens it.
    QCoro::Task<QList<CategoryWithProductCount>> getCategoriesWithProductCount(
        std::optional<qint64> branchId) override {
        co_await gate.passed();
        co_return co_await CashierRepository::getCategoriesWithProductCount(branchId);
    }
    // The barcode comes by value, so it stays valid while the coroutine is suspended at the gate,
    // whatever becomes of the caller's string. It is compared with heldCode before the move gives
    // it away. A code other than heldCode goes straight on to the real look-up.
    QCoro::Task<std::optional<ProductModel>> getScannedProduct(QString barcode,
                                                               std::optional<qint64> branchId) override {
        // Asked is counted before the gate and answered after the look-up, so their difference is
        // the number of look-ups still under way.
        ++scansAsked;
        if (heldCode && barcode == *heldCode) co_await scanGate.passed();
        std::optional<ProductModel> found = co_await CashierRepository::getScannedProduct(std::move(barcode), branchId);
        ++scansAnswered;
        co_return found;
    }
    test::Gate gate;
    std::optional<QString> heldCode;
    test::Gate scanGate;
    int scansAsked = 0;
    int scansAnswered = 0;
};

class CashierSuperMarket : public CashierScreenTest {
protected:
    void SetUp() override {
        CashierScreenTest::SetUp();
        // Comes before the screen is opened, which then has a superMarketView() in place of the
        // search field, tables button and desktop cart.
        setSuperMarket(true);
        sellable(1, "Tea", "100000001");
    }

    // The screen over `held`, still loading its categories, with a cake in
    // another category than the tea; the look-up of `heldCode` waits too.
    void openWithCategoriesHeld(std::optional<QString> heldCode = std::nullopt) {
        sellable(2, "Cake", "200000002", 10, 10, 8, 1, false, 2);
        held = std::make_shared<HeldCategoriesRepository>(
            get<SessionsLocalService>(), get<CategoryLocalService>(), get<ProductLocalService>(),
            get<CartLocalService>(), get<OrderLocalService>(), get<BranchesLocalService>(), config);
        held->heldCode = std::move(heldCode);
        // Replaced before the push, so the cubit built for the screen gets this repository.
        // openCashier cannot be used: it waits for products, and the closed gate keeps the cubit
        // loading.
        getIt().replaceInstance<CashierRepository>(held);
        detach(nav->push(CashierRoute(makeRouteCallback([] {}))), QStringLiteral("test"));
        settle();
        screen = nav->topPage() ? nav->topPage()->findChild<CashierScreen*>() : nullptr;
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->superMarketView());
        ASSERT_TRUE(test::waitUntil([&] { return c().is<CashierLoading>(); }));
    }
    // The cake's code and the tea's, each with its Enter, as a scanner types them.
    void scanCakeThenTea() {
        keys(QStringLiteral("200000002"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        keys(QStringLiteral("100000001"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    std::shared_ptr<HeldCategoriesRepository> held;
};

TEST_F(CashierSuperMarket, ScansAddTheirProductAndUnknownCodesWarn) {
    ASSERT_TRUE(openCashier());
    ASSERT_TRUE(screen->superMarketView());
    // In this mode these are null and not just hidden, which is why code reaching for them has to
    // check first.
    EXPECT_FALSE(screen->desktopTopBar()->searchField());
    EXPECT_FALSE(screen->desktopTopBar()->tablesButton());
    EXPECT_FALSE(screen->desktopCart());
    auto* view = qobject_cast<SuperMarketDesktopView*>(screen->superMarketView());

    click(view->continueButton());
    EXPECT_TRUE(toasted(ToastKind::warning, "The cart is empty, please add products."));
    EXPECT_EQ(checkout.opened, 0);

    keys(QStringLiteral("100000001"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return c().selectedCart()->items.size() == 1; }));
    settle();
    EXPECT_EQ(c().searchText().text(), "");
    EXPECT_EQ(view->rowCount(), 1);

    keys(QStringLiteral("999"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return toasted(ToastKind::warning, "Failed to recognize barcode"); }));
    EXPECT_EQ(c().selectedCart()->items.size(), 1);

    click(view->continueButton());
    ASSERT_TRUE(test::waitUntil([&] { return checkout.opened == 1; }));
}

// A keyboard-wedge scanner types the code and Enter into the screen: after
// an unknown code the next scan must read as itself, not as its tail.
TEST_F(CashierSuperMarket, AScanAfterAnUnknownCodeReadsOnItsOwn) {
    ASSERT_TRUE(openCashier());
    ASSERT_TRUE(screen->superMarketView());
    keys(QStringLiteral("999999999"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return toasted(ToastKind::warning, "Failed to recognize barcode"); }));
    settle();
    // Cleared after a failure too. Left in place, the next scan would be looked up as
    // 999999999100000001.
    EXPECT_EQ(c().searchText().text(), "");
    EXPECT_TRUE(c().selectedCart()->items.isEmpty());

    keys(QStringLiteral("100000001"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return c().selectedCart()->items.size() == 1; }));
    EXPECT_EQ(c().selectedCart()->items[0].productId, 1);
    settle();
    EXPECT_EQ(c().searchText().text(), "");
}


// A scanner is quicker than the category strip of a year's catalogue: its
// code, in a category the screen has not selected, lands in the cart, and so
// does the next one typed before the first was answered.
TEST_F(CashierSuperMarket, ScansBeforeTheCategoriesArriveLandInTheCart) {
    // ASSERTs inside the helper return from the helper alone; this wrapper ends the test as well
    // when one fails.
    ASSERT_NO_FATAL_FAILURE(openWithCategoriesHeld());
    scanCakeThenTea();
    ASSERT_TRUE(test::waitUntil([&] { return c().selectedCart()->items.size() == 2; }));
    EXPECT_EQ(c().selectedCart()->items[0].productId, 2);
    EXPECT_EQ(c().selectedCart()->items[1].productId, 1);
    // The gate is still closed, so both lines came in without a category list. The cake, in
    // category 2, shows that the look-up is not bound to the category in view.
    EXPECT_TRUE(c().categories().isEmpty());
    EXPECT_FALSE(toasted(ToastKind::warning, "Failed to recognize barcode"));
    settle();
    EXPECT_EQ(c().searchText().text(), "");

    // The first page listed; the state itself may tell the carts' save by
    // then, which the early lines start.
    held->gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !c().products().isEmpty() && !c().categories().isEmpty(); }));
    EXPECT_EQ(c().selectedCart()->items.size(), 2);
}

// The first code's look-up answers after the second's, as when the
// database was busy as the first one asked: the cart takes them in the
// order they were read all the same.
TEST_F(CashierSuperMarket, ScansLandInTheOrderTheyWereRead) {
    ASSERT_NO_FATAL_FAILURE(openWithCategoriesHeld(QStringLiteral("200000002")));
    scanCakeThenTea();
    // Every look-up asked by now has answered but the held one (the second
    // code may wait for the first before it is looked up at all).
    ASSERT_TRUE(test::waitUntil([&] { return held->scansAnswered == held->scansAsked - 1; }));
    settle();
    EXPECT_TRUE(c().selectedCart()->items.isEmpty());

    held->scanGate.open();
    ASSERT_TRUE(test::waitUntil([&] { return c().selectedCart()->items.size() == 2; }));
    EXPECT_EQ(c().selectedCart()->items[0].productId, 2);
    EXPECT_EQ(c().selectedCart()->items[1].productId, 1);
    EXPECT_TRUE(c().categories().isEmpty());
    EXPECT_FALSE(toasted(ToastKind::warning, "Failed to recognize barcode"));

    held->gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !c().products().isEmpty() && !c().categories().isEmpty(); }));
    ASSERT_EQ(c().selectedCart()->items.size(), 2);
    EXPECT_EQ(c().selectedCart()->items[0].productId, 2);
    EXPECT_EQ(c().selectedCart()->items[1].productId, 1);
}

// How fast a keyboard-wedge scanner's keys come: all at once (a typing
// tool), or a millisecond apart, the event loop turning between them.
struct ScannerPace {
    const char* name;
    int keyDelayMs;
};

// Seven codes as a scanner reads them, each typed into whatever has the keys
// and ended with Return, the next code right after: a product with
// variables among them and one unknown code.
class CashierScanner : public CashierSuperMarket, public testing::WithParamInterface<ScannerPace> {
protected:
    // The juice has two variables and the flag to ask for them, so its scan stops at a dialog. The
    // tea comes from the base set-up and the cake from openWithCategoriesHeld; 999999999 is left
    // unseeded.
    void SetUp() override {
        CashierSuperMarket::SetUp();
        sellable(3, "Coffee", "300000003");
        sellable(4, "Milk", "400000004");
        sellable(5, "Juice", "500000005", 10, 10, 8, 2, true);
        sellable(6, "Water", "600000006");
    }
    void scanAll(QWidget* field) {
        const int pace = GetParam().keyDelayMs;
        for (const QString& code : kCodes) {
            for (QChar digit : code) {
                // Looked up for each key, since the juice's dialog may open between two keys and
                // take the focus. The given field is the fallback when nothing has it.
                QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : field;
                QTest::keyClick(keys, Qt::Key(Qt::Key_0 + digit.digitValue()), {}, pace);
            }
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : field, Qt::Key_Return, {},
                            pace);
        }
    }
    // Counts, where toasted() would be satisfied by the warning of an earlier run: after run 3
    // there have to be exactly 3.
    int unknownWarnings() const {
        return int(std::count(toasts.shown.begin(), toasts.shown.end(),
                              std::pair(ToastKind::warning, QStringLiteral("Failed to recognize barcode"))));
    }
    // One run into a fresh cart: the juice asks for its variable while the
    // codes after it wait, the unknown code warns, the rest land in order.
    void scanRun(SuperMarketDesktopView* view, int run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        scanAll(lineOf(view->barcodeField()));
        ASSERT_TRUE(test::waitUntil([&] { return topDialog<SelectVariableDialog>(root) != nullptr; }));
        auto* dialog = topDialog<SelectVariableDialog>(root);
        settle();
        QList<qint64> before;
        for (const CashierCartItem& line : c().selectedCart()->items) before.append(line.productId);
        // All seven codes are typed by now, yet the cart holds just the two read before the juice.
        // The later ones wait for its answer, which keeps the order.
        EXPECT_EQ(before, (QList<qint64>{2, 1}));
        // Zero-based, so this is the second variable, 5002.
        dialog->choose(1);
        click(dialog->saveButton());
        // Seven codes make six lines and one warning. Both are waited for, as the unknown code
        // leaves no line of its own to count.
        ASSERT_TRUE(test::waitUntil(
            [&] { return c().selectedCart()->items.size() == 6 && unknownWarnings() == run; }));
        settle();
        QList<qint64> products;
        QList<qint64> quantities;
        for (const CashierCartItem& line : c().selectedCart()->items) {
            products.append(line.productId);
            quantities.append(line.quantity);
        }
        EXPECT_EQ(products, (QList<qint64>{2, 1, 5, 3, 4, 6}));
        EXPECT_EQ(quantities, (QList<qint64>{1, 1, 1, 1, 1, 1}));
        EXPECT_EQ(c().selectedCart()->items[2].varId, 5002);
        EXPECT_EQ(view->rowCount(), 6);
        EXPECT_EQ(c().searchText().text(), "");
        EXPECT_EQ(view->nameField()->lineEdit()->text(), "");
        EXPECT_EQ(unknownWarnings(), run);
    }

    // The order is what scanRun checks: 2, 1, 5, unknown, 3, 4, 6. A code added or moved here has
    // to be matched in its expected lists and its count of lines.
    const QStringList kCodes{"200000002", "100000001", "500000005", "999999999",
                             "300000003", "400000004", "600000006"};
};

TEST_P(CashierScanner, EveryCodeReadLandsInTheCartInTheOrderRead) {
    ASSERT_NO_FATAL_FAILURE(openWithCategoriesHeld());
    auto* view = qobject_cast<SuperMarketDesktopView*>(screen->superMarketView());
    ASSERT_TRUE(view);
    click(lineOf(view->barcodeField()));
    // Just opened, its categories still on their way.
    ASSERT_NO_FATAL_FAILURE(scanRun(view, 1));
    held->gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !c().categories().isEmpty() && c().is<CashierProducts>(); }));
    // Open a while: run after run, each into a cart of its own.
    for (int run = 2; run <= 4; ++run) {
        // scanRun starts from an empty cart; in the one just filled its first check would meet six
        // lines and not {2, 1}.
        c().addCartTab();
        settle();
        ASSERT_NO_FATAL_FAILURE(scanRun(view, run));
    }
}

// gtest builds test names from these strings, so they have to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Paces, CashierScanner,
                         testing::Values(ScannerPace{"AllAtOnce", 0}, ScannerPace{"AMillisecondApart", 1}),
                         [](const testing::TestParamInfo<ScannerPace>& info) { return info.param.name; });

// Where the keys go when the scanner reads: each place the cashier may
// have left the focus in.
enum class ScanFocus { barcodeField, continueButton, cartTable, nowhere, nameField };

struct ScanFocusCase {
    const char* name;
    ScanFocus focus;
};

class CashierScanFocus : public CashierSuperMarket, public testing::WithParamInterface<ScanFocusCase> {
protected:
    // A key as the window system hands it: to the focus, else to the window.
    void press(int key, const QString& text, bool repeat = false) {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        // simulateEvent lets the test set the text and the repeat flag of a key, which keyClick
        // does not offer.
        QTest::simulateEvent(to, true, key, {}, text, repeat);
        QTest::simulateEvent(to, false, key, {}, text, repeat);
    }
    // The same digit again within a millisecond reaches the program as a
    // repeat of the key held down, as the X server's keys do.
    void scan(const QString& code) {
        QChar last;
        for (QChar digit : code) {
            // An Arabic-Indic digit carries its own code point as the key, 0x0661 for one, while
            // '1' becomes Qt::Key_1. In 100000002 the first zero is a fresh key and the six after
            // it are flagged as repeats, so a reader that drops repeats would lose them.
            press(digit.unicode() >= 0x0660 ? int(digit.unicode()) : int(Qt::Key_0 + digit.digitValue()),
                  QString(digit), digit == last);
            last = digit;
        }
        press(Qt::Key_Return, QStringLiteral("\r"));
    }
    QList<qint64> cartProducts() const {
        QList<qint64> ids;
        for (const CashierCartItem& line : c().selectedCart()->items) ids.append(line.productId);
        return ids;
    }
};

TEST_P(CashierScanFocus, CodesLandWhereverTheFocusIs) {
    sellable(2, "Coffee", "100000002");
    ASSERT_TRUE(openCashier());
    auto* view = qobject_cast<SuperMarketDesktopView*>(screen->superMarketView());
    ASSERT_TRUE(view);
    switch (GetParam().focus) {
        case ScanFocus::barcodeField: click(lineOf(view->barcodeField())); break;
        case ScanFocus::continueButton: view->continueButton()->setFocus(); break;
        // Ten pixels above the bottom edge is free of lines, as the cart is still empty, so the
        // click lands on the table without touching a line.
        case ScanFocus::cartTable: click(view->linesView()->viewport(), QPoint(40, view->linesView()->viewport()->height() - 10)); break;
        case ScanFocus::nowhere:
            if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
            break;
        case ScanFocus::nameField: click(view->nameField()->lineEdit()); break;
    }
    settle();
    // The coffee, an unknown code, the tea in Arabic-Indic digits.
    scan(QStringLiteral("100000002"));
    scan(QStringLiteral("999999999"));
    // Reads 100000001, the tea's barcode, so these digits have to match the Latin ones it is
    // stored with.
    scan(QStringLiteral("\u0661\u0660\u0660\u0660\u0660\u0660\u0660\u0660\u0661"));
    ASSERT_TRUE(test::waitUntil([&] { return cartProducts().size() == 2; })) << "the cart held " << cartProducts().size();
    settle();
    EXPECT_EQ(cartProducts(), (QList<qint64>{2, 1}));
    EXPECT_TRUE(toasted(ToastKind::warning, "Failed to recognize barcode"));
    EXPECT_EQ(c().searchText().text(), "");
    EXPECT_EQ(view->nameField()->lineEdit()->text(), "");
    // The Return that ends a scan must not press Continue, above all in the case where that button
    // has the focus.
    EXPECT_EQ(checkout.opened, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Focus, CashierScanFocus,
    testing::Values(ScanFocusCase{"BarcodeField", ScanFocus::barcodeField},
                    ScanFocusCase{"ContinueButton", ScanFocus::continueButton},
                    ScanFocusCase{"CartTable", ScanFocus::cartTable}, ScanFocusCase{"Nowhere", ScanFocus::nowhere},
                    ScanFocusCase{"NameField", ScanFocus::nameField}),
    [](const testing::TestParamInfo<ScanFocusCase>& info) { return info.param.name; });

// The screen the cashier replaces keeps the focus in its field until the
// cashier shows, and a busy machine spaces a scanner's keys further apart
// than a burst: from the tap that opens the cashier they are still a code,
// handed to the cashier once it opens, never typed into that field.
TEST_F(CashierSuperMarket, ACodeReadIntoTheScreenLeftIsTheCashiersHoweverSlow) {
    QWidget* sessions = nav->topPage();
    ASSERT_TRUE(sessions);
    auto* search = new QLineEdit(sessions);
    search->show();
    search->setFocus();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), search);
    ScanReader::instance().arm(search);
    // Twice the burst gap, so no two of these keys count as a burst; arm() is what makes them a
    // code here.
    const int slow = ScanReader::kBurstGapMs * 2;
    for (QChar digit : QStringLiteral("100000001"))
        QTest::keyClick(search, Qt::Key(Qt::Key_0 + digit.digitValue()), {}, slow);
    QTest::keyClick(search, Qt::Key_Return, {}, slow);
    QTest::qWait(slow);
    settle();
    EXPECT_EQ(search->text(), "");

    // Opened after the code is complete: it has to be kept until a cashier is there, and then
    // reach the cart.
    ASSERT_TRUE(openCashier());
    ASSERT_TRUE(test::waitUntil([&] { return c().selectedCart()->items.size() == 1; }));
    EXPECT_EQ(c().selectedCart()->items[0].productId, 1);
    EXPECT_FALSE(toasted(ToastKind::warning, "Failed to recognize barcode"));
    EXPECT_EQ(search->text(), "");
}

// A person's keys in the name search are typed there, digits too, and Return
// does what the field does with it; a scanner's burst into the same field is
// a code.
TEST_F(CashierSuperMarket, TypedDigitsStayInTheFieldAScanBurstIsACode) {
    ASSERT_TRUE(openCashier());
    auto* view = qobject_cast<SuperMarketDesktopView*>(screen->superMarketView());
    ASSERT_TRUE(view);
    QLineEdit* name = view->nameField()->lineEdit();
    click(name);
    // Slower than a burst allows, so 1, 0, 0, 5 stay in the field as "1005" and Return puts
    // nothing in the cart.
    const int slow = ScanReader::kBurstGapMs * 2;
    for (Qt::Key key : {Qt::Key_1, Qt::Key_0, Qt::Key_0, Qt::Key_5})
        QTest::keyClick(name, key, {}, slow);
    QTest::qWait(slow);
    settle();
    EXPECT_EQ(name->text(), "1005");
    QTest::keyClick(name, Qt::Key_Return, {}, slow);
    settle();
    EXPECT_TRUE(c().selectedCart()->items.isEmpty());
    EXPECT_EQ(c().searchText().text(), "");

    name->clear();
    // Two quick digits and a pause are typing too: too short for a code.
    QTest::keyClick(name, Qt::Key_4, {}, slow);
    // keyClick waits before it presses, so the pause falls ahead of the 4, and the 2 and Return
    // follow it at once: a quick pair plus Return, still left in the field as "42".
    QTest::keyClick(name, Qt::Key_2);
    QTest::keyClick(name, Qt::Key_Return);
    settle();
    EXPECT_EQ(name->text(), "42");
    EXPECT_TRUE(c().selectedCart()->items.isEmpty());

    name->clear();
    // Separates the burst from the keys before it. Nine digits and Return then follow without a
    // delay, are read as a code and leave the field empty.
    QTest::qWait(slow);
    for (QChar digit : QStringLiteral("100000001")) QTest::keyClick(name, Qt::Key(Qt::Key_0 + digit.digitValue()));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return c().selectedCart()->items.size() == 1; }));
    EXPECT_EQ(c().selectedCart()->items[0].productId, 1);
    settle();
    EXPECT_EQ(name->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), name);
}

TEST_F(CashierSuperMarket, TheNameFieldPicksAProductToAdd) {
    sellable(2, "Coffee", "100000002");
    ASSERT_TRUE(openCashier());
    auto* view = qobject_cast<SuperMarketDesktopView*>(screen->superMarketView());
    ASSERT_TRUE(view);
    QLineEdit* name = view->nameField()->lineEdit();
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Cof"));
    // Suggestions arrive after the typing, and the exact list is awaited so that index 0 is
    // certain to be the coffee.
    ASSERT_TRUE(test::waitUntil([&] { return view->nameField()->suggestionLabels() == QStringList{"Coffee"}; }));
    view->nameField()->pickSuggestion(0);
    ASSERT_TRUE(test::waitUntil([&] { return c().selectedCart()->items.size() == 1; }));
    EXPECT_EQ(c().selectedCart()->items[0].productId, 2);
    settle();
    EXPECT_EQ(view->rowCount(), 1);
}

// Clicks one part of a till line where the table draws it.
void clickTillLine(SuperMarketDesktopView* view, int row, CartLinePart part) {
    ASSERT_TRUE(view);
    const QRect at = view->linesView()->partRect(row, part);
    ASSERT_TRUE(at.isValid()) << "no line " << row;
    click(view->linesView()->viewport(), at.center());
}

TEST_F(CashierSuperMarket, TheLinesTableStepsRemovesAndTotalsItsLines) {
    variablesTaxable = false;
    sellable(2, "Bread", "100000002", 5, 11.5);
    sellable(3, "Soap", "100000003", 0, 4);
    ASSERT_TRUE(openCashier());
    auto* view = qobject_cast<SuperMarketDesktopView*>(screen->superMarketView());
    ASSERT_TRUE(view);
    // Checks the model's signals and indexes during the changes that follow; in Fatal mode a
    // broken insert or removal aborts the run at that point.
    QAbstractItemModelTester tester(view->linesModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Found by id, as the base set-up's tea is in the list as well. A missing product comes back
    // empty, without variables, and vars[0] on it would be out of range.
    auto product = [&](qint64 id) {
        for (const ProductModel& p : c().products())
            if (p.id == id) return p;
        return ProductModel{};
    };
    ASSERT_EQ(product(3).id, 3);
    c().addVarToCartItem(product(2), product(2).vars[0], 3);
    c().addVarToCartItem(product(3), product(3).vars[0], 1);
    settle();
    ASSERT_EQ(view->rowCount(), 2);
    const LinesModel* lines = view->linesModel();
    // Columns 0 to 4 are barcode, name, price, quantity and line total: 3 × 11.50 = 34.50, and
    // with the soap at 4 the sum is 38.50.
    const QStringList shown{lines->index(0, 0).data().toString(), lines->index(0, 1).data().toString(),
                            lines->index(0, 2).data().toString(), lines->index(0, 3).data().toString(),
                            lines->index(0, 4).data().toString()};
    EXPECT_EQ(shown, (QStringList{"100000002", "Bread", "11.50", "3", "34.50"}));
    EXPECT_EQ(view->totalLabel()->text(), "38.50");

    // The soap has no stock: plus refuses; below one refuses too.
    clickTillLine(view, 1, CartLinePart::plus);
    EXPECT_TRUE(toasted(ToastKind::warning, "Quantity cannot be greater than 0"));
    // Minus words its refusal with "1", where a zero typed in the cart panel says "one"; the two
    // texts are separate.
    clickTillLine(view, 1, CartLinePart::minus);
    EXPECT_TRUE(toasted(ToastKind::warning, "Quantity cannot be less than 1"));
    EXPECT_EQ(c().selectedCart()->items[1].quantity, 1);
    clickTillLine(view, 0, CartLinePart::plus);
    EXPECT_EQ(c().selectedCart()->items[0].quantity, 4);
    EXPECT_EQ(lines->index(0, 3).data().toString(), "4");
    EXPECT_EQ(lines->index(0, 4).data().toString(), "46");
    EXPECT_EQ(view->totalLabel()->text(), "50");
    clickTillLine(view, 0, CartLinePart::minus);
    EXPECT_EQ(c().selectedCart()->items[0].quantity, 3);
    // The bread's stock is 5: 9 is refused, while 5 itself is allowed.
    view->linesView()->actions().applyTyped(0, Num(9));
    EXPECT_TRUE(toasted(ToastKind::warning, "Quantity cannot be greater than 5"));
    view->linesView()->actions().applyTyped(0, Num(5));
    EXPECT_EQ(c().selectedCart()->items[0].quantity, 5);

    // Read right to left, the pill mirrors and the taps follow what is drawn.
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    settle();
    ASSERT_EQ(view->linesView()->layoutDirection(), Qt::RightToLeft);
    // From left to right the order is now remove, minus, plus. The tap on minus afterwards takes 5
    // to 4, so the hit areas moved along with the drawing.
    EXPECT_GT(view->linesView()->partRect(0, CartLinePart::plus).left(),
              view->linesView()->partRect(0, CartLinePart::minus).right());
    EXPECT_LT(view->linesView()->partRect(0, CartLinePart::remove).right(),
              view->linesView()->partRect(0, CartLinePart::minus).left());
    clickTillLine(view, 0, CartLinePart::minus);
    EXPECT_EQ(c().selectedCart()->items[0].quantity, 4);

    clickTillLine(view, 0, CartLinePart::remove);
    ASSERT_EQ(c().selectedCart()->items.size(), 1);
    EXPECT_EQ(view->rowCount(), 1);
    EXPECT_EQ(lines->index(0, 1).data().toString(), "Soap");
    EXPECT_EQ(view->totalLabel()->text(), "4");
    // Taps on the lines leave the focus where the scanner types.
    EXPECT_NE(QApplication::focusWidget(), view->linesView());
}

class CashierMobile : public CashierScreenTest {
protected:
    void SetUp() override {
        CashierScreenTest::SetUp();
        // The base set-up builds a desktop-sized window, so it is shrunk before a test opens the
        // cashier and the screen starts out narrow.
        windowSize = {400, 800};
        resizeTo(windowSize);
    }
};

TEST_F(CashierMobile, TheBadgeCountsLinesAndTheSheetManagesCarts) {
    sellable(1, "Tea", "100000001");
    sellable(2, "Coffee", "100000002");
    test::await(get<CashierRepository>()->saveCarts({cartAt(9), cartAt(10), cartAt(11)}));
    ASSERT_TRUE(openCashier());
    EXPECT_TRUE(screen->mobileGrid()->isVisible());
    // Five of each make ten pieces but two lines, and the badge shows "2".
    for (const ProductModel& p : c().products()) c().addVarToCartItem(p, p.vars[0], 5);
    settle();
    EXPECT_EQ(screen->floatingBadge()->text(), "2");
    EXPECT_TRUE(productTileFigures(c(), c().products()[0]).inCart);
    c().selectCartTab(1);
    settle();
    // The mark belongs to the selected cart and not to the product: the second cart is empty, so
    // the badge drops to 0 as well.
    EXPECT_FALSE(productTileFigures(c(), c().products()[0]).inCart);
    EXPECT_EQ(screen->floatingBadge()->text(), "0");
    c().selectCartTab(0);
    settle();

    click(screen->mobileTopBar()->cartsButton());
    auto* sheet = topDialog<NewOrderBottomSheet>(root);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->tabs().size(), 3);
    // Selects the last cart with the sheet open, so its tab is the one closed. Confirming closes
    // the question and the sheet, and the selection falls back to the first cart.
    c().selectCartTab(2);
    settle();
    click(sheet->tabs()[2]->closeIcon());
    auto* question = topDialog<ConfirmDialog>(root);
    ASSERT_TRUE(question);
    click(question->confirmButton());
    ASSERT_TRUE(test::waitUntil([&] { return c().carts().size() == 2 && !root->dialogs()->hasDialog(); }));
    EXPECT_EQ(c().selectedCart(), c().carts()[0]);
}

TEST_F(CashierMobile, TilesChooseInASheetAndDetailsLeadToTheDialog) {
    sellable(7, "Shirt", "700000007", 8, 25, 20, 2, true);
    ASSERT_TRUE(openCashier());
    ProductsGridView* grid = screen->mobileGrid();
    click(grid->viewport(), grid->addButtonRect(0).center());
    ASSERT_TRUE(topDialog<SelectVariableDialog>(root));
    EXPECT_TRUE(qobject_cast<BottomSheetFrame*>(root->dialogs()->topPanel()));
    root->dialogs()->closeTop();
    ASSERT_TRUE(test::waitUntil([&] { return !root->dialogs()->hasDialog(); }));

    click(grid->viewport(), grid->infoRect(0).center());
    auto* details = topDialog<ProductDetailsDialog>(root);
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->factLines().isEmpty());
    // While the sheet slides, its button may still be below the window's edge, where click() would
    // miss.
    ASSERT_TRUE(sheetRests(details));
    click(details->addButton());
    ASSERT_TRUE(test::waitUntil([&] { return topDialog<SelectVariableDialog>(root) != nullptr; }));
    // From the details the choice comes as a plain dialog, though the tile opens it in a sheet.
    // The count of 1 shows that the details sheet is gone.
    EXPECT_FALSE(qobject_cast<BottomSheetFrame*>(root->dialogs()->topPanel()));
    EXPECT_EQ(root->dialogs()->dialogCount(), 1);
}

TEST_F(CashierMobile, TheHeaderGivesWayWhileScrollingDownAndReturnsOnTheWayUp) {
    manyProducts(30);
    ASSERT_TRUE(openCashier());
    QScrollBar* bar = screen->mobileGrid()->verticalScrollBar();
    // Above 100, or setValue(100) would be clamped and the steps below would not be the ones
    // meant.
    ASSERT_GT(bar->maximum(), 100);
    EXPECT_TRUE(screen->mobileHeader()->isVisible());
    bar->setValue(100);
    settle();
    EXPECT_FALSE(screen->mobileHeader()->isVisible());
    // Going up by 40 is enough to bring the header back, though the list is still 60 from its top.
    bar->setValue(60);
    settle();
    EXPECT_TRUE(screen->mobileHeader()->isVisible());
}

TEST_F(CashierMobile, APortraitTabletGetsThePhoneBody) {
    resizeTo({800, 1200});
    sellable(1, "Tea", "100000001");
    ASSERT_TRUE(openCashier());
    EXPECT_TRUE(screen->mobileGrid()->isVisible());
    EXPECT_TRUE(screen->floatingCartButton()->isVisible());
    EXPECT_FALSE(screen->desktopGrid()->isVisible());
}

// Opened on a phone-sized window and widened to the desktop: the search
// field takes the desktop's width, not the one it was built with.
TEST_F(CashierMobile, TheSearchFieldFollowsTheWindowsWidth) {
    sellable(1, "Tea", "100000001");
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        // The screen has to be built narrow for the case to mean anything; 280 is the field's
        // width at 1920, for Arabic and English alike.
        resizeTo({400, 800});
        ASSERT_TRUE(openCashier());
        resizeTo({1920, 1080});
        CustomTextFormField* search = screen->desktopTopBar()->searchField();
        ASSERT_TRUE(search && search->isVisible());
        EXPECT_EQ(search->width(), 280);
        render(screen, QStringLiteral("cashier_widened"));
        resizeTo({400, 800});
        render(screen, QStringLiteral("cashier_narrowed"));
        ContextExtentions::pop(screen);
        // The pop may finish later, and the next round's openCashier should not meet the old
        // screen, so the wait is for it to be gone from the top page.
        ASSERT_TRUE(test::waitUntil([&] { return !nav->topPage()->findChild<CashierScreen*>(); }));
        settle();
    }
}

// Every screen and dialog in both languages at both sizes.
class CashierRenders : public CashierScreenTest,
                       public ::testing::WithParamInterface<std::tuple<AppLocale, bool>> {};

TEST_P(CashierRenders, EveryViewRendersCleanly) {
    const auto [locale, mobile] = GetParam();
    test::await(LocaleSettings::setLocale(locale));
    if (mobile) resizeTo({400, 800});
    sellable(1, "شاي أخضر", "100000001", 12);
    sellable(2, "Coffee", "100000002", 2.7, 11.5);
    sellable(7, "Shirt", "700000007", 8, 25, 20, 3, true);
    sellable(8, "Cake", "800000008", 4, 6.25, 5, 1, false, 2);
    test::await(get<CashierRepository>()->saveCarts({cartAt(9), cartAt(10)}));
    ASSERT_TRUE(openCashier());
    // Positions stand for the seeded order: 0 the green tea, 1 the coffee, 2 the shirt. vars[1]
    // needs the shirt, which has three variables.
    c().addVarToCartItem(c().products()[0], c().products()[0].vars[0], 2);
    c().addVarToCartItem(c().products()[2], c().products()[2].vars[1], 1);
    c().addVarToCartItem(c().products()[1], c().products()[1].vars[0], 1);
    settle();
    render(screen, QStringLiteral("cashier"));

    if (mobile) {
        // Detached and not awaited, as the dialog has to stay open while its picture is taken;
        // closeTop() then ends it unanswered.
        detach(SelectVariableBottomSheet::show(screen, c().products()[2]), QStringLiteral("test"));
    } else {
        detach(SelectVariableDialog::show(screen, c().products()[2]), QStringLiteral("test"));
    }
    settle();
    ASSERT_TRUE(topDialog<SelectVariableDialog>(root));
    if (mobile) {
        ASSERT_TRUE(sheetRests(topDialog<SelectVariableDialog>(root)));
    }
    render(window.get(), mobile ? QStringLiteral("variable_sheet") : QStringLiteral("variable_dialog"));
    root->dialogs()->closeTop();
    settle();

    detach(openProductDetails(screen, screen->cubit(), c().products()[2]), QStringLiteral("test"));
    settle();
    ASSERT_TRUE(topDialog<ProductDetailsDialog>(root));
    if (mobile) {
        ASSERT_TRUE(sheetRests(topDialog<ProductDetailsDialog>(root)));
    }
    render(window.get(), mobile ? QStringLiteral("product_details_sheet") : QStringLiteral("product_details_dialog"));
    root->dialogs()->closeTop();
    settle();

    AlertCashierDialog::showCloseCartConfirmation(screen, [] {});
    settle();
    render(window.get(), QStringLiteral("close_cart_confirmation"));
    root->dialogs()->closeTop();
    settle();

    if (mobile) {
        click(screen->mobileTopBar()->cartsButton());
        auto* sheet = topDialog<NewOrderBottomSheet>(root);
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheetRests(sheet));
        render(window.get(), QStringLiteral("new_order_sheet"));
        root->dialogs()->closeTop();
        settle();
        click(screen->floatingCartButton());
        ASSERT_TRUE(test::waitUntil([&] { return nav->topRoute()->name == QStringLiteral("ShoppingCartRoute"); }));
        settle();
        auto* cartScreen = qobject_cast<ShoppingCartScreen*>(nav->topPage());
        ASSERT_TRUE(cartScreen);
        // Variables are left taxable here, unlike in the totals test, so the tax row has something
        // to show.
        EXPECT_TRUE(cartScreen->panel()->taxRow()->isVisible());
        render(cartScreen, QStringLiteral("shopping_cart"));
        click(cartScreen->panel()->continueButton());
        ASSERT_TRUE(test::waitUntil([&] { return checkout.opened == 1; }));
        EXPECT_EQ(checkout.cart.get(), c().selectedCart().get());
        // Two pages lie above the cashier, the checkout and the shopping cart, and both are
        // popped.
        nav->pop();
        settle();
        nav->pop();
        settle();
    } else {
        // The open cashier is left before the setting changes, and a new one is opened to draw the
        // super market's view; the seeded products are still there.
        nav->pop();
        settle();
        setSuperMarket(true);
        ASSERT_TRUE(openCashier());
        render(screen, QStringLiteral("cashier_supermarket"));
    }
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndSizes, CashierRenders,
                         ::testing::Combine(::testing::Values(AppLocale::en, AppLocale::ar),
                                            ::testing::Bool()));

}  // namespace
}  // namespace cashier_test
