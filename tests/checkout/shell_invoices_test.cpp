/*
 * Acts as a signed-in cashier in the shell window and follows one saved order from the sidebar to
 * its detail screen. The branch, the employee's link to it and a session are put in place before
 * the order is saved through the repository. The test then goes by the UI alone: sidebar entry,
 * list row, the row's menu action, and the screen that opens must show the saved order's id.
 */
#include <QAction>
#include <QMenu>

#include "app/core/widgets/table/table_elements.h"
#include "app/presentation/cashier_invoice/screens/cashier_invoice_screen.h"
#include "app/presentation/cashier_invoice/screens/display_cashier_invoice_screen.h"
#include "app/repository/checkout_repository.h"
#include "app/services/local/sessions_local_service.h"
#include "local_services/local_db.h"
#include "shell/shell_fixture.h"

namespace {


template <typename W>
W* shown(QWidget* content) {
    // A null content gives null rather than a crash, so callers can poll this while the shell is
    // still switching screens.
    if (!content) return nullptr;
    if (auto* w = qobject_cast<W*>(content)) return w;
    return content->findChild<W*>();
}

class ShellInvoices : public shelltest::ShellTest {};

// From the sidebar to the order's row, its menu and the display of the order.
TEST_F(ShellInvoices, TheSidebarListsTheSavedOrderAndItsMenuShowsIt) {
    signIn();
    const qint64 employee = *configRepo->localInstance().userLoggedInId;
    // Only the employees are downloaded here: the branch comes by hand.
    test::await(db->execute(QStringLiteral("INSERT INTO branches (id, name, active) VALUES (1, 'Main', 1)")));
    test::await(db->execute(QStringLiteral(
        "INSERT INTO branch_employees (branch_id, employee_id) VALUES (1, ?)"), {employee}));
    test::await(find<SessionsLocalService>()->startNewSession(1, employee, 100));
    CashierCartModel cart;
    // The total of 50 expected on the display screen comes from this line: 25 times 2.
    cart.items = {localtest::cartLine(12, 25, 2)};
    const SavedOrder saved =
        test::await(find<CheckoutRepository>()->saveOrder({}, {}, cart));

    shelltest::click(entry(QStringLiteral("Cashier Invoices")));
    auto* list = shown<CashierInvoiceScreen>(shell->content());
    ASSERT_TRUE(list);
    ASSERT_TRUE(test::waitUntil([&] { return list->rows().size() == 1; }));
    auto* row = qobject_cast<RowTable*>(list->rows().front());
    ASSERT_TRUE(row);
    shelltest::settle();
    EXPECT_TRUE(row->actionsCell()->trigger()->isVisible());
    QAction* view = nullptr;
    for (QAction* action : row->actionsCell()->menu()->actions())
        if (action->text() == t.main.view) view = action;
    ASSERT_TRUE(view);
    view->trigger();
    shelltest::settle();

    ASSERT_EQ(shell->stack()->currentScreen()->kind, ScreenKind::displayCashierInvoice);
    auto* display = shown<DisplayCashierInvoiceScreen>(shell->content());
    // The lookup is repeated on each poll, because the screen kind on the stack can be right
    // before the widget is there.
    ASSERT_TRUE(test::waitUntil([&] {
        display = shown<DisplayCashierInvoiceScreen>(shell->content());
        return display != nullptr;
    }));
    EXPECT_EQ(display->order().id, saved.invoice.id);
    EXPECT_EQ(display->summary()->totalText(), "50");
    EXPECT_TRUE(entry(QStringLiteral("Cashier Invoices"))->selected());
}

}  // namespace
