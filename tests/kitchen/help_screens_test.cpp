/*
 * Drives the help screens through the running shell: a test signs in, opens the list from the
 * sidebar, picks a screen type and a device, connects, and checks the display that follows. The
 * choice lives in one shared HelpScreensCubit, so what one step sets is still there for the next.
 * On the desktop the list and the display are contents of the shell, while the kitchen and order
 * tracker open as routes above MainRoute. In a narrow window the list and display are routes too.
 */
#include <QComboBox>
#include <QLabel>

#include "app/core/i18n/locale_settings.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/available_devices.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/toast_layer.h"
#include "app/presentation/help_screens/controller/help_screens_cubit.h"
#include "app/presentation/help_screens/help_screens_routes.h"
#include "app/presentation/help_screens/screens/help_screens_screens.h"
#include "app/presentation/help_screens/widgets/help_screens_widgets.h"
#include "app/presentation/kitchen/kitchen_routes.h"
#include "app/presentation/kitchen/screens/kitchen_screen.h"
#include "app/presentation/kitchen/widgets/kitchen_widgets.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigation.h"
#include "app/services/local/table_orders_local_service.h"
#include "shell/shell_fixture.h"
#include "support/lan_seed.h"

namespace shelltest {
namespace {

// The help screens in the running program, reached from the sidebar.
class HelpScreensTest : public ShellTest {
protected:
    // The cast gives null when another screen is showing, so callers assert the result before
    // using it. The entry is found by its English text, so the interface must be in English here.
    HelpScreensScreen* openList() {
        click(entry(QStringLiteral("Help Screens")));
        return qobject_cast<HelpScreensScreen*>(shell->content());
    }
    DisplayHelpScreensScreen* display() const {
        return qobject_cast<DisplayHelpScreensScreen*>(shell->content());
    }
    // A negative device skips the choice of a tile but still presses connect, which is how the
    // case without a device is reached.
    void connectTo(HelpScreensScreen* list, int device) {
        if (device >= 0) click(list->devices()->tiles().at(device));
        click(list->devices()->connectButton());
    }
    std::shared_ptr<HelpScreensCubit> choice() const { return find<HelpScreensCubit>(); }
    // Joins the texts of all labels in the current toast with spaces. With no toast layer or no
    // toast it gives an empty string, so a missing message fails a comparison instead of crashing.
    static QString snackText() {
        QWidget* bar = ToastLayer::instance() ? ToastLayer::instance()->current() : nullptr;
        if (!bar) return {};
        QStringList texts;
        for (QLabel* l : bar->findChildren<QLabel*>()) texts.append(l->text());
        return texts.join(QLatin1Char(' ')).trimmed();
    }
};

TEST_F(HelpScreensTest, TheRoutesAndDesktopScreensAreRegisteredAtTheirNumbers) {
    signIn();
    // Keyed by route number: if two routes shared a number, the later one would replace the
    // earlier name here and the check on that number could fail.
    QMap<int, QString> names;
    for (const RouteEntry& e : AppRouter::routes()) names.insert(e.number, e.name);
    EXPECT_EQ(names.value(27), QStringLiteral("HelpRoutesRoute"));
    EXPECT_EQ(names.value(29), QStringLiteral("DisplayHelpRoutesRoute"));
    EXPECT_EQ(names.value(40), QStringLiteral("KitchenRoute"));
    EXPECT_EQ(names.value(41), QStringLiteral("TrackOrderRoute"));
    EXPECT_TRUE(hasDesktopScreen(ScreenKind::helpScreens));
    EXPECT_TRUE(hasDesktopScreen(ScreenKind::displayHelpScreens));
    // The kitchen page makes its own controller from the registry each time.
    std::unique_ptr<QWidget> first(AppRouter::buildPage(KitchenRoute()));
    // Both pages stay alive through the comparison below, so two different controllers can't
    // happen to have the same address.
    std::unique_ptr<QWidget> second(AppRouter::buildPage(KitchenRoute()));
    auto* a = qobject_cast<KitchenScreen*>(first.get());
    auto* b = qobject_cast<KitchenScreen*>(second.get());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->cubit(), b->cubit());
    // Unlike the kitchen's controller, this one is shared: each lookup gives the same object,
    // which is what carries the choice from the list to the display.
    EXPECT_EQ(find<HelpScreensCubit>(), find<HelpScreensCubit>());
    std::unique_ptr<QWidget> tracker(AppRouter::buildPage(TrackOrderRoute()));
    EXPECT_TRUE(qobject_cast<TrackOrderScreen*>(tracker.get()));
    first.reset();
    second.reset();
    settle();
}

TEST_F(HelpScreensTest, OpenScreenOpensTheChosenDisplay) {
    signIn();
    // The order matters, because the chosen type outlives each round. The first case needs a type
    // nobody has touched yet, and the third shows that picking entry 0 really undoes the Kitchen
    // choice left by the second.
    const struct {
        const char* what;
        std::optional<int> pick;  // the type list's entry, none when untouched
        bool switchLanguage;
        QString route;
    } cases[] = {
        {"the type untouched", std::nullopt, false, QStringLiteral("TrackOrderRoute")},
        {"kitchen chosen", 1, false, QStringLiteral("KitchenRoute")},
        {"track order chosen again", 0, false, QStringLiteral("TrackOrderRoute")},
        {"kitchen, then Arabic before opening", 1, true, QStringLiteral("KitchenRoute")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HelpScreensScreen* list = openList();
        ASSERT_TRUE(list);
        if (c.pick) list->screenDetails()->typeList()->pick(*c.pick);
        // Tile 1 is the second device, whose name and address are checked below.
        connectTo(list, 1);
        ASSERT_TRUE(display());
        EXPECT_EQ(shell->stack()->currentScreen()->kind, ScreenKind::displayHelpScreens);
        EXPECT_EQ(choice()->selectedDevice.value(QStringLiteral("name")),
                  QStringLiteral("Canon PIXMA G3412"));
        EXPECT_EQ(display()->connectedScreen()->deviceAddress()->text(),
                  QStringLiteral("192.168.13"));
        // The language changes while the display is already open, so the route has to follow the
        // chosen type and not the text it was picked under.
        if (c.switchLanguage) {
            test::await(LocaleSettings::setLocale(AppLocale::ar));
            settle();
        }
        click(display()->openButton());
        ASSERT_TRUE(test::waitUntil([&] { return top() == c.route; }));
        // Back to MainRoute, since the next round clicks the sidebar again.
        ContextExtentions::pop(nav()->topPage());
        ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("MainRoute"); }));
        // English has to return before the next sidebar click and before the test ends.
        if (c.switchLanguage) {
            test::await(LocaleSettings::setLocale(AppLocale::en));
            settle();
        }
    }
}

