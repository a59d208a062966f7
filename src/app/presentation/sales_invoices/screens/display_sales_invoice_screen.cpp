/*
 * Shows one stored sales invoice read-only and keeps it in step with its stored row. The
 * constructor puts the invoice into the cubit, rebuild() draws from the cubit's selection, and
 * followStoredRow() brings in later versions, which take the same path: set, then rebuild.
 * Crossing between phone and desktop layout or changing the language also rebuilds, from the
 * selection already held. Sharing and returning work on the copy of the invoice taken at that
 * rebuild.
 */
#include "app/presentation/sales_invoices/screens/display_sales_invoice_screen.h"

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
#include "app/presentation/sales_invoices/controller/sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_actions.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_sections.h"
#include "app/presentation/sales_returns/ui/open_sales_return.h"
#include "app/repository/sales_invoice_repository.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"

namespace {
const QString kDisplaySalesInvoiceScreenSource = QStringLiteral("DisplaySalesInvoiceScreen");
}

DisplaySalesInvoiceScreen::DisplaySalesInvoiceScreen(SalesInvoiceModel invoice, QWidget* parent)
    : QWidget(parent), cubit_(::find<SalesInvoicesCubit>()) {
    setObjectName(QStringLiteral("DisplaySalesInvoiceScreen"));
    provide<SalesInvoicesCubit>(this, cubit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Taken before the move on the next line, after which invoice should not be read.
    const qint64 id = invoice.id;
    // setInvoice() has no wait inside and a QCoro task starts at once, so the selection is in
    // place when rebuild() reads it.
    detach(cubit_->setInvoice(std::move(invoice)), kDisplaySalesInvoiceScreenSource);
    rebuild();
    auto invoices = ::find<SalesInvoiceRepository>();
    // Three steps for following the row: fetch it by id, tell whether it differs from what is
    // shown, and take it over. The repository pointer and id are captured by value because the
    // fetch can run after the constructor has returned.
    followStoredRow<SalesInvoiceModel>(
        this, {QStringLiteral("sales_invoices")},
        {[invoices, id] { return invoices->getSalesInvoice(id); },
         [this](const SalesInvoiceModel& stored) {
             // The whole invoice is compared as JSON, so a row stored again with equal content
             // does not tear down the page.
             const std::optional<SalesInvoiceModel>& shown = cubit_->selectedInvoice();
             return !shown || shown->toJson() != stored.toJson();
         },
         [this](SalesInvoiceModel stored) {
             detach(cubit_->setInvoice(std::move(stored)), kDisplaySalesInvoiceScreenSource);
             rebuild();
         }});
}

DisplaySalesInvoiceScreen::~DisplaySalesInvoiceScreen() {
    cubit_->close();
}

void DisplaySalesInvoiceScreen::rebuild() {
    mobile_ = isMobileView();
    // A copy, not a reference, because the button handlers below hold on to it; with nothing
    // selected a default invoice is drawn.
    const SalesInvoiceModel invoice = cubit_->selectedInvoice().value_or(SalesInvoiceModel{});
    QVBoxLayout* column = freshScreenBody(this, body_, QStringLiteral("displaySalesInvoiceBody"));
    QWidget* body = column->parentWidget();
    PrimaryButtonParams share;
    share.text = t.share;
    share.leadingIcon = QStringLiteral("assets/svg/share_icon.svg");
    share.onTap = [invoice] { detach(shareSalesInvoice(invoice), kDisplaySalesInvoiceScreenSource); };
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setSpacing(20);
    if (mobile_) {
        column->addWidget(new CustomAppBar(t.viewInvoice, true));
        list->setContentsMargins(16, 12, 16, 16);
        auto* head = new QWidget;
        auto* headRow = new QHBoxLayout(head);
        headRow->setContentsMargins(0, 0, 0, 0);
        headRow->addWidget(new InvoiceNumberItem(invoice.invoiceCode(), std::nullopt, 20));
        headRow->addStretch(1);
        headRow->addWidget(new InvoiceDateItem(formatDateTime(invoice.creationDate),
                                               TextStyles::medium14SubText(), 18));
        list->addWidget(head);
        list->addWidget(new SalesMainInformationMobileViewer(invoice));
        // The phone leaves out the products section when there are no lines; the desktop one is
        // added even then.
        if (!invoice.items.isEmpty())
            list->addWidget(new SalesInvoiceProductsViewerMobile(invoice));
        list->addWidget(new SalesPaymentDetailsMobile(invoice, true));
    } else {
        // The share parameters are completed per layout: a fixed width of 130 in this header, no
        // width set for the phone's button at the foot.
        share.width = 130;
        share_ = new PrimaryButton(share);
        PrimaryButtonParams back;
        back.text = t.kReturn;
        back.leadingIcon = QStringLiteral("assets/svg/refresh_icon.svg");
        back.backgroundColor = AppColors::white;
        back.textColor = AppColors::primary;
        back.leadingIconColor = AppColors::primary;
        back.borderColor = AppColors::primary;
        back.width = 130;
        QPointer<DisplaySalesInvoiceScreen> self(this);
        back.onTap = [self, invoice] {
            if (self) detach(openSalesReturnInvoice(self, invoice), kDisplaySalesInvoiceScreenSource);
        };
        auto* returns = new PrimaryButton(back);
        setWidgetKey(returns, QStringLiteral("salesInvoiceReturn"));
        addScreenHeader(column, t.viewInvoice, true, {returns, share_});
        list->setContentsMargins(24, 12, 24, 24);
        list->addWidget(new SalesMainInformationDesktopViewer(invoice));
        list->addWidget(new SalesInvoiceProductsViewDesktop(invoice.items));
        list->addWidget(new SalesPaymentDetailsDesktop(invoice, false));
    }
    list->addStretch(1);
    column->addWidget(transparentScrollArea(inner), 1);
    // The phone's share button sits in its own strip after the scroll area, so it does not scroll
    // away with the invoice.
    if (mobile_) {
        auto* foot = new QWidget;
        auto* footLayout = new QVBoxLayout(foot);
        footLayout->setContentsMargins(16, 8, 16, 16);
        share_ = new PrimaryButton(share);
        footLayout->addWidget(share_);
        column->addWidget(foot);
    }
    layout()->addWidget(body);
    body_ = body;
}

void DisplaySalesInvoiceScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (isMobileView() != mobile_) rebuild();
}

void DisplaySalesInvoiceScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The texts are set while building, so they need a new build; body_ is still null if the event
    // comes before the first one.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
