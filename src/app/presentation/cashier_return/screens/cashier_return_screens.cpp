#include "app/presentation/cashier_return/screens/cashier_return_screens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/repository/session_guard.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/cashier_return/controller/cashier_return_cubit.h"
#include "app/presentation/cashier_return/controller/cashier_return_screen_descs.h"
#include "app/presentation/cashier_return/widgets/cashier_return_widgets.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/returns_common/screens/return_invoice_body.h"
#include "app/presentation/returns_common/screens/return_processing_parts.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

namespace {

const QString kDocumentIcon = QStringLiteral("assets/svg/bill_icon.svg");

}  // namespace

// ---- CashierReturnScreenBase ----

CashierReturnScreenBase::CashierReturnScreenBase(std::shared_ptr<CashierReturnCubit> controller,
                                                 QWidget* parent)
    : ReturnScreenFrame(parent),
      controller_(controller ? std::move(controller) : ::find<CashierReturnCubit>()) {
    provide<CashierReturnCubit>(this, controller_);
    connect(controller_.get(), &Cubit::changed, this, &CashierReturnScreenBase::onChanged);
}

CashierReturnScreenBase::~CashierReturnScreenBase() {
    controller_->close();
}

QString CashierReturnScreenBase::shape() const {
    return returnDataShape(*controller_);
}

// ---- CashierReturnInvoiceScreen ----

CashierReturnInvoiceScreen::CashierReturnInvoiceScreen(
    CashierInvoiceModel order, std::shared_ptr<CashierReturnCubit> controller, QWidget* parent)
    : CashierReturnScreenBase(std::move(controller), parent), order_(std::move(order)) {
    setObjectName(QStringLiteral("CashierReturnInvoiceScreen"));
    rebuild();
    detach(keepingAlive(controller_, controller_->initialize(order_, false)),
           QStringLiteral("CashierReturnInvoiceScreen.initialize"));
}

QCoro::Task<> CashierReturnInvoiceScreen::openProcessing(QPointer<CashierReturnInvoiceScreen> self,
                                                         bool full) {
    const bool active = co_await ensureActiveSessionForCashierReturn();
    if (!active || !self) co_return;
    const CashierInvoiceModel order = self->order_;
    std::shared_ptr<CashierReturnCubit> controller = self->controller_;
    auto pushed = openScreen(self, !self->isMobileLayout(),
                             std::make_shared<CashierReturnProcessingScreenDesc>(order, full),
                             CashierReturnProcessingRoute(order, full));
    const std::optional<QVariant> result = co_await std::move(pushed);
    if (!self || !result || !result->toBool()) co_return;
    co_await keepingAlive(controller, controller->initialize(order, false));
}

PrimaryButton* CashierReturnInvoiceScreen::fullButton() const {
    return full_;
}
PrimaryButton* CashierReturnInvoiceScreen::partialButton() const {
    return partial_;
}

QWidget* CashierReturnInvoiceScreen::itemsCard() {
    QLayout* layout;
    QWidget* inner = returnableItemsBox(isMobileLayout(), &layout);
    // Until the controller has built its lines the order's own lines stand
    // in, with their sold quantities.
    const QList<CashierCartItem>& lines =
        controller_->returnItems().isEmpty() ? order_.items : controller_->returnItems();
    for (const CashierCartItem& line : lines)
        layout->addWidget(new CashierReturnableItemCard(controller_, line, isMobileLayout()));
    return inner;
}

QWidget* CashierReturnInvoiceScreen::buildBody() {
    QVBoxLayout* col;
    QWidget* body = returnScreenBody(QStringLiteral("cashierReturnInvoiceBody"), &col);
    QPointer<CashierReturnInvoiceScreen> self(this);
    auto open = [self](bool full) {
        if (self)
            detach(openProcessing(self, full), QStringLiteral("CashierReturnInvoiceScreen.open"));
    };
    ReturnInvoiceBodyParams params;
    params.code = order_.displayCode();
    params.date = formatDateTime(order_.createdAt);
    params.open = open;
    params.itemsCard = [this] { return itemsCard(); };
    const QString key = cashierInvoiceLookupCode(order_);
    params.showPrevious = [self, key] {
        if (self)
            detach(ContextExtentions::push(self, CashierPreviousReturnsRoute(key)),
                   QStringLiteral("CashierReturnInvoiceScreen.previous"));
    };
    params.fullIcon = kDocumentIcon;
    params.previousSection = [this] {
        return new CashierPreviousReturnsSectionDesktop(controller_);
    };
    const ReturnInvoiceBody made = addReturnInvoiceBody(col, isMobileLayout(), params);
    full_ = made.full;
    partial_ = made.partial;
    return body;
}

