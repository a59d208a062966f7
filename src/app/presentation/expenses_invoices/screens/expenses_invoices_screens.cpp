/*
 * Builds the list, the creation form and the display of expense invoices, each in a phone and a
 * desktop layout around an ExpensesInvoicesCubit that the screen closes when it is destroyed. Taps
 * run through the free functions at the top, whose coroutines are started detached and therefore
 * guard against a screen that has gone. A change of layout or language replaces the whole body, so
 * whatever has to outlive the widgets is kept in the cubit. Constructors build the body before
 * they start loading or following stored data, so later changes find widgets to work on.
 */
#include "app/presentation/expenses_invoices/screens/expenses_invoices_screens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/expenses_invoices/controller/expenses_invoices_cubit.h"
#include "app/presentation/expenses_invoices/expenses_invoices_routes.h"
#include "app/presentation/common/controller/stored_row_follow.h"
#include "app/presentation/expenses_invoices/widgets/expenses_widgets.h"
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"
#include "app/presentation/inventory/widgets/counting_widgets.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/ui/invoice_print_helper.h"
#include "app/repository/expense_invoice_repository.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/logging.h"
#include "platform/pdf_printer.h"

namespace {

const QString kExpensesInvoicesScreensSource = QStringLiteral("ExpensesInvoicesScreen");
const QString kSaveIcon = QStringLiteral("assets/svg/double_save_icon.svg");
const QString kShareIcon = QStringLiteral("assets/svg/share_icon.svg");
const QString kPrintIcon = QStringLiteral("assets/svg/printer_icon.svg");
const QString kPlusIcon = QStringLiteral("assets/svg/plus.svg");
const QString kBillIcon = QStringLiteral("assets/svg/bill_icon.svg");
const QString kCalendarIcon = QStringLiteral("assets/svg/calender_icon.svg");

// Takes the invoice by value, because the coroutine goes on after its caller has returned and
// reads the invoice again for the file name. An exception is left to whoever awaits it: saveFlow
// catches it, while the other callers leave it to detach.
QCoro::Task<> shareExpense(ExpenseInvoiceModel invoice) {
    const QByteArray bytes = co_await ExpenseInvoicePdfExporter::buildPdf(invoice);
    co_await shareService()->shareFile(
        ExpenseInvoicePdfExporter::fileNameFor(invoice) + QStringLiteral(".pdf"), bytes);
}

// The screen comes as a QPointer because it can be destroyed while the PDF is being built.
QCoro::Task<> previewExpense(QPointer<QWidget> screen, ExpenseInvoiceModel invoice) {
    const QByteArray bytes = co_await ExpenseInvoicePdfExporter::buildPdf(invoice);
    // With the screen gone, the finished PDF is dropped rather than shown over whatever the user
    // has moved on to.
    if (!screen) co_return;
    co_await PdfPreviewDialog::show(ExpenseInvoicePdfExporter::fileNameFor(invoice), bytes,
                                    /*showPrintButton=*/false, /*showShareButton=*/true);
}

void printExpense(QWidget* screen, const ExpenseInvoiceModel& invoice) {
    detach(ExpenseInvoicePrintHelper::printWithPaperSelection(screen, invoice), kExpensesInvoicesScreensSource);
}

// The display of an invoice: in place of the current screen of the desktop
// shell, or pushed over the current page.
void showExpense(QWidget* from, bool mobile, const ExpenseInvoiceModel& invoice) {
    // Both targets are built on each call, each with its own copy of the invoice, and the negated
    // flag tells openScreen whether the desktop shell is in use.
    detach(openScreen(from, !mobile, std::make_shared<DisplayExpensesInvoiceScreenDesc>(invoice),
                      DisplayExpensesInvoiceRoute(invoice)),
           kExpensesInvoicesScreensSource);
}

// After a save the form gives way to the display of what it saved: back
// from the display leads to the list, not to an emptied form.
void showSavedExpense(QWidget* form, bool mobile, const ExpenseInvoiceModel& invoice) {
    detach(openScreenInstead(form, !mobile, std::make_shared<DisplayExpensesInvoiceScreenDesc>(invoice),
                             DisplayExpensesInvoiceRoute(invoice)),
           kExpensesInvoicesScreensSource);
}

// Whether two reads of an invoice show the same.
bool sameExpense(const ExpenseInvoiceModel& a, const ExpenseInvoiceModel& b) {
    // The ids and the sync error are compared on their own, so a row whose sync state alone has
    // changed counts as different even when both upload JSONs are equal. A field added to the
    // display has to be covered by one of these terms, or a change to it will not redraw the
    // screen.
    return a.id == b.id && a.remoteId == b.remoteId && a.syncError == b.syncError &&
           a.toUploadJson() == b.toUploadJson();
}

void openCreation(QWidget* from, bool mobile) {
    detach(openScreen(from, !mobile, ScreenDesc::of(ScreenKind::creationExpensesInvoice),
                      CreationExpensesInvoiceRoute()),
           kExpensesInvoicesScreensSource);
}

// The coroutine holds the cubit by shared pointer, so the cubit outlives a form that is closed in
// the middle of a save, and it holds the screen only weakly. With share set the order is store,
// share, display; without it the display follows the store directly.
QCoro::Task<> saveFlow(QPointer<CreationExpensesInvoiceScreen> screen,
                       std::shared_ptr<ExpensesInvoicesCubit> cubit, bool share, bool mobile) {
    std::optional<ExpenseInvoiceModel> stored = co_await cubit->saveInvoice();
    // An empty result means that nothing was stored by this call, so the form stays open as it is.
    // When the form itself has gone, the stored invoice is neither shared nor displayed.
    if (!stored || !screen) co_return;
    if (share) {
        // The invoice is stored whatever the share does; a failed share is
        // told and the display still follows.
        try {
            co_await shareExpense(*stored);
        } catch (const std::exception& e) {
            qCWarning(logFor(QStringLiteral("CreationExpensesInvoiceScreen.saveAndShare")))
                << e.what();
            // The warning is logged in either case, but the message is shown only while the form
            // still exists.
            if (screen) setErrorMassage(t.main.somethingErrorTryAgain);
        }
        // Sharing suspends the coroutine a second time, so the check made after the save no longer
        // holds. Without this one, showSavedExpense could be handed a null form.
        if (!screen) co_return;
    }
    showSavedExpense(screen, mobile, *stored);
}

// Equal stretches above and below keep the widget in the middle at its own size. The box has no
// parent until the caller adds it to a layout, which then takes ownership.
QWidget* centred(QWidget* w) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(w, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return box;
}

QLabel* noExpenses() {
    auto* label = styledLabel(t.noExpensesAddedYet, TextStyles::medium16SubText());
    label->setAlignment(Qt::AlignCenter);
    setWidgetKey(label, QStringLiteral("noExpensesAddedYet"));
    return label;
}

// The scroll area takes ownership of the content, so the caller must not delete it or place it in
// another layout.
QScrollArea* scrolled(QWidget* content, const QString& name) {
    auto* area = plainScrollArea(name);
    area->setWidget(content);
    return area;
}

// The default width of 150 serves the desktop headers. Phone layouts pass nullopt and let the row
// that holds the button decide how wide it gets.
PrimaryButton* actionButton(const QString& text, const QString& icon, const QString& key,
                            std::function<void()> onTap, std::optional<int> width = 150) {
    PrimaryButtonParams p;
    p.text = text;
    p.leadingIcon = icon;
    p.width = width;
    p.height = 44;
    p.onTap = std::move(onTap);
    auto* button = new PrimaryButton(p);
    setWidgetKey(button, key);
    return button;
}

}  // namespace

