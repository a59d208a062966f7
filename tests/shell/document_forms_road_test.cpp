/*
 * Drives the sales, purchase, quotation and expense forms through the shell over synced demo data,
 * going in by the sidebar and the list's Add button. The shared fixture signs in first, then
 * open() returns a handle with the screen, its search field and a line counter, and fill() works
 * through that handle alone. One suite leaves a filled form for another and checks that the first
 * is destroyed and the second starts empty. The other types into the notes box and reads the text
 * back from the form's cubit.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/cashier/dialogs/select_variable_dialog.h"
#include "app/presentation/expenses_invoices/controller/expenses_invoices_cubit.h"
#include "app/presentation/expenses_invoices/screens/expenses_invoices_screens.h"
#include "app/presentation/expenses_invoices/widgets/expenses_widgets.h"
#include "app/presentation/offers_invoices/controller/create_offers_invoice_cubit.h"
#include "app/presentation/offers_invoices/screens/creation_offers_invoice_screen.h"
#include "app/presentation/offers_invoices/screens/offers_invoices_screens.h"
#include "app/presentation/purchase_invoices/controller/purchase_invoices_cubit.h"
#include "app/presentation/purchase_invoices/screens/creation_purchase_invoice_screen.h"
#include "app/presentation/purchase_invoices/screens/purchase_invoices_screen.h"
#include "app/presentation/purchase_invoices/widgets/purchase_invoice_sections.h"
#include "app/presentation/sales_invoices/controller/create_sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/screens/creation_sales_invoice_screen.h"
#include "app/presentation/sales_invoices/screens/sales_invoices_screen.h"
#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_sections.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "shell/shell_fixture.h"

namespace {

using shelltest::click;
using shelltest::settle;

enum class DocumentForm { sales, purchase, quotation, expense };

// These words become parts of the generated test names, so each must be distinct and hold only
// characters that GoogleTest accepts there: letters, digits and underscores.
const char* documentFormName(DocumentForm form) {
    switch (form) {
        case DocumentForm::sales: return "Sales";
        case DocumentForm::purchase: return "Purchase";
        case DocumentForm::quotation: return "Quotation";
        case DocumentForm::expense: return "Expense";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new form is left out.
    return "";
}

// A document form open in the shell: its screen, its product search (none on
// the expense form) and the count of its draft's lines.
struct OpenForm {
    // A plain pointer that does not notice the screen's deletion. A test that outlives the screen
    // has to watch it through a QPointer. Null means the form did not open.
    QWidget* screen = nullptr;
    // Null tells fill() to add a blank line instead of searching for products.
    InvoiceProductSearchField* search = nullptr;
    // Counts through the form's cubit, not its widgets, so it reports the draft itself rather than
    // the rows drawn.
    std::function<int()> lines;
};

// The demo tenant downloaded from the fake cloud and the cashier signed in,
// the document forms opened from the sidebar as a user does.
class DocumentFormsRoad : public shelltest::ShellTest {
protected:
    // An ASSERT in here returns from this helper only, so each test checks HasFatalFailure()
    // before it goes on.
    void signInOverDemoData() {
        auto sync = find<SyncCubit>();
        test::await(sync->startSyncAllData());
        ASSERT_TRUE(sync->is<SyncLoaded>());
        signIn();
    }
    // Waits for the shell to show a W, looking the content up afresh on each pass because the
    // shell may swap its screen during the wait. Callers must be ready for null.
    template <typename W>
    W* inContent() {
        W* found = nullptr;
        test::waitUntil([&] {
            QWidget* c = shell->content();
            found = c ? qobject_cast<W*>(c) : nullptr;
            // findChild() looks at descendants only, so the content itself is tried by the cast
            // first.
            if (!found && c) found = c->findChild<W*>();
            return found && found->isVisible();
        });
        return found;
    }
    // Looks in the topmost dialog panel only. fill() relies on both answers: a pointer once the
    // dialog is up, null once it has gone.
    template <typename W>
    W* dialogOf() const {
        QWidget* panel = root->dialogs()->topPanel();
        if (!panel) return nullptr;
        if (auto* w = qobject_cast<W*>(panel)) return w;
        return panel->findChild<W*>();
    }
    // The sidebar's entry, the list's Add and the form once its branch is
    // chosen.
    template <typename List, typename Form>
    Form* openFrom(const QString& entryText, const std::function<bool(Form*)>& ready) {
        click(entry(entryText));
        List* list = inContent<List>();
        // EXPECT with a return, not ASSERT, because a fatal assertion can only be used in a
        // function returning void.
        EXPECT_TRUE(list) << entryText.toStdString();
        if (!list) return nullptr;
        settle();
        click(list->addButton());
        Form* form = inContent<Form>();
        EXPECT_TRUE(form) << entryText.toStdString();
        // The form can be visible before it is ready to take lines. A timeout in this wait records
        // no failure here; the caller sees it as a null screen.
        if (!form || !test::waitUntil([&] { return ready(form); })) return nullptr;
        settle();
        return form;
    }
    // Gives the four forms one handle, hiding that their cubits keep lines and branch under
    // different members. An empty OpenForm stands for failure, so callers assert on its screen
    // before using the rest.
    OpenForm open(DocumentForm kind) {
        switch (kind) {
            case DocumentForm::sales: {
                auto* form = openFrom<SalesInvoicesScreen, CreationSalesInvoiceScreen>(
                    QStringLiteral("Sales Invoices"),
                    [](auto* f) { return f->cubit()->selectedBranch().has_value(); });
                if (!form) return {};
                auto cubit = form->cubit();
                return {form, form->products()->searchField(), [cubit] { return int(cubit->items().size()); }};
            }
            case DocumentForm::purchase: {
                auto* form = openFrom<PurchaseInvoicesScreen, CreationPurchaseInvoiceScreen>(
                    QStringLiteral("Purchase Invoices"),
                    [](auto* f) { return f->cubit()->selectedBranch.has_value(); });
                if (!form) return {};
                auto cubit = form->cubit();
                return {form, form->products()->searchField(),
                        [cubit] { return int(cubit->draftItems().size()); }};
            }
            case DocumentForm::quotation: {
                auto* form = openFrom<OffersInvoiceScreen, CreationOffersInvoiceScreen>(
                    QStringLiteral("Quotations"),
                    [](auto* f) { return f->cubit()->selectedBranch.has_value(); });
                if (!form) return {};
                auto cubit = form->cubit();
                InvoiceProductSearchField* search = nullptr;
                // The search field is looked up among the form's children here; hidden ones are
                // passed over, and the last visible one is kept.
                for (auto* field : form->findChildren<InvoiceProductSearchField*>())
                    if (field->isVisible()) search = field;
                return {form, search,
                        [cubit] { return int(cubit->items.size()); }};
            }
            case DocumentForm::expense: {
                // Ready means that the lines editor exists, since that is what fill() clicks on
                // this form; no branch is waited for.
                auto* form = openFrom<ExpensesInvoicesScreen, CreationExpensesInvoiceScreen>(
                    QStringLiteral("Expenses Invoices"), [](auto* f) { return f->linesEditor() != nullptr; });
                if (!form) return {};
                auto cubit = form->cubit();
                return {form, nullptr, [cubit] { return int(cubit->items().size()); }};
            }
        }
        return {};
    }
    // Types `text` into the form's product search and picks `name`.
    void pick(InvoiceProductSearchField* search, const QString& text, const QString& name) {
        // The keys are typed at the caret and nothing is cleared first, so the text joins whatever
        // the field already holds.
        QTest::keyClicks(search->lineEdit(), text);
        int row = -1;
        ASSERT_TRUE(test::waitUntil([&] {
            // Suggestions are read anew on each pass while the search answers. Only an exact
            // English name counts, so a longer name containing the typed text is not picked by
            // mistake.
            const QList<ProductModel>& shown = search->suggestions();
            for (int i = 0; i < shown.size(); ++i)
                if (shown[i].nameEn == name) row = i;
            return row >= 0;
        })) << name.toStdString();
        search->pickSuggestion(row);
        settle();
    }
    // Coffee, then Tea small chosen in the variable dialog: two unsaved
    // lines and the dialog just closed. The expense form takes a blank line.
    void fill(const OpenForm& form) {
        if (!form.search) {
            // A null search is taken to mean the expense form, so the screen is cast without a
            // check.
            auto* expense = static_cast<CreationExpensesInvoiceScreen*>(form.screen);
            click(expense->linesEditor()->addButton());
            ASSERT_TRUE(test::waitUntil([&] { return form.lines() == 1; }));
            return;
        }
        pick(form.search, QStringLiteral("Coffee"), QStringLiteral("Coffee"));
        // Coffee becomes a line straight from the suggestion, with no dialog. Waiting for it keeps
        // the two picks apart.
        ASSERT_TRUE(test::waitUntil([&] { return form.lines() == 1; }));
        pick(form.search, QStringLiteral("Tea"), QStringLiteral("Tea"));
        SelectVariableDialog* dialog = nullptr;
        // The assignment inside the condition keeps the dialog found by the last pass for the
        // steps below.
        ASSERT_TRUE(test::waitUntil([&] { return (dialog = dialogOf<SelectVariableDialog>()) != nullptr; }));
        settle();
        ASSERT_EQ(dialog->chips().size(), 2);
        QTest::mouseClick(dialog->chips()[0], Qt::LeftButton, {}, dialog->chips()[0]->rect().center());
        click(dialog->saveButton());
        // Tea adds its line through the dialog, so the count goes from 1 to 2 only after Save.
        // Both waits are needed: the dialog must be gone and the line present before the test
        // moves on.
        ASSERT_TRUE(test::waitUntil([&] { return dialogOf<SelectVariableDialog>() == nullptr; }));
        ASSERT_TRUE(test::waitUntil([&] { return form.lines() == 2; }));
    }
};

// The pair is the form to fill and leave, then the form to open after it.
class LeavingAFilledForm
    : public DocumentFormsRoad,
      public ::testing::WithParamInterface<std::tuple<DocumentForm, DocumentForm>> {};

// A form left with unsaved lines and its dialog just closed is taken down
// whole, and the next form opens on its own (the sanitizer tree reports
// nothing on this road).
TEST_P(LeavingAFilledForm, OpensTheOtherFormEmpty) {
    const auto [from, to] = GetParam();
    signInOverDemoData();
    ASSERT_FALSE(HasFatalFailure());
    OpenForm left = open(from);
    ASSERT_TRUE(left.screen);
    fill(left);
    ASSERT_FALSE(HasFatalFailure());

    // Taken while the screen is still alive. Once the next form opens, left.screen may dangle,
    // while this pointer turns null by itself.
    QPointer<QWidget> leftScreen = left.screen;
    OpenForm next = open(to);
    ASSERT_TRUE(next.screen);
    // Polled rather than checked once, because the old screen may be deleted later from the event
    // loop.
    ASSERT_TRUE(test::waitUntil([&] { return leftScreen.isNull(); }));
    EXPECT_EQ(next.lines(), 0);
    // It takes lines as a fresh one does.
    fill(next);
    // Two lines, Coffee and Tea, on a form with a product search; one blank line on the expense
    // form.
    EXPECT_EQ(next.lines(), next.search ? 2 : 1);
}

// Four forms, each paired with the three others, give 12 tests, with names such as
// SalesToPurchase.
INSTANTIATE_TEST_SUITE_P(
    EachOtherForm, LeavingAFilledForm,
    ::testing::ValuesIn([] {
        std::vector<std::tuple<DocumentForm, DocumentForm>> pairs;
        const DocumentForm all[] = {DocumentForm::sales, DocumentForm::purchase,
                                    DocumentForm::quotation, DocumentForm::expense};
        for (DocumentForm from : all)
            for (DocumentForm to : all)
                if (from != to) pairs.emplace_back(from, to);
        return pairs;
    }()),
    [](const auto& info) {
        // The first name is wrapped in a std::string because two C strings cannot be joined with
        // +.
        return std::string(documentFormName(std::get<0>(info.param))) + "To" +
               documentFormName(std::get<1>(info.param));
    });

class NotesBox : public DocumentFormsRoad, public ::testing::WithParamInterface<DocumentForm> {
protected:
    // Finds the box by its English label, so it needs the English locale. The editor and label are
    // tested for null before use, as a field may lack either.
    CustomTextFormField* notesField(QWidget* form) const {
        for (auto* field : form->findChildren<CustomTextFormField*>())
            if (field->isVisible() && field->textEdit() && field->labelWidget() &&
                field->labelWidget()->text() == QStringLiteral("Invoice Notes"))
                return field;
        return nullptr;
    }
    // The notes the form's save writes into the document.
    static QString savedNotes(DocumentForm kind, QWidget* form) {
        // Read from the cubit rather than the box, to show that the typing reached the draft. The
        // expense form has no case and gives an empty string.
        switch (kind) {
            case DocumentForm::sales:
                return static_cast<CreationSalesInvoiceScreen*>(form)->cubit()->notes.text();
            case DocumentForm::purchase:
                return static_cast<CreationPurchaseInvoiceScreen*>(form)->cubit()->invoiceNotes;
            case DocumentForm::quotation:
                return static_cast<CreationOffersInvoiceScreen*>(form)->cubit()->notes;
            case DocumentForm::expense: break;
        }
        return {};
    }
};

// A click on the notes box takes the focus from the field that had it and
// puts the caret there: what is typed next is the document's notes.
TEST_P(NotesBox, TakesAClickAndTheTyping) {
    signInOverDemoData();
    ASSERT_FALSE(HasFatalFailure());
    const OpenForm form = open(GetParam());
    ASSERT_TRUE(form.screen);
    // hasFocus() is true only in the active window, so the focus checks below would fail without
    // this.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    click(form.search->lineEdit());
    ASSERT_TRUE(form.search->lineEdit()->hasFocus());
    // Leaves a known text in the search; if later keys still went there, it would no longer read
    // "Cof" at the end.
    QTest::keyClicks(form.search->lineEdit(), QStringLiteral("Cof"));
    CustomTextFormField* notes = notesField(form.screen);
    ASSERT_TRUE(notes);
    QPlainTextEdit* box = notes->textEdit();
    // The field, not its editor: a scroll area brings an editor's caret
    // into view, not the whole box.
    shelltest::scrollIntoView(notes);
    // A text edit receives mouse events on its viewport, while the keyboard focus belongs to the
    // edit itself.
    const QPoint middle = box->viewport()->rect().center();
    // QTest hands the click to the viewport directly, so the test must check for itself that this
    // point is not clipped from view.
    ASSERT_TRUE(box->viewport()->visibleRegion().contains(middle));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, middle);
    settle();
    EXPECT_TRUE(box->hasFocus());
    // Sent to whichever widget has the focus, not to the box by name, so the keys land where a
    // user's would.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Deliver by noon"));
    settle();
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Deliver by noon"));
    EXPECT_EQ(form.search->lineEdit()->text(), QStringLiteral("Cof"));
    EXPECT_EQ(savedNotes(GetParam(), form.screen), QStringLiteral("Deliver by noon"));
}

// The expense form is left out because the test types into a product search, which that form's
// handle does not have.
INSTANTIATE_TEST_SUITE_P(EachForm, NotesBox,
                         ::testing::Values(DocumentForm::sales, DocumentForm::purchase,
                                           DocumentForm::quotation),
                         [](const auto& info) { return std::string(documentFormName(info.param)); });

}  // namespace