// A label reads in the direction of its first letter: the badge, which
// starts with the Arabic word for screen in both languages, still reads in
// the interface's direction, that word first (on the left in English).
TEST_F(HelpScreensTest, TheBadgeReadsInTheInterfacesDirection) {
    signIn();
    struct Case {
        AppLocale locale;
        QString text;
        bool rightToLeft;
    };
    const std::shared_ptr<HelpScreensCubit> cubit = choice();
    // The cubit is shared, so its type is put back at the end along with the language.
    const HelpScreenType kept = cubit->selectedScreenType;
    cubit->selectedScreenType = HelpScreenType::kitchen;
    for (const Case& c :
         {Case{AppLocale::ar, QChar(0x200F) + QStringLiteral("شاشة المطبخ"), true},
          Case{AppLocale::en, QChar(0x200E) + QStringLiteral("شاشة Kitchen"), false}}) {
        // The language is set before the screen is built, so the badge is made under the locale
        // being checked.
        test::await(LocaleSettings::setLocale(c.locale));
        DisplayHelpScreensScreen display;
        EXPECT_EQ(display.badge()->text(), c.text);
        // Qt takes the direction from the first strongly directional character. With U+200E in
        // front the English badge counts as left to right although an Arabic letter comes next;
        // without the mark it would count as right to left.
        EXPECT_EQ(display.badge()->text().isRightToLeft(), c.rightToLeft);
    }
    cubit->selectedScreenType = kept;
    test::await(LocaleSettings::setLocale(AppLocale::en));
}

