/*
 * Walks one session through the whole application shell: sign in, pick a branch, enter an opening
 * balance, start, sell, end and print, then read the stored row. The screens and dialogs are the
 * real ones, while the cashier page is a plain label and its sale is written by SQL. Each step
 * waits for the state that the next one needs, because pages and reads finish after the click
 * returns. The amounts typed and written along the way must add up in the database at the end.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/plain_text.h"
#include "app/presentation/sessions/controller/sessions_cubit.h"
#include "app/presentation/sessions/dialogs/session_close_print_dialog.h"
#include "app/presentation/sessions/screens/sessions_screen.h"
#include "app/ui/app_router.h"
#include "shell/shell_fixture.h"

namespace {

using shelltest::click;
using shelltest::settle;

class SessionsMainPath : public shelltest::ShellTest {
protected:
    // The page override is static and would outlive this test, so it is cleared before the shell
    // is taken down.
    void TearDown() override {
        AppRouter::setPageOverride(nullptr);
        ShellTest::TearDown();
    }
    // The content may be the sessions screen itself or a widget that contains it; null means that
    // neither holds at the moment.
    SessionsScreen* sessions() const {
        QWidget* c = shell->content();
        if (auto* s = qobject_cast<SessionsScreen*>(c)) return s;
        return c ? c->findChild<SessionsScreen*>() : nullptr;
    }
    // Searches the whole window by the "key" property and skips hidden widgets, so a form that
    // exists but is not on show does not count as found.
    template <typename W = QWidget>
    W* keyed(const QString& key) const {
        for (W* w : window->findChildren<W*>())
            if (w->property("key").toString() == key && w->isVisible()) return w;
        return nullptr;
    }
    void sql(const QString& statement, const Params& params = {}) {
        test::await(db->execute(statement, params));
    }
};

// From the sidebar to a printed close, every step a click or a key.
TEST_F(SessionsMainPath, OpenSellCloseAndPrintThroughTheShell) {
    AppRouter::setPageOverride([](const PageRoute& r) -> QWidget* {
        // Returning null leaves the route to the router's own page, so just the cashier page is
        // replaced.
        if (r.name != QStringLiteral("CashierRoute")) return nullptr;
        auto* page = new PlainLabel(QStringLiteral("cashier"));
        page->setObjectName(QStringLiteral("cashierStandIn"));
        return page;
    });
    // Kiosk is inactive although the employee is linked to it below, so the branch list must offer
    // two entries, not three.
    sql("INSERT INTO branches (id, name, active) VALUES (1, 'Main', 1), (2, 'Airport', 1), "
        "(3, 'Kiosk', 0)");
    sql("INSERT INTO branch_employees (branch_id, employee_id) VALUES (1, 1), (2, 1), (3, 1)");
    signIn();
    click(entry(QStringLiteral("Cashier Sessions")));
    ASSERT_TRUE(test::waitUntil([&] {
        auto* s = sessions();
        return s && s->cubit()->is<SessionsAllLoaded>();
    })) << (sessions() ? int(sessions()->cubit()->state().index()) : -1);
    settle();
    auto* branches = keyed<CustomDropList>(QStringLiteral("sessionBranchList"));
    ASSERT_TRUE(branches);
    ASSERT_EQ(branches->combo()->count(), 2);
    // Index 1 is the second entry. The stored branch_id of 2 at the end confirms that this choice,
    // and not the preselected branch, reached the session.
    branches->pick(1);
    auto* balance = keyed<QWidget>(QStringLiteral("sessionBoxBalance"))->findChild<QLineEdit*>();
    // The field may already hold a preset amount; without clearing it, the typed digits would be
    // added to that text.
    balance->selectAll();
    QTest::keyClick(balance, Qt::Key_Backspace);
    QTest::keyClicks(balance, QStringLiteral("100"));
    click(keyed(QStringLiteral("startSessionButton")));
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("CashierRoute"); }));

    // A sale of the cashier page while it is shown.
    sql("UPDATE sessions SET information_session = json_set(information_session, "
        "'$.totalSales', 80, '$.totalPaymentCash', 80, '$.numberOfInvoices', 1)");
    // Going back must make the sessions screen read the session again: the invoice count changed
    // in the database behind its cubit, and the wait below ends once the count of 1 shows up
    // there.
    nav()->pop();
    ASSERT_TRUE(test::waitUntil([&] {
        auto* s = sessions();
        return s && s->cubit()->currentSession() &&
               s->cubit()->currentSession()->info.numberOfInvoices == 1;
    }));
    settle();
    click(keyed(QStringLiteral("endSessionButton")));
    ASSERT_TRUE(test::waitUntil([&] {
        QWidget* panel = root->findChild<DialogHost*>()->topPanel();
        return panel && panel->findChild<SessionClosePrintDialog*>();
    }));
    // Looked up afresh after the wait, which proved that the top panel holds this dialog.
    auto* dialog =
        root->findChild<DialogHost*>()->topPanel()->findChild<SessionClosePrintDialog*>();
    click(dialog->printButton());
    ASSERT_TRUE(test::waitUntil([&] { return !root->findChild<DialogHost*>()->hasDialog(); }));
    // The start form comes back once the closed session's list is read.
    ASSERT_TRUE(test::waitUntil([&] { return keyed(QStringLiteral("startSessionButton")) != nullptr; }));
    // An opening balance of 100 plus 80 in cash sales gives the 180 expected below, and exactly
    // one session may be closed.
    const Rows rows = test::await(
        db->query("SELECT end_balance, branch_id FROM sessions WHERE end_date IS NOT NULL"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows.front()["end_balance"].get<double>(), 180.0);
    EXPECT_EQ(rows.front()["branch_id"].get<qint64>(), 2);
}

}  // namespace
