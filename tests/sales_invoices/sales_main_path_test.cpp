/*
 * Drives the sales pages inside the whole shell with mouse and key events: creating an invoice on
 * a desktop and on a phone, the keyboard focus around the quantity keypad, and the filter dialog.
 * Tests put their data in the database before signing in. Loads, dialogs and page changes end
 * later on the event loop, so steps wait for a cubit state or a visible widget, and mostly call
 * settle() before the next click or position is used.
 */
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QTest>

#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/common/widgets/invoices_filter_dialog.h"
#include "app/presentation/sales_invoices/controller/create_sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/controller/sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/screens/creation_sales_invoice_screen.h"
#include "app/presentation/sales_invoices/screens/sales_invoices_screen.h"
#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_sections.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "shell/sales_shell_fixture.h"

namespace {

using shelltest::click;
using shelltest::settle;

class SalesMainPath : public shelltest::SalesShellTest {};

// Sidebar, Add Invoice, a product typed and picked, its quantity from the
// keypad, Save, and the new row in the list.
TEST_F(SalesMainPath, AnInvoiceFromTheSidebarToItsRow) {
    seedTeaShop();
    signIn();
    CreationSalesInvoiceScreen* form = openSalesForm();
    ASSERT_TRUE(form);
    // The form belongs to the list's section, so the list's entry is the one marked in the
    // sidebar.
    EXPECT_TRUE(entry(QStringLiteral("Sales Invoices"))->selected());
    EXPECT_EQ(form->cubit()->invoiceNumber.text(), "INV-2025-0001");

    InvoiceProductSearchField* search = form->products()->searchField();
    click(search->lineEdit());
    QTest::keyClicks(search->lineEdit(), QStringLiteral("Tea"));
    // Exactly one suggestion has to be there, so that row 0, clicked next, is surely the tea.
    ASSERT_TRUE(test::waitUntil([&] {
        return search->suggestionsBox() && search->suggestionsBox()->isVisible() &&
               search->suggestions().size() == 1;
    }));
    QListWidget* box = search->suggestionsBox();
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list widget.
    const QRect itemRect = box->visualItemRect(box->item(0));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, itemRect.center());
    ASSERT_TRUE(test::waitUntil([&] { return form->cubit()->items().size() == 1; }));
    settle();

    DocumentLinesTable* table = form->products()->linesTable();
    ASSERT_TRUE(table);
    const QRect quantityCell = table->cellRect(0, 2);
    // An invalid rect would mean there is no such row or column, and the click would land
    // elsewhere.
    ASSERT_TRUE(quantityCell.isValid());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, quantityCell.center());
    // Searched for again on each poll, as the keypad may not exist yet right after the click.
    KeyboardNumber* keypad = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        keypad = window->findChild<KeyboardNumber*>();
        return keypad && keypad->isVisible();
    }));
    // The typed 3 has to become the whole quantity, not be added behind the one the line had.
    click(keypad->keyButton(QStringLiteral("3")));
    click(keypad->keyButton(KeypadInput::kEnter));
    // The emptiness check comes first because first() must not be called on an empty list.
    ASSERT_TRUE(test::waitUntil([&] {
        return !form->cubit()->items().isEmpty() &&
               form->cubit()->items().first().quantity.toDouble() == 3;
    }));
    // 3 × 100 before VAT, with 15 % on top.
    EXPECT_NEAR(form->cubit()->totalAmount(), 345, 1e-9);

    click(form->saveButton());
    // Saving leaves the form for the list. `after` stays null until the list is the content, and
    // `form` is not used past this point.
    SalesInvoicesScreen* after = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        after = content<SalesInvoicesScreen>();
        return after && after->cubit()->is<SalesInvoicesLoaded>();
    }));
    settle();
    // Toasts are kind and text pairs in this fixture, not the joined strings of the sales fixture.
    EXPECT_NE(std::find(toasts.begin(), toasts.end(),
                        authtest::Toast{ToastKind::success, "Sales invoice added successfully"}),
              toasts.end());
    ASSERT_EQ(after->rows().size(), 1);
    // A copy, so the checks below do not depend on the list keeping its rows.
    const SalesInvoiceModel stored = after->cubit()->result().items.first();
    EXPECT_EQ(stored.invoiceNumber, "INV-2025-0001");
    // An invoice's own invoiceId repeats its row id.
    EXPECT_EQ(stored.invoiceId, stored.id);
    EXPECT_EQ(stored.items.first().quantity.toDouble(), 3);
    EXPECT_FALSE(stored.code.isEmpty());
}