// ---- List ---------------------------------------------------------------------------

ExpensesInvoicesScreen::ExpensesInvoicesScreen(std::shared_ptr<ExpensesInvoicesCubit> cubit,
                                               QWidget* parent)
    : InvoiceListScreen(parent),
      cubit_(cubit ? std::move(cubit) : getIt().get<ExpensesInvoicesCubit>()) {
    setObjectName(QStringLiteral("ExpensesInvoicesScreen"));
    provide<ExpensesInvoicesCubit>(this, cubit_);
    // Following starts before the load below, so the states that initList goes through are not
    // missed.
    follow(cubit_.get());
    rebuild();
    detach(cubit_->initList(), QStringLiteral("ExpensesInvoicesScreen.initList"));
}

// The cubit is closed even when it was passed in, so a caller must not hand over one that another
// living screen still uses.
ExpensesInvoicesScreen::~ExpensesInvoicesScreen() { cubit_->close(); }

void ExpensesInvoicesScreen::rebuild() {
    // The remembered rows, like the search pointers below, belong to the body that is about to be
    // replaced.
    rows_.clear();
    mobile_ = isMobileView();
    // Reset here because the phone branch creates no search bar: after a switch from desktop to
    // phone these would otherwise still refer to the old body.
    search_ = nullptr;
    searchBar_ = nullptr;
    searchEditor_ = nullptr;
    QVBoxLayout* column = freshScreenBody(this, body_);
    QWidget* body = column->parentWidget();
    QPointer<ExpensesInvoicesScreen> self(this);
    // Created before the branches because both place it: the desktop layout in the header, the
    // phone layout in a foot below the results. The tap reads the layout through self, so it uses
    // the value current at that moment.
    add_ = actionButton(
        t.addInvoice, kPlusIcon, QStringLiteral("addExpenseInvoice"),
        [self] {
            if (self) openCreation(self, self->mobile_);
        },
        mobile_ ? std::nullopt : std::optional<int>(150));
    if (mobile_) {
        column->addWidget(new CustomAppBar(t.expensesInvoices, true));
    } else {
        MainScreenDesktopHeaderParams header;
        header.title = t.expensesInvoices;
        header.showBack = false;
        header.actions = {add_.data()};
        column->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
        SearchBarMainScreenDesktopParams search;
        search.hint = t.main.search;
        // The text controller belongs to the cubit, not to the bar, so a bar built after a change
        // of language is attached to the same search text.
        search.controller = cubit_->searchController();
        auto* bar = new SearchBarMainScreenDesktop(search);
        setWidgetKey(bar, QStringLiteral("expensesSearchBar"));
        searchBar_ = bar;
        search_ = bar->field();
        searchEditor_ = bar->field()->lineEdit();
        auto* padded = new QVBoxLayout;
        padded->setContentsMargins(24, 0, 24, 12);
        padded->addWidget(bar);
        column->addLayout(padded);
    }
    // Added after the search bar and before the phone's foot, because the column's order is the
    // order on screen.
    resultsHost_ = addResultsHost(column);
    if (mobile_) {
        // The cards' Add action needs a card: without this button an empty
        // list on a phone would offer no way to record the first invoice.
        auto* foot = new QHBoxLayout;
        foot->setContentsMargins(12, 8, 12, 12);
        // Lifts the width limits so that the button can fill the foot between its margins.
        add_->setMinimumWidth(0);
        add_->setMaximumWidth(QWIDGETSIZE_MAX);
        foot->addWidget(add_);
        column->addLayout(foot);
    }
    layout()->addWidget(body);
    body_ = body;
    // Comes last, since the results go into the host created above and are laid out according to
    // mobile_.
    rebuildResults();
}