TEST_F(HelpScreensTest, ConnectNeedsADeviceAndDisconnectForgetsIt) {
    signIn();
    HelpScreensScreen* list = openList();
    ASSERT_TRUE(list);
    connectTo(list, -1);
    EXPECT_EQ(snackText(), QStringLiteral("Please select a device to connect"));
    // A refused connect leaves the very same list screen in place and stores no device.
    EXPECT_EQ(shell->content(), list);
    EXPECT_TRUE(choice()->selectedDevice.isEmpty());

    list->screenDetails()->typeList()->pick(0);
    connectTo(list, 0);
    ASSERT_TRUE(display());
    // The badge starts with the Arabic word for screen in either language.
    EXPECT_EQ(display()->badge()->text(), QChar(0x200E) + QStringLiteral("شاشة Track Order"));
    EXPECT_EQ(display()->connectedScreen()->deviceName()->text(),
              QStringLiteral("Canon PIXMA G3411"));
    // Disconnecting does two things, both checked below: it returns to the list and empties the
    // stored device.
    click(display()->connectedScreen()->disconnectButton());
    EXPECT_EQ(shell->stack()->currentScreen()->kind, ScreenKind::helpScreens);
    EXPECT_TRUE(choice()->selectedDevice.isEmpty());

    // The type outlives leaving the help screens; the device does not.
    list = qobject_cast<HelpScreensScreen*>(shell->content());
    ASSERT_TRUE(list);
    // Entry 1 is Kitchen. It is picked without connecting, so the type alone must survive the trip
    // to Settings.
    list->screenDetails()->typeList()->pick(1);
    click(entry(QStringLiteral("Settings")));
    list = openList();
    ASSERT_TRUE(list);
    // The reopened list shows the kept type as the combo's placeholder, while no device tile is
    // chosen (index -1).
    EXPECT_EQ(list->screenDetails()->typeList()->combo()->placeholderText(),
              QStringLiteral("Kitchen"));
    EXPECT_FALSE(choice()->isTrackOrder());
    EXPECT_EQ(list->devices()->chosenIndex(), -1);
}

TEST_F(HelpScreensTest, TheMobileLayoutPushesAndPopsRoutes) {
    // At 400 by 800 the shell uses its mobile layout: the sidebar sits in a drawer, opened with
    // the centre button of the bottom navigation.
    signIn({400, 800});
    click(shell->bottomNavigation()->centreButton());
    click(shell->drawerSidebar()->item(QStringLiteral("Help Screens")));
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("HelpRoutesRoute"); }));
    settle();
    // Here the list is the top route's page, so it is looked up with onTop() and not as the
    // shell's content.
    auto* list = onTop<HelpScreensScreen>();
    ASSERT_TRUE(list);
    list->screenDetails()->typeList()->pick(0);
    connectTo(list, 2);
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("DisplayHelpRoutesRoute"); }));
    settle();
    auto* shown = onTop<DisplayHelpScreensScreen>();
    ASSERT_TRUE(shown);
    // Disconnecting pops the display's route, which uncovers the list, and clears the device as on
    // the desktop.
    click(shown->connectedScreen()->disconnectButton());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("HelpRoutesRoute"); }));
    EXPECT_TRUE(choice()->selectedDevice.isEmpty());
}

// Opened without a device (never by the list itself), the card reads "-".
TEST_F(HelpScreensTest, ACardWithoutADeviceShowsDashes) {
    signIn();
    // Setting the screen directly goes round the list's check for a device, so the shared choice
    // is emptied first to be sure the card has nothing to show.
    choice()->selectedDevice.clear();
    shell->stack()->setNewScreen(ScreenDesc::of(ScreenKind::displayHelpScreens));
    settle();
    ASSERT_TRUE(display());
    EXPECT_EQ(display()->connectedScreen()->deviceName()->text(), QStringLiteral("-"));
    EXPECT_EQ(display()->connectedScreen()->deviceAddress()->text(), QStringLiteral("-"));
    // Disconnect must also leave the display when there is no device to forget.
    click(display()->connectedScreen()->disconnectButton());
    EXPECT_NE(shell->stack()->currentScreen()->kind, ScreenKind::displayHelpScreens);
}