// A line's quantity keypad closed with Esc hands the keys back to the lines,
// not to the customer picked before it: digits typed then open the keypad
// again holding them (Arabic-Indic ones and the Arabic decimal separator
// as well), and the customer stays.
TEST_F(SalesMainPath, AfterTheQuantityKeypadTheKeysStayWithTheLines) {
    seedTeaShop();
    // Put in before the form opens, so the customer search has a row to find. OR REPLACE lets it
    // take over id 5 if that is already in use.
    sql("INSERT OR REPLACE INTO clients (id, name, phone) VALUES (5, 'Ahmad', '0551112222')");
    signIn();
    // Without an active window QApplication::focusWidget() is null, and the key events below are
    // sent to what it returns.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    CreationSalesInvoiceScreen* form = openSalesForm();
    ASSERT_TRUE(form);

    InvoiceProductSearchField* search = form->products()->searchField();
    click(search->lineEdit());
    QTest::keyClicks(search->lineEdit(), QStringLiteral("Tea"));
    ASSERT_TRUE(test::waitUntil([&] { return search->suggestions().size() == 1; }));
    search->pickSuggestion(0);
    ASSERT_TRUE(test::waitUntil([&] { return form->cubit()->items().size() == 1; }));

    MultiSelectDropListCore* customer = nullptr;
    // The form can hold several pickers of this class, so the right one is found by its "key"
    // property.
    for (auto* picker : form->findChildren<MultiSelectDropListCore*>())
        if (picker->property("key").toString() == QStringLiteral("salesCustomerPicker"))
            customer = picker;
    ASSERT_TRUE(customer);
    click(customer->lineEdit());
    QTest::keyClicks(customer->lineEdit(), QStringLiteral("Ahm"));
    // Waits for the exact list, so that item 0 is Ahmad when it is clicked.
    ASSERT_TRUE(test::waitUntil(
        [&] { return customer->suggestionLabels() == QStringList{QStringLiteral("Ahmad")}; }));
    QListWidget* box = customer->suggestionsBox();
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {},
                      box->visualItemRect(box->item(0)).center());
    ASSERT_TRUE(test::waitUntil([&] { return form->cubit()->selectedCustomer.has_value(); }));
    settle();
    // Kept for comparison: digits that went astray into the customer field would change this text.
    const QString customerText = customer->lineEdit()->text();

    DocumentLinesTable* table = form->products()->linesTable();
    ASSERT_TRUE(table);
    // The cell is clicked by its position, so the table has to be in view first.
    shelltest::scrollIntoView(table);
    // Two ways to open the keypad, each with its own digits. The second types an Arabic-Indic 3,
    // the Arabic decimal separator and an Arabic-Indic 5, which have to show as 3.5 and be stored
    // as 3.5.
    const struct {
        const char* name;
        std::function<void()> open;
        QString typed;
        QString shown;
        double quantity;
    } openings[] = {
        {"a tap on the cell",
         [&] {
             QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                               table->cellRect(0, 2).center());
         },
         QStringLiteral("42"), QStringLiteral("42"), 42},
        {"the table's own call", [&] { table->openKeypad(table->model()->index(0, 2)); },
         QStringLiteral("\u0663\u066B\u0665"), QStringLiteral("3.5"), 3.5},
    };
    for (const auto& opening : openings) {
        SCOPED_TRACE(opening.name);
        // Puts the focus on the customer in each round, so a keypad that simply gave it back to
        // the previous widget would fail the check after Esc.
        customer->lineEdit()->setFocus();
        settle();
        opening.open();
        KeyboardNumber* keypad = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            keypad = window->findChild<KeyboardNumber*>();
            return keypad && keypad->isVisible();
        }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // The closed keypad has to be gone before the digits are sent, or the next search could
        // find the old one.
        ASSERT_TRUE(test::waitUntil([&] { return !DialogHost::instance()->hasDialog(); }));
        settle();
        EXPECT_EQ(QApplication::focusWidget(), table);
        // Each key to the focus of its moment, as the window system sends it.
        for (QChar ch : opening.typed) {
            // For ASCII digits the key code equals the character, so '4' gives Qt::Key_4. The
            // Arabic characters get key code 0 and are carried by the event's text alone.
            QKeyEvent press(QEvent::KeyPress, ch.unicode() < 128 ? ch.unicode() : 0, Qt::NoModifier,
                            QString(ch));
            // The first digit reaches the table and opens the keypad; the next ones go wherever
            // the focus is by then. Showing 42, and not just 4 or 2, proves that none was lost on
            // the way.
            QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
        }
        ASSERT_TRUE(test::waitUntil([&] {
            keypad = window->findChild<KeyboardNumber*>();
            return keypad && keypad->isVisible();
        }));
        EXPECT_EQ(keypad->displayText(), opening.shown);
        // Return confirms the entry, where Esc above left without one. The wait after it ensures
        // the dialog is closed before the quantity is read.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(test::waitUntil([&] { return !DialogHost::instance()->hasDialog(); }));
        settle();
        EXPECT_EQ(customer->lineEdit()->text(), customerText);
        EXPECT_EQ(form->cubit()->items().first().quantity.toDouble(), opening.quantity);
        EXPECT_EQ(QApplication::focusWidget(), table);
    }
}

