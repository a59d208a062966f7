#include "app/presentation/purchase_returns/screens/purchase_return_screens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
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
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/purchase_returns/controller/purchase_return_cubit.h"
#include "app/presentation/purchase_returns/purchase_return_routes.h"
#include "app/presentation/purchase_returns/widgets/purchase_return_widgets.h"
#include "app/presentation/returns_common/screens/return_invoice_body.h"
#include "app/presentation/returns_common/screens/return_processing_parts.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

// ---- PurchaseReturnScreenBase ----

PurchaseReturnScreenBase::PurchaseReturnScreenBase(std::shared_ptr<PurchaseReturnCubit> controller,
                                                   QWidget* parent)
    : ReturnScreenFrame(parent),
      controller_(controller ? std::move(controller) : ::find<PurchaseReturnCubit>()) {
    provide<PurchaseReturnCubit>(this, controller_);
    connect(controller_.get(), &Cubit::changed, this, &PurchaseReturnScreenBase::onChanged);
}

PurchaseReturnScreenBase::~PurchaseReturnScreenBase() {
    controller_->close();
}

QString PurchaseReturnScreenBase::shape() const {
    return returnDataShape(*controller_);
}

// ---- PurchaseReturnScreen ----

PurchaseReturnScreen::PurchaseReturnScreen(PurchaseInvoiceModel invoice,
                                           std::shared_ptr<PurchaseReturnCubit> controller,
                                           QWidget* parent)
    : PurchaseReturnScreenBase(std::move(controller), parent), invoice_(std::move(invoice)) {
    setObjectName(QStringLiteral("PurchaseReturnScreen"));
    rebuild();
    detach(keepingAlive(controller_, controller_->initForInvoice(invoice_)),
           QStringLiteral("PurchaseReturnScreen.initForInvoice"));
}

QCoro::Task<> PurchaseReturnScreen::openProcessing(QPointer<PurchaseReturnScreen> self, bool full) {
    if (!self) co_return;
    const PurchaseInvoiceModel invoice = self->invoice_;
    std::shared_ptr<PurchaseReturnCubit> controller = self->controller_;
    auto pushed = openScreen(self, !self->isMobileLayout(),
                             std::make_shared<PurchaseReturnProcessingScreenDesc>(invoice, full),
                             PurchaseReturnProcessingRoute(invoice, full));
    const std::optional<QVariant> result = co_await std::move(pushed);
    if (!self || !result || !result->toBool()) co_return;
    co_await keepingAlive(controller, controller->initialize(invoice, false));
}

PrimaryButton* PurchaseReturnScreen::fullButton() const {
    return full_;
}
PrimaryButton* PurchaseReturnScreen::partialButton() const {
    return partial_;
}

QWidget* PurchaseReturnScreen::itemsCard() {
    QLayout* layout;
    QWidget* inner = returnableItemsBox(isMobileLayout(), &layout);
    for (const PurchaseItemDto& line : invoice_.items)
        layout->addWidget(new PurchaseReturnableItemCard(controller_, line, isMobileLayout()));
    return inner;
}

QWidget* PurchaseReturnScreen::buildBody() {
    QVBoxLayout* col;
    QWidget* body = returnScreenBody(QStringLiteral("purchaseReturnBody"), &col);
    QPointer<PurchaseReturnScreen> self(this);
    auto open = [self](bool full) {
        if (self) detach(openProcessing(self, full), QStringLiteral("PurchaseReturnScreen.open"));
    };
    ReturnInvoiceBodyParams params;
    params.code = invoice_.supplierInvoiceNumber;
    params.date = formatDate(invoice_.creationDate);
    params.open = open;
    params.itemsCard = [this] { return itemsCard(); };
    const QString number = invoice_.supplierInvoiceNumber;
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
    const ReturnInvoiceBody made = addReturnInvoiceBody(col, isMobileLayout(), params);
    full_ = made.full;
    partial_ = made.partial;
    return body;
}

// ---- PurchaseReturnProcessingScreen ----

