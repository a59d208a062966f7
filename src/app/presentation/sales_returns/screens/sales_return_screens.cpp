#include "app/presentation/sales_returns/screens/sales_return_screens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/returns_common/screens/return_invoice_body.h"
#include "app/presentation/returns_common/screens/return_processing_parts.h"
#include "app/presentation/sales_returns/controller/sales_return_cubit.h"
#include "app/presentation/sales_returns/sales_return_routes.h"
#include "app/presentation/sales_returns/widgets/sales_return_widgets.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

// ---- SalesReturnScreenBase ----

SalesReturnScreenBase::SalesReturnScreenBase(SalesInvoiceModel invoice,
                                             std::shared_ptr<SalesReturnCubit> controller,
                                             QWidget* parent)
    : ReturnScreenFrame(parent),
      controller_(controller ? std::move(controller) : ::find<SalesReturnCubit>()),
      invoice_(std::move(invoice)) {
    provide<SalesReturnCubit>(this, controller_);
    connect(controller_.get(), &Cubit::changed, this, &SalesReturnScreenBase::onChanged);
}

SalesReturnScreenBase::~SalesReturnScreenBase() {
    controller_->close();
}

QString SalesReturnScreenBase::shape() const {
    return returnDataShape(*controller_);
}

// ---- SalesReturnInvoiceScreen ----

SalesReturnInvoiceScreen::SalesReturnInvoiceScreen(SalesInvoiceModel invoice,
                                                   std::shared_ptr<SalesReturnCubit> controller,
                                                   QWidget* parent)
    : SalesReturnScreenBase(std::move(invoice), std::move(controller), parent) {
    setObjectName(QStringLiteral("SalesReturnInvoiceScreen"));
    rebuild();
    detach(keepingAlive(controller_, controller_->initialize(invoice_, false)),
           QStringLiteral("SalesReturnInvoiceScreen.initialize"));
}

QCoro::Task<> SalesReturnInvoiceScreen::openProcessing(QPointer<SalesReturnInvoiceScreen> self,
                                                       bool full) {
    if (!self) co_return;
    const SalesInvoiceModel invoice = self->invoice_;
    std::shared_ptr<SalesReturnCubit> controller = self->controller_;
    auto pushed = openScreen(self, !self->isMobileLayout(),
                             std::make_shared<SalesReturnProcessingScreenDesc>(invoice, full),
                             SalesReturnProcessingRoute(invoice, full));
    const std::optional<QVariant> result = co_await std::move(pushed);
    if (!self || !result || !result->toBool()) co_return;
    co_await keepingAlive(controller, controller->initialize(invoice, false));
}

PrimaryButton* SalesReturnInvoiceScreen::fullButton() const {
    return full_;
}
PrimaryButton* SalesReturnInvoiceScreen::partialButton() const {
    return partial_;
}
QWidget* SalesReturnInvoiceScreen::previousReturnsLink() const {
    return link_;
}

QWidget* SalesReturnInvoiceScreen::itemsCard() {
    QLayout* layout;
    QWidget* inner = returnableItemsBox(isMobileLayout(), &layout);
    for (const SalesItemDto& line : invoice_.items)
        layout->addWidget(new SalesReturnableItemCard(controller_, line, isMobileLayout()));
    return inner;
}

QWidget* SalesReturnInvoiceScreen::buildBody() {
    QVBoxLayout* col;
    QWidget* body = returnScreenBody(QStringLiteral("salesReturnInvoiceBody"), &col);
    QPointer<SalesReturnInvoiceScreen> self(this);
    auto open = [self](bool full) {
        if (self)
            detach(openProcessing(self, full), QStringLiteral("SalesReturnInvoiceScreen.open"));
    };
    ReturnInvoiceBodyParams params;
    params.code = invoice_.invoiceCode();
    params.date = formatDateTime(invoice_.creationDate);
    params.open = open;
    params.itemsCard = [this] { return itemsCard(); };
    std::shared_ptr<SalesReturnCubit> controller = controller_;
    params.showPrevious = [self, controller] {
        if (self) SalesPreviousReturnsSheet::open(controller, self);
    };
    params.previousSection = [this] { return new SalesPreviousReturnsSectionDesktop(controller_); };
    params.fullWidth = 260;
    params.partialWidth = 260;
    params.lightPartial = true;
    const ReturnInvoiceBody made = addReturnInvoiceBody(col, isMobileLayout(), params);
    full_ = made.full;
    partial_ = made.partial;
    if (isMobileLayout()) link_ = made.previousLink;
    return body;
}

