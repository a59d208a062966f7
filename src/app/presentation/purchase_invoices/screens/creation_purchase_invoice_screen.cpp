/*
 * Builds the form for a new purchase invoice in a phone or a desktop layout and takes it from
 * typing to saving, sharing and leaving. The cubit outlasts any single set of widgets: rebuild()
 * throws the body away when the layout or the language changes and hands the same cubit to the new
 * sections. The buttons start save() as a detached coroutine, which works through the cubit and
 * then leaves the screen. Since that coroutine can outlive the widget, it checks a guarded pointer
 * after each wait.
 */
#include "app/presentation/purchase_invoices/screens/creation_purchase_invoice_screen.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/purchase_invoices/controller/purchase_invoices_cubit.h"
#include "app/presentation/purchase_invoices/ui/purchase_invoice_actions.h"
#include "app/presentation/purchase_invoices/widgets/purchase_invoice_sections.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/layout_tests.h"

namespace {

const QString kCreationPurchaseInvoiceScreenSource = QStringLiteral("CreationPurchaseInvoiceScreen");

// The line has no parent until a layout takes it. A plain QFrame line is drawn in the foreground
// colour, which is why the style sets color and not a border.
QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:#E6E6E6;"));
    return line;
}

}  // namespace

// The layout has to exist before rebuild(), which adds the body to layout(). The cubit's
// initialize() is started last and not awaited, so the form is already built while it runs.
CreationPurchaseInvoiceScreen::CreationPurchaseInvoiceScreen(QWidget* parent)
    : QWidget(parent), cubit_(::find<PurchaseInvoicesCubit>()) {
    setObjectName(QStringLiteral("CreationPurchaseInvoiceScreen"));
    provide<PurchaseInvoicesCubit>(this, cubit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    detach(cubit_->initialize(), kCreationPurchaseInvoiceScreenSource);
}

// Closes the cubit, though a save() still waiting holds its own shared pointer, so the object
// itself stays valid until that coroutine ends.
CreationPurchaseInvoiceScreen::~CreationPurchaseInvoiceScreen() { cubit_->close(); }

// Either button can be null: the desktop layout has no share button, and the guarded pointers
// clear when a body is deleted.
void CreationPurchaseInvoiceScreen::setBusy(bool busy) {
    if (save_) save_->setLoading(busy);
    if (share_) share_->setLoading(busy);
}

// Stores the invoice, shares it if asked, then leaves the screen. A save that returns false ends
// early with the form still open and the buttons usable again.
QCoro::Task<> CreationPurchaseInvoiceScreen::save(bool share) {
    QPointer<CreationPurchaseInvoiceScreen> self(this);
    // A local copy keeps the cubit alive across the waits, when the member may already be gone
    // with the screen.
    auto cubit = cubit_;
    setBusy(true);
    const bool stored = co_await cubit->saveInvoice();
    if (!self) co_return;
    // Works on the members and not on buttons remembered from before the wait, so it also reaches
    // buttons that a rebuild made in the meantime.
    setBusy(false);
    if (!stored) co_return;
    if (share && cubit->savedInvoice()) {
        // A copy, so the sharing does not depend on what the cubit holds while it is awaited.
        const PurchaseInvoiceModel invoice = *cubit->savedInvoice();
        co_await sharePurchaseInvoice(invoice);
        if (!self) co_return;
    }
    // mobile_ is read after the waits, so the layout at this moment decides. A desktop layout with
    // no shell around it gets null here and closes with pop() like the phone.
    if (auto shell = mobile_ ? nullptr : shellOf(this)) {
        shell->setNewScreen(ScreenDesc::of(ScreenKind::purchaseInvoices));
        co_return;
    }
    ContextExtentions::pop(this, QVariant(true));
}

// Replaces the whole body with one for the current layout and language. It runs from the
// constructor, from resizeEvent() and from changeEvent().
void CreationPurchaseInvoiceScreen::rebuild() {
    mobile_ = isMobileView();
    QVBoxLayout* column = freshScreenBody(this, body_, QStringLiteral("creationPurchaseBody"));
    QWidget* body = column->parentWidget();
    QPointer<CreationPurchaseInvoiceScreen> self(this);
    auto onSave = [self] {
        if (self) detach(self->save(false), kCreationPurchaseInvoiceScreenSource);
    };
    // Only the phone branch sets share_, so without this reset a switch to the desktop could leave
    // it pointing at the old body's button.
    save_ = nullptr;
    share_ = nullptr;
    if (mobile_) {
        column->addWidget(new CustomAppBar(t.createInvoice, true));
        auto* inner = new QWidget;
        auto* sections = new QVBoxLayout(inner);
        sections->setContentsMargins(16, 12, 16, 16);
        sections->setSpacing(16);
        main_ = new MainInformationEditMobileSection(cubit_);
        products_ = new PurchaseInvoiceProductsEditMobileSection(cubit_);
        payment_ = new PurchasePaymentDetailsEditMobileSection(cubit_);
        sections->addWidget(main_);
        sections->addWidget(divider());
        sections->addWidget(products_);
        sections->addWidget(divider());
        sections->addWidget(payment_);
        sections->addStretch(1);
        // The stretch of 1 gives the scroll area all the spare height, which keeps the action
        // buttons below it in view.
        column->addWidget(transparentScrollArea(inner), 1);
        auto* buttons = new MobileInvoiceActionButtons(
            {.primaryText = t.main.save,
             .primaryIcon = QStringLiteral("assets/svg/double_save_icon.svg"),
             .onPrimary = onSave,
             .secondaryText = t.share,
             .secondaryIcon = QStringLiteral("assets/svg/share_icon.svg"),
             .onSecondary =
                 [self] {
                     if (self) detach(self->save(true), kCreationPurchaseInvoiceScreenSource);
                 }});
        save_ = buttons->primary();
        share_ = buttons->secondary();
        column->addWidget(buttons);
    } else {
        save_ = new PrimaryButton({.text = t.main.save,
                                   .width = 150,
                                   .height = 44,
                                   .onTap = onSave,
                                   .leadingIcon = QStringLiteral("assets/svg/double_save_icon.svg")});
        addScreenHeader(column, t.createInvoice, true, {save_});
        auto* inner = new QWidget;
        auto* sections = new QVBoxLayout(inner);
        sections->setContentsMargins(0, 0, 0, 0);
        sections->setSpacing(24);
        main_ = new PurchaseMainInformationEditDesktop(cubit_);
        products_ = new PurchaseInvoiceProductsEditDesktop(cubit_);
        auto* payment = new PurchasePaymentDetailsDesktop(cubit_);
        // The desktop section is a wrapper: the wrapper goes into the layout, while payment_ keeps
        // the editor inside it, so payment() returns an editor in both layouts.
        payment_ = payment->editor();
        sections->addWidget(main_);
        sections->addWidget(divider());
        sections->addWidget(products_);
        sections->addWidget(divider());
        sections->addWidget(payment);
        sections->addStretch(1);
        CustomContainerParams card;
        card.child = inner;
        card.padding = 24;
        card.margin = QMargins(24, 16, 24, 24);
        column->addWidget(transparentScrollArea(new CustomContainer(card)), 1);
    }
    setWidgetKey(save_, QStringLiteral("purchaseSave"));
    if (share_) setWidgetKey(share_, QStringLiteral("purchaseShare"));
    // A rebuild can happen in the middle of a save, and the new buttons must then start in the
    // loading state.
    setBusy(cubit_->isSaving());
    layout()->addWidget(body);
    body_ = body;
}

void CreationPurchaseInvoiceScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Compares with the layout the body was built for, so an ordinary resize costs nothing and
    // only crossing between phone and desktop rebuilds.
    if (isMobileView() != mobile_) rebuild();
}

void CreationPurchaseInvoiceScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The texts are read from t while the widgets are built, so a new language needs new widgets.
    // The body_ test skips events that come before the first build.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
