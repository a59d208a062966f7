#include "app/presentation/cashier_return/screens/cashier_return_screens.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/cashier_return/controller/cashier_return_cubit.h"
#include "app/presentation/cashier_return/controller/cashier_return_screen_descs.h"
#include "app/presentation/cashier_return/widgets/cashier_return_widgets.h"
#include "app/presentation/main/ui/open_screen.h"
#include "app/presentation/returns_common/screens/return_invoice_body.h"
#include "app/presentation/returns_common/screens/return_processing_parts.h"
#include "app/repository/session_guard.h"
#include "helper/async.h"
#include "helper/dates.h"

namespace {

const QString kDocumentIcon = QStringLiteral("assets/svg/bill_icon.svg");

}  // namespace

// ---- CashierReturnInvoiceScreen ----

CashierReturnInvoiceScreen::CashierReturnInvoiceScreen(
    CashierInvoiceModel order, std::shared_ptr<CashierReturnCubit> controller, QWidget* parent)
    : ReturnInvoiceScreenOf(std::move(order), std::move(controller), parent) {
    startOnDocument(QStringLiteral("CashierReturnInvoiceScreen"));
}

QWidget* CashierReturnInvoiceScreen::buildBody() {
    QPointer<CashierReturnInvoiceScreen> self(this);
    // The return moves money: it opens only while a session is.
    ReturnInvoiceBodyParams params =
        bodyParams<CashierReturnProcessingScreenDesc, CashierReturnProcessingRoute>(
            document_.displayCode(), formatDateTime(document_.createdAt),
            &ensureActiveSessionForCashierReturn);
    // Until the controller has built its lines the order's own lines stand
    // in, with their sold quantities.
    params.itemsCard = [this] {
        return returnableItems(
            controller_->returnItems().isEmpty() ? document_.items : controller_->returnItems(),
            cashierReturnableItemCard);
    };
    const QString key = cashierInvoiceLookupCode(document_);
    params.showPrevious = [self, key] {
        if (self)
            detach(ContextExtentions::push(self, CashierPreviousReturnsRoute(key)),
                   QStringLiteral("CashierReturnInvoiceScreen.previous"));
    };
    params.fullIcon = kDocumentIcon;
    params.previousSection = [this] {
        return new CashierPreviousReturnsSectionDesktop(controller_);
    };
    return invoiceBody(QStringLiteral("cashierReturnInvoiceBody"), params);
}

// ---- CashierReturnProcessingScreen ----

CashierReturnProcessingScreen::CashierReturnProcessingScreen(
    CashierInvoiceModel order, bool isFullyReturn, std::shared_ptr<CashierReturnCubit> controller,
    QWidget* parent)
    : ReturnProcessingScreenOf(
          std::move(order), isFullyReturn, std::move(controller), parent,
          [](CashierReturnCubit& c, const CashierInvoiceModel&) { return c.saveReturnInvoice(); },
          WhileSaving::ignore) {
    startProcessing(QStringLiteral("CashierReturnProcessingScreen"));
}

QWidget* CashierReturnProcessingScreen::buildBody() {
    return processingBody(
        QStringLiteral("cashierReturnProcessingBody"),
        [this](QVBoxLayout* col) { col->addWidget(new CustomAppBar(kindTitle(), true)); },
        [this](bool mobile) { return cashierReturnItemsList(controller_, mobile); });
}

// ---- CashierPreviousReturnsScreen ----

CashierPreviousReturnsScreen::CashierPreviousReturnsScreen(
    QString invoiceNumber, std::shared_ptr<CashierReturnCubit> controller, QWidget* parent)
    : ReturnScreenOf(std::move(controller), parent), invoiceNumber_(std::move(invoiceNumber)) {
    start(
        QStringLiteral("CashierPreviousReturnsScreen"),
        [this] { return controller_->initForInvoice(invoiceNumber_); }, "initForInvoice");
}

QWidget* CashierPreviousReturnsScreen::buildBody() {
    QVBoxLayout* col;
    QWidget* body = returnScreenBody(QStringLiteral("cashierPreviousReturnsBody"), &col);
    const bool mobile = isMobileLayout();
    if (mobile) {
        col->addWidget(new CustomAppBar(t.previousReturnsForInvoice, true));
    } else {
        MainScreenDesktopHeaderParams header;
        header.title = t.previousReturnsForInvoice;
        col->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
    }
    addPreviousReturnsContent(col, mobile, controller_->returnHistory().isEmpty(), [this, mobile] {
        return new CashierPreviousReturnsList(controller_, mobile, false);
    });
    return body;
}
