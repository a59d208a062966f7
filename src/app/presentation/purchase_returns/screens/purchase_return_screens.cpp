#include "app/presentation/purchase_returns/screens/purchase_return_screens.h"

#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/small_elements.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/purchase_returns/controller/purchase_return_cubit.h"
#include "app/presentation/purchase_returns/purchase_return_routes.h"
#include "app/presentation/purchase_returns/widgets/purchase_return_widgets.h"
#include "app/presentation/returns_common/screens/return_invoice_body.h"
#include "app/presentation/returns_common/screens/return_processing_parts.h"
#include "helper/async.h"
#include "helper/dates.h"

// ---- PurchaseReturnScreen ----

PurchaseReturnScreen::PurchaseReturnScreen(PurchaseInvoiceModel invoice,
                                           std::shared_ptr<PurchaseReturnCubit> controller,
                                           QWidget* parent)
    : ReturnInvoiceScreenOf(std::move(invoice), std::move(controller), parent) {
    start(
        QStringLiteral("PurchaseReturnScreen"),
        [this] { return controller_->initForInvoice(document_); }, "initForInvoice");
}

QWidget* PurchaseReturnScreen::buildBody() {
    QPointer<PurchaseReturnScreen> self(this);
    ReturnInvoiceBodyParams params =
        bodyParams<PurchaseReturnProcessingScreenDesc, PurchaseReturnProcessingRoute>(
            document_.supplierInvoiceNumber, formatDate(document_.creationDate));
    params.itemsCard = [this] {
        return returnableItems(document_.items, purchaseReturnableItemCard);
    };
    const QString number = document_.supplierInvoiceNumber;
    params.showPrevious = [self, number] {
        if (self)
            detach(ContextExtentions::push(self, PurchasePreviousReturnsRoute(number)),
                   QStringLiteral("PurchaseReturnScreen.previous"));
    };
    params.nameArrow = false;
    params.previousSection = [this] {
        return new PurchasePreviousReturnsSectionDesktop(controller_);
    };
    params.fullWidth = 230;
    params.partialWidth = 250;
    params.lightPartial = true;
    params.showBack = true;
    return invoiceBody(QStringLiteral("purchaseReturnBody"), params);
}

// ---- PurchaseReturnProcessingScreen ----

PurchaseReturnProcessingScreen::PurchaseReturnProcessingScreen(
    PurchaseInvoiceModel invoice, bool isFullyReturn,
    std::shared_ptr<PurchaseReturnCubit> controller, QWidget* parent)
    : ReturnProcessingScreenOf(
          std::move(invoice), isFullyReturn, std::move(controller), parent,
          [](PurchaseReturnCubit& c, const PurchaseInvoiceModel& invoice) {
              return c.saveReturnInvoice(invoice.supplierInvoiceNumber);
          },
          WhileSaving::pass) {
    startProcessing(QStringLiteral("PurchaseReturnProcessingScreen"));
}

QWidget* PurchaseReturnProcessingScreen::buildBody() {
    QVBoxLayout* col;
    QWidget* body = returnScreenBody(QStringLiteral("purchaseReturnProcessingBody"), &col);
    const bool mobile = isMobileLayout();
    PrimaryButton* button;
    QFrame* panel = addSaveParts(&button);
    // While a save runs the button is busy: a tap only shows the wait warning.
    if (controller_->isSaving()) button->setLoading(true);

    if (mobile) {
        col->addWidget(new CustomAppBar(t.partialReturnOfTheInvoice, true));
        QVBoxLayout* content;
        QWidget* inner = returnScreenColumn(&content, {16, 12, 16, 8}, 12);
        QVBoxLayout* cardColumn;
        QWidget* cardInner = returnScreenColumn(&cardColumn, {0, 0, 0, 0}, 12);
        cardColumn->addWidget(purchaseReturnItemsList(controller_, true), 1);
        cardColumn->addWidget(panel);
        auto* card = new CustomContainer(CustomContainerParams{Qt::white, cardInner});
        content->addWidget(card, 1);
        col->addWidget(inner, 1);
        QVBoxLayout* foot;
        QWidget* footer = returnScreenColumn(&foot, {16, 0, 16, 12}, 8);
        foot->addWidget(button);
        col->addWidget(footer);
        return body;
    }
    addDesktopReturnProcessing(
        col, kindTitle(), true, button,
        [this] { return purchaseReturnItemsList(controller_, false); }, panel);
    return body;
}

// ---- PurchasePreviousReturnsScreen ----

PurchasePreviousReturnsScreen::PurchasePreviousReturnsScreen(
    QString invoiceNumber, std::shared_ptr<PurchaseReturnCubit> controller, QWidget* parent)
    : ReturnScreenOf(std::move(controller), parent), invoiceNumber_(std::move(invoiceNumber)) {
    start(
        QStringLiteral("PurchasePreviousReturnsScreen"),
        [this] { return controller_->fetchReturnInvoices(invoiceNumber_); }, "fetchReturnInvoices");
}

QWidget* PurchasePreviousReturnsScreen::buildBody() {
    if (!isMobileLayout()) {
        // A phone-only screen: the shared frame says so on the desktop.
        CustomScaffoldParams params;
        auto* scaffold = new CustomScaffold(params);
        scaffold->setObjectName(QStringLiteral("purchasePreviousReturnsBody"));
        return scaffold;
    }
    QVBoxLayout* col;
    QWidget* body = returnScreenBody(QStringLiteral("purchasePreviousReturnsBody"), &col);
    col->addWidget(new CustomAppBar(t.previousReturnsForInvoice, true));
    addPreviousReturnsContent(col, true, controller_->returnHistory().isEmpty(), [this] {
        return new PurchasePreviousReturnsList(controller_, true, false);
    });
    return body;
}