PurchaseReturnProcessingScreen::PurchaseReturnProcessingScreen(
    PurchaseInvoiceModel invoice, bool isFullyReturn,
    std::shared_ptr<PurchaseReturnCubit> controller, QWidget* parent)
    : PurchaseReturnScreenBase(std::move(controller), parent),
      invoice_(std::move(invoice)),
      full_(isFullyReturn) {
    setObjectName(QStringLiteral("PurchaseReturnProcessingScreen"));
    rebuild();
    connect(controller_.get(), &Cubit::changed, this,
            &PurchaseReturnProcessingScreen::refreshTotal);
    detach(keepingAlive(controller_, controller_->initialize(invoice_, full_)),
           QStringLiteral("PurchaseReturnProcessingScreen.initialize"));
}

QCoro::Task<> PurchaseReturnProcessingScreen::save(QPointer<PurchaseReturnProcessingScreen> self) {
    if (!self) co_return;
    std::shared_ptr<PurchaseReturnCubit> controller = self->controller_;
    const QString number = self->invoice_.supplierInvoiceNumber;
    if (self->returnButton_) self->returnButton_->setLoading(true);
    const bool saved = co_await keepingAlive(controller, controller->saveReturnInvoice(number));
    if (!self) co_return;
    if (self->returnButton_) self->returnButton_->setLoading(false);
    if (!saved) co_return;
    closeScreen(self, !self->isMobileLayout(), QVariant(true));
}

PrimaryButton* PurchaseReturnProcessingScreen::returnButton() const {
    return returnButton_;
}
QLabel* PurchaseReturnProcessingScreen::totalLabel() const {
    return total_;
}

void PurchaseReturnProcessingScreen::refreshTotal() {
    if (total_) total_->setText(toPrice(controller_->totalReturnAmount()));
}

QWidget* PurchaseReturnProcessingScreen::buildBody() {
    QVBoxLayout* col;
    QWidget* body = returnScreenBody(QStringLiteral("purchaseReturnProcessingBody"), &col);
    const bool mobile = isMobileLayout();
    QPointer<PurchaseReturnProcessingScreen> self(this);
    auto* button = returnSaveButton(mobile, [self] {
        if (self) detach(save(self), QStringLiteral("PurchaseReturnProcessingScreen.save"));
    });
    // While a save runs the button is busy: a tap only shows the wait warning.
    if (controller_->isSaving()) button->setLoading(true);
    returnButton_ = button;

    QLabel* total;
    QFrame* panel = returnTotalPanel(controller_->totalReturnAmount(), mobile, &total);
    total_ = total;

    if (mobile) {
        col->addWidget(new CustomAppBar(t.partialReturnOfTheInvoice, true));
        QVBoxLayout* content;
        QWidget* inner = returnScreenColumn(&content, {16, 12, 16, 8}, 12);
        QVBoxLayout* cardColumn;
        QWidget* cardInner = returnScreenColumn(&cardColumn, {0, 0, 0, 0}, 12);
        cardColumn->addWidget(new PurchaseReturnItemsList(controller_, true), 1);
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
        col, full_ ? t.returnTheFullInvoice : t.partialReturnOfTheInvoice, true, button,
        [this] { return new PurchaseReturnItemsList(controller_, false); }, panel);
    return body;
}

// ---- PurchasePreviousReturnsScreen ----

PurchasePreviousReturnsScreen::PurchasePreviousReturnsScreen(
    QString invoiceNumber, std::shared_ptr<PurchaseReturnCubit> controller, QWidget* parent)
    : PurchaseReturnScreenBase(std::move(controller), parent),
      invoiceNumber_(std::move(invoiceNumber)) {
    setObjectName(QStringLiteral("PurchasePreviousReturnsScreen"));
    rebuild();
    detach(keepingAlive(controller_, controller_->fetchReturnInvoices(invoiceNumber_)),
           QStringLiteral("PurchasePreviousReturnsScreen.fetchReturnInvoices"));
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
