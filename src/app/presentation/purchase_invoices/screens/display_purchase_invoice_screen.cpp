/*
 * Shows one purchase invoice read-only and keeps the view in step with its stored row. The screen
 * owns a copy of the invoice, and rebuild() makes every viewer widget from that copy, for the
 * phone or the desktop. When the row in purchase_invoices is found to differ, the copy is replaced
 * and the body is built again; a change of layout or language rebuilds it from the same copy. The
 * buttons pass the current copy to runPurchaseInvoiceAction().
 */
#include "app/presentation/purchase_invoices/screens/display_purchase_invoice_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/common/controller/stored_row_follow.h"
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"
#include "app/presentation/purchase_invoices/controller/purchase_invoices_cubit.h"
#include "app/presentation/purchase_invoices/ui/purchase_invoice_actions.h"
#include "app/presentation/purchase_invoices/widgets/purchase_invoice_sections.h"
#include "app/repository/purchase_invoice_repository.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"

namespace {
const QString kDisplayPurchaseInvoiceScreenSource = QStringLiteral("DisplayPurchaseInvoiceScreen");
const QString kReturnIcon = QStringLiteral("assets/svg/sidebar/returns.svg");

// Returned without a parent; the section layout that receives it takes ownership.
QFrame* displayPurchaseInvoiceScreenDivider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:#E6E6E6;"));
    return line;
}
}  // namespace

