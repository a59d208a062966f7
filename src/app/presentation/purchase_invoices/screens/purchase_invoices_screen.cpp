/*
 * Lists the stored purchase invoices as a paged table on the desktop and as cards on the phone,
 * and starts the actions on them. rebuild() makes the frame, meaning the header or app bar, the
 * search row and the add button, while the overrides desktopResults() and mobileResults() supply
 * what goes inside it. The table reads the cubit's page result and the cards read its full list.
 * On the phone the add button floats as a direct child of the screen, outside any layout, so it is
 * placed, raised and deleted by hand.
 */
#include "app/presentation/purchase_invoices/screens/purchase_invoices_screen.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/circular_progress.h"
#include "app/presentation/common/widgets/invoices_filter_dialog.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/purchase_invoices/controller/purchase_invoices_cubit.h"
#include "app/presentation/purchase_invoices/purchase_invoice_routes.h"
#include "app/presentation/purchase_invoices/ui/purchase_invoice_actions.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

namespace {

const QString kPurchaseInvoicesScreenSource = QStringLiteral("PurchaseInvoicesScreen");
// The one menu for table rows and phone cards alike. An action added here also needs a case in
// runPurchaseInvoiceAction(), which ignores those it does not know.
const QList<ActionTable> kActions{ActionTable::show,    ActionTable::print,
                                  ActionTable::printBarcodeLabels, ActionTable::returns,
                                  ActionTable::share,   ActionTable::save};

// Takes a guarded screen pointer and a shared cubit by value, because both must stay usable after
// the wait for the branches.
QCoro::Task<> openFilter(QPointer<PurchaseInvoicesScreen> screen,
                         std::shared_ptr<PurchaseInvoicesCubit> cubit) {
    co_await cubit->reloadFilterBranchesIfEmpty();
    // The screen may have been destroyed during the wait, and its destructor closes the cubit; in
    // either case no dialog should open.
    if (!screen || cubit->isClosed()) co_return;
    InvoicesFilterDialogParams params;
    params.branches = cubit->filterBranches();
    // The dialog starts from the filter now in force, so opening it again shows the earlier
    // choice.
    params.selectedBranchId = cubit->filterBranchId;
    params.fromDate = cubit->fromDate;
    params.toDate = cubit->toDate;
    params.onApply = applyFilterTo(cubit);
    co_await InvoicesFilterDialog::show(params);
}

}  // namespace

// The cubit is followed and the first body stands before init() starts. On a phone, rebuild() has
// by then already started getAllInvoices() as well.
PurchaseInvoicesScreen::PurchaseInvoicesScreen(QWidget* parent)
    : InvoiceListScreen(parent), cubit_(::find<PurchaseInvoicesCubit>()) {
    setObjectName(QStringLiteral("PurchaseInvoicesScreen"));
    provide<PurchaseInvoicesCubit>(this, cubit_);
    follow(cubit_.get());
    rebuild();
    detach(cubit_->init(), kPurchaseInvoicesScreenSource);
}

PurchaseInvoicesScreen::~PurchaseInvoicesScreen() { cubit_->close(); }

void PurchaseInvoicesScreen::restyleFilter() { showFilterActive(cubit_->isFilterActive()); }

QCoro::Task<> PurchaseInvoicesScreen::showFilterDialog() { co_await openFilter(this, cubit_); }

// On the desktop the shell swaps this screen for the form. On the phone, or with no shell around,
// the form opens as a route, and createOnPhone() is given getAllInvoices, the same load that the
// first phone build starts.
void PurchaseInvoicesScreen::openCreation() {
    if (auto shell = mobile_ ? nullptr : shellOf(this)) {
        shell->setNewScreen(ScreenDesc::of(ScreenKind::creationPurchaseInvoice));
        return;
    }
    detach(createOnPhone(this, cubit_, CreationPurchaseInvoiceRoute(),
                         &PurchaseInvoicesCubit::getAllInvoices),
           kPurchaseInvoicesScreenSource);
}

