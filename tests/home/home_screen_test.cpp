/*
 * Checks the dashboard's figures, its reactions to sync, stored orders and window size, and takes
 * pictures of the home and customers pages in two languages and sizes. The clock is fixed, so day
 * and week limits do not depend on when the tests run. Most flows store orders, open the screen,
 * wait for the loaded state and read the texts shown; where the placeholder matters, the database
 * is held before the load starts. The section's content can be exchanged on a change of state, so
 * the helpers look cards up anew on each call. HomeRenders goes through all pages in one test per
 * case.
 */
#include <QMenu>
#include <QVariantAnimation>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/svg_icon.h"

#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/presentation/customers/controller/customers_cubit.h"
#include "app/presentation/customers/screens/customers_screen.h"
#include "app/presentation/customers/widgets/add_customer_dialog.h"
#include "app/presentation/customers/widgets/customer_dialogs.h"
#include "app/presentation/home/controller/home_statistics_cubit.h"
#include "app/presentation/home/screens/home_screen.h"
#include "app/presentation/home/widgets/home_statistics_widgets.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "app/presentation/sync/widgets/loading_card.h"
#include "helper/clock.h"
#include "home_fixture.h"

namespace hometest {
using localtest::cartLine;

namespace {

// A Wednesday, so the two days before it fall in the same week, which the period test needs.
QDateTime today(int h = 12) { return QDateTime(QDate(2025, 5, 14), QTime(h, 0)); }
QDateTime yesterday() { return today().addDays(-1); }

class HomeScreenTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        // Fixed at 18:00, later than the orders stored at 9, 10 and 11, so these lie in the past
        // of the same day.
        Clock::fix(today(18));
    }
    // Returns without waiting, so a test can look at loading or failure as well; call waitLoaded
    // before reading figures.
    HomeScreen* openHome(QSize size = {1920, 1080}) {
        openRoot(size);
        auto* screen = host(new HomeScreen);
        return screen;
    }
    bool loaded(HomeScreen* s) const { return s->controller()->is<HomeStatisticsLoaded>(); }
    void waitLoaded(HomeScreen* s) {
        ASSERT_TRUE(test::waitUntil([&] { return loaded(s); }));
        settle();
    }
    QList<CounterItem*> cards(HomeScreen* s) const {
        // Without content the list is empty, so a size check fails cleanly where indexing would
        // crash.
        return s->section()->content() ? s->section()->content()->findChildren<CounterItem*>() : QList<CounterItem*>{};
    }
    template <typename W>
    W* part(HomeScreen* s) const {
        // The result belongs to the present content; fetch it again after a reload.
        return s->section()->content() ? s->section()->content()->findChild<W*>() : nullptr;
    }
    bool shimmerShown(HomeScreen* s) const {
        // The placeholder is the content itself and not a child of it, so a cast is used here. The
        // cast of a null content gives null, which reads as not shown.
        return qobject_cast<HomeStatisticsShimmer*>(s->section()->content()) != nullptr;
    }
    // A day with cash 25 and card 15 against a day before with less.
    void dayOfOrders() {
        // The third cartLine argument is the quantity, the 12 in "12 sold". The cart's value and
        // the amount paid need not agree, since the payment shares are worked out from the paid
        // amounts.
        order(today(9), {cartLine(1, 10, 12, "Latte", "لاتيه")}, {paid("cash", 25)});
        order(today(10), {cartLine(2, 15, 1, "Mocha", "موكا")}, {paid("card", 15)});
        order(yesterday(), {cartLine(1, 10, 1, "Latte", "لاتيه")}, {paid("cash", 10)});
    }
};

}  // namespace

