/*
 * Lists the stored sales invoices, as a table with search and filter on the desktop and as cards
 * with a floating add button on the phone. The cubit holds the rows, the search text and the
 * filter; rebuild() makes the frame around them, while desktopResults() and mobileResults() draw
 * the current page. A row or card sends its action to runAction(). The constructor draws first and
 * starts init() afterwards, so the frame is there before the first load.
 */
#include "app/presentation/sales_invoices/screens/sales_invoices_screen.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/circular_progress.h"
#include "app/presentation/common/widgets/invoices_filter_dialog.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/sales_invoices/controller/sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/sales_invoices_routes.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_actions.h"
#include "app/presentation/sales_returns/ui/open_sales_return.h"
#include "app/printing/ui/invoice_print_helper.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

namespace {

const QString kSalesInvoicesScreenSource = QStringLiteral("SalesInvoicesScreen");
// One list for table rows and phone cards, so both offer the same actions; an action added here
// also needs a case in runAction(), whose default does nothing.
const QList<ActionTable> kActions{ActionTable::show, ActionTable::print, ActionTable::share,
                                  ActionTable::save, ActionTable::returns};

// Branches are loaded before the dialog is built, since its parameters take the finished list.
// Passing the cubit as a shared_ptr keeps it alive during the wait.
QCoro::Task<> openFilter(QPointer<SalesInvoicesScreen> screen,
                         std::shared_ptr<SalesInvoicesCubit> cubit) {
    co_await cubit->loadBranches();
    // The screen may have closed during the wait, and then there is no list left to filter.
    if (!screen || cubit->isClosed()) co_return;
    InvoicesFilterDialogParams params;
    params.branches = cubit->branches();
    params.selectedBranchId = cubit->branchFilter();
    params.fromDate = cubit->fromDate();
    params.toDate = cubit->toDate();
    params.onApply = applyFilterTo(cubit);
    co_await InvoicesFilterDialog::show(params);
}

}  // namespace

SalesInvoicesScreen::SalesInvoicesScreen(QWidget* parent)
    : InvoiceListScreen(parent), cubit_(::find<SalesInvoicesCubit>()) {
    setObjectName(QStringLiteral("SalesInvoicesScreen"));
    provide<SalesInvoicesCubit>(this, cubit_);
    follow(cubit_.get());
    rebuild();
    QPointer<SalesInvoicesScreen> self(this);
    // A zero timer fires once control is back in the event loop, after the constructor is done.
    // With this as its context it is dropped if the screen goes first.
    QTimer::singleShot(0, this, [self] {
        if (self) detach(self->cubit_->init(), kSalesInvoicesScreenSource);
    });
}

SalesInvoicesScreen::~SalesInvoicesScreen() {
    cubit_->close();
}

void SalesInvoicesScreen::restyleFilter() { showFilterActive(cubit_->isFilterActive()); }

QCoro::Task<> SalesInvoicesScreen::showFilterDialog() {
    co_await openFilter(this, cubit_);
}

void SalesInvoicesScreen::openCreation() {
    // Only the desktop looks for a shell; when there is none, creation opens as a route, as on the
    // phone.
    if (auto shell = mobile_ ? nullptr : shellOf(this)) {
        shell->setNewScreen(ScreenDesc::of(ScreenKind::creationSalesInvoice));
        return;
    }
    detach(createOnPhone(this, cubit_, CreationSalesInvoiceRoute(), &SalesInvoicesCubit::refresh),
           kSalesInvoicesScreenSource);
}

void SalesInvoicesScreen::runAction(const SalesInvoiceModel& invoice, ActionTable action) {
    switch (action) {
        case ActionTable::show: openSalesInvoiceDisplay(this, invoice, mobile_); return;
        case ActionTable::print:
            detach(SalesInvoicePrintHelper::printWithPaperSelection(this, invoice), kSalesInvoicesScreenSource);
            return;
        case ActionTable::share: detach(shareSalesInvoice(invoice), kSalesInvoicesScreenSource); return;
        case ActionTable::save: detach(previewSalesInvoice(this, invoice), kSalesInvoicesScreenSource); return;
        case ActionTable::returns: detach(openSalesReturnInvoice(this, invoice), kSalesInvoicesScreenSource); return;
        default: return;
    }
}

