/*
 * Builds the saved cashier orders list in a desktop table or mobile card layout and runs the
 * actions chosen on an order. The widgets read their rows, filter values and search controller
 * from one shared CashierInvoiceCubit, which the screen fetches, provides to its children, follows
 * and closes in its destructor. A rebuild replaces the whole body, after a layout switch or a
 * language change, then fills the results and restyles the filter button. Slow work such as PDF
 * building, printing and dialogs runs in detached coroutines, so those that come back to the
 * screen hold it through a QPointer.
 */
#include "app/presentation/cashier_invoice/screens/cashier_invoice_screen.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/circular_progress.h"
#include "app/presentation/common/widgets/invoices_filter_dialog.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/core/utils/provider.h"
#include "app/presentation/cashier_invoice/controller/cashier_invoice_cubit.h"
#include "app/presentation/cashier_invoice/screens/cashier_invoice_screen_desc.h"
#include "app/presentation/cashier_invoice/screens/display_cashier_invoice_screen.h"
#include "app/presentation/cashier_return/ui/open_cashier_return.h"
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/services/print_services.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"
#include "helper/logging.h"
#include "helper/text_forms.h"
#include "platform/pdf_printer.h"

namespace {

const QString kCashierInvoiceScreenSource = QStringLiteral("CashierInvoiceScreen");
// Row and card tints for an order that cubit_->hasReturns() reports. The leading FF is the alpha
// byte, so both are opaque; other orders get plain white.
const QColor kReturnedRow = QColor::fromRgba(0xFFFDEEEE);
const QColor kReturnedCard = QColor::fromRgba(0xFFFDF6F0);

// An order can lack a client, so the pointer is tested before the name is read and the translated
// "not specified" text stands in.
QString customerOf(const CashierInvoiceModel& order) {
    return order.client ? order.client->name : t.notSpecified;
}

// Both arguments are taken by value, as they are needed again after the first co_await, when the
// caller's order may be gone. No screen is passed, since nothing here draws on it.
QCoro::Task<> shareInvoice(std::optional<BranchModel> branch, CashierInvoiceModel order) {
    const QByteArray bytes = co_await CashierInvoicePdfExporter::buildPdf(branch, order);
    co_await shareService()->shareFile(
        CashierInvoicePdfExporter::fileNameFor(order) + QStringLiteral(".pdf"), bytes);
}

// Here saving means showing the finished PDF in the preview dialog with its share button on and
// its print button off. As in shareInvoice, the order is copied because it must outlive the
// caller's reference.
QCoro::Task<> saveInvoice(QPointer<QWidget> screen, std::optional<BranchModel> branch,
                          CashierInvoiceModel order) {
    const QByteArray bytes = co_await CashierInvoicePdfExporter::buildPdf(branch, order);
    // Building the PDF suspends, and the user may have left by now. Without this check a preview
    // would open over an unrelated screen.
    if (!screen) co_return;
    co_await PdfPreviewDialog::show(CashierInvoicePdfExporter::fileNameFor(order), bytes,
                                    /*showPrintButton=*/false, /*showShareButton=*/true);
}

// The shared pointer keeps the cubit object alive through the wait for the branches, while the
// QPointer only observes the screen. The two can therefore end at different times, and both are
// tested before the dialog opens.
QCoro::Task<> openFilter(QPointer<CashierInvoiceScreen> screen,
                         std::shared_ptr<CashierInvoiceCubit> cubit) {
    co_await cubit->reloadBranchesIfEmpty();
    if (!screen || cubit->isClosed()) co_return;
    // The dialog starts from the filter values now in force, so applying it untouched hands the
    // same branch and dates back to the cubit.
    InvoicesFilterDialogParams params;
    params.branches = cubit->branches();
    params.selectedBranchId = cubit->branchFilter();
    params.fromDate = cubit->fromDate();
    params.toDate = cubit->toDate();
    params.onApply = applyFilterTo(cubit);
    co_await InvoicesFilterDialog::show(params);
}

}  // namespace

CashierInvoiceScreen::CashierInvoiceScreen(std::optional<QString> sessionFilter,
                                           std::optional<qint64> sessionId, QWidget* parent)
    : InvoiceListScreen(parent),
      cubit_(::find<CashierInvoiceCubit>()),
      sessionFilter_(std::move(sessionFilter)),
      sessionId_(sessionId) {
    setObjectName(QStringLiteral("CashierInvoiceScreen"));
    // The cubit is provided and followed before the first build, so the widgets that rebuild()
    // creates can already rely on it.
    provide<CashierInvoiceCubit>(this, cubit_);
    follow(cubit_.get());
    rebuild();
    // After the first frame, as the list's search field is bound by then.
    QPointer<CashierInvoiceScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            detach(self->cubit_->init(self->sessionFilter_, self->sessionId_), kCashierInvoiceScreenSource);
    });
}

