#include <QApplication>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/cashier/screens/shopping_cart_screen.h"
#include "app/presentation/cashier/widgets/cart_views.h"
#include "app/presentation/cashier/widgets/products_grid_view.h"
#include "app/presentation/cashier/widgets/super_market_view.h"
#include "app/presentation/cashier/widgets/top_bars.h"
#include "cashier_screen_fixture.h"

namespace cashier_test {
namespace {

// The cashier across the phone/desktop boundary: what each layout shows
// after a resize, and the ways out of a pushed page.
class CashierLayoutSwitch : public CashierScreenTest {
protected:
    void SetUp() override {
        CashierScreenTest::SetUp();
        sellable(1, "Tea", "100000001");
        sellable(2, "Coffee", "100000002");
    }
    QString topRoute() const { return nav->topRoute() ? nav->topRoute()->name : QString(); }
    // The names on the tiles of a grid, in their order.
    static QStringList tileNames(const ProductsGridView* grid) {
        QStringList names;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            names << grid->model()->index(row, 0).data().toString();
        return names;
    }
    // On the phone layout: a line in the cart, the cart page opened.
    void openPhoneCart() {
        resizeTo({400, 800});
        ASSERT_TRUE(openCashier());
        c().addVarToCartItem(c().products()[0], c().products()[0].vars[0], 1);
        click(screen->floatingCartButton());
        ASSERT_TRUE(test::waitUntil([&] { return topRoute() == QStringLiteral("ShoppingCartRoute"); }));
        settle();
    }
};

// The till lists no tiles: whatever its scans left in the controller, the
// phone form shows the products of its search field and category.
TEST_F(CashierLayoutSwitch, TheSupermarketTillNarrowedShowsTheProducts) {
    setSuperMarket(true);
    ASSERT_TRUE(openCashier());
    ASSERT_TRUE(screen->superMarketView());
    // A known code lands in the cart; an unknown one is refused.
    const auto scanned = [&](const QString& scan) {
        return scan == QStringLiteral("999")
                   ? toasted(ToastKind::warning, "Failed to recognize barcode")
                   : c().selectedCart() && c().selectedCart()->items.size() == 1;
    };
    for (const QString& scan : {QStringLiteral("100000002"), QStringLiteral("999")}) {
        SCOPED_TRACE(scan.toStdString());
        keys(scan);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return scanned(scan) && c().searchText().text().isEmpty(); }));
        settle();

        resizeTo({400, 800});
        ASSERT_TRUE(screen->mobileGrid()->isVisible());
        ASSERT_TRUE(test::waitUntil([&] { return tileNames(screen->mobileGrid()).size() == 2; }));
        EXPECT_EQ(tileNames(screen->mobileGrid()), (QStringList{"Tea", "Coffee"}));
        EXPECT_EQ(screen->mobileSearch()->lineEdit()->text(), "");
        resizeTo({1920, 1080});
        ASSERT_TRUE(screen->superMarketView()->isVisible());
    }
}

// After a sale from the phone's cart page the window is widened: the desktop
// cashier stands there, with its own cart beside the products.
TEST_F(CashierLayoutSwitch, WideningLeavesThePhoneCartForTheDesktopCashier) {
    for (const bool checkoutOnTop : {false, true}) {
        SCOPED_TRACE(checkoutOnTop);
        openPhoneCart();
        auto* cartPage = nav->topPage()->findChild<CartPanel*>();
        if (!cartPage) cartPage = qobject_cast<ShoppingCartScreen*>(nav->topPage())->panel();
        click(cartPage->continueButton());
        ASSERT_TRUE(test::waitUntil([&] { return topRoute() == QStringLiteral("CheckoutRoute"); }));
        (*checkout.onCreateOrder)();
        if (checkoutOnTop) resizeTo({1920, 1080});
        nav->pop();
        if (!checkoutOnTop) resizeTo({1920, 1080});

        ASSERT_TRUE(test::waitUntil([&] { return topRoute() == QStringLiteral("CashierRoute"); }))
            << topRoute().toStdString();
        settle();
        EXPECT_TRUE(screen->isVisible());
        EXPECT_TRUE(screen->desktopCart()->isVisible());
        EXPECT_EQ(tileNames(screen->desktopGrid()), (QStringList{"Tea", "Coffee"}));
        EXPECT_TRUE(screen->desktopGrid()->isVisible());

        ContextExtentions::pop(screen);
        ASSERT_TRUE(test::waitUntil([&] { return topRoute() == QStringLiteral("SessionsRoute"); }));
        settle();
    }
}

// Escape, Alt+Left and the mouse's back button each leave a pushed page,
// also where its own back arrow is not drawn.
TEST_F(CashierLayoutSwitch, BackKeysAndTheMouseBackButtonLeaveAPushedPage) {
    const QList<std::pair<const char*, std::function<void(QWidget*)>>> ways{
        {"escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"alt+left", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier); }},
        {"mouse back", [](QWidget* w) { QTest::mouseClick(w, Qt::BackButton, {}, w->rect().center()); }},
    };
    for (const auto& [name, press] : ways) {
        SCOPED_TRACE(name);
        openPhoneCart();
        QWidget* target = QApplication::focusWidget();
        if (!target || !nav->topPage()->isAncestorOf(target)) target = nav->topPage();
        press(target);
        settle();
        ASSERT_TRUE(test::waitUntil([&] { return topRoute() == QStringLiteral("CashierRoute"); }))
            << topRoute().toStdString();
        // The cashier is a pushed page too; the sessions screen below is the
        // first one and stays.
        settle();
        press(QApplication::focusWidget() ? QApplication::focusWidget() : screen);
        ASSERT_TRUE(test::waitUntil([&] { return topRoute() == QStringLiteral("SessionsRoute"); }))
            << topRoute().toStdString();
        settle();
        press(nav->topPage());
        settle();
        EXPECT_EQ(nav->pageCount(), 1);
    }
}

// With a dialog over the page, Escape and back close the dialog alone.
TEST_F(CashierLayoutSwitch, BackWithADialogOpenClosesOnlyTheDialog) {
    resizeTo({400, 800});
    ASSERT_TRUE(openCashier());
    for (const bool mouse : {false, true}) {
        click(screen->mobileTopBar()->cartsButton());
        ASSERT_TRUE(root->dialogs()->hasDialog());
        QWidget* inside = root->dialogs()->topPanel();
        if (mouse)
            QTest::mouseClick(inside, Qt::BackButton, {}, inside->rect().center());
        else
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : inside, Qt::Key_Escape);
        ASSERT_TRUE(test::waitUntil([&] { return !root->dialogs()->hasDialog(); }));
        settle();
        EXPECT_EQ(topRoute(), QStringLiteral("CashierRoute"));
    }
}

}  // namespace
}  // namespace cashier_test