// ---- SalesReturnProcessingScreen ----

SalesReturnProcessingScreen::SalesReturnProcessingScreen(
    SalesInvoiceModel invoice, bool isFullyReturn, std::shared_ptr<SalesReturnCubit> controller,
    QWidget* parent)
    : SalesReturnScreenBase(std::move(invoice), std::move(controller), parent),
      full_(isFullyReturn) {
    setObjectName(QStringLiteral("SalesReturnProcessingScreen"));
    rebuild();
    connect(controller_.get(), &Cubit::changed, this, &SalesReturnProcessingScreen::refreshTotal);
    detach(keepingAlive(controller_, controller_->initialize(invoice_, full_)),
           QStringLiteral("SalesReturnProcessingScreen.initialize"));
}

QCoro::Task<> SalesReturnProcessingScreen::save(QPointer<SalesReturnProcessingScreen> self) {
    if (!self) co_return;
    std::shared_ptr<SalesReturnCubit> controller = self->controller_;
    if (controller->isSaving()) {
        setWarningMassage(t.main.pleaseWaitForProcessing);
        co_return;
    }
    if (self->returnButton_) self->returnButton_->setLoading(true);
    const QString number = self->invoice_.invoiceNumber;
    const bool saved = co_await keepingAlive(controller, controller->saveReturnInvoice(number));
    if (!self) co_return;
    if (self->returnButton_) self->returnButton_->setLoading(false);
    if (!saved) co_return;
    closeScreen(self, !self->isMobileLayout(), QVariant(true));
}

PrimaryButton* SalesReturnProcessingScreen::returnButton() const {
    return returnButton_;
}
QLabel* SalesReturnProcessingScreen::totalLabel() const {
    return total_;
}

void SalesReturnProcessingScreen::refreshTotal() {
    if (total_) total_->setText(toPrice(controller_->totalReturnAmount()));
}

QWidget* SalesReturnProcessingScreen::buildBody() {
    QVBoxLayout* col;
    QWidget* body = returnScreenBody(QStringLiteral("salesReturnProcessingBody"), &col);
    const QString title = full_ ? t.returnTheFullInvoice : t.partialReturnOfTheInvoice;
    QPointer<SalesReturnProcessingScreen> self(this);
    const bool mobile = isMobileLayout();
    auto* button = returnSaveButton(mobile, [self] {
        if (self) detach(save(self), QStringLiteral("SalesReturnProcessingScreen.save"));
    });
    returnButton_ = button;

    QLabel* total;
    QFrame* panel = returnTotalPanel(controller_->totalReturnAmount(), mobile, &total);
    total_ = total;

    if (mobile) {
        // The bar keeps one title; the heading below names the kind of return.
        col->addWidget(new CustomAppBar(t.partialReturnOfTheInvoice, true));
        auto* heading = styledLabel(title, TextStyles::semiBold16PrimaryDark());
        heading->setObjectName(QStringLiteral("returnHeading"));
        heading->setContentsMargins(16, 12, 16, 0);
        alignToStart(heading);
        col->addWidget(heading);
        col->addWidget(new SalesReturnItemsList(controller_, true), 1);
        QVBoxLayout* foot;
        QWidget* footer = returnScreenColumn(&foot, {16, 8, 16, 12}, 8);
        foot->addWidget(panel);
        foot->addWidget(button);
        col->addWidget(footer);
        return body;
    }
    addDesktopReturnProcessing(
        col, title, false, button, [this] { return new SalesReturnItemsList(controller_, false); },
        panel);
    return body;
}