TEST_F(HomeScreenTest, PlaceholderWhileHeldThenCardsWithTheirChange) {
    // 3 orders today against 2 the day before: 50 up; 1 against 3: 66.67 down.
    order(today(9), {cartLine(1, 1, 1)});
    order(today(10), {cartLine(1, 1, 1)});
    order(today(11), {cartLine(1, 1, 1)});
    order(yesterday(), {cartLine(1, 1, 1)});
    order(yesterday(), {cartLine(1, 1, 1)});
    sale(today(9), {salesLine(1, 1, 1, "A")});
    for (int i = 0; i < 3; ++i) sale(yesterday(), {salesLine(1, 1, 1, "A")});
    openRoot();
    // Held after the orders are stored, as storing awaits the database, and before the screen is
    // made. Its first read is then sure to be waiting while the placeholder is checked.
    holdDatabase();
    auto* screen = host(new HomeScreen);
    EXPECT_TRUE(shimmerShown(screen));
    releaseDatabase();
    waitLoaded(screen);
    const QList<CounterItem*> items = cards(screen);
    ASSERT_EQ(items.size(), 4);
    // Card 0 compares the orders: (3 - 2) / 2 is 50% up. Card 2 compares the sales: (1 - 3) / 3 is
    // 66.67% down. The direction is in the icon, so the text has no sign, only a leading space.
    EXPECT_EQ(items[0]->changeLabel()->text(), QStringLiteral(" 50%"));
    EXPECT_EQ(items[0]->changeIcon()->iconPath(), QStringLiteral("assets/svg/send_up_icon.svg"));
    EXPECT_EQ(items[2]->changeLabel()->text(), QStringLiteral(" 66.67%"));
    EXPECT_EQ(items[2]->changeIcon()->iconPath(), QStringLiteral("assets/svg/send_down_icon.svg"));
    EXPECT_TRUE(items[0]->findChild<QLabel*>()->parent());
    bool previousDay = false;
    for (QLabel* l : items[0]->findChildren<QLabel*>()) previousDay |= l->text() == QStringLiteral("From the previous day");
    EXPECT_TRUE(previousDay);

    // Changes the language while the screen is open: the texts must follow without a new load. The
    // digits stay as they are, and the percent sign becomes the Arabic ٪.
    useLocale(AppLocale::ar);
    settle();
    EXPECT_EQ(cards(screen)[0]->changeLabel()->text(), QStringLiteral(" 50٪"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("headerTitle"))->text(), QStringLiteral("الرئيسية"));
}

TEST_F(HomeScreenTest, PaymentRowsOnlyForBucketsThatTookMoneyAndBestSellerRows) {
    dayOfOrders();
    HomeScreen* screen = openHome();
    waitLoaded(screen);
    // Today took 25 + 15 = 40, so cash is 25 / 40 = 62.5% and card 15 / 40 = 37.5%. Had
    // yesterday's 10 in cash been counted, cash would be 35 / 50 = 70%.
    EXPECT_EQ(part<HomePaymentMethodsCard>(screen)->rowTexts(), QStringList({"Cash|62.5%", "Card|37.5%"}));
    // Yesterday's single Latte is left out as well; with it the row would read 13 sold.
    EXPECT_EQ(part<HomeTopSellingList>(screen)->rowTexts(), QStringList({"1|Latte|12 sold", "2|Mocha|1 sold"}));
}

TEST_F(HomeScreenTest, OneBucketIsAWholeHundredAndNoBucketReadsNoData) {
    // The key credit_card is counted in the bucket shown as Card, and a single bucket must read
    // 100.0%.
    order(today(9), {cartLine(1, 10, 1)}, {paid("credit_card", 10)});
    HomeScreen* screen = openHome();
    waitLoaded(screen);
    EXPECT_EQ(part<HomePaymentMethodsCard>(screen)->rowTexts(), QStringList({"Card|100.0%"}));

    exec(QStringLiteral("DELETE FROM cashier_invoices"));
    // A voucher belongs to none of the buckets, so an order with money paid still leaves the card
    // without rows, and the notice takes their place.
    order(today(9), {cartLine(1, 10, 1)}, {paid("voucher", 10)});
    test::await(screen->controller()->loadStats());
    settle();
    auto* card = part<HomePaymentMethodsCard>(screen);
    EXPECT_TRUE(card->rowTexts().isEmpty());
    ASSERT_TRUE(card->findChild<QLabel*>(QStringLiteral("noData")));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("noData"))->text(), QStringLiteral("No data has been added yet"));
}

TEST_F(HomeScreenTest, ChoosingAPeriodReloadsEvenTheSelectedOne) {
    dayOfOrders();
    order(today().addDays(-2), {cartLine(3, 1, 1)});  // Monday 12 May, same week
    HomeScreen* screen = openHome();
    waitLoaded(screen);
    EXPECT_EQ(screen->section()->filter()->text(), QStringLiteral("Day"));
    // With the database held, the placeholder appears only if choosing the already selected day
    // really starts a new load.
    holdDatabase();
    screen->section()->filter()->choose(StatisticsPeriod::day);
    settle();
    EXPECT_TRUE(shimmerShown(screen));
    releaseDatabase();
    waitLoaded(screen);

    FilterStatistics* filter = screen->section()->filter();
    QStringList labels;
    // Marks the checked entry with a star, so one comparison covers the labels, their order and
    // the selection.
    for (QAction* a : filter->periodMenu()->actions()) labels << a->text() + (a->isChecked() ? "*" : "");
    EXPECT_EQ(labels, QStringList({"Day*", "Week", "Month"}));
    filter->choose(StatisticsPeriod::week);
    waitLoaded(screen);
    EXPECT_EQ(screen->section()->filter()->text(), QStringLiteral("Week"));
    // Two orders today, one yesterday and one on Monday make 4; the day alone would give 2.
    EXPECT_EQ(std::get<HomeStatisticsLoaded>(screen->controller()->state()).cashierCount.value.toDouble(), 4);
}