void SalesInvoicesScreen::rebuild() {
    // The cards listed here belong to the body about to be replaced.
    rows_.clear();
    mobile_ = isMobileView();
    QVBoxLayout* column = freshScreenBody(this, body_, QStringLiteral("salesInvoicesBody"));
    QWidget* body = column->parentWidget();
    // The phone layout adds no search row, so these must not keep pointing at the desktop's.
    searchBar_ = nullptr;
    filter_ = nullptr;
    searchEditor_ = nullptr;
    QPointer<SalesInvoicesScreen> self(this);
    PrimaryButtonParams add;
    add.text = t.addInvoice;
    add.leadingIcon = QStringLiteral("assets/svg/plus.svg");
    add.onTap = [self] {
        if (self) self->openCreation();
    };
    if (mobile_) {
        column->addWidget(new CustomAppBar(t.salesInvoices, true));
        // The floating add button: a round plus at the lower corner.
        add.text.clear();
        add.backgroundColor = AppColors::primary;
        add.width = 56;
        add.height = 56;
        // Made a child of body but not put into its column, so no layout places it: rebuild() and
        // resizeEvent() move it by hand.
        add_ = new PrimaryButton(add, body);
        setWidgetKey(add_, QStringLiteral("salesInvoicesAdd"));
        // The button's text was cleared above, so screen readers and hovering get the label this
        // way.
        add_->setAccessibleName(t.addInvoice);
        add_->setToolTip(t.addInvoice);
    } else {
        add.width = 170;
        add_ = new PrimaryButton(add);
        addScreenHeader(column, t.salesInvoices, false, {add_});
        // The controller belongs to the cubit, so the search text outlives the row when the screen
        // is rebuilt.
        addSearchRow(column, t.main.search, &cubit_->searchController(), [self] {
            if (self) detach(self->showFilterDialog(), kSalesInvoicesScreenSource);
        });
    }
    resultsHost_ = addResultsHost(column);
    layout()->addWidget(body);
    body_ = body;
    rebuildResults();
    restyleFilter();
    if (mobile_ && add_) {
        add_->raise();
        // The body has no final size until its layout has run, so placing waits for the event
        // loop. The offset 72 is the button's 56 plus a margin of 16: in a body of 400 by 800 the
        // button goes to x 328, y 728, and to x 16 in a right-to-left layout.
        QTimer::singleShot(0, this, [self] {
            if (self && self->add_ && self->body_)
                self->add_->move(
                    self->layoutDirection() == Qt::RightToLeft ? 16 : self->body_->width() - 72,
                    self->body_->height() - 72);
        });
    }
}

// Freshly added result widgets could cover the floating button, so it is raised again.
void SalesInvoicesScreen::afterResults() {
    if (add_) add_->raise();
}

