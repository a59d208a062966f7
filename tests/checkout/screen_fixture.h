#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QThreadPool>
#include <QTest>

#include "app/core/i18n/locale_settings.h"
#include "app/core/widgets/plain_text.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigator.h"
#include "app/navigation/ui/own_controller_page.h"
#include "app/presentation/checkout/screens/checkout_screen.h"
#include "app/ui/application_theme.h"
#include "checkout_fixture.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "platform/pdf_printer.h"
#include "support/render_checks.h"
#include "support/screen_driving.h"

namespace checkouttest {

using test::click;
using test::RecordingShare;
using test::settle;

// A router of the program's real pages in a window of the given size;
// routes named "StandIn…" get a plain label, as the screens beneath the
// checkout (the cashier, the shopping cart) are not its business.
class ScreenTest : public CheckoutTest {
protected:
    void SetUp() override {
        CheckoutTest::SetUp();
        ASSERT_TRUE(applyApplicationTheme());
        test::await(LocaleSettings::setLocale(AppLocale::en));
        setLayoutWindowSizeSource([this] { return windowSize; });
        getIt().replaceInstance<ShareService>(share);
    }
    void TearDown() override {
        // Work a save started in the background (tickets, the shared PDF)
        // ends inside this test, not in the next one's services.
        EXPECT_TRUE(test::waitUntil([] { return CheckoutCubit::savesInFlight() == 0; }));
        QThreadPool::globalInstance()->waitForDone();
        settle();
        nav.reset();
        settle();
        setLayoutWindowSizeSource({});
        test::await(LocaleSettings::setLocale(AppLocale::en));
        CheckoutTest::TearDown();
    }

    void openRouter(QSize size) {
        windowSize = size;
        nav = std::make_unique<Navigator>([](const PageRoute& r) -> QWidget* {
            if (r.name.startsWith(QStringLiteral("StandIn"))) {
                auto* label = new PlainLabel(r.name);
                label->setObjectName(r.name);
                return label;
            }
            return AppRouter::buildPage(r);
        });
        nav->resize(size);
        nav->show();
        settle();
    }
    void pushRoute(PageRoute route) {
        detach(nav->push(std::move(route)), QStringLiteral("test"));
        settle();
    }
    // The cashier and, on the mobile layout, the shopping cart beneath the
    // checkout of that cart.
    void openCheckout(std::shared_ptr<CashierCartModel> cart, QSize size = {1920, 1080}) {
        openRouter(size);
        pushRoute(PageRoute{QStringLiteral("StandInCashier"), nullptr, {}, {}});
        pushRoute(PageRoute{QStringLiteral("StandInShoppingCart"), nullptr, {}, {}});
        RouteCallback done = makeRouteCallback([this] {
            createdCalls << nav->pages().size();
        });
        pushRoute(CheckoutRoute(cart, done));
        ASSERT_TRUE(test::waitUntil([&] { return screen() && !screen()->amountFields().isEmpty(); }));
        settle();
    }
    CheckoutScreen* screen() const {
        return nav && nav->topPage() ? nav->topPage()->findChild<CheckoutScreen*>() : nullptr;
    }
    CheckoutCubit& cubit() const {
        return *static_cast<OwnControllerPage<CheckoutCubit>*>(nav->topPage())->controller();
    }
    QStringList pageNames() const {
        QStringList out;
        for (QWidget* page : nav->pages())
            out << (qobject_cast<QLabel*>(page) ? page->objectName() : QStringLiteral("page"));
        return out;
    }
    // Types into a picker and takes the suggestion with that label.
    void choose(MultiSelectDropListCore* picker, const QString& typed, const QString& label) {
        ASSERT_TRUE(picker);
        picker->lineEdit()->setFocus();
        picker->lineEdit()->clear();
        QTest::keyClicks(picker->lineEdit(), typed);
        ASSERT_TRUE(test::waitUntil([&] { return picker->suggestionLabels().contains(label); }))
            << picker->suggestionLabels().join(',').toStdString();
        picker->pickSuggestion(int(picker->suggestionLabels().indexOf(label)));
        settle();
    }
    void type(CustomTextFormField* field, const QString& text) {
        ASSERT_TRUE(field);
        field->lineEdit()->setFocus();
        field->lineEdit()->selectAll();
        QTest::keyClick(field->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(field->lineEdit(), text);
        settle();
    }
    // Saves the picture where the renders of this area go and checks it.
    void render(QWidget* w, const QString& name) {
        settle();
        QTest::qWait(30);
        const QString dir =
            QCoreApplication::applicationDirPath() + QStringLiteral("/checkout_screens");
        const QString lang =
            LocaleSettings::currentLocale() == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
        test::saveShot(w, dir, name, lang);
        test::expectRenderedCleanly(w, name + QLatin1Char(' ') + lang);
    }

    QSize windowSize{1920, 1080};
    std::unique_ptr<Navigator> nav;
    std::shared_ptr<RecordingShare> share = std::make_shared<RecordingShare>();
    QList<qsizetype> createdCalls;
};

}  // namespace checkouttest