// Chooses between a spinner, an empty text and the rows. Every state other than loading is drawn
// from the filtered invoices, so a search without a match gives the same empty text as a store
// without invoices. The caller receives a new widget each time.
QWidget* ExpensesInvoicesScreen::listContent() {
    if (cubit_->is<ExpensesInvoicesListLoading>()) return centred(new CircularProgress(AppColors::primary));
    const QList<ExpenseInvoiceModel> invoices = cubit_->filteredInvoices();
    if (invoices.isEmpty()) {
        QLabel* none = noExpenses();
        empty_ = none;
        return centred(none);
    }
    QPointer<ExpensesInvoicesScreen> self(this);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(mobile_ ? 12 : 24, mobile_ ? 12 : 0, mobile_ ? 12 : 24, 16);
    column->setSpacing(mobile_ ? 10 : 0);
    if (!mobile_) {
        HeadTableParams head;
        // The four titles have to stay in the order of the cells in the rows below: code, branch,
        // payee, date.
        head.titles = {t.invoiceNumber, t.branch, t.entity, t.creationDate};
        head.showStatus = true;
        head.showActions = true;
        column->addWidget(new HeadTable(head));
    }
    for (const ExpenseInvoiceModel& invoice : invoices) {
        // A missing branch and a branch with an empty name both show as a dash, as does an empty
        // payee below, so no cell is left blank.
        const QString branch =
            invoice.branch && !invoice.branch->name.isEmpty() ? invoice.branch->name
                                                              : QStringLiteral("-");
        const QString payee = invoice.payee.isEmpty() ? QStringLiteral("-") : invoice.payee;
        // Captures the invoice by value, because the list it comes from is local and has gone by
        // the time a button is tapped. The action travels as an int, the type that runAction
        // takes.
        auto onAction = [self, invoice](ActionTable action) {
            if (self) self->runAction(invoice, int(action));
        };
        if (!mobile_) {
            RowTableParams row;
            row.cells = {RowTableItem{invoice.code}, RowTableItem{branch}, RowTableItem{payee},
                         RowTableItem{expenseListDate(invoice.expenseDate)}};
            row.isUploaded = isExpenseUploaded(invoice);
            // The desktop row offers save where the phone card offers add, since on desktop the
            // add button already stands in the header.
            row.actions = QList<ActionTable>{ActionTable::show, ActionTable::print,
                                             ActionTable::share, ActionTable::save};
            row.onAction = onAction;
            // The key is built from the invoice's id rather than its position, so filtering does
            // not change it: id 7 gives expenseRow_7 wherever the row stands.
            setWidgetKey(addRow(column, row), QStringLiteral("expenseRow_%1").arg(invoice.id));
            // The desktop row is complete here; the rest of the loop body builds the phone's card.
            continue;
        }
        auto* actions = new BuildActionsCell(
            {ActionTable::add, ActionTable::show, ActionTable::print, ActionTable::share},
            onAction);
        const QList<OverviewItemParams> rows{
            {t.branch, branch, QStringLiteral("assets/svg/sidebar/bussiness_data_icon.svg")},
            {t.entity, payee, QStringLiteral("assets/svg/money-time_icon.svg")},
            {t.creationDate, expenseListDate(invoice.expenseDate), kCalendarIcon},
        };
        CustomContainer* container =
            invoiceCard(invoice.code, isExpenseUploaded(invoice), actions, rows);
        container->setObjectName(QStringLiteral("expenseInvoiceCard"));
        setWidgetKey(container, QStringLiteral("expenseCard_%1").arg(invoice.id));
        rows_ << container;
        column->addWidget(container);
    }
    // Takes up the spare height, so that a few rows stay at the top instead of spreading over the
    // screen.
    column->addStretch(1);
    return scrolled(inner, QStringLiteral("expensesListScroll"));
}

