/*
 * Builds the form for a new sales invoice and carries it from entry to saving, sharing and
 * leaving. One cubit, found in the constructor, is handed to the sections; its changed signal
 * calls refresh(), which updates the sections and the two buttons in place. rebuild() recreates
 * the whole body when the window crosses between phone and desktop layout or the language changes.
 * A tap on a button runs save() and through it saveThenLeave(), which closes the form only after a
 * successful save.
 */
#include "app/presentation/sales_invoices/screens/creation_sales_invoice_screen.h"

#include <QEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/cashier/controller/price_type_key_provider.h"
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/sales_invoices/controller/create_sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_actions.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_sections.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/logging.h"

namespace {

const QString kCreationSalesInvoiceScreenSource = QStringLiteral("CreationSalesInvoiceScreen");

// Runs detached, so it may outlast the screen: the shared_ptr keeps the cubit alive through the
// waits, and the QPointer tells whether there is still a form to close. A save that returns false
// ends it early and the form stays open.
QCoro::Task<> saveThenLeave(QPointer<CreationSalesInvoiceScreen> screen,
                            std::shared_ptr<CreateSalesInvoicesCubit> cubit, bool share,
                            std::function<void()> leave) {
    const bool saved = co_await cubit->saveInvoice();
    if (!saved) co_return;
    if (share && cubit->lastSavedInvoice()) {
        // A failed share leaves the invoice stored; the form still closes.
        try {
            co_await shareSalesInvoice(*cubit->lastSavedInvoice());
        } catch (const std::exception& e) {
            qCWarning(logFor(kCreationSalesInvoiceScreenSource)).noquote() << e.what();
        }
    }
    if (screen) leave();
}

}  // namespace