// The phone: the drawer's entry pushes the list, the floating button the form;
// a line's quantity comes from its edit sheet, and the saved form pops back to
// a list that has reloaded.
TEST_F(SalesMainPath, OnAPhoneTheListRefreshesAfterTheSave) {
    seedTeaShop();
    signIn({400, 800});
    click(shell->bottomNavigation()->centreButton());
    click(shell->drawerSidebar()->item(QStringLiteral("Sales Invoices")));
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SalesInvoicesRoute"); }));
    // Stays in use after the save: the form is pushed on top of this list, and the same screen has
    // to come back.
    auto* list = onTop<SalesInvoicesScreen>();
    ASSERT_TRUE(list);
    // Starts from a list known to be empty, so the count of 1 at the end can only come from a
    // reload.
    ASSERT_TRUE(test::waitUntil([&] { return list->cubit()->is<SalesInvoicesEmpty>(); }));
    settle();
    click(list->addButton());
    ASSERT_TRUE(
        test::waitUntil([&] { return top() == QStringLiteral("CreationSalesInvoiceRoute"); }));
    auto* form = onTop<CreationSalesInvoiceScreen>();
    ASSERT_TRUE(form);
    // The form loads its branch by itself; the test goes on once one is selected.
    ASSERT_TRUE(test::waitUntil([&] { return form->cubit()->selectedBranch().has_value(); }));
    settle();

    InvoiceProductSearchField* search = form->products()->searchField();
    click(search->lineEdit());
    QTest::keyClicks(search->lineEdit(), QStringLiteral("Te"));
    ASSERT_TRUE(test::waitUntil([&] {
        return search->suggestionsBox() && search->suggestionsBox()->isVisible() &&
               search->suggestions().size() == 1;
    }));
    search->pickSuggestion(0);
    ASSERT_TRUE(test::waitUntil([&] { return form->cubit()->items().size() == 1; }));
    settle();

    DocumentLineCards* cards = form->products()->lineCards();
    ASSERT_TRUE(cards);
    // Taken before the scroll and used after it, so it has to be relative to the cards' viewport
    // and not to the screen.
    const QRect edit = cards->partRect(0, DocumentLinePart::edit);
    ASSERT_TRUE(edit.isValid());
    shelltest::scrollIntoView(cards);
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, edit.center());
    QWidget* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        sheet = window->findChild<QWidget*>(QStringLiteral("salesLineSheet"));
        return sheet && sheet->isVisible();
    }));
    settle();
    const auto fields = sheet->findChildren<CustomTextFormField*>();
    // The fields are reached by position, quantity first and unit price second, so the number of
    // them is checked before indexing.
    ASSERT_EQ(fields.size(), 2);
    // Digits only: the point is dropped, so 2.5 reads as 25.
    QTest::keyClicks(fields[0]->lineEdit(), QStringLiteral("2.5"));
    settle();
    click(sheet->findChild<PrimaryButton*>());
    ASSERT_TRUE(
        test::waitUntil([&] { return form->cubit()->items().first().quantity.toDouble() == 25; }));
    // The unit price field was left empty: the price stays.
    EXPECT_DOUBLE_EQ(form->cubit()->items().first().sellingPrice.toDouble(), 100);

    click(form->saveButton());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SalesInvoicesRoute"); }));
    // Nothing here asks the list to refresh; it has to do so by itself when the form pops.
    ASSERT_TRUE(test::waitUntil([&] { return list->cubit()->result().count == 1; }));
    settle();
    EXPECT_EQ(list->rows().size(), 1);
    // No customer was picked, and the invoice is stored as an individual one.
    EXPECT_EQ(list->cubit()->result().items.first().invoiceType, InvoiceType::individual);
}