// Closing the cubit is what lets a coroutine that still shares it, such as openFilter, see through
// isClosed() that the screen is finished.
CashierInvoiceScreen::~CashierInvoiceScreen() { cubit_->close(); }

// Only the desktop header reads ownPage_, so on mobile the flag is just stored. A later switch to
// the desktop layout goes through rebuild() and picks it up there.
void CashierInvoiceScreen::setOwnPage(bool ownPage) {
    if (ownPage_ == ownPage) return;
    ownPage_ = ownPage;
    if (!mobile_) rebuild();
}

void CashierInvoiceScreen::restyleFilter() { showFilterActive(cubit_->isFilterActive()); }

// Passes the screen on as a QPointer and the cubit as a shared pointer, and touches no member
// after the wait, so the screen may be destroyed while the dialog is open.
QCoro::Task<> CashierInvoiceScreen::showFilterDialog() {
    co_await openFilter(this, cubit_);
}

// Table rows and mobile cards both end here. The branch is looked up once and may be empty;
// printing, sharing and saving pass it on as it is. Actions outside the five cases are ignored.
void CashierInvoiceScreen::runAction(const CashierInvoiceModel& order, ActionTable action) {
    const std::optional<BranchModel> branch = cubit_->branchForInvoice(order);
    switch (action) {
    case ActionTable::show: {
        // The order travels twice, as a description for the desktop shell and as a route, and
        // !mobile_ tells openScreen which layout is asking.
        detach(openScreen(this, !mobile_, std::make_shared<const DisplayCashierInvoiceScreenDesc>(order),
                          DisplayCashierInvoiceRoute(order)),
               kCashierInvoiceScreenSource);
        return;
    }
    case ActionTable::print:
        detach(PrintServices::sharedInstance()->printCashierInvoice(order, branch), kCashierInvoiceScreenSource);
        return;
    case ActionTable::returns:
        detach(openCashierReturnInvoice(this, order), kCashierInvoiceScreenSource);
        return;
    case ActionTable::share:
        detach(shareInvoice(branch, order), kCashierInvoiceScreenSource);
        return;
    case ActionTable::save:
        detach(saveInvoice(this, branch, order), kCashierInvoiceScreenSource);
        return;
    default:
        return;
    }
}

// Safe to call repeatedly, as it drops the old row pointers, makes a fresh body and sets mobile_
// first. The resize check compares against mobile_, so a stale value would cause a rebuild on each
// resize.
void CashierInvoiceScreen::rebuild() {
    rows_.clear();
    mobile_ = isMobileView();
    QVBoxLayout* column = freshScreenBody(this, body_, QStringLiteral("cashierInvoiceBody"));
    QWidget* body = column->parentWidget();
    QPointer<CashierInvoiceScreen> self(this);
    auto onFilter = [self] {
        if (self) detach(self->showFilterDialog(), kCashierInvoiceScreenSource);
    };
    // These pointers belong to the previous body, so they are cleared before either branch builds
    // its own search row.
    searchBar_ = nullptr;
    filter_ = nullptr;
    if (mobile_) {
        column->addWidget(new CustomAppBar(t.cashierInvoices, true));
        auto* bar = new QWidget;
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(16, 12, 16, 8);
        row->setSpacing(8);
        CustomTextFormFieldParams search;
        search.hint = t.searchByCustomerNameOrSessionNumber;
        // The field is bound to the cubit's controller, not to one of its own, so the search text
        // lives outside the widgets that a rebuild throws away.
        search.controller = &cubit_->searchField();
        search.prefixIcon = QStringLiteral("assets/svg/search-icon.svg");
        auto* field = new CustomTextFormField(search);
        searchEditor_ = field->lineEdit();
        row->addWidget(field, 1);
        // 56 wide holds the icon only; the word goes to the tool tip.
        PrimaryButtonParams filter;
        filter.leadingIcon = QStringLiteral("assets/svg/filter-search.svg");
        filter.width = 56;
        filter.height = 48;
        filter.onTap = onFilter;
        filter_ = new PrimaryButton(filter);
        filter_->setToolTip(t.filter);
        filter_->setAccessibleName(t.filter);
        row->addWidget(filter_, 0, Qt::AlignBottom);
        column->addWidget(bar);
    } else {
        addScreenHeader(column, t.cashierInvoices, ownPage_);
        addSearchRow(column, t.searchByCustomerNameOrSessionNumber, &cubit_->searchField(), onFilter);
    }
    // The results host has to exist before rebuildResults() fills it, and restyleFilter() comes
    // last because it marks the filter control made in this pass.
    resultsHost_ = addResultsHost(column);
    layout()->addWidget(body);
    body_ = body;
    rebuildResults();
    restyleFilter();
}

