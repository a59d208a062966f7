#include "app/presentation/cashier/widgets/redraw.h"
#include "app/presentation/cashier/widgets/cart_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/presentation/common/widgets/invoice_price_type_selector.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/models/local_setting_model.h"
#include "app/presentation/cashier/controller/cashier_cubit.h"
#include "app/presentation/cashier/widgets/products_grid_view.h"
#include "app/presentation/samples/ui/sample_screens.h"
#include "app/repository/config_repository.h"
#include "app/navigation/ui/navigation.h"
#include "helper/async.h"
#include "helper/logging.h"
#include "helper/text_forms.h"

ShoppingCartItem::ShoppingCartItem(const CashierCartItem& line, std::function<void(qint64)> onQuantity,
                                   std::function<void()> onDelete, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("shoppingCartItem"));
    setStyleSheet(QStringLiteral("#shoppingCartItem { background: %1; border-radius: 12px; }")
                      .arg(cssColor(AppColors::white)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel;
    picture->setFixedSize(24, 24);
    picture->setPixmap(productPlaceholderPixmap({24, 24}));
    top->addWidget(picture);
    name_ = new ElidedLabel(line.name());
    styleLabel(name_, TextStyles::medium14());
    alignToStart(name_);
    top->addWidget(name_, 1);
    auto* additions = new TextWithUnderline(
        {t.additions, TextStyles::regular12Primary(), AppColors::primary, [this] {
             // The link's own confirmation comes before the sample view opens.
             setSuccessMassage(QStringLiteral("Opened"));
             openAdditions(this);
         }});
    additions_ = additions;
    top->addWidget(additions);
    column->addLayout(top);
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(AppColors::borders)));
    column->addWidget(divider);
    auto* bottom = new QHBoxLayout;
    auto* priceChip = new QFrame;
    priceChip->setObjectName(QStringLiteral("unitPriceChip"));
    priceChip->setStyleSheet(QStringLiteral("#unitPriceChip { border: 1px solid %1; border-radius: 8px; }")
                                 .arg(cssColor(AppColors::borders)));
    auto* chipRow = new QHBoxLayout(priceChip);
    chipRow->setContentsMargins(8, 2, 8, 2);
    double unit = 0;
    if (line.priceTypeKey) unit = line.price().totalPrice;
    chipRow->addWidget(new PriceWithMoneyLogo({unit, TextStyles::medium14()}));
    bottom->addWidget(priceChip);
    bottom->addStretch();
    counter_ = new UpdateCounter({[onQuantity](Num n) { onQuantity(qint64(n.toDouble())); },
                                  Num(line.quantity), cashier_ui::stockLimit(line.variable), 1});
    bottom->addWidget(counter_);
    delete_ = new CustomIcon({std::move(onDelete), QStringLiteral("assets/svg/delete_icon.svg"),
                              AppColors::danger, 22});
    delete_->setObjectName(QStringLiteral("deleteLine"));
    bottom->addWidget(delete_);
    column->addLayout(bottom);
}

CartInvoicePriceTypeSelector::CartInvoicePriceTypeSelector(std::shared_ptr<CashierCubit> cubit,
                                                           QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    std::weak_ptr<CashierCubit> weak = cubit_;
    selector_ = new InvoicePriceTypeSelector(
        {cubit_->effectivePriceTypeKey(), [weak](const QString& key) {
             if (auto c = weak.lock(); c && !c->isClosed()) c->updateCartPriceType(key);
         }});
    layout->addWidget(selector_);
    connect(cubit_.get(), &Cubit::changed, this, &CartInvoicePriceTypeSelector::refresh);
    if (localSettingOrDefault().priceMode != PriceMode::variable) hide();
}

void CartInvoicePriceTypeSelector::refresh() {
    // Fixed prices leave the cart no type of its own: the selector takes no room.
    if (localSettingOrDefault().priceMode != PriceMode::variable) {
        hide();
    } else if (parentWidget()) {
        show();
    }
    std::weak_ptr<CashierCubit> weak = cubit_;
    selector_->setParams({cubit_->effectivePriceTypeKey(), [weak](const QString& key) {
                              if (auto c = weak.lock(); c && !c->isClosed()) c->updateCartPriceType(key);
                          }});
}

namespace {

// The ticket edge between the lines and the totals, as wide as the panel.
class TicketEdge : public QWidget {
public:
    TicketEdge() {
        setObjectName(QStringLiteral("ticketEdge"));
        setFixedHeight(20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawPixmap(rect(), tintedSvg(QStringLiteral("assets/svg/Subtract.svg"), size()));
    }
};

QWidget* totalsRow(const QString& caption, QLabel* value, const TextStyle& style) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(styledLabel(caption, style));
    layout->addStretch();
    layout->addWidget(value);
    return row;
}

}  // namespace

