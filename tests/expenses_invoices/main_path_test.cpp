/*
 * Walks through expense invoices in the running shell, with real clicks and keys on a window and a
 * fake cloud behind the upload. The first test goes from the sidebar through the form and the
 * keypad to the stored invoice, then back to the list; the second opens the list by its phone
 * route. Pages load and upload in the background, so each step waits for a visible page or state
 * before it touches the next widget.
 */
#include <QLabel>
#include <QLineEdit>

#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/expenses_invoices/controller/expenses_invoices_cubit.h"
#include "app/presentation/expenses_invoices/screens/expenses_invoices_screens.h"
#include "app/presentation/expenses_invoices/widgets/expenses_widgets.h"
#include "app/services/sync/upload_gate.h"
#include "helper/async.h"
#include "shell/shell_fixture.h"

namespace {

using shelltest::click;
using shelltest::settle;

class ExpensesMainPath : public shelltest::ShellTest {
protected:
    // A save leaves a push running in the background. It has to finish before the base class takes
    // the services down, or it would still be using them. The isBuilt check avoids creating a gate
    // only to ask whether it is held.
    void TearDown() override {
        if (getIt().isBuilt<UploadGate>()) {
            EXPECT_TRUE(test::waitUntil([] { return !getIt().get<UploadGate>()->isHeld(); }));
        }
        ShellTest::TearDown();
    }
    // Finds the first visible widget of a type below the window, or null if there is none. Pages
    // that exist but are hidden are passed over, so null also means "not on screen".
    template <typename S>
    S* shown() const {
        for (S* s : window->findChildren<S*>())
            if (s->isVisible()) return s;
        return nullptr;
    }
};

// From the sidebar to the display of the stored invoice, every step a click
// or a key. The display follows its row to the cloud's answer, and has taken
// the form's place: back leads to the list.
TEST_F(ExpensesMainPath, SidebarAddLineKeypadPriceSaveAndTheDisplayShowsTheCode) {
    // Employee 1 needs linked branches for the form to choose one, and active types for the wait
    // on expenseTypes below to end.
    sql("INSERT INTO branches (id, name, active) VALUES (1, 'Main', 1), (2, 'Airport', 1)");
    sql("INSERT INTO branch_employees (branch_id, employee_id) VALUES (1, 1), (2, 1)");
    sql("INSERT INTO expense_types (id, name_ar, name_en, is_active, sort) VALUES "
        "(1, 'إيجار', 'Rent', 1, 1), (2, 'كهرباء', 'Electricity', 1, 2)");
    signIn();
    click(entry(QStringLiteral("Expenses Invoices")));
    ASSERT_TRUE(test::waitUntil([&] {
        auto* list = shown<ExpensesInvoicesScreen>();
        return list && list->cubit()->is<ExpensesInvoicesListEmpty>();
    }));
    settle();
    click(shown<ExpensesInvoicesScreen>()->addButton());
    // The form is visible before its types have arrived, and a new line needs a type, so both are
    // awaited.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* form = shown<CreationExpensesInvoiceScreen>();
        return form && !form->cubit()->expenseTypes().isEmpty();
    }));
    settle();
    auto* form = shown<CreationExpensesInvoiceScreen>();
    click(form->linesEditor()->addButton());
    auto* name = keyed<CustomTextFormField>(QStringLiteral("expenseLineName"));
    ASSERT_TRUE(name);
    QTest::keyClicks(name->lineEdit(), QStringLiteral("Shop rent"));
    settle();

    FieldLinesTable* table = form->linesEditor()->linesTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->model()->rowCount(), 1);
    // The unit price's keypad cell.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->partRect(0, 4).center());
    settle();
    ASSERT_TRUE(test::waitUntil([&] { return shown<KeyboardNumber>() != nullptr; }));
    auto* keypad = shown<KeyboardNumber>();
    // The digits 2, 5 and 0 make 250. The new line has quantity 1, so the total in the summary is
    // 250 as well.
    for (const QString& key : {QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("0")})
        click(keypad->keyButton(key));
    click(keypad->keyButton(KeypadInput::kEnter));
    // The price is read only once the keypad has gone, after Enter has handed its value over.
    ASSERT_TRUE(test::waitUntil([&] { return !shown<KeyboardNumber>(); }));
    EXPECT_EQ(form->cubit()->items()[0].unitPrice, 250.0);
    EXPECT_EQ(form->summary()->amountLabel()->text(), "250");

    click(form->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return shown<DisplayExpensesInvoiceScreen>() != nullptr; }));
    settle();
    const Rows rows = test::await(db->query("SELECT code, total_price FROM expense_invoices"));
    ASSERT_EQ(rows.size(), 1u);
    // The code is taken from the stored row, and the display is then compared with it, so the test
    // needs only the prefix to be known beforehand.
    const QString code = QString::fromStdString(rows.front()["code"].get<std::string>());
    EXPECT_TRUE(code.startsWith("EXP-")) << code.toStdString();
    EXPECT_EQ(rows.front()["total_price"].get<double>(), 250.0);
    auto* shownCode = keyed<QLabel>(QStringLiteral("viewerCode"));
    ASSERT_TRUE(shownCode);
    EXPECT_EQ(shownCode->text(), code);
    // The badge starts as not uploaded and must change further down while the same page stays
    // open.
    EXPECT_EQ(keyed<QLabel>(QStringLiteral("viewerUploadBadge"))->text(), "Is Not Uploaded");
    // The push reaches the fake cloud in the background.
    EXPECT_TRUE(test::waitUntil([&] {
        return !server.requestsTo("POST", QStringLiteral("/mobile/expense/create")).empty();
    }));
    // The badge is looked up afresh on each try, and checked for null, since the page may rebuild
    // its labels when the row changes.
    EXPECT_TRUE(test::waitUntil([&] {
        auto* badge = keyed<QLabel>(QStringLiteral("viewerUploadBadge"));
        return badge && badge->text() == QStringLiteral("Is Uploaded");
    }));
    EXPECT_EQ(keyed<QLabel>(QStringLiteral("viewerCode"))->text(), code);

    // A key press needs a widget to receive it: the focused one if it is visible, otherwise the
    // shell's content.
    QWidget* keys = window->focusWidget();
    QTest::keyClick(keys && keys->isVisible() ? keys : shell->content(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return shown<ExpensesInvoicesScreen>() != nullptr; }));
    // A single Escape reaches the list, because the display replaced the form instead of lying on
    // top of it.
    EXPECT_EQ(shown<CreationExpensesInvoiceScreen>(), nullptr);
    EXPECT_EQ(shown<DisplayExpensesInvoiceScreen>(), nullptr);
}

// On a phone the sidebar's route opens the list, and an empty list still
// leads to a new invoice.
TEST_F(ExpensesMainPath, OnAPhoneTheListRouteLeadsToANewInvoice) {
    // The narrow window of 400 by 800 gives the phone layout, where pages are pushed as routes.
    signIn(QSize(400, 800));
    const std::optional<PageRoute> route = mobileRouteFor(ScreenKind::expensesInvoices);
    ASSERT_TRUE(route);
    // The push is detached rather than awaited, so the test can go on working with the page while
    // it is open.
    detach(nav()->push(*route), QStringLiteral("test"));
    ASSERT_TRUE(test::waitUntil([&] {
        auto* list = shown<ExpensesInvoicesScreen>();
        return list && list->cubit()->is<ExpensesInvoicesListEmpty>();
    }));
    settle();
    // No types or branches were added here, so the list is empty, and its add button must work all
    // the same.
    EXPECT_TRUE(keyed<QWidget>(QStringLiteral("noExpensesAddedYet")));
    click(shown<ExpensesInvoicesScreen>()->addButton());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("CreationExpensesInvoiceRoute"); }));
}

}  // namespace