// Takes the invoice by value and moves it into the member, so the caller's object need not outlive
// the call. The first body is drawn from this copy at once, before any read of the stored row.
DisplayPurchaseInvoiceScreen::DisplayPurchaseInvoiceScreen(PurchaseInvoiceModel invoice,
                                                           QWidget* parent)
    : QWidget(parent), invoice_(std::move(invoice)), cubit_(::find<PurchaseInvoicesCubit>()) {
    setObjectName(QStringLiteral("DisplayPurchaseInvoiceScreen"));
    provide<PurchaseInvoicesCubit>(this, cubit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    detach(cubit_->initialize(), kDisplayPurchaseInvoiceScreenSource);
    auto invoices = ::find<PurchaseInvoiceRepository>();
    // Copied out so that the loading callback captures only the repository and the id and never
    // touches the screen.
    const qint64 id = invoice_.id;
    // The three callbacks read the row, tell whether it differs, and take it over. The comparison
    // goes through toJson(), so only what that writes counts as a change: a total going from 100
    // to 120 rebuilds the body if the total is part of it, while an identical row leaves the
    // widgets alone.
    followStoredRow<PurchaseInvoiceModel>(
        this, {QStringLiteral("purchase_invoices")},
        {[invoices, id] { return invoices->getPurchaseInvoice(id); },
         [this](const PurchaseInvoiceModel& stored) { return invoice_.toJson() != stored.toJson(); },
         [this](PurchaseInvoiceModel stored) {
             // Must come before rebuild(), which reads invoice_ for every section.
             invoice_ = std::move(stored);
             rebuild();
         }});
}

DisplayPurchaseInvoiceScreen::~DisplayPurchaseInvoiceScreen() { cubit_->close(); }

// Builds a new body from invoice_ and puts it in place of the old one. Nothing typed can be lost
// by this, as the sections are viewers.
void DisplayPurchaseInvoiceScreen::rebuild() {
    mobile_ = isMobileView();
    QVBoxLayout* column = freshScreenBody(this, body_, QStringLiteral("displayPurchaseBody"));
    QWidget* body = column->parentWidget();
    QPointer<DisplayPurchaseInvoiceScreen> self(this);
    // Reads invoice_ when the button is tapped, not when it is built, so the action gets the
    // latest copy. The guarded pointer turns a late call into nothing once the screen is gone.
    auto run = [self](ActionTable action) {
        if (self) runPurchaseInvoiceAction(self, self->invoice_, action);
    };
    if (mobile_) {
        column->addWidget(new CustomAppBar(t.viewInvoice, true));
        auto* inner = new QWidget;
        auto* sections = new QVBoxLayout(inner);
        sections->setContentsMargins(16, 12, 16, 16);
        sections->setSpacing(16);
        auto* top = new QHBoxLayout;
        top->addWidget(new InvoiceNumberItem(invoice_.supplierInvoiceNumber, std::nullopt, 20));
        // The stretch pushes the number and the date to opposite ends of the row.
        top->addStretch(1);
        top->addWidget(new InvoiceDateItem(formatDate(invoice_.creationDate),
                                           TextStyles::medium14SubText(), 20));
        sections->addLayout(top);
        sections->addWidget(new MainInformationViewerMobileSection(invoice_));
        sections->addWidget(displayPurchaseInvoiceScreenDivider());
        sections->addWidget(new PurchaseInvoiceProductsViewerMobileSection(invoice_.items));
        sections->addWidget(displayPurchaseInvoiceScreenDivider());
        sections->addWidget(new PurchasePaymentDetailsViewerMobileSection(invoice_.paymentDetails));
        sections->addStretch(1);
        column->addWidget(transparentScrollArea(inner), 1);
        auto* buttons = new MobileInvoiceActionButtons(
            {.primaryText = t.print,
             .primaryIcon = QStringLiteral("assets/svg/printer_icon.svg"),
             .onPrimary = [run] { run(ActionTable::print); },
             .secondaryText = t.kReturn,
             .secondaryIcon = kReturnIcon,
             .onSecondary = [run] { run(ActionTable::returns); }});
        // The phone's primary button prints and its secondary one returns goods, so the pointers
        // are filled by role and not by position: return_ is the return button in both layouts.
        other_ = buttons->primary();
        return_ = buttons->secondary();
        column->addWidget(buttons);
    } else {
        return_ = new PrimaryButton({.text = t.kReturn,
                                     .width = 140,
                                     .height = 44,
                                     .onTap = [run] { run(ActionTable::returns); },
                                     .leadingIcon = kReturnIcon});
        other_ = new PrimaryButton({.text = t.share,
                                    .width = 140,
                                    .height = 44,
                                    .onTap = [run] { run(ActionTable::share); },
                                    .leadingIcon = QStringLiteral("assets/svg/share_icon.svg")});
        // The order in the list puts the return button ahead of share; both are created without a
        // parent and handed over to the header here.
        addScreenHeader(column, t.viewInvoice, true, {return_, other_});
        auto* inner = new QWidget;
        auto* sections = new QVBoxLayout(inner);
        sections->setContentsMargins(0, 0, 0, 0);
        sections->setSpacing(24);
        sections->addWidget(new MainInformationViewerDesktop(invoice_));
        sections->addWidget(displayPurchaseInvoiceScreenDivider());
        sections->addWidget(new PurchaseInvoiceProductsViewDesktop(invoice_.items));
        sections->addWidget(displayPurchaseInvoiceScreenDivider());
        // The same class serves the creation form, where it is given the cubit; given stored
        // payment details, it is used here for display.
        sections->addWidget(new PurchasePaymentDetailsDesktop(invoice_.paymentDetails));
        sections->addStretch(1);
        CustomContainerParams card;
        card.child = inner;
        card.padding = 24;
        card.margin = QMargins(24, 16, 24, 24);
        column->addWidget(transparentScrollArea(new CustomContainer(card)), 1);
    }
    // Both branches set both pointers, so no null test is needed before the keys are given.
    setWidgetKey(return_, QStringLiteral("purchaseDisplayReturn"));
    setWidgetKey(other_, QStringLiteral("purchaseDisplayOther"));
    layout()->addWidget(body);
    // Kept for the next rebuild(), which hands it to freshScreenBody() as the body to replace.
    body_ = body;
}

void DisplayPurchaseInvoiceScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // rebuild() updates mobile_ first, so one crossing of the layout border leads to one rebuild.
    if (isMobileView() != mobile_) rebuild();
}

void DisplayPurchaseInvoiceScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Titles and button texts are fixed when the widgets are made, so a language change has to
    // make them again.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
