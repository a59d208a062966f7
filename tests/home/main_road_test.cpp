/*
 * Drives the signed-in app through its widgets, the way a user would, and checks the outcome in
 * controllers, rows and the database. Orders are inserted straight into the database, and the
 * dashboard has to pick them up when it loads or comes back into view. One test goes from the
 * dashboard's week filter to adding, editing and deleting a customer; the other two cover the
 * phone layout. Much of the work finishes later, so steps wait for a condition before they read a
 * result, and some screens are saved as pictures next to the test program.
 */
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/core/widgets/cards.h"
#include "app/presentation/customers/controller/customers_cubit.h"
#include "app/presentation/customers/screens/customers_screen.h"
#include "app/presentation/customers/widgets/add_customer_dialog.h"
#include "app/presentation/customers/widgets/customer_dialogs.h"
#include "app/presentation/home/controller/home_statistics_cubit.h"
#include "app/presentation/home/screens/home_screen.h"
#include "app/presentation/home/widgets/home_statistics_widgets.h"
#include "helper/async.h"
#include "local_services/local_db.h"
#include "shell/shell_fixture.h"
#include "support/render_checks.h"

namespace {

using localtest::cartLine;
using shelltest::ShellTest;

// Adds helpers for writing orders, finding the open dialog, reading the order count and using a
// row's menu.
class MainRoad : public ShellTest {
protected:
    // The product id also serves as the invoice id, so calls within one test pass different
    // numbers. Nothing here tells the dashboard about the new row.
    void order(const QDateTime& at, qint64 productId) {
        CashierInvoiceModel o;
        o.id = productId;
        o.openAt = at;
        o.createdAt = at;
        o.items = {cartLine(productId, 10, 1)};
        test::await(db->insert(QStringLiteral("cashier_invoices"), o.toJson()));
    }
    // Searches inside the topmost dialog panel only. The result is null when no dialog is open or
    // the top one holds no W, so callers assert it before use.
    template <typename W>
    W* topDialog() const {
        QWidget* top = root->dialogs()->topPanel();
        return top ? top->findChild<W*>() : nullptr;
    }
    // std::get throws unless the state is HomeStatisticsLoaded, so callers wait for that state
    // first or test it ahead of this call in the same condition.
    static double cashierCount(HomeScreen* home) {
        return std::get<HomeStatisticsLoaded>(home->controller()->state()).cashierCount.value.toDouble();
    }
    // Opens the row's menu with a click and picks the action in it.
    void rowAction(RowTable* row, ActionTable action) {
        authtest::settle();
        ASSERT_TRUE(row && row->actionsCell());
        shelltest::clickAndPick(row->actionsCell()->trigger(), [action](QMenu* menu) {
            for (QAction* a : menu->actions())
                if (a->data().toInt() == int(action)) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            // Reached only when no entry matches; the menu is closed so that it does not stay open
            // over the window.
            menu->close();
        });
        authtest::settle();
    }
};

}  // namespace

TEST_F(MainRoad, DashboardByWeekThenACustomerAddedEditedAndDeleted) {
    // Wednesday 5 March 2025; Monday 3 March is in the same week.
    order(QDateTime(QDate(2025, 3, 5), QTime(9, 0)), 1);
    order(QDateTime(QDate(2025, 3, 5), QTime(9, 30)), 2);
    order(QDateTime(QDate(2025, 3, 3), QTime(9, 0)), 3);
    signIn();
    auto* home = qobject_cast<HomeScreen*>(shell->content());
    ASSERT_TRUE(home);
    ASSERT_TRUE(test::waitUntil([&] { return home->controller()->is<HomeStatisticsLoaded>(); }));
    authtest::settle();
    // The dashboard opens on the day's figures: orders 1 and 2 are from 5 March, while order 3 is
    // two days older and left out.
    EXPECT_EQ(cashierCount(home), 2);

    FilterStatistics* filter = home->section()->filter();
    ASSERT_TRUE(filter);
    shelltest::clickAndPick(filter, [](QMenu* menu) {
        // The entry is taken by position, so a new order in the filter's menu would pick another
        // period; the check for the text Week below would show it.
        QAction* week = menu->actions().value(1);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(week).center());
    });
    // The day's figures may still be in place just after the click, so a loaded state alone could
    // end the wait too early. The period has to match as well.
    ASSERT_TRUE(test::waitUntil([&] {
        return home->controller()->is<HomeStatisticsLoaded>() && home->controller()->selectedPeriod() == StatisticsPeriod::week;
    }));
    authtest::settle();
    EXPECT_EQ(cashierCount(home), 3);
    // The filter is fetched again rather than read through the earlier pointer, which would not be
    // valid if the section had replaced the widget.
    EXPECT_EQ(home->section()->filter()->text(), QStringLiteral("Week"));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/home_screens");
    // Saving a picture does not create folders, so this has to come first; mkpath also succeeds
    // when the folder already exists.
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/shell_home_week_en_1920x1080.png")));

    detach(nav()->push(CustomersRoute()), QStringLiteral("test"));
    ASSERT_TRUE(test::waitUntil([&] { return onTop<CustomersScreen>() != nullptr; }));
    auto* screen = onTop<CustomersScreen>();
    ASSERT_TRUE(test::waitUntil([&] { return screen->controller()->is<CustomerCustomerUpdate>(); }));
    authtest::settle();
    // Later checks compare with this number, so the test does not depend on how many customers are
    // there at the start.
    const int before = screen->rows().size();

    shelltest::click(screen->addButton());
    auto* add = topDialog<AddCustomerDialog>();
    ASSERT_TRUE(add);
    QTest::keyClicks(add->nameField()->lineEdit(), QStringLiteral("Road Customer"));
    QTest::keyClicks(add->phoneField()->lineEdit(), QStringLiteral("0570000000"));
    QTest::keyClicks(add->addressField()->lineEdit(), QStringLiteral("Khobar"));
    shelltest::click(add->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return screen->rows().size() == before + 1; }));
    authtest::settle();
    // Relies on the new customer being listed last, as do the check after editing and the
    // deletion.
    rowAction(screen->rows().last(), ActionTable::edit);
    auto* editor = topDialog<CustomerDataEditor>();
    ASSERT_TRUE(editor);
    // Typing replaces the selected text; without the selection the new name would be mixed with
    // the old one.
    editor->nameField()->lineEdit()->selectAll();
    QTest::keyClicks(editor->nameField()->lineEdit(), QStringLiteral("Road Customer 2"));
    shelltest::click(editor->saveButton());
    // An edit leaves the number of rows as it was, so the wait looks at the name instead. The list
    // is checked for being empty first, because last() needs an element.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto& list = screen->controller()->customers();
        return !list.isEmpty() && list.last().name == QStringLiteral("Road Customer 2");
    }));
    authtest::settle();

    rowAction(screen->rows().last(), ActionTable::delete_);
    auto* confirm = topDialog<ConfirmDialog>();
    ASSERT_TRUE(confirm);
    shelltest::click(confirm->confirmButton());
    ASSERT_TRUE(test::waitUntil([&] { return screen->rows().size() == before; }));
    // The phone number was not edited, so it still finds the customer after the change of name. A
    // count always returns one row, so left[0] exists, and 0 shows that the record has left the
    // table and not just the list.
    const Rows left = test::await(db->query(QStringLiteral("SELECT count(*) AS n FROM clients WHERE phone = '0570000000'")));
    EXPECT_EQ(left[0]["n"], 0);
}