TEST_F(HomeScreenTest, RootSyncShowsItsProgressCardAndEveryLoadedStateReloads) {
    HomeScreen* screen = openHome();
    waitLoaded(screen);
    auto sync = rootSync();
    ASSERT_TRUE(sync);
    HomeSyncCardSlot* slot = screen->syncSlot();
    EXPECT_FALSE(slot->cardShown());

    // A made-up state is shown through the controller, so no real sync has to run. 4 of 10
    // downloads must read as a progress of 0.4.
    SyncCubit::Snapshot running;
    running.isSyncing = true;
    running.downloadTotal = 10;
    running.downloadDone = 4;
    sync->showForPreview(running, SyncLoading{});
    settle();
    EXPECT_TRUE(slot->cardShown());
    EXPECT_EQ(slot->card()->labelWidget()->text(), QStringLiteral("Updating Data"));
    EXPECT_DOUBLE_EQ(slot->card()->progress(), 0.4);
    EXPECT_TRUE(loaded(screen));

    order(today(9), {cartLine(1, 1, 1)});
    // Holding the database keeps the new figures from arriving, so the moment between the end of
    // the sync and the reload can be checked.
    holdDatabase();
    sync->showForPreview({}, SyncLoaded{});
    settle();
    EXPECT_FALSE(slot->cardShown());
    // The figures read before stay until the new ones come.
    EXPECT_FALSE(shimmerShown(screen));
    EXPECT_TRUE(loaded(screen));
    releaseDatabase();
    ASSERT_TRUE(test::waitUntil([&] {
        // std::get throws if the state is not the loaded one, so this wait also breaks if the
        // reload falls back to the placeholder.
        return std::get<HomeStatisticsLoaded>(screen->controller()->state()).cashierCount.value.toDouble() == 1;
    }));
}

// Orders saved while the dashboard is shown (by the till, a waiter through
// the LAN, a download) change its cards without a click and without the
// placeholder; hidden, it reads them when shown again.
TEST_F(HomeScreenTest, TheCardsFollowTheStoredOrders) {
    order(today(9), {cartLine(1, 10, 1)});
    HomeScreen* screen = openHome();
    waitLoaded(screen);
    // Reads the first card's number as shown, or an empty text while there is no card, so it can
    // be polled during a rebuild.
    const auto countShown = [&] {
        const QList<CounterItem*> items = cards(screen);
        auto* value = items.isEmpty() ? nullptr : qobject_cast<QLabel*>(items[0]->valueWidget());
        return value ? value->text() : QString();
    };
    ASSERT_EQ(countShown(), "1");
    bool placeholder = false;
    // Remembers whether a change ever left the loaded state; a look at the end alone would miss a
    // short return to the placeholder.
    QObject::connect(screen->controller().get(), &Cubit::changed, screen,
                     [&] { placeholder |= !loaded(screen); });

    order(today(10), {cartLine(1, 10, 1)});
    ASSERT_TRUE(test::waitUntil([&] { return countShown() == "2"; })) << countShown().toStdString();
    EXPECT_FALSE(placeholder);

    // The order is stored while the screen is hidden, and showing it must be enough to bring the
    // count to 3.
    screen->hide();
    order(today(11), {cartLine(1, 10, 1)});
    screen->show();
    ASSERT_TRUE(test::waitUntil([&] { return countShown() == "3"; })) << countShown().toStdString();
    EXPECT_FALSE(placeholder);
}

TEST_F(HomeScreenTest, FailedLoadShowsTheFailureText) {
    order(today(9), {cartLine(1, 5, 1)});
    // Text that is not JSON makes reading the payments fail, which brings the load into its error
    // state without replacing a class.
    exec(QStringLiteral("UPDATE cashier_invoices SET payment_methods = 'not json'"));
    HomeScreen* screen = openHome();
    ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->is<HomeStatisticsError>(); }));
    settle();
    auto* label = screen->section()->content()->findChild<QLabel*>(QStringLiteral("homeStatisticsError"));
    // findChild looks at descendants and leaves out the object itself, so the content is tried
    // too, in case it is the label.
    if (!label) label = qobject_cast<QLabel*>(screen->section()->content());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), std::get<HomeStatisticsError>(screen->controller()->state()).message);
    EXPECT_FALSE(label->text().isEmpty());
}

