#include "app/presentation/sales_returns/screens/sales_return_screens.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/returns_common/screens/return_invoice_body.h"
#include "app/presentation/returns_common/screens/return_processing_parts.h"
#include "app/presentation/sales_returns/controller/sales_return_cubit.h"
#include "app/presentation/sales_returns/sales_return_routes.h"
#include "app/presentation/sales_returns/widgets/sales_return_widgets.h"
#include "helper/async.h"
#include "helper/dates.h"

// ---- SalesReturnInvoiceScreen ----

SalesReturnInvoiceScreen::SalesReturnInvoiceScreen(SalesInvoiceModel invoice,
                                                   std::shared_ptr<SalesReturnCubit> controller,
                                                   QWidget* parent)
    : ReturnInvoiceScreenOf(std::move(invoice), std::move(controller), parent) {
    startOnDocument(QStringLiteral("SalesReturnInvoiceScreen"));
}

QWidget* SalesReturnInvoiceScreen::buildBody() {
    QPointer<SalesReturnInvoiceScreen> self(this);
    ReturnInvoiceBodyParams params =
        bodyParams<SalesReturnProcessingScreenDesc, SalesReturnProcessingRoute>(
            document_.invoiceCode(), formatDateTime(document_.creationDate));
    params.itemsCard = [this] { return returnableItems(document_.items, salesReturnableItemCard); };
    std::shared_ptr<SalesReturnCubit> controller = controller_;
    params.showPrevious = [self, controller] {
        if (self) SalesPreviousReturnsSheet::open(controller, self);
    };
    params.previousSection = [this] { return new SalesPreviousReturnsSectionDesktop(controller_); };
    params.fullWidth = 260;
    params.partialWidth = 260;
    params.lightPartial = true;
    ReturnInvoiceBody made;
    QWidget* body = invoiceBody(QStringLiteral("salesReturnInvoiceBody"), params, &made);
    if (isMobileLayout()) link_ = made.previousLink;
    return body;
}

// ---- SalesReturnProcessingScreen ----

SalesReturnProcessingScreen::SalesReturnProcessingScreen(
    SalesInvoiceModel invoice, bool isFullyReturn, std::shared_ptr<SalesReturnCubit> controller,
    QWidget* parent)
    : ReturnProcessingScreenOf(
          std::move(invoice), isFullyReturn, std::move(controller), parent,
          [](SalesReturnCubit& c, const SalesInvoiceModel& invoice) {
              return c.saveReturnInvoice(invoice.invoiceNumber);
          },
          WhileSaving::warn) {
    startProcessing(QStringLiteral("SalesReturnProcessingScreen"));
}

QWidget* SalesReturnProcessingScreen::buildBody() {
    return processingBody(
        QStringLiteral("salesReturnProcessingBody"),
        [this](QVBoxLayout* col) {
            // The bar keeps one title; the heading below names the kind of
            // return.
            col->addWidget(new CustomAppBar(t.partialReturnOfTheInvoice, true));
            auto* heading = styledLabel(kindTitle(), TextStyles::semiBold16PrimaryDark());
            heading->setObjectName(QStringLiteral("returnHeading"));
            heading->setContentsMargins(16, 12, 16, 0);
            alignToStart(heading);
            col->addWidget(heading);
        },
        [this](bool mobile) { return salesReturnItemsList(controller_, mobile); });
}