// On a phone the dashboard is the bottom bar's first tab; its link opens the
// sync screen as a route.
TEST_F(MainRoad, ThePhonesFirstTabIsTheDashboardWithItsSyncLink) {
    order(QDateTime(QDate(2025, 3, 5), QTime(9, 0)), 1);
    signIn({400, 800});
    auto* bottom = shell->bottomNavigation();
    ASSERT_TRUE(bottom->isVisible());
    auto* home = qobject_cast<HomeScreen*>(bottom->page());
    ASSERT_TRUE(home);
    ASSERT_TRUE(test::waitUntil([&] { return home->controller()->is<HomeStatisticsLoaded>(); }));
    authtest::settle();
    // The body's object name tells which layout was built, here the one for a width of 400.
    EXPECT_EQ(home->scaffold()->currentBody()->objectName(), QStringLiteral("homeMobile"));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/home_screens");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/shell_home_en_400x800.png")));
    auto* link = home->findChild<QWidget*>(QStringLiteral("homeSyncDataLink"));
    shelltest::click(link);
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SyncDataRoute"); }));
}

namespace {

// The phone's pages are built with the shell, whatever size it opens at: the
// dashboard tab counts the sales made while it was out of sight, when the
// window narrows to it and when a page above it closes.
TEST_F(MainRoad, ThePhonesDashboardCountsWhatWasSoldMeanwhile) {
    signIn();
    auto* phone = qobject_cast<HomeScreen*>(shell->bottomNavigation()->page());
    ASSERT_TRUE(phone);
    ASSERT_TRUE(test::waitUntil([&] { return phone->controller()->is<HomeStatisticsLoaded>(); }));
    // The hidden page has finished loading with nothing sold, so the later 1 and 2 can only come
    // from loads made after this point.
    EXPECT_EQ(cashierCount(phone), 0);

    order(QDateTime(QDate(2025, 3, 5), QTime(9, 0)), 1);
    window->resize(400, 800);
    root->resize(400, 800);
    authtest::settle();
    ASSERT_TRUE(phone->isVisible());
    // While a reload runs there are no figures to read, so the state is tested before cashierCount
    // in the same condition.
    ASSERT_TRUE(test::waitUntil([&] {
        return phone->controller()->is<HomeStatisticsLoaded>() && cashierCount(phone) == 1;
    }));

    detach(nav()->push(SyncDataRoute()), QStringLiteral("test"));
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SyncDataRoute"); }));
    // Sold while the sync screen covers the dashboard; the pop below has to bring about another
    // load for the count to reach 2.
    order(QDateTime(QDate(2025, 3, 5), QTime(9, 30)), 2);
    nav()->pop();
    ASSERT_TRUE(test::waitUntil([&] {
        return phone->controller()->is<HomeStatisticsLoaded>() && cashierCount(phone) == 2;
    }));
    authtest::settle();
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::useLocale(locale);
        authtest::settle();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/home_screens");
        QDir().mkpath(folder);
        test::saveShot(window.get(), folder, QStringLiteral("shell_home_after_sales"),
                       locale == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en"));
    }
    // Leaves English set for whatever runs next, whichever language the loop ends with.
    test::useLocale(AppLocale::en);
}

}  // namespace