QWidget* SalesInvoicesScreen::desktopResults() {
    const ListTable table = listTable(
        {{t.invoiceNumber, t.customer, t.total, t.releaseDate, t.invoiceType}, false, 50, true,
         true});
    QVBoxLayout* list = table.rows;
    const auto& result = cubit_->result();
    const bool loading = cubit_->is<SalesInvoicesLoading>();
    // Loading without rows shows a spinner alone; loading with rows puts a thin bar above the old
    // ones, so the current page stays readable while the next one arrives.
    if (loading && result.items.isEmpty()) {
        list->addWidget(new CircularProgress(AppColors::primary), 0, Qt::AlignHCenter);
    } else {
        if (loading) {
            auto* bar = new QProgressBar;
            // Equal limits of 0 put a QProgressBar into its busy mode, without a percentage.
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedHeight(4);
            list->addWidget(bar);
        }
        if (result.items.isEmpty()) {
            auto* none = noInvoicesLabel(QStringLiteral("salesInvoicesEmpty"));
            empty_ = none;
            list->addWidget(none);
        }
        QPointer<SalesInvoicesScreen> self(this);
        for (const SalesInvoiceModel& invoice : result.items) {
            RowTableParams p;
            p.isUploaded = salesInvoiceUploaded(invoice);
            p.cells = {RowTableItem{invoice.invoiceCode(), true},
                       RowTableItem{salesCustomerName(invoice)},
                       RowTableItem{toPrice(invoice.getTotal()), false, true},
                       RowTableItem{formatDateTime(invoice.creationDate)},
                       RowTableItem{salesInvoiceTypeTitle(invoice.invoiceType)}};
            p.actions = kActions;
            // The invoice is captured by value, because a later load replaces the list that the
            // loop variable refers to.
            p.onAction = [self, invoice](ActionTable action) {
                if (self) self->runAction(invoice, action);
            };
            addRow(list, p);
        }
    }
    // Added in the spinner and empty cases too; a page chosen there is loaded by onPageChanged().
    pagination_ = listPagination(result, cubit_, &SalesInvoicesCubit::onPageChanged);
    return finishListTable(table, pagination_);
}

QWidget* SalesInvoicesScreen::mobileCard(const SalesInvoiceModel& invoice) {
    QPointer<SalesInvoicesScreen> self(this);
    auto* actions = new BuildActionsCell(kActions, [self, invoice](ActionTable action) {
        if (self) self->runAction(invoice, action);
    });
    const QList<OverviewItemParams> lines{
        {t.invoiceNumber, invoice.invoiceCode()},
        {t.customerName, salesCustomerName(invoice)},
        {t.totalPrice, toPrice(invoice.getTotal()), {}, {}, true},
        {t.invoiceType, salesInvoiceTypeTitle(invoice.invoiceType)},
        {t.releaseDate, formatDateTime(invoice.creationDate)},
    };
    auto* container =
        invoiceCard(invoice.invoiceCode(), salesInvoiceUploaded(invoice), actions, lines);
    setWidgetKey(container, QStringLiteral("salesInvoiceCard"));
    return container;
}

QWidget* SalesInvoicesScreen::mobileResults() {
    const auto& result = cubit_->result();
    // The spinner shows only when there are no rows; a reload over existing cards leaves them as
    // they are, without the desktop's bar.
    if (cubit_->is<SalesInvoicesLoading>() && result.items.isEmpty()) {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->addWidget(new CircularProgress(AppColors::primary), 0, Qt::AlignCenter);
        return box;
    }
    if (result.items.isEmpty()) {
        auto* none = noInvoicesLabel(QStringLiteral("salesInvoicesEmpty"));
        none->setWordWrap(true);
        empty_ = none;
        return none;
    }
    // The bottom margin of 80 exceeds the 72 that the button reaches up from the lower edge, so
    // the last card can be scrolled 8 clear of it.
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    // Room under the last card for the floating button.
    list->setContentsMargins(16, 4, 16, 80);
    list->setSpacing(12);
    for (const SalesInvoiceModel& invoice : result.items) {
        QWidget* card = mobileCard(invoice);
        rows_ << card;
        list->addWidget(card);
    }
    // Takes up spare height, so a few cards stay at the top instead of spreading out.
    list->addStretch(1);
    return transparentScrollArea(inner);
}

void SalesInvoicesScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (isMobileView() != mobile_) {
        // rebuild() places its new button itself, so the move below is skipped.
        rebuild();
        return;
    }
    if (mobile_ && add_ && body_)
        add_->move(layoutDirection() == Qt::RightToLeft ? 16 : body_->width() - 72,
                   body_->height() - 72);
}

void SalesInvoicesScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