// ---- CashierReturnProcessingScreen ----

CashierReturnProcessingScreen::CashierReturnProcessingScreen(
    CashierInvoiceModel order, bool isFullyReturn, std::shared_ptr<CashierReturnCubit> controller,
    QWidget* parent)
    : CashierReturnScreenBase(std::move(controller), parent),
      order_(std::move(order)),
      full_(isFullyReturn) {
    setObjectName(QStringLiteral("CashierReturnProcessingScreen"));
    rebuild();
    connect(controller_.get(), &Cubit::changed, this, &CashierReturnProcessingScreen::refreshTotal);
    detach(keepingAlive(controller_, controller_->initialize(order_, full_)),
           QStringLiteral("CashierReturnProcessingScreen.initialize"));
}

QCoro::Task<> CashierReturnProcessingScreen::save(QPointer<CashierReturnProcessingScreen> self) {
    if (!self) co_return;
    std::shared_ptr<CashierReturnCubit> controller = self->controller_;
    if (controller->isSaving()) co_return;
    if (self->returnButton_) self->returnButton_->setLoading(true);
    const bool saved = co_await keepingAlive(controller, controller->saveReturnInvoice());
    if (!self) co_return;
    if (self->returnButton_) self->returnButton_->setLoading(false);
    if (!saved) co_return;
    closeScreen(self, !self->isMobileLayout(), QVariant(true));
}

PrimaryButton* CashierReturnProcessingScreen::returnButton() const {
    return returnButton_;
}

void CashierReturnProcessingScreen::refreshTotal() {
    if (total_) total_->setText(toPrice(controller_->totalReturnAmount()));
}

QWidget* CashierReturnProcessingScreen::buildBody() {
    QVBoxLayout* col;
    QWidget* body = returnScreenBody(QStringLiteral("cashierReturnProcessingBody"), &col);
    const QString title = full_ ? t.returnTheFullInvoice : t.partialReturnOfTheInvoice;
    QPointer<CashierReturnProcessingScreen> self(this);
    const bool mobile = isMobileLayout();
    auto* button = returnSaveButton(mobile, [self] {
        if (self) detach(save(self), QStringLiteral("CashierReturnProcessingScreen.save"));
    });
    returnButton_ = button;

    QLabel* total;
    QFrame* panel = returnTotalPanel(controller_->totalReturnAmount(), mobile, &total);
    total_ = total;

    if (mobile) {
        col->addWidget(new CustomAppBar(title, true));
        col->addWidget(new CashierReturnItemsList(controller_, true), 1);
        QVBoxLayout* foot;
        QWidget* footer = returnScreenColumn(&foot, {16, 8, 16, 12}, 8);
        foot->addWidget(panel);
        foot->addWidget(button);
        col->addWidget(footer);
        return body;
    }
    addDesktopReturnProcessing(
        col, title, false, button,
        [this] { return new CashierReturnItemsList(controller_, false); }, panel);
    return body;
}

// ---- CashierPreviousReturnsScreen ----

CashierPreviousReturnsScreen::CashierPreviousReturnsScreen(
    QString invoiceNumber, std::shared_ptr<CashierReturnCubit> controller, QWidget* parent)
    : CashierReturnScreenBase(std::move(controller), parent),
      invoiceNumber_(std::move(invoiceNumber)) {
    setObjectName(QStringLiteral("CashierPreviousReturnsScreen"));
    rebuild();
    detach(keepingAlive(controller_, controller_->initForInvoice(invoiceNumber_)),
           QStringLiteral("CashierPreviousReturnsScreen.initForInvoice"));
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