TEST_F(HomeScreenTest, TabletWindowShowsTheScaffoldPlaceholderAndMobileTheMobileBody) {
    HomeScreen* screen = openHome({800, 1280});
    EXPECT_EQ(screen->scaffold()->currentBody(), screen->scaffold()->fallbackLabel());
    EXPECT_EQ(screen->scaffold()->fallbackLabel()->text(), QStringLiteral("Tablet version not implemented yet"));
    resizeTo({400, 800});
    EXPECT_EQ(screen->scaffold()->currentBody()->objectName(), QStringLiteral("homeMobile"));
    // The desktop banners wait while hidden and turn again, endlessly every
    // 3 s, once the desktop body shows.
    const QList<HomeBanner*> banners = screen->findChildren<HomeBanner*>();
    ASSERT_EQ(banners.size(), 2);
    // Both banners exist even while the mobile body shows; the first is checked here to be at
    // rest, so hidden banners cost no animation.
    EXPECT_NE(banners[0]->rotation()->state(), QAbstractAnimation::Running);
    resizeTo({1920, 1080});
    for (HomeBanner* banner : banners) {
        EXPECT_EQ(banner->rotation()->state(), QAbstractAnimation::Running);
        EXPECT_EQ(banner->rotation()->duration(), 3000);
        // In Qt a loop count of -1 means that the animation repeats until it is stopped.
        EXPECT_EQ(banner->rotation()->loopCount(), -1);
    }
}

TEST_F(HomeScreenTest, DesktopKindsBuildTheHomeAndCustomersScreens) {
    openRoot();
    // The built page has no parent, so the test owns it. All three are destroyed at the end of the
    // test body, before TearDown clears the registry.
    std::unique_ptr<QWidget> home(buildDesktopScreen(*ScreenDesc::of(ScreenKind::home)));
    EXPECT_TRUE(qobject_cast<HomeScreen*>(home.get()));
    std::unique_ptr<QWidget> customers(buildDesktopScreen(*ScreenDesc::of(ScreenKind::customers)));
    EXPECT_TRUE(qobject_cast<CustomersScreen*>(customers.get()));
    // The override set by openRoot answers null for this route, so the router builds the real
    // page.
    std::unique_ptr<QWidget> routed(AppRouter::buildPage(CustomersRoute()));
    EXPECT_TRUE(qobject_cast<CustomersScreen*>(routed.get()));
    settle();
}

// ---- renders ----

struct RenderCase {
    // Becomes the end of the test's name, so it must be unique among the cases and made of letters
    // and digits.
    const char* name;
    AppLocale locale;
    QSize size;
};

class HomeRenders : public HomeScreenTest, public ::testing::WithParamInterface<RenderCase> {
protected:
    QString tag() const {
        const RenderCase& c = GetParam();
        // Gives for example ar_1920x1080. It ends each picture's file name, so the cases do not
        // overwrite one another.
        return QStringLiteral("%1_%2x%3")
            .arg(c.locale == AppLocale::ar ? "ar" : "en")
            .arg(c.size.width())
            .arg(c.size.height());
    }
};