TEST_F(SalesMainPath, TheFilterDialogNarrowsTheListToABranch) {
    seedTeaShop();
    // The branch needs a row of its own and a link to employee 1 before sign-in, as the dialog is
    // expected to offer it by name.
    test::await(db->execute(QStringLiteral(
        "INSERT OR REPLACE INTO branches (id, name, active) VALUES (2, 'North', 1)")));
    test::await(db->execute(QStringLiteral(
        "INSERT OR IGNORE INTO branch_employees (branch_id, employee_id) VALUES (2, 1)")));
    // Written straight through the local service, as there is no signed-in session yet.
    SalesInvoiceLocalService invoices(db);
    for (qint64 branch : {1, 2}) {
        SalesInvoiceModel invoice;
        invoice.invoiceNumber = QStringLiteral("B%1").arg(branch);
        invoice.branchId = branch;
        invoice.branch.id = branch;
        // Both invoices get the same date, so the branch is what tells them apart.
        invoice.creationDate = QDateTime(QDate(2025, 3, 4), QTime(9, 0));
        invoice.dueDate = invoice.creationDate;
        test::await(invoices.addSalesInvoice(invoice));
    }
    signIn();
    click(entry(QStringLiteral("Sales Invoices")));
    SalesInvoicesScreen* list = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        list = content<SalesInvoicesScreen>();
        return list && list->cubit()->result().count == 2;
    }));
    settle();
    EXPECT_FALSE(list->filterDrawnActive());
    // Looks for a visible dialog, since a hidden one may still be a child of the window. Null
    // therefore means closed, whether the dialog is hidden or destroyed.
    auto dialogShown = [&]() -> InvoicesFilterDialog* {
        for (auto* d : window->findChildren<InvoicesFilterDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    };
    click(list->filterButton());
    ASSERT_TRUE(test::waitUntil([&] { return dialogShown() != nullptr; }));
    settle();
    InvoicesFilterDialog* dialog = dialogShown();
    // Found by name, so the order of the entries does not matter. findText gives -1 when the name
    // is missing.
    const int north = dialog->branchList()->combo()->findText("North");
    ASSERT_GE(north, 0);
    dialog->branchList()->pick(north);
    click(dialog->applyButton());
    // Both parts are needed: the former load also ended in the loaded state, but with two rows.
    ASSERT_TRUE(test::waitUntil([&] {
        return list->cubit()->is<SalesInvoicesLoaded>() && list->cubit()->result().count == 1;
    }));
    settle();
    EXPECT_EQ(list->cubit()->result().items.first().invoiceNumber, "B2");
    EXPECT_TRUE(list->filterDrawnActive());
    EXPECT_EQ(dialogShown(), nullptr);
}

}  // namespace
