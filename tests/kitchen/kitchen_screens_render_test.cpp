/*
 * Renders the kitchen display and the help screens offscreen from the test's own data and checks
 * labels, card order and the drawn picture. The fixture supplies the database, the clock and the
 * window size the layout code asks for; the first test walks each language and size, builds a
 * screen, checks its widgets and then hands it to render, which saves and inspects the picture.
 * Since render also destroys the screen, checks on widgets have to come before it. The second test
 * skips database and cubit and puts a hand-built order straight into a card.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/presentation/help_screens/controller/help_screens_cubit.h"
#include "app/presentation/help_screens/screens/help_screens_screens.h"
#include "app/presentation/help_screens/widgets/help_screens_widgets.h"
#include "app/presentation/kitchen/screens/kitchen_screen.h"
#include "app/presentation/kitchen/widgets/kitchen_widgets.h"
#include "app/ui/application_theme.h"
#include "kitchen_fixture.h"
#include "support/plain_text_checks.h"
#include "support/render_checks.h"

namespace kitchentest {

namespace {

// Every kitchen and help screen in both languages at both sizes, written to
// kitchen_screens/ beside the test program.
class KitchenRenderTest : public KitchenTest {
protected:
    void SetUp() override {
        KitchenTest::SetUp();
        ASSERT_TRUE(applyApplicationTheme());
        // The help screens share this one cubit, so a selection made through find before a screen
        // is built is the one that screen shows.
        getIt().registerSingleton<HelpScreensCubit>(
            [] { return std::make_shared<HelpScreensCubit>(); });
    }
    void TearDown() override {
        // The locale outlives a test: an ASSERT that fails during the Arabic pass would otherwise
        // leave Arabic on for the tests that follow.
        test::await(LocaleSettings::setLocale(AppLocale::en));
        KitchenTest::TearDown();
    }

    // Shows the screen alone in a window of the size and saves its picture.
    void render(QWidget* screen, const QString& name, QSize size) {
        // The fixture's size source reads this member, so layout code that asks for the window
        // size gets the same answer as the real window below.
        windowSize = size;
        QWidget window;
        window.resize(size);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the screen to the layout makes the window its parent, so it is deleted when this
        // function returns; the caller's pointer must not be used afterwards.
        layout->addWidget(screen);
        window.show();
        // Each round handles pending events and waits 20 ms, giving layout work queued by an
        // earlier round time to finish before the picture is taken.
        for (int i = 0; i < 3; ++i) settle();
        const QString lang = LocaleSettings::currentLocale() == AppLocale::ar
                                 ? QStringLiteral("ar")
                                 : QStringLiteral("en");
        test::saveShot(&window,
                       QCoreApplication::applicationDirPath() + QStringLiteral("/kitchen_screens"),
                       name, lang);
        test::expectRenderedCleanly(&window, name + QLatin1Char('_') + lang);
    }
};

TEST_F(KitchenRenderTest, EveryKitchenAndHelpScreenRendersInBothLanguagesAndSizes) {
    // The fixture has tables 4 and 7 only; the third status needs an order on a table of its own.
    exec(
        QStringLiteral("INSERT INTO tables (id, name_ar, name_en, branch_id, is_active, capacity) "
                       "VALUES (5, 'د', 'D', 1, 1, 2)"));
    const TableOrderModel sent = sendAt(4, 12, 0, 2);
    const TableOrderModel preparing = sendAt(7, 12, 5, 1);
    const TableOrderModel ready = sendAt(5, 12, 8, 3);
    // sendAt leaves the clock fixed at 12:08, so both updates happen then, while the sent order
    // keeps its 12:00 change and is expected first.
    test::await(orders()->updateStatus(preparing.id, TableOrderStatus::preparing));
    test::await(orders()->updateStatus(ready.id, TableOrderStatus::ready));
    find<HelpScreensCubit>()->selectedScreenType = HelpScreenType::kitchen;
    find<HelpScreensCubit>()->selectedDevice = {
        {QStringLiteral("name"), QStringLiteral("Canon PIXMA G3411")},
        {QStringLiteral("ip"), QStringLiteral("192.168.12")}};

    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            SCOPED_TRACE(
                QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
            // Set here as well as in render, because the screens are built and laid out before
            // render runs; the second language would otherwise start at the 400x800 left by the
            // first.
            windowSize = size;
            // The open session belongs to branch 1, so moving the orders to branch 2 empties the
            // display without losing their statuses; the update further down brings them back.
            exec(QStringLiteral("UPDATE table_orders SET branch_id = 2"));
            auto* empty = new KitchenScreen(makeCubit());
            ASSERT_TRUE(test::waitUntil([&] { return empty->body()->emptyLabel() != nullptr; }));
            render(empty, QStringLiteral("kitchen_empty"), size);

            exec(QStringLiteral("UPDATE table_orders SET branch_id = 1"));
            auto* kitchen = new KitchenScreen(makeCubit());
            ASSERT_TRUE(test::waitUntil([&] { return kitchen->body()->cards().size() == 3; }));
            QStringList statuses;
            for (KitchenOrderCard* card : kitchen->body()->cards())
                statuses << card->statusLabel()->text();
            // Expected texts go through label(), so the same comparison holds in both languages.
            EXPECT_EQ(statuses,
                      (QStringList{TableOrderStatus(TableOrderStatus::sentToKitchen).label(),
                                   TableOrderStatus(TableOrderStatus::preparing).label(),
                                   TableOrderStatus(TableOrderStatus::ready).label()}));
            render(kitchen, QStringLiteral("kitchen_cards"), size);

            render(new HelpScreensScreen, QStringLiteral("help_screens"), size);
            auto* display = new DisplayHelpScreensScreen;
            // A direction mark, then the Arabic word for screen and the type.
            EXPECT_EQ(display->badge()->text(), QChar(isArabic() ? 0x200F : 0x200E) +
                                                    QStringLiteral("شاشة ") + t.kitchen);
            render(display, QStringLiteral("display_help_screen"), size);
            auto* tracker = new TrackOrderScreen;
            ASSERT_EQ(tracker->trackers().size(), 2);
            EXPECT_EQ(tracker->trackers()[0]->title()->text(), t.inPreparation);
            EXPECT_EQ(tracker->trackers()[1]->title()->text(), t.readyForReceive);
            EXPECT_EQ(tracker->trackers()[0]->countPill()->text(), QStringLiteral("12 ") + t.order);
            EXPECT_EQ(tracker->trackers()[1]->entries().size(), OrderTracker::kEntries);
            render(tracker, QStringLiteral("track_order"), size);
        }
    }
}

// Order lines come from the waiter's device: a product name typed there shows
// on the kitchen card as its characters, in both languages, and an <img> in it
// reads no file.
TEST_F(KitchenRenderTest, ATypedProductNameShowsAsItsCharactersOnTheCard) {
    // Declared outside the loops so that the final check covers every name in both languages.
    test::TypedNames typed;
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (const auto& name : typed.names()) {
            SCOPED_TRACE(name.kind);
            TableOrderModel order;
            order.id = 7;
            order.status = TableOrderStatus::sentToKitchen;
            CashierCartItem line;
            line.quantity = 2;
            // Both languages get the same text, so the typed name is on the card whichever locale
            // is active.
            line.product.nameAr = line.product.nameEn = name.text;
            order.items = {line};
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            layout->addWidget(new KitchenOrderCard(order, [] {}, [] {}));
            window.show();
            settle();
            // Grabbing paints the whole window, so whatever drawing the name would load has been
            // asked for before the checks.
            window.grab();
            test::expectNameShownAsText(&window, name.text, QStringLiteral("kitchen card"));
        }
    }
    EXPECT_FALSE(typed.pictureOpened());
}

}  // namespace

}  // namespace kitchentest