TEST_P(HomeRenders, EveryScreenAndDialog) {
    const RenderCase& c = GetParam();
    // Set before data and screens are made, so the first picture is already in the case's
    // language.
    useLocale(c.locale);
    dayOfOrders();
    // The long name forces a line break in the best-seller list, so the pictures show wrapping
    // too.
    sale(today(11), {salesLine(4, 20, 3, "Croissant with a very long name that needs two lines to show")});
    order(today(11), {cartLine(5, 4, 5, "Espresso", "إسبريسو")}, {paid("bank_transfer", 20), paid("e_wallet", 5)});
    client(1, QStringLiteral("علي أحمد"), QStringLiteral("0500000001"), QStringLiteral("جدة"));
    client(2, QStringLiteral("Acme Trading"), QStringLiteral("0500000002"), QStringLiteral("Riyadh"),
           QStringLiteral("company"), QStringLiteral("300000000000003"), QStringLiteral("1010101010"));
    client(3, QStringLiteral("No Phone"), std::nullopt, std::nullopt);

    openRoot(c.size);
    holdDatabase();
    HomeScreen* home = host(new HomeScreen);
    render(QStringLiteral("home_loading_") + tag());
    releaseDatabase();
    waitLoaded(home);
    render(QStringLiteral("home_loaded_") + tag());
    // Every card's change caption is read whole inside its card, however
    // narrow the phone makes the cards.
    for (CounterItem* card : home->findChildren<CounterItem*>()) {
        // Cards of a hidden body have no final layout, and some cards have no caption; neither can
        // be measured.
        if (!card->isVisible() || !card->previousDayLabel()) continue;
        QLabel* caption = card->previousDayLabel();
        // A wrapped caption has to be tall enough for its width, an unwrapped one as wide as its
        // text asks. Either failing would mean cut text.
        if (caption->wordWrap()) {
            EXPECT_GE(caption->height(), caption->heightForWidth(caption->width()));
        } else {
            EXPECT_GE(caption->width(), caption->sizeHint().width()) << caption->text().toStdString();
        }
        // Both labels are brought into the coordinates of the card's box, as their own positions
        // are relative to different parents. The caption must lie inside the box and must not
        // overlap the change figure.
        const QRect inBox(caption->mapTo(card->box(), QPoint(0, 0)), caption->size());
        EXPECT_TRUE(card->box()->rect().contains(inBox));
        const QRect change(card->changeLabel()->mapTo(card->box(), QPoint(0, 0)),
                           card->changeLabel()->size());
        EXPECT_FALSE(change.intersects(inBox));
    }
    SyncCubit::Snapshot running;
    running.isSyncing = true;
    running.downloadTotal = 10;
    running.downloadDone = 6;
    rootSync()->showForPreview(running, SyncLoading{});
    // Waits for the card's fade and 100 ms more, so the picture does not catch it half
    // transparent.
    QTest::qWait(HomeSyncCardSlot::kFadeMs + 100);
    render(QStringLiteral("home_syncing_") + tag());
    rootSync()->showForPreview({}, SyncLoaded{});
    waitLoaded(home);

    // Spoils the items column so that the next load fails, which gives the error picture.
    exec(QStringLiteral("UPDATE cashier_invoices SET items = 'damaged'"));
    test::await(home->controller()->loadStats());
    render(QStringLiteral("home_error_") + tag());
    // Deletes the box with the home screen in it, so the customers screen does not lie on top of a
    // living one. The pointer home must not be used from here on.
    delete host_;

    auto* customers = host(new CustomersScreen);
    ASSERT_TRUE(test::waitUntil([&] { return customers->controller()->is<CustomerCustomerUpdate>(); }));
    render(QStringLiteral("customers_") + tag());
    // A copy of Acme Trading, second in stored order. As the only company with both numbers, it
    // fills every line of the dialogs below.
    const ClientModel company = customers->controller()->customers()[1];
    AddCustomerDialog::show(root, {});
    settle();
    dialog<AddCustomerDialog>()->typeButtons()->pick(1);
    // Saving the empty company form puts an error under every required field, so the picture shows
    // the form at its fullest. Nothing is handed over, so the empty callback is enough.
    dialog<AddCustomerDialog>()->saveButton()->tap();
    render(QStringLiteral("customers_add_") + tag());
    // Each dialog is closed before the next opens, so a picture holds one dialog and dialog()
    // finds the right one.
    dialogs()->closeTop();
    settle();
    customers->openDetails(company);
    settle();
    render(QStringLiteral("customers_details_") + tag());
    dialogs()->closeTop();
    settle();
    customers->openEditor(company);
    settle();
    render(QStringLiteral("customers_editor_") + tag());
    dialogs()->closeTop();
    settle();
    // Opened for the picture and closed without confirming, so the customer is not deleted.
    customers->confirmDelete(company);
    settle();
    render(QStringLiteral("customers_delete_") + tag());
    dialogs()->closeTop();
    settle();
}

// Two languages, one of them written right to left, at a desktop and a phone size. The tests are
// named after the cases, for example Sizes/HomeRenders.EveryScreenAndDialog/ArDesktop, which lets
// a filter pick one.
INSTANTIATE_TEST_SUITE_P(Sizes, HomeRenders,
                         ::testing::Values(RenderCase{"ArDesktop", AppLocale::ar, {1920, 1080}},
                                           RenderCase{"EnDesktop", AppLocale::en, {1920, 1080}},
                                           RenderCase{"ArMobile", AppLocale::ar, {400, 800}},
                                           RenderCase{"EnMobile", AppLocale::en, {400, 800}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace hometest