// Carries out a row's or card's action on the invoice captured when that row was built. The int is
// turned back into the enum for the switch, and a value without a case does nothing.
void ExpensesInvoicesScreen::runAction(const ExpenseInvoiceModel& invoice, int action) {
    switch (ActionTable::Value(action)) {
        case ActionTable::show:
            showExpense(this, mobile_, invoice);
            break;
        case ActionTable::print:
            printExpense(this, invoice);
            break;
        case ActionTable::share:
            // Needs no guard for the screen, because shareExpense works on its own copy of the
            // invoice and touches no widget of this screen.
            detach(shareExpense(invoice), kExpensesInvoicesScreensSource);
            break;
        // Save opens the PDF preview, from which the document can be shared; it writes nothing to
        // the store.
        case ActionTable::save:
            detach(previewExpense(QPointer<QWidget>(this), invoice), kExpensesInvoicesScreensSource);
            break;
        case ActionTable::add:
            openCreation(this, mobile_);
            break;
        default:
            break;
    }
}

void ExpensesInvoicesScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Compares against the layout of the current body, so resizing within one layout keeps the
    // widgets and only crossing the boundary builds new ones. As rebuild updates mobile_, one
    // crossing leads to one rebuild.
    if (isMobileView() != mobile_) rebuild();
}


void ExpensesInvoicesScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Texts are read from t while the widgets are built, so a new language needs a new body. body_
    // stays null until the first rebuild has finished, and an event that arrives earlier has
    // nothing to replace.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}

// ---- Creation -------------------------------------------------------------------------