QWidget* CashierInvoiceScreen::desktopResults() {
    const ListTable table = listTable(
        {{t.customerName, t.orderNumber, t.totalPrice, t.sessionNumber, t.time}, true, 120, true,
         true});
    QVBoxLayout* list = table.rows;
    const auto& page = cubit_->page();
    // The spinner needs both a loading state and an empty page. When rows are already there they
    // stay visible during the next load.
    if (cubit_->is<CashierInvoiceLoading>() && page.items.isEmpty()) {
        list->addWidget(new CircularProgress(AppColors::primary), 0, Qt::AlignHCenter);
    } else {
        QPointer<CashierInvoiceScreen> self(this);
        for (const CashierInvoiceModel& order : page.items) {
            RowTableParams p;
            p.leading = order.displayCode();
            p.backgroundColor = cubit_->hasReturns(order) ? kReturnedRow : QColor(Qt::white);
            p.isUploaded = order.remoteId > 0;
            // The total comes from orderTotal, which leaves out lines whose price cannot be read.
            // For session 12 the fourth cell reads as the session label followed by " (12)".
            p.cells = {RowTableItem{customerOf(order)}, RowTableItem{order.invoiceNumber},
                       RowTableItem{toPrice(orderTotal(order)), false, true},
                       RowTableItem{t.sessionNumber + QStringLiteral(" (") +
                                    QString::number(order.sessionId) + QLatin1Char(')')},
                       RowTableItem{formatDateTime(order.createdAt)}};
            p.actions = QList<ActionTable>{ActionTable::show, ActionTable::returns,
                                           ActionTable::print, ActionTable::share,
                                           ActionTable::save};
            // The order is captured by value, because the cubit may replace its page while the
            // row's menu can still fire.
            p.onAction = [self, order](ActionTable action) {
                if (self) self->runAction(order, action);
            };
            addRow(list, p);
        }
    }
    pagination_ = listPagination(page, cubit_, &CashierInvoiceCubit::loadPage);
    return finishListTable(table, pagination_);
}

QWidget* CashierInvoiceScreen::mobileCard(const CashierInvoiceModel& order) {
    QPointer<CashierInvoiceScreen> self(this);
    // The card offers four actions; saving as PDF is offered by the desktop rows alone.
    auto* actions = new BuildActionsCell(
        {ActionTable::show, ActionTable::print, ActionTable::returns, ActionTable::share},
        [self, order](ActionTable action) {
            if (self) self->runAction(order, action);
        });
    const QList<OverviewItemParams> lines{
        {t.customerName, customerOf(order)},
        {t.totalPrice, toPrice(orderTotal(order)), {}, {}, true},
        {t.orderNumber, order.displayCode()},
        {t.sessionNumber, QString::number(order.sessionId)},
        {t.invoiceCreationDate, formatDateTime(order.createdAt)},
    };
    auto* container = invoiceCard(order.displayCode(), order.remoteId > 0, actions, lines,
                                  cubit_->hasReturns(order) ? kReturnedCard : QColor(Qt::white));
    container->setObjectName(QStringLiteral("cashierInvoiceCard"));
    return container;
}

QWidget* CashierInvoiceScreen::mobileResults() {
    const auto& page = cubit_->page();
    if (cubit_->is<CashierInvoiceLoading>() && page.items.isEmpty()) {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->addWidget(new CircularProgress(AppColors::primary), 0, Qt::AlignCenter);
        return box;
    }
    // Reached in any state but loading, so a failed load that left no rows shows this label too.
    if (page.items.isEmpty()) {
        auto* none = noInvoicesLabel(QStringLiteral("cashierInvoicesEmpty"));
        empty_ = none;
        return none;
    }
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(16, 4, 16, 16);
    list->setSpacing(12);
    for (const CashierInvoiceModel& order : page.items) {
        QWidget* card = mobileCard(order);
        rows_ << card;
        list->addWidget(card);
    }
    // A single page gets no pager here, whereas the desktop table adds one whatever the page
    // count.
    if (page.numberOfPages > 1) {
        pagination_ = listPagination(page, cubit_, &CashierInvoiceCubit::loadPage);
        list->addWidget(pagination_);
    }
    list->addStretch(1);
    return transparentScrollArea(inner);
}

// Rebuilds only when the width crosses between the two layouts; ordinary resizing is left to Qt's
// layouts and keeps the widgets.
void CashierInvoiceScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (isMobileView() != mobile_) rebuild();
}

// Translated texts are copied into the widgets as they are built, so a new language needs a new
// body. The body_ test skips events that arrive before the first build.
void CashierInvoiceScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