// Replaces the frame and then fills in the results. The order at the top matters, since the
// clean-up depends on which layout is being left.
void PurchaseInvoicesScreen::rebuild() {
    QVBoxLayout* column = freshScreenBody(this, body_, QStringLiteral("purchaseInvoicesBody"));
    QWidget* body = column->parentWidget();
    // mobile_ still describes the old layout here, so this must come before it is updated. A
    // floating button belongs to the screen and would survive the old body, so it is deleted
    // separately; a desktop button sits in the header and goes with the body.
    if (add_ && mobile_) add_->deleteLater();
    // deleteLater() only deletes once control is back in the event loop, so the guarded pointer
    // would not be null yet.
    add_ = nullptr;
    // The entries are cards of the body being replaced.
    rows_.clear();
    mobile_ = isMobileView();
    QPointer<PurchaseInvoicesScreen> self(this);
    // Nothing in the phone branch sets these again, so they stay null there and do not point into
    // the old desktop row.
    searchBar_ = nullptr;
    filter_ = nullptr;
    searchEditor_ = nullptr;
    if (mobile_) {
        column->addWidget(new CustomAppBar(t.purchaseInvoices, true));
        // Above the body, at the bottom end.
        add_ = new PrimaryButton({.width = 56,
                                  .height = 56,
                                  .onTap =
                                      [self] {
                                          if (self) self->openCreation();
                                      },
                                  .leadingIcon = QStringLiteral("assets/svg/plus.svg")},
                                 this);
        setWidgetKey(add_, QStringLiteral("purchaseAddFloating"));
        // The button shows only an icon, so this name is what a screen reader can announce.
        add_->setAccessibleName(t.addInvoice);
        // The full list is loaded once in the life of the screen: going from phone to desktop and
        // back builds the cards again from the list the cubit already has.
        if (!mobileLoaded_) {
            mobileLoaded_ = true;
            detach(cubit_->getAllInvoices(), kPurchaseInvoicesScreenSource);
        }
    } else {
        add_ = new PrimaryButton({.text = t.addInvoice,
                                  .width = 170,
                                  .height = 44,
                                  .onTap =
                                      [self] {
                                          if (self) self->openCreation();
                                      },
                                  .leadingIcon = QStringLiteral("assets/svg/plus.svg")});
        setWidgetKey(add_, QStringLiteral("purchaseAddInvoice"));
        addScreenHeader(column, t.purchaseInvoices, false, {add_});
        // The search controller comes from the cubit and not from the row, so each rebuilt row is
        // tied to the same one.
        addSearchRow(column, t.searchByInvoiceNumberOrSupplierName, cubit_->searchController(), [self] {
            if (self) detach(self->showFilterDialog(), kPurchaseInvoicesScreenSource);
        });
    }
    resultsHost_ = addResultsHost(column);
    layout()->addWidget(body);
    body_ = body;
    // Needs resultsHost_ from above. The filter is restyled afterwards because its button is new,
    // and the floating button comes last so that it is raised over the body just added.
    rebuildResults();
    restyleFilter();
    placeFloatingButton();
}

// Sets the geometry by hand at the bottom end. With a screen of 400 by 800 and a button of 56, x
// is 400 - 56 - 16 = 328 and y is 800 - 56 - 16 = 728; in a right-to-left layout x is 16.
void PurchaseInvoicesScreen::placeFloatingButton() {
    if (!mobile_ || !add_) return;
    const int margin = 16;
    const QSize size = add_->sizeHint().expandedTo({56, 56});
    const int x = layoutDirection() == Qt::RightToLeft ? margin : width() - size.width() - margin;
    add_->setGeometry(x, height() - size.height() - margin, size.width(), size.height());
    // A child created when its parent is already visible stays hidden until it is shown.
    add_->show();
    add_->raise();
}

// Puts the floating button back on top after the results have changed; the desktop button lies in
// the header and needs no raising.
void PurchaseInvoicesScreen::afterResults() {
    if (add_ && mobile_) add_->raise();
}

