#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/cashier_invoice/screens/cashier_invoice_screen.h"
#include "app/presentation/cashier_invoice/screens/display_cashier_invoice_screen.h"
#include "app/presentation/invoices_common/widgets/document_lines.h"
#include "app/presentation/main/ui/open_screen.h"
#include "app/presentation/sales_invoices/controller/create_sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/controller/sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/screens/creation_sales_invoice_screen.h"
#include "app/presentation/sales_invoices/screens/sales_invoices_screen.h"
#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_sections.h"
#include "app/repository/checkout_repository.h"
#include "app/services/local/sessions_local_service.h"
#include "helper/async.h"
#include "local_services/local_db.h"
#include "sales_shell_fixture.h"

namespace shelltest {
namespace {

// The three ways back a user has, each sent where a user's would land: the
// keys to the widget holding the keyboard, the mouse button over the screen.
struct BackWay {
    const char* name;
    std::function<void(QWidget* keys, QWidget* under)> press;
};
const BackWay kBackWays[] = {
    {"escape", [](QWidget* keys, QWidget*) { QTest::keyClick(keys, Qt::Key_Escape); }},
    {"alt+left", [](QWidget* keys, QWidget*) { QTest::keyClick(keys, Qt::Key_Left, Qt::AltModifier); }},
    {"mouse back",
     [](QWidget*, QWidget* under) { QTest::mouseClick(under, Qt::BackButton, {}, under->rect().center()); }},
};

// Screens opened one over another inside the desktop shell, and the ways
// back out of them.
class ShellBackKeys : public SalesShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        signIn();
        const qint64 employee = *configRepo->localInstance().userLoggedInId;
        seedTeaShop(employee);
        // A return opens only while a session is.
        test::await(find<SessionsLocalService>()->startNewSession(1, employee, 100));
        CashierCartModel cart;
        cart.items = {localtest::cartLine(12, 25, 2)};
        test::await(find<CheckoutRepository>()->saveOrder({}, {}, cart));
        window->activateWindow();
        settle();
    }

    // Whether the shell's screen shows this text, whole, as a label.
    bool shows(const QString& text) const {
        if (!shell->content()) return false;
        for (const QLabel* label : shell->content()->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return true;
        return false;
    }
    int depth() const { return static_cast<int>(shell->stack()->screens().size()); }
    bool dialogOpen() const { return root->dialogs()->hasDialog(); }

    // A press with the mouse over the middle of `page` (the shell's screen
    // unless told): what the window shows there takes the button.
    void press(const BackWay& way, QWidget* page = nullptr) {
        if (!page) page = shell->content();
        QWidget* keys = window->focusWidget();
        if (!keys || !keys->isVisible()) keys = page;
        QWidget* under = window->childAt(page->mapTo(window.get(), page->rect().center()));
        way.press(keys, under ? under : page);
        settle();
    }

    // Sales Invoices, then Add Invoice with one line typed in and not saved.
    CreationSalesInvoiceScreen* openSalesFormWithALine() {
        CreationSalesInvoiceScreen* form = openSalesForm();
        if (!form) return nullptr;
        InvoiceProductSearchField* search = form->products()->searchField();
        click(search->lineEdit());
        QTest::keyClicks(search->lineEdit(), QStringLiteral("Tea"));
        EXPECT_TRUE(test::waitUntil([&] { return search->suggestions().size() == 1; }));
        search->pickSuggestion(0);
        EXPECT_TRUE(test::waitUntil([&] { return form->cubit()->items().size() == 1; }));
        settle();
        return form;
    }

    // Cashier Invoices, the order's View from its row menu, then its Return.
    void openCashierReturn() {
        click(entry(QStringLiteral("Cashier Invoices")));
        CashierInvoiceScreen* list = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            list = content<CashierInvoiceScreen>();
            return list && list->rows().size() == 1;
        }));
        settle();
        auto* row = qobject_cast<RowTable*>(list->rows().front());
        ASSERT_TRUE(row);
        QAction* view = nullptr;
        for (QAction* action : row->actionsCell()->menu()->actions())
            if (action->text() == t.main.view) view = action;
        ASSERT_TRUE(view);
        view->trigger();
        DisplayCashierInvoiceScreen* display = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            display = content<DisplayCashierInvoiceScreen>();
            return display != nullptr;
        }));
        settle();
        click(display->returnButton());
        ASSERT_TRUE(test::waitUntil([&] { return shows(QStringLiteral("Return Invoice")); }));
        settle();
        ASSERT_EQ(depth(), 3);
    }
};