// The road a cook takes on the main device, click by click.
TEST_F(HelpScreensTest, TheKitchenIsReachedFromTheSidebarAndMovesAnOrder) {
    signIn();
    // As the enabled main device, the kitchen screen works on this device's own orders and needs
    // no local network connection.
    test::await(
        configRepo->updateLocalConnection({.enabled = true, .role = LocalDeviceRole::main}));
    const auto exec = [this](const QString& sql, const Params& p = {}) {
        test::await(db->execute(sql, p));
    };
    // The draft further down names branch 1, session 1 and table 4, so these rows are written
    // before it. The branch and the table may exist already, hence OR IGNORE.
    exec(QStringLiteral("INSERT OR IGNORE INTO branches (id, name) VALUES (1, 'Main')"));
    exec(QStringLiteral("INSERT INTO sessions (branch_id, employee_id, start_balance, start_date, "
                        "information_session) VALUES (1, 1, 0, '2025-03-05T08:00:00.000', ?)"),
         {InformationSession{}.toJsonString()});
    exec(
        QStringLiteral("INSERT OR IGNORE INTO tables (id, name_ar, name_en, branch_id, is_active, "
                       "capacity) VALUES (4, '<b>أ</b>', '<b>A</b>', 1, 1, 4)"));
    CashierCartItem item;
    item.productId = 1;
    item.varId = 10;
    item.quantity = 3;
    item.product.id = 1;
    // The tags in the names are deliberate: the card has to show them as typed characters and not
    // as italic text.
    item.product.nameAr = QStringLiteral("<i>قهوة</i>");
    item.product.nameEn = QStringLiteral("<i>Coffee</i>");
    item.variable.id = 10;
    item.variable.productId = 1;
    item.variable.priceDetails =
        VariablePriceDetail::listFromJson(parseJson(test::retailPriceDetails(10)));
    item.priceTypeKey = QStringLiteral("retail");
    auto orders = find<TableOrdersLocalService>();
    // The draft is stored first and then sent by its table number, 4. The returned order supplies
    // the id that the card's title and the final query are checked against.
    test::await(orders->upsertDraft(
        {.branchId = 1, .items = {item}, .sessionId = 1, .tableId = 4, .waiterEmployeeId = 2}));
    const TableOrderModel order = test::await(orders->sendToKitchen(4));

    HelpScreensScreen* list = openList();
    ASSERT_TRUE(list);
    // The type is chosen with the keyboard this time, so the key steps themselves must reach the
    // shared cubit.
    auto* combo = list->screenDetails()->typeList()->combo();
    combo->setFocus();
    // From the hint: Track Order, then Kitchen.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    settle();
    EXPECT_FALSE(choice()->isTrackOrder());
    connectTo(list, 0);
    ASSERT_TRUE(display());
    EXPECT_EQ(display()->badge()->text(), QChar(0x200E) + QStringLiteral("شاشة Kitchen"));
    click(display()->openButton());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("KitchenRoute"); }));
    auto* kitchen = onTop<KitchenScreen>();
    ASSERT_TRUE(kitchen);
    // The orders load after the page opens, so the card is awaited before it is read.
    ASSERT_TRUE(test::waitUntil([&] { return kitchen->body()->cards().size() == 1; }));
    settle();
    KitchenOrderCard* card = kitchen->body()->cards().front();
    EXPECT_EQ(card->title()->text(), QStringLiteral("#%1").arg(order.id));
    ASSERT_EQ(card->lineNames().size(), 1);
    // With Qt::PlainText the label doesn't interpret markup, so the text below is what the cook
    // sees, tags included.
    EXPECT_EQ(card->lineNames().front()->textFormat(), Qt::PlainText);
    EXPECT_EQ(card->lineNames().front()->text(), QStringLiteral("<i>Coffee</i>"));

    // The first press takes the order from sent to the kitchen to preparing.
    click(card->actionButton());
    // Each change brings a reload per event, each building the cards anew:
    // the next click waits for a card whose button shows.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto cards = kitchen->body()->cards();
        return cards.size() == 1 && cards.front()->order().status == TableOrderStatus::preparing &&
               cards.front()->actionButton() && cards.front()->actionButton()->isVisible();
    }));
    settle();
    // Settling can let another reload replace the card just seen, so its button is awaited again
    // and the card is fetched afresh before use.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto cards = kitchen->body()->cards();
        return cards.size() == 1 && cards.front()->actionButton() &&
               cards.front()->actionButton()->isVisible();
    }));
    card = kitchen->body()->cards().front();
    EXPECT_EQ(card->statusLabel()->text(), QStringLiteral("Preparing"));
    // The second press takes it from preparing to ready, the last step on this card: the check
    // below expects no action button.
    click(card->actionButton());
    ASSERT_TRUE(test::waitUntil([&] {
        const auto cards = kitchen->body()->cards();
        return cards.size() == 1 && cards.front()->order().status == TableOrderStatus::ready;
    }));
    EXPECT_FALSE(kitchen->body()->cards().front()->actionButton());
    // Reads the stored row as well, so the change is proved in the database and not only on the
    // card.
    const Rows rows = test::await(
        db->query(QStringLiteral("SELECT status FROM table_orders WHERE id = ?"), {order.id}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()["status"].get<std::string>(), "ready");

    // Its back arrow leaves the display on the desktop too.
    ASSERT_TRUE(kitchen->appBar()->backArrow());
    EXPECT_TRUE(kitchen->appBar()->backArrow()->isVisible());
    click(kitchen->appBar()->backArrow());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("MainRoute"); }));
}

}  // namespace
}  // namespace shelltest