// Tells three cases apart: loading with no rows shows only a spinner, loading with rows keeps them
// under a thin bar, and an empty page that is not loading shows the empty state.
QWidget* PurchaseInvoicesScreen::desktopResults() {
    const ListTable table = listTable(
        {{t.invoiceNumber, t.supplierName, t.total, t.receiveDate}, false, 50, true, true});
    QVBoxLayout* list = table.rows;
    const auto& page = cubit_->pageResult();
    const bool loading = cubit_->is<PurchaseInvoicesListLoading>();
    if (loading && page.items.isEmpty()) {
        list->addWidget(new CircularProgress(AppColors::primary), 0, Qt::AlignHCenter);
        list->addStretch(1);
        // This early return skips finishListTable(), so the inner part is added to the box here,
        // and there is no pagination yet.
        table.column->addWidget(table.inner, 1);
        return table.box;
    }
    if (loading) {
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("purchaseListProgress"));
        // A range of 0 to 0 makes Qt show a moving busy bar without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        list->addWidget(bar);
    }
    // Loading with no rows has returned above, so an empty page here really has nothing to show.
    if (page.items.isEmpty()) {
        auto* empty = new EmptyState(true);
        setWidgetKey(empty, QStringLiteral("purchaseInvoicesEmpty"));
        empty_ = empty;
        list->addWidget(empty, 0, Qt::AlignHCenter);
    }
    QPointer<PurchaseInvoicesScreen> self(this);
    for (const PurchaseInvoiceModel& invoice : page.items) {
        RowTableParams p;
        // A remote id of 0 or below counts as not uploaded; 1 or more counts as uploaded.
        p.isUploaded = invoice.remoteId > 0;
        p.cells = {RowTableItem{invoice.supplierInvoiceNumber, true},
                   RowTableItem{invoice.supplier.name},
                   RowTableItem{toPrice(invoice.totalAmount), false, true},
                   RowTableItem{formatDateTime(invoice.creationDate)}};
        p.actions = kActions;
        // The invoice is captured by value, since the cubit can replace its page while the row's
        // menu is still in use.
        p.onAction = [self, invoice](ActionTable action) {
            if (self) runPurchaseInvoiceAction(self, invoice, action);
        };
        auto* row = addRow(list, p);
        setWidgetKey(row, QStringLiteral("purchaseInvoiceRow"));
    }
    pagination_ = listPagination(page, cubit_, &PurchaseInvoicesCubit::onPageChanged);
    return finishListTable(table, pagination_);
}

QWidget* PurchaseInvoicesScreen::mobileCard(const PurchaseInvoiceModel& invoice) {
    QPointer<PurchaseInvoicesScreen> self(this);
    auto* actions = new BuildActionsCell(kActions, [self, invoice](ActionTable action) {
        if (self) runPurchaseInvoiceAction(self, invoice, action);
    });
    const QList<OverviewItemParams> lines{
        {t.supplierName, invoice.supplier.name, QStringLiteral("assets/svg/group_icon.svg")},
        // The plain number, as the phone's card always showed it.
        {t.totalPrice, toPrice(invoice.totalAmount), QStringLiteral("assets/svg/money_logo.svg")},
        {t.receiveDate, formatDate(invoice.creationDate),
         QStringLiteral("assets/svg/calender_icon.svg")},
    };
    auto* container =
        invoiceCard(invoice.supplierInvoiceNumber, invoice.remoteId > 0, actions, lines);
    setWidgetKey(container, QStringLiteral("purchaseInvoiceCard"));
    // Lets a card be matched to its invoice from outside, as the widget itself keeps no typed link
    // to it.
    container->setProperty("invoiceId", invoice.id);
    return container;
}

// Builds a card for each invoice in the cubit's order. The bottom margin of 88 covers the button's
// 56 and its distance of 16 from the edge, leaving 16 free above it.
QWidget* PurchaseInvoicesScreen::mobileResults() {
    const auto& all = cubit_->allInvoices();
    if (all.isEmpty()) {
        auto* none = noInvoicesLabel(QStringLiteral("purchaseInvoicesEmpty"));
        empty_ = none;
        return none;
    }
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    // Room below the last card for the floating button.
    list->setContentsMargins(16, 12, 16, 88);
    list->setSpacing(12);
    for (const PurchaseInvoiceModel& invoice : all) {
        QWidget* card = mobileCard(invoice);
        // Kept in the same order as the cards on screen; rebuild() clears the list before the next
        // frame.
        rows_ << card;
        list->addWidget(card);
    }
    list->addStretch(1);
    return transparentScrollArea(inner);
}

void PurchaseInvoicesScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // rebuild() ends by placing the button itself. Within the same layout the button still has to
    // move, because no layout manages it.
    if (isMobileView() != mobile_)
        rebuild();
    else
        placeFloatingButton();
}

void PurchaseInvoicesScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
    // A change of direction moves the button to the other side even when no new texts are needed.
    if (e->type() == QEvent::LayoutDirectionChange) placeFloatingButton();
}