// Each way leaves the screen opened over another as its back arrow does,
// one screen a press (a form's unsaved line is dropped without a question,
// as the arrow drops it), and does nothing on the sidebar's own screens.
TEST_F(ShellBackKeys, EachWayStepsBackOneScreenAPressAndStopsAtTheSidebarsScreen) {
    for (const BackWay& way : kBackWays) {
        SCOPED_TRACE(way.name);
        click(entry(QStringLiteral("Home")));
        press(way);
        EXPECT_EQ(top(), QStringLiteral("MainRoute"));
        EXPECT_TRUE(shows(QStringLiteral("Home")));

        ASSERT_TRUE(openSalesFormWithALine());
        ASSERT_TRUE(shows(QStringLiteral("Create Invoice")));
        press(way);
        ASSERT_TRUE(test::waitUntil([&] { return shows(QStringLiteral("Sales Invoices")); }));
        EXPECT_FALSE(shows(QStringLiteral("Create Invoice")));
        EXPECT_FALSE(dialogOpen());
        EXPECT_EQ(depth(), 1);
        press(way);
        EXPECT_TRUE(shows(QStringLiteral("Sales Invoices")));
        EXPECT_EQ(depth(), 1);
        EXPECT_EQ(top(), QStringLiteral("MainRoute"));

        openCashierReturn();
        press(way);
        ASSERT_TRUE(test::waitUntil([&] { return shows(QStringLiteral("View Invoice")); }));
        EXPECT_FALSE(shows(QStringLiteral("Return Invoice")));
        press(way);
        ASSERT_TRUE(test::waitUntil([&] { return shows(QStringLiteral("Cashier Invoices")); }));
        EXPECT_FALSE(shows(QStringLiteral("View Invoice")));
        press(way);
        EXPECT_TRUE(shows(QStringLiteral("Cashier Invoices")));
        EXPECT_EQ(depth(), 1);
        EXPECT_EQ(top(), QStringLiteral("MainRoute"));
    }
}

// A dialog over the shell's screen, and a page pushed over the shell, each
// take a press alone; the next one steps the shell back.
TEST_F(ShellBackKeys, ADialogOrAPageOverTheShellTakesThePressAlone) {
    for (const BackWay& way : kBackWays) {
        SCOPED_TRACE(way.name);
        CreationSalesInvoiceScreen* form = openSalesFormWithALine();
        ASSERT_TRUE(form);
        DocumentLinesTable* table = form->products()->linesTable();
        ASSERT_TRUE(table);
        table->openKeypad(table->model()->index(0, 2));
        ASSERT_TRUE(test::waitUntil([&] {
            auto* keypad = window->findChild<KeyboardNumber*>();
            return keypad && keypad->isVisible();
        }));
        press(way);
        ASSERT_TRUE(test::waitUntil([&] { return !dialogOpen(); }));
        settle();
        EXPECT_TRUE(shows(QStringLiteral("Create Invoice")));
        EXPECT_EQ(form->cubit()->items().size(), 1);

        detach(ContextExtentions::push(form, SyncDataRoute()), QStringLiteral("test"));
        ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SyncDataRoute"); }));
        settle();
        press(way, nav()->topPage());
        ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("MainRoute"); }));
        settle();
        EXPECT_TRUE(shows(QStringLiteral("Create Invoice")));
        EXPECT_EQ(depth(), 2);

        press(way);
        ASSERT_TRUE(test::waitUntil([&] { return shows(QStringLiteral("Sales Invoices")); }));
    }
}

// A screen whose arrow asks before it leaves asks on every way back too,
// and the question, a dialog, takes the next press alone.
TEST_F(ShellBackKeys, AScreenWhoseArrowAsksFirstIsAskedByEveryWay) {
    withdraw(ScreenKind::addPrinter);
    registerDesktopScreen(ScreenKind::addPrinter, [](const ScreenDesc&) -> QWidget* {
        auto* screen = new QWidget;
        auto* column = new QVBoxLayout(screen);
        auto* header = new MainScreenDesktopHeader({.title = QStringLiteral("Draft")});
        QObject::connect(header, &MainScreenDesktopHeader::backRequested, header, [header] {
            ConfirmDialog::show(header, {.title = QStringLiteral("Leave the draft?"),
                                         .onConfirm = [header] { closeScreen(header, true); }});
        });
        column->addWidget(header);
        column->addStretch(1);
        return screen;
    });
    for (const BackWay& way : kBackWays) {
        SCOPED_TRACE(way.name);
        click(entry(QStringLiteral("Sales Invoices")));
        shell->stack()->setNewScreen(ScreenDesc::of(ScreenKind::addPrinter));
        settle();
        ASSERT_TRUE(shows(QStringLiteral("Draft")));

        press(way);
        ASSERT_TRUE(test::waitUntil([&] { return dialogOpen(); }));
        const auto asked = root->dialogs()->findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [](const QLabel* label) {
            return label->isVisible() && label->text() == QStringLiteral("Leave the draft?");
        }));
        EXPECT_TRUE(shows(QStringLiteral("Draft")));
        press(way);
        ASSERT_TRUE(test::waitUntil([&] { return !dialogOpen(); }));
        EXPECT_TRUE(shows(QStringLiteral("Draft")));
        EXPECT_EQ(depth(), 2);
    }
}

}  // namespace
}  // namespace shelltest