CartPanel::CartPanel(std::shared_ptr<CashierCubit> cubit, Form form, QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)), form_(form) {
    setObjectName(QStringLiteral("cartPanel"));
    if (form_ == Form::desktop) setFixedWidth(340);
    setStyleSheet(QStringLiteral("#cartPanel { background: %1; border-radius: 16px; }")
                      .arg(cssColor(AppColors::secondaryLight2)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    linesBox_ = new QWidget;
    linesBox_->setObjectName(QStringLiteral("cartLines"));
    linesBox_->setStyleSheet(QStringLiteral("#cartLines { background: transparent; }"));
    linesLayout_ = new QVBoxLayout(linesBox_);
    linesLayout_->setContentsMargins(12, 12, 12, 12);
    linesLayout_->setSpacing(8);
    linesLayout_->addStretch();
    scroll->setWidget(linesBox_);
    column->addWidget(scroll, 1);
    column->addWidget(new TicketEdge);

    auto* totals = new QFrame;
    totals->setObjectName(QStringLiteral("cartTotals"));
    totals->setStyleSheet(QStringLiteral("#cartTotals { background: %1; border-bottom-left-radius: 16px; "
                                         "border-bottom-right-radius: 16px; }")
                              .arg(cssColor(AppColors::white)));
    auto* totalsColumn = new QVBoxLayout(totals);
    totalsColumn->setContentsMargins(16, 14, 16, 16);
    totalsColumn->setSpacing(8);
    totalsColumn->addWidget(new CartInvoicePriceTypeSelector(cubit_));
    count_ = styledLabel({}, TextStyles::medium14());
    totalsColumn->addWidget(totalsRow(t.numberOfProducts, count_, TextStyles::regular14SubText()));
    tax_ = styledLabel({}, TextStyles::medium14());
    taxRow_ = totalsRow(t.tax, tax_, TextStyles::regular14SubText());
    totalsColumn->addWidget(taxRow_);
    auto* separator = new QFrame;
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(AppColors::borders)));
    totalsColumn->addWidget(separator);
    total_ = styledLabel({}, TextStyles::semiBold18());
    totalsColumn->addWidget(totalsRow(t.total, total_, TextStyles::semiBold16()));
    PrimaryButtonParams next;
    next.text = t.continues;
    next.trailingIcon = QStringLiteral("assets/svg/arrow-next.svg");
    const bool desktop = form_ == Form::desktop;
    std::weak_ptr<CashierCubit> weak = cubit_;
    next.onTap = [this, weak, desktop] {
        if (auto c = weak.lock())
            detach(handOffToCheckout(this, c, desktop), QStringLiteral("CashierDesktopCartView.continue"));
    };
    continue_ = new PrimaryButton(next);
    // The arrow is drawn for right-to-left reading; it points onwards in both.
    continue_->trailingIconLabel()->setDirectional(Qt::RightToLeft);
    totalsColumn->addWidget(continue_);
    column->addWidget(totals);
    connect(cubit_.get(), &Cubit::changed, this, &CartPanel::refresh);
    refresh();
}

void CartPanel::refresh() {
    cashier_ui::discardRows(linesLayout_, lines_);
    const std::shared_ptr<CashierCartModel> cart = cubit_->selectedCart();
    std::weak_ptr<CashierCubit> weak = cubit_;
    for (int i = 0; i < cart->items.size(); ++i) {
        auto* line = new ShoppingCartItem(
            cart->items[i],
            [weak, i](qint64 q) {
                if (auto c = weak.lock()) c->updateCartItemQuantity(i, q);
            },
            [weak, i] {
                if (auto c = weak.lock()) c->removeCartItem(i);
            });
        linesLayout_->insertWidget(i, line);
        lines_.append(line);
    }
    count_->setText(QString::number(cart->totalItemsCount()));
    const double tax = cart->getTax();
    tax_->setText(toPrice(tax));
    taxRow_->setVisible(form_ == Form::mobile || tax > 0);
    total_->setText(toPrice(cart->getTotal()));
}

QCoro::Task<> handOffToCheckout(QPointer<QWidget> context, std::shared_ptr<CashierCubit> cubit,
                                bool saveAfter) {
    std::weak_ptr<CashierCubit> weak = cubit;
    // The sold cart is the one handed over, whatever tab is selected later.
    std::shared_ptr<CashierCartModel> sold = cubit->selectedCart();
    RouteCallback onCreateOrder = makeRouteCallback([weak, sold] {
        if (auto c = weak.lock(); c && !c->isClosed()) c->onDone(*sold);
    });
    // The cart object itself, not a copy: what checkout sets on it stays on
    // the open cart when checkout is left without a sale.
    CheckoutRoute route(sold, onCreateOrder);
    try {
        co_await ContextExtentions::push(context, route);
    } catch (const std::exception& e) {
        qCWarning(logFor(QStringLiteral("CashierScreen.checkout"))) << e.what();
    }
    if (!saveAfter || cubit->isClosed()) co_return;
    co_await cubit->saveCarts();
}