CreationSalesInvoiceScreen::CreationSalesInvoiceScreen(QWidget* parent)
    : QWidget(parent), cubit_(::find<CreateSalesInvoicesCubit>()) {
    setObjectName(QStringLiteral("CreationSalesInvoiceScreen"));
    // The two registrations hand out the same object: the second shared_ptr shares ownership with
    // cubit_ but points at its PriceTypeKeyProvider part.
    provide<CreateSalesInvoicesCubit>(this, cubit_);
    // The variable choice prices its lines under this form's key.
    provide<PriceTypeKeyProvider>(this,
                                  std::shared_ptr<PriceTypeKeyProvider>(cubit_, cubit_.get()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Connected before initialize() starts, so changes it reports reach refresh(); rebuild() comes
    // in between so that the sections exist by then.
    connect(cubit_.get(), &Cubit::changed, this, &CreationSalesInvoiceScreen::refresh);
    rebuild();
    detach(cubit_->initialize(), kCreationSalesInvoiceScreenSource);
}

CreationSalesInvoiceScreen::~CreationSalesInvoiceScreen() {
    cubit_->close();
}

void CreationSalesInvoiceScreen::save(bool share) {
    QPointer<CreationSalesInvoiceScreen> self(this);
    auto leave = [self] {
        if (self) self->leaveAfterSave();
    };
    detach(saveThenLeave(this, cubit_, share, leave), kCreationSalesInvoiceScreenSource);
    // A QCoro task runs at once up to its first wait, so the buttons can pick up the saving flag
    // here without a changed signal.
    refresh();
}

void CreationSalesInvoiceScreen::leaveAfterSave() {
    // The phone layout skips the shell lookup. On the desktop the shell swaps to the invoice list;
    // with no shell the screen is popped like a route, with true as the sign of a saved invoice.
    if (auto shell = mobile_ ? nullptr : shellOf(this)) {
        shell->setNewScreen(ScreenDesc::of(ScreenKind::salesInvoices));
        return;
    }
    ContextExtentions::pop(this, QVariant(true));
}

void CreationSalesInvoiceScreen::refresh() {
    // The main information and summary sections depend on the layout, so some of these pointers
    // are null; on the phone, for example, mainDesktop_ and summary_ are.
    if (mainDesktop_) mainDesktop_->refresh();
    if (mainMobile_) mainMobile_->refresh();
    if (products_) products_->refresh();
    if (summary_) summary_->refresh();
    if (payment_) payment_->refresh();
    const bool busy = cubit_->isSaving();
    if (save_) save_->setLoading(busy);
    if (share_) share_->setLoading(busy);
}

void CreationSalesInvoiceScreen::rebuild() {
    // Stored for resizeEvent(), which compares it with isMobileView() to decide on the next
    // rebuild.
    mobile_ = isMobileView();
    QVBoxLayout* column = freshScreenBody(this, body_, QStringLiteral("creationSalesInvoiceBody"));
    QWidget* body = column->parentWidget();
    QPointer<CreationSalesInvoiceScreen> self(this);
    auto onSave = [self] {
        if (self) self->save(false);
    };
    auto onShare = [self] {
        if (self) self->save(true);
    };
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setSpacing(20);
    // These three are built in one layout only, so they are cleared first; the other section and
    // button pointers are assigned in both layouts.
    mainDesktop_ = nullptr;
    mainMobile_ = nullptr;
    summary_ = nullptr;
    if (mobile_) {
        column->addWidget(new CustomAppBar(t.createInvoice, true));
        list->setContentsMargins(16, 12, 16, 16);
        mainMobile_ = new SalesMainInformationEditMobile(cubit_);
        products_ = new SalesInvoiceProductsEditMobile(cubit_);
        payment_ = new SalesPaymentDetailsMobile(cubit_, true);
        list->addWidget(mainMobile_);
        list->addWidget(products_);
        list->addWidget(payment_);
    } else {
        PrimaryButtonParams share;
        share.text = t.saveAndShare;
        share.leadingIcon = QStringLiteral("assets/svg/share_icon.svg");
        share.backgroundColor = AppColors::white;
        share.textColor = AppColors::primary;
        share.leadingIconColor = AppColors::primary;
        share.borderColor = AppColors::primary;
        share.width = 190;
        share.onTap = onShare;
        share_ = new PrimaryButton(share);
        PrimaryButtonParams save;
        save.text = t.main.save;
        save.leadingIcon = QStringLiteral("assets/svg/save_icon.svg");
        save.width = 130;
        save.onTap = onSave;
        save_ = new PrimaryButton(save);
        addScreenHeader(column, t.createInvoice, true, {share_, save_});
        list->setContentsMargins(24, 12, 24, 24);
        mainDesktop_ = new SalesMainInformationEditDesktop(cubit_);
        products_ = new SalesInvoiceProductsDesktop(cubit_);
        summary_ = new SalesPaymentSummaryDesktop(cubit_);
        payment_ = new SalesPaymentDetailsDesktop(cubit_, false);
        list->addWidget(mainDesktop_);
        list->addWidget(products_);
        list->addWidget(summary_);
        list->addWidget(payment_);
    }
    list->addStretch(1);
    column->addWidget(transparentScrollArea(inner), 1);
    // Added after the scroll area, so the phone's buttons stay in view below it while the form
    // scrolls.
    if (mobile_) {
        MobileInvoiceActionButtonsParams buttons;
        buttons.primaryText = t.main.save;
        buttons.primaryIcon = QStringLiteral("assets/svg/save_icon.svg");
        buttons.onPrimary = onSave;
        buttons.secondaryText = t.share;
        buttons.secondaryIcon = QStringLiteral("assets/svg/share_icon.svg");
        buttons.onSecondary = onShare;
        auto* actions = new MobileInvoiceActionButtons(buttons);
        save_ = actions->primary();
        share_ = actions->secondary();
        column->addWidget(actions);
    }
    layout()->addWidget(body);
    body_ = body;
}

void CreationSalesInvoiceScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (isMobileView() != mobile_) rebuild();
}

void CreationSalesInvoiceScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Labels are read from t while building, so a new language needs a full rebuild; body_ is null
    // until the first one has finished.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
