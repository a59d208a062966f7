/*
 * Sets up a window in which the cashier screens can be driven by mouse and keys. SetUp places an
 * application root and a navigator in one top-level window and pushes the sessions route;
 * openCashier pushes the cashier over it and stores the screen, which c(), waitForSearch and the
 * tests then read. The size source, page override and toast sink are global hooks that point back
 * into the fixture, so SetUp installs them and TearDown clears them.
 */
#pragma once

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/plain_text.h"
#include "app/models/local_setting_model.h"
#include "app/presentation/cashier/screens/cashier_screen.h"
#include "app/presentation/cashier/widgets/cart_views.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigator.h"
#include "app/ui/app_root.h"
#include "app/ui/application_theme.h"
#include "cashier_fixture.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "support/render_checks.h"

namespace cashier_test {

// Events posted while others are handled are picked up by a later pass, hence more than one. It
// does not wait for time to pass or for a database answer; those need test::waitUntil.
inline void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// An ASSERT here returns from this helper alone, so the calling test goes on after a failed click.
// A null point, which QPoint(0, 0) is too, means the middle of the widget, so the top-left pixel
// cannot be aimed at.
inline void click(QWidget* w, QPoint at = {}) {
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
    settle();
}

// Clicks one part of a cart line where the card draws it.
inline void clickLine(CartPanel* cart, int row, CartLinePart part) {
    ASSERT_TRUE(cart);
    const QRect at = cart->linesView()->partRect(row, part);
    ASSERT_TRUE(at.isValid()) << "no line " << row;
    click(cart->linesView()->viewport(), at.center());
}

// The checkout page's stand-in: records the route's cart and callback.
struct CheckoutStandIn {
    std::shared_ptr<const CashierCartModel> cart;
    RouteCallback onCreateOrder;
    int opened = 0;
};

// The program's root with a navigator of its own over the real route table;
// the checkout route opens a stand-in page.
class CashierScreenTest : public CashierTest {
protected:
    void SetUp() override {
        CashierTest::SetUp();
        ASSERT_TRUE(applyApplicationTheme());
        setLayoutWindowSizeSource([this] { return windowSize; });
        window = std::make_unique<QWidget>();
        window->resize(windowSize);
        root = new AppRoot([] { return getIt().get<SyncCubit>(); }, window.get());
        root->resize(windowSize);
        nav = new Navigator(&AppRouter::buildPage, root);
        nav->setDialogHost(root->dialogs());
        nav->setGeometry(root->rect());
        // Returning null leaves the route to the real table, which is how CashierRoute still
        // builds a CashierScreen.
        AppRouter::setPageOverride([this](const PageRoute& route) -> QWidget* {
            if (route.name == QStringLiteral("SessionsRoute")) {
                auto* page = new PlainLabel(QStringLiteral("sessions"));
                page->setObjectName(QStringLiteral("sessionsStandIn"));
                return page;
            }
            if (route.name != QStringLiteral("CheckoutRoute")) return nullptr;
            const auto* args = route.argsAs<CheckoutRouteArgs>();
            checkout.cart = args->initCart;
            checkout.onCreateOrder = args->onCreateOrder;
            ++checkout.opened;
            auto* page = new PlainLabel(QStringLiteral("checkout"));
            page->setObjectName(QStringLiteral("checkoutStandIn"));
            return page;
        });
        window->show();
        nav->raise();
        // The sessions screen lies below the cashier, as in the program.
        detach(nav->push(SessionsRoute()), QStringLiteral("test"));
        // raise() puts a widget above its siblings, so the dialogs go up after the navigator; the
        // other way round pages would cover them.
        root->dialogs()->raise();
        setToastSink([this](ToastKind kind, const QString& text) { toasts.shown.emplace_back(kind, text); });
        settle();
    }
    void TearDown() override {
        // The widgets go first, while the hooks they may call are still set; then the hooks, whose
        // lambdas hold this; the base class comes last.
        window.reset();
        settle();
        AppRouter::setPageOverride({});
        setLayoutWindowSizeSource({});
        setToastSink({});
        if (LocaleSettings::currentLocale() != AppLocale::en)
            test::await(LocaleSettings::setLocale(AppLocale::en));
        CashierTest::TearDown();
    }

    void resizeTo(QSize size) {
        windowSize = size;
        window->resize(size);
        root->resize(size);
        // Reads root's new rect, so root has to be resized before it.
        nav->setGeometry(root->rect());
        settle();
    }
    void setSuperMarket(bool on) {
        LocalSettingModel::Changes c;
        c.isSuperMarketViewActive = on;
        test::await(config->updateSetting(c));
    }
    // Opens the cashier as the sessions screen does and waits for its products.
    CashierScreen* openCashier() {
        invoicesOpened = 0;
        detach(nav->push(CashierRoute(makeRouteCallback([this] { ++invoicesOpened; }))),
               QStringLiteral("test"));
        settle();
        screen = nav->topPage() ? nav->topPage()->findChild<CashierScreen*>() : nullptr;
        // EXPECT and a return, since gtest's ASSERT macros need a void function. A load that does
        // not reach CashierProducts fails the test but still hands back the screen.
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        EXPECT_TRUE(test::waitUntil([&] { return screen->cubit()->is<CashierProducts>(); }));
        settle();
        return screen;
    }
    CashierCubit& c() const { return *screen->cubit(); }
    bool waitForSearch(const QString& text) {
        return test::waitUntil([&] { return c().lastSearch() == text && c().is<CashierProducts>(); });
    }
    // Takes digits alone: '4' becomes Qt::Key_4 through digitValue(), which is -1 for a letter.
    // The focus is looked up for each key, because one key may move it.
    void keys(const QString& digits, QWidget* target = nullptr) {
        for (QChar ch : digits)
            QTest::keyClick(target ? target : QApplication::focusWidget(), Qt::Key(Qt::Key_0 + ch.digitValue()));
        settle();
    }
    // Saves the picture and checks what a reader would see.
    void render(QWidget* w, const QString& name) {
        settle();
        QTest::qWait(20);
        const QString dir =
            QDir::current().absoluteFilePath(QStringLiteral("tests/cashier_screens"));
        const QString lang = LocaleSettings::currentLocale() == AppLocale::ar ? QStringLiteral("ar")
                                                                             : QStringLiteral("en");
        test::saveShot(window.get(), dir, name, lang, windowSize);
        test::expectRenderedCleanly(w, name);
    }
    // A bottom sheet slides in; pictures are taken once it rests.
    bool sheetRests(QWidget* content) const {
        // In a window 800 high, a sheet 500 tall at y 340 ends at 840 and is still moving; at y
        // 300 it ends at 800 and rests.
        return test::waitUntil([&] {
            return content->isVisible() &&
                   content->mapTo(window.get(), QPoint(0, content->height())).y() <= window->height();
        });
    }
    bool toasted(ToastKind kind, const QString& text) const { return toasts.has(kind, text); }

    QSize windowSize{1920, 1080};
    std::unique_ptr<QWidget> window;
    AppRoot* root = nullptr;
    Navigator* nav = nullptr;
    CashierScreen* screen = nullptr;
    CheckoutStandIn checkout;
    // Grows through the whole test, so a warning expected twice needs a clear() in between, or a
    // count.
    ToastLog toasts;
    int invoicesOpened = 0;
};

}  // namespace cashier_test