CreationExpensesInvoiceScreen::CreationExpensesInvoiceScreen(
    std::shared_ptr<ExpensesInvoicesCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(cubit ? std::move(cubit) : getIt().get<ExpensesInvoicesCubit>()) {
    setObjectName(QStringLiteral("CreationExpensesInvoiceScreen"));
    provide<ExpensesInvoicesCubit>(this, cubit_);
    // The layout has to exist before the first rebuild, which adds the body to it through
    // layout().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(cubit_.get(), &Cubit::changed, this, &CreationExpensesInvoiceScreen::refresh);
    rebuild();
    // Started after the form is built and connected, so whatever initialize changes reaches the
    // widgets through refresh.
    detach(cubit_->initialize(), QStringLiteral("CreationExpensesInvoiceScreen.initialize"));
}

// Closes the cubit without necessarily freeing it: a save still under way holds its own shared
// pointer in saveFlow.
CreationExpensesInvoiceScreen::~CreationExpensesInvoiceScreen() { cubit_->close(); }

// Hides the difference between the layouts: the phone's editor is held directly, the desktop's
// sits inside a wrapper. The result is null while neither exists, so callers have to check it.
ExpenseLinesEditor* CreationExpensesInvoiceScreen::linesEditor() const {
    if (mobileLines_) return mobileLines_;
    return desktopLines_ ? desktopLines_->editor() : nullptr;
}

void CreationExpensesInvoiceScreen::save(bool share) {
    // The controller answers a tap during a save with its own warning.
    detach(saveFlow(QPointer<CreationExpensesInvoiceScreen>(this), cubit_, share, mobile_),
           QStringLiteral("CreationExpensesInvoiceScreen.save"));
}

// Replaces all widgets of the form and leaves the cubit's draft untouched. The new parts receive
// the same cubit, and the final refresh brings them up to its current state.
void CreationExpensesInvoiceScreen::rebuild() {
    retire(body_);
    mobile_ = isMobileView();
    // These three exist in one layout only, so the branch that does not create them must find them
    // null. The other parts are assigned in both branches.
    desktopLines_ = nullptr;
    mobileLines_ = nullptr;
    saveAndShare_ = nullptr;
    QPointer<CreationExpensesInvoiceScreen> self(this);
    auto onSave = [self] {
        if (self) self->save(false);
    };
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* inner = new QWidget;
    auto* content = new QVBoxLayout(inner);
    content->setSpacing(16);
    if (mobile_) {
        column->addWidget(new CustomAppBar(t.createInvoice, true));
        content->setContentsMargins(12, 12, 12, 16);
        info_ = new ExpensesMainInformationEditMobile(cubit_);
        mobileLines_ = new ExpensesEditMobile(cubit_);
        summary_ = new ExpensesPaymentSummaryMobile(cubit_);
        content->addWidget(info_);
        content->addWidget(mobileLines_);
        content->addWidget(summary_);
        content->addStretch(1);
        column->addWidget(scrolled(inner, QStringLiteral("expenseFormScroll")), 1);
        MobileInvoiceActionButtonsParams buttons;
        buttons.primaryText = t.main.save;
        buttons.primaryIcon = kSaveIcon;
        buttons.onPrimary = onSave;
        buttons.secondaryText = t.saveAndShare;
        buttons.secondaryIcon = kShareIcon;
        buttons.onSecondary = [self] {
            if (self) self->save(true);
        };
        auto* bar = new MobileInvoiceActionButtons(buttons);
        // The bar creates both buttons itself; they are fetched here so that refresh can show a
        // running save on them.
        save_ = bar->primary();
        saveAndShare_ = bar->secondary();
        setWidgetKey(save_, QStringLiteral("saveExpenseInvoice"));
        setWidgetKey(saveAndShare_, QStringLiteral("saveAndShareExpenseInvoice"));
        column->addWidget(bar);
    } else {
        save_ = actionButton(t.main.save, kSaveIcon, QStringLiteral("saveExpenseInvoice"), onSave);
        MainScreenDesktopHeaderParams header;
        header.title = t.createInvoice;
        header.showBack = true;
        header.actions = {save_};
        column->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
        content->setContentsMargins(24, 8, 24, 16);
        auto* card = new QFrame;
        paintCard(card, QStringLiteral("expenseFormCard"), AppColors::white, AppColors::borders);
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(16, 16, 16, 16);
        cardColumn->setSpacing(16);
        info_ = new ExpensesMainInformationEditDesktop(cubit_);
        // The flag is true here and false on the display screen, which uses the same widget for a
        // stored invoice.
        desktopLines_ = new ExpensesDesktop(cubit_, true);
        summary_ = new ExpensesPaymentSummaryDesktop(cubit_);
        cardColumn->addWidget(info_);
        cardColumn->addWidget(desktopLines_);
        cardColumn->addWidget(summary_);
        content->addWidget(card);
        content->addStretch(1);
        column->addWidget(scrolled(inner, QStringLiteral("expenseFormScroll")), 1);
    }
    layout()->addWidget(body);
    body_ = body;
    // Needed even when the cubit has not changed: if the layout switches during a save, the new
    // buttons take up the loading look here, not at the next change.
    refresh();
}

// Runs on each change of the cubit and updates the existing parts instead of replacing the body.
// The null checks let one method serve both layouts: on desktop there is no phone editor and no
// save-and-share button, on a phone no desktop table.
void CreationExpensesInvoiceScreen::refresh() {
    if (info_) info_->refresh();
    if (desktopLines_) desktopLines_->refresh();
    if (mobileLines_) mobileLines_->refresh();
    if (summary_) summary_->refresh();
    if (save_) save_->setLoading(cubit_->isSaving());
    if (saveAndShare_) saveAndShare_->setLoading(cubit_->isSaving());
}

void CreationExpensesInvoiceScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Crossing the layout boundary in the middle of an entry replaces the fields, while the draft
    // stays in the cubit.
    if (isMobileView() != mobile_) rebuild();
}

void CreationExpensesInvoiceScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}

// ---- Display --------------------------------------------------------------------------

DisplayExpensesInvoiceScreen::DisplayExpensesInvoiceScreen(
    ExpenseInvoiceModel invoice, std::shared_ptr<ExpensesInvoicesCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(cubit ? std::move(cubit) : getIt().get<ExpensesInvoicesCubit>()) {
    setObjectName(QStringLiteral("DisplayExpensesInvoiceScreen"));
    provide<ExpensesInvoicesCubit>(this, cubit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Copied out so that the read below can capture the plain id and ask for the same row each
    // time, whatever the cubit holds by then.
    const qint64 id = invoice.id;
    // Set before the signal is connected, so that the explicit rebuild below makes the first body
    // and the change made here does not build one too.
    cubit_->setInvoice(invoice);
    connect(cubit_.get(), &Cubit::changed, this, &DisplayExpensesInvoiceScreen::rebuild);
    rebuild();
    auto invoices = getIt().get<ExpenseInvoiceRepository>();
    // Keeps the display in step with the store: the row is read by id, compared with what is
    // shown, and put into the cubit only when it differs. The cubit's change signal then leads to
    // rebuild. Both tables are named because an invoice's lines are kept apart from its own row.
    followStoredRow<ExpenseInvoiceModel>(
        this, {QStringLiteral("expense_invoices"), QStringLiteral("expense_invoice_items")},
        {[invoices, id] { return invoices->getExpenseInvoice(id); },
         [this](const ExpenseInvoiceModel& stored) {
             const std::optional<ExpenseInvoiceModel>& shown = cubit_->currentInvoice();
             // With nothing shown yet, any stored row counts as news. Otherwise an equal read is
             // ignored, which spares the user a rebuilt page that looks the same.
             return !shown || !sameExpense(*shown, stored);
         },
         [this](ExpenseInvoiceModel stored) { cubit_->setInvoice(stored); }});
}

DisplayExpensesInvoiceScreen::~DisplayExpensesInvoiceScreen() { cubit_->close(); }

// Serves the first build, each change of the cubit, and a switch of layout or language. Unlike the
// creation form, it has no refresh in place, since the page holds no input that could be lost.
void DisplayExpensesInvoiceScreen::rebuild() {
    retire(body_);
    mobile_ = isMobileView();
    // Cleared because no buttons are made when there is no invoice, and the old ones go with the
    // retired body.
    print_ = download_ = share_ = nullptr;
    // A copy rather than a reference, so the button handlers below act on the invoice this body
    // shows even if the cubit's own is replaced meanwhile.
    const std::optional<ExpenseInvoiceModel> invoice = cubit_->currentInvoice();
    QPointer<DisplayExpensesInvoiceScreen> self(this);
    auto onPrint = [self, invoice] {
        if (self && invoice) printExpense(self, *invoice);
    };
    auto onDownload = [self, invoice] {
        if (self && invoice) detach(previewExpense(QPointer<QWidget>(self), *invoice), kExpensesInvoicesScreensSource);
    };
    // Captures no screen, unlike the two handlers above, since sharing needs neither a parent
    // widget nor a check that the page is still open.
    auto onShare = [invoice] {
        if (invoice) detach(shareExpense(*invoice), kExpensesInvoicesScreensSource);
    };
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (mobile_) {
        column->addWidget(new CustomAppBar(t.viewInvoice, true));
        if (!invoice) {
            column->addWidget(centred(noExpenses()), 1);
        } else {
            auto* inner = new QWidget;
            auto* content = new QVBoxLayout(inner);
            content->setContentsMargins(12, 12, 12, 16);
            content->setSpacing(12);
            auto* head = new QFrame;
            paintCard(head, QStringLiteral("expenseDisplayHead"), AppColors::white,
                      AppColors::borders);
            auto* headRow = new QHBoxLayout(head);
            headRow->setContentsMargins(12, 10, 12, 10);
            headRow->addWidget(new InvoiceNumberItem(invoice->code, std::nullopt, 18));
            headRow->addStretch(1);
            headRow->addWidget(new InvoiceDateItem(expenseListDate(invoice->expenseDate),
                                                   TextStyles::regular12SubText(), 16));
            content->addWidget(head);
            // These parts take the cubit rather than the local copy. The two agree because a
            // change in the cubit builds a new body with a new copy.
            content->addWidget(new ExpensesMainInformationMobileViewer(cubit_));
            content->addWidget(new ExpensesViewerMobile(cubit_));
            content->addWidget(new ExpensesPaymentSummaryMobile(cubit_));
            content->addStretch(1);
            column->addWidget(scrolled(inner, QStringLiteral("expenseDisplayScroll")), 1);
            auto* bar = new QWidget;
            auto* buttons = new QHBoxLayout(bar);
            buttons->setContentsMargins(12, 8, 12, 12);
            buttons->setSpacing(8);
            print_ = actionButton(t.print, kPrintIcon, QStringLiteral("printExpense"), onPrint,
                                  std::nullopt);
            share_ = actionButton(t.share, kShareIcon, QStringLiteral("shareExpense"), onShare,
                                  std::nullopt);
            download_ = actionButton(t.download, kSaveIcon, QStringLiteral("downloadExpense"),
                                     onDownload, std::nullopt);
            // Equal stretch factors divide the row evenly among the three buttons, which were
            // created without a fixed width for this reason.
            buttons->addWidget(print_, 1);
            buttons->addWidget(share_, 1);
            buttons->addWidget(download_, 1);
            column->addWidget(bar);
        }
    } else {
        MainScreenDesktopHeaderParams header;
        header.title = t.viewInvoice;
        header.showBack = true;
        // Without an invoice the header carries no actions, and the three button pointers stay
        // null.
        if (invoice) {
            print_ = actionButton(t.print, kPrintIcon, QStringLiteral("printExpense"), onPrint);
            download_ = actionButton(t.download, kSaveIcon, QStringLiteral("downloadExpense"),
                                     onDownload);
            share_ = actionButton(t.share, kShareIcon, QStringLiteral("shareExpense"), onShare);
            header.actions = {print_, download_, share_};
        }
        column->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
        auto* inner = new QWidget;
        auto* content = new QVBoxLayout(inner);
        content->setContentsMargins(24, 8, 24, 16);
        auto* card = new QFrame;
        paintCard(card, QStringLiteral("expenseDisplayCard"), AppColors::white, AppColors::borders);
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(16, 16, 16, 16);
        cardColumn->setSpacing(16);
        cardColumn->addWidget(new ExpensesMainInformationDesktopViewer(cubit_));
        // False selects the display form of the lines table that the creation screen opens with
        // true.
        cardColumn->addWidget(new ExpensesDesktop(cubit_, false));
        cardColumn->addWidget(new ExpensesPaymentDetailsDesktop(cubit_));
        content->addWidget(card);
        content->addStretch(1);
        column->addWidget(scrolled(inner, QStringLiteral("expenseDisplayScroll")), 1);
    }
    layout()->addWidget(body);
    body_ = body;
}

void DisplayExpensesInvoiceScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (isMobileView() != mobile_) rebuild();
}

void DisplayExpensesInvoiceScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Only the widgets are made anew; the invoice stays in the cubit and is not read from the
    // store again for a change of language.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
