#include "app/presentation/cashier/widgets/redraw.h"
#include "app/presentation/cashier/widgets/super_market_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/cashier/controller/cashier_cubit.h"
#include "app/presentation/cashier/widgets/cart_views.h"
#include "app/presentation/cashier/widgets/products_grid_view.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

namespace {

constexpr int kColumns = 6;

QCoro::Task<std::vector<ProductModel>> findForPickList(std::weak_ptr<CashierCubit> weak, QString text) {
    auto cubit = weak.lock();
    if (!cubit) co_return {};
    QList<ProductModel> found = co_await cubit->findProducts(std::move(text));
    co_return std::vector<ProductModel>(found.begin(), found.end());
}


}  // namespace

SuperMarketDesktopView::SuperMarketDesktopView(std::shared_ptr<CashierCubit> cubit, QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("superMarketView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* upper = new QFrame;
    upper->setObjectName(QStringLiteral("superMarketUpper"));
    upper->setStyleSheet(QStringLiteral("#superMarketUpper { background: %1; border-radius: 16px; border: 1px solid %2; }")
                             .arg(cssColor(AppColors::secondaryLight2), cssColor(AppColors::borders)));
    auto* upperColumn = new QVBoxLayout(upper);
    upperColumn->setContentsMargins(16, 16, 16, 16);
    upperColumn->setSpacing(12);
    upperColumn->addWidget(styledLabel(t.invoiceProducts, TextStyles::semiBold18()));
    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    std::weak_ptr<CashierCubit> weak = cubit_;
    CustomMultiSelectDropListParams<ProductModel> nameParams;
    nameParams.hint = t.searchByProductName;
    nameParams.maxSelection = 1;
    nameParams.itemLabel = [](const ProductModel& p) { return p.name(); };
    nameParams.itemKey = [](const ProductModel& p) { return QVariant(p.id); };
    nameParams.onSearch = [weak](QString text) -> QCoro::Task<std::vector<ProductModel>> {
        return findForPickList(weak, std::move(text));
    };
    nameParams.onChanged = [this, weak](const std::vector<ProductModel>& picked) {
        auto c = weak.lock();
        if (!c || picked.empty()) return;
        addProductFromTile(this, c, picked.front());
        // The field is ready for the next product once this pick is done.
        QPointer<SuperMarketDesktopView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->name_->setInitialSelectedItems(std::vector<ProductModel>{});
        });
    };
    name_ = new CustomMultiSelectDropList<ProductModel>(nameParams);
    // No caption: the hint names the field, as on the barcode field beside it.
    if (name_->labelWidget()) name_->labelWidget()->hide();
    fields->addWidget(name_, 1, Qt::AlignTop);
    CustomTextFormFieldParams barcodeParams;
    barcodeParams.hint = t.searchByBarcode;
    barcodeParams.controller = &cubit_->searchText();
    barcodeParams.onChanged = [weak](const QString& text) {
        if (auto c = weak.lock()) detach(c->searchProducts(text), QStringLiteral("SuperMarketDesktopView.search"));
    };
    barcode_ = new CustomTextFormField(barcodeParams);
    barcode_->setObjectName(QStringLiteral("superMarketBarcode"));
    fields->addWidget(barcode_, 1, Qt::AlignTop);
    upperColumn->addLayout(fields);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    table_ = new QWidget;
    table_->setObjectName(QStringLiteral("superMarketTable"));
    table_->setStyleSheet(QStringLiteral("#superMarketTable { background: transparent; }"));
    auto* tableColumn = new QVBoxLayout(table_);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    // Header and lines share one grid, so their columns line up.
    grid_ = new QGridLayout;
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(8);
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("superMarketHeader"));
    header->setFixedHeight(50);
    header->setStyleSheet(QStringLiteral("#superMarketHeader { background: %1; border-radius: 8px; }")
                              .arg(cssColor(AppColors::primaryLight)));
    grid_->addWidget(header, 0, 0, 1, kColumns);
    const QStringList captions{t.barcode, t.productName, t.unitPrice, t.quantity, t.total};
    for (int i = 0; i < captions.size(); ++i) {
        QLabel* caption = styledLabel(captions[i], TextStyles::medium14());
        caption->setContentsMargins(i == 0 ? 12 : 0, 0, i == 0 ? 12 : 0, 0);
        grid_->addWidget(caption, 0, i);
    }
    for (int i = 0; i < kColumns; ++i) grid_->setColumnStretch(i, i == 1 ? 3 : i == kColumns - 1 ? 0 : 2);
    tableColumn->addLayout(grid_);
    tableColumn->addStretch();
    scroll->setWidget(table_);
    upperColumn->addWidget(scroll, 1);
    column->addWidget(upper, 1);

    auto* bottom = new QFrame;
    bottom->setObjectName(QStringLiteral("superMarketBottom"));
    bottom->setStyleSheet(QStringLiteral("#superMarketBottom { background: %1; border-radius: 16px; border: 1px solid %2; }")
                              .arg(cssColor(AppColors::secondaryLight2), cssColor(AppColors::borders)));
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 12, 16, 12);
    PrimaryButtonParams next;
    next.text = t.continues;
    next.trailingIcon = QStringLiteral("assets/svg/arrow-next.svg");
    next.width = std::max(250, layoutWindowSize().width() / 4);
    next.onTap = [this, weak] {
        auto c = weak.lock();
        if (!c) return;
        if (c->selectedCart()->items.isEmpty()) {
            setWarningMassage(t.theCartIsEmptyPleaseAddProducts);
            return;
        }
        detach(handOffToCheckout(this, c, true), QStringLiteral("SuperMarketDesktopView.continue"));
    };
    continue_ = new PrimaryButton(next);
    // The arrow is drawn for right-to-left reading; it points onwards in both.
    continue_->trailingIconLabel()->setDirectional(Qt::RightToLeft);
    bottomRow->addWidget(continue_);
    bottomRow->addStretch();
    bottomRow->addWidget(styledLabel(t.total + QStringLiteral(": "), TextStyles::semiBold18()));
    total_ = styledLabel({}, TextStyles::semiBold18());
    bottomRow->addWidget(total_);
    column->addWidget(bottom);

    connect(cubit_.get(), &Cubit::changed, this, &SuperMarketDesktopView::refresh);
    connect(cubit_.get(), &CashierCubit::keySearchStarted, this, [this] { scanPending_ = true; });
    connect(cubit_.get(), &CashierCubit::productsLoaded, this,
            [this](bool fresh, int) { onProductsLoaded(fresh); });
    refresh();
}

void SuperMarketDesktopView::onProductsLoaded(bool fresh) {
    if (!scanPending_ || !fresh) return;
    scanPending_ = false;
    const QString code = cubit_->lastSearch();
    for (const ProductModel& product : cubit_->products()) {
        if (!code.isEmpty() && product.barcode == code) {
            cubit_->searchText().clear();
            addProductFromTile(this, cubit_, product);
            return;
        }
    }
    setWarningMassage(t.barcodeNotRecognized);
}

void SuperMarketDesktopView::refresh() {
    cashier_ui::discardRows(grid_, lineWidgets_);
    const auto cart = cubit_->selectedCart();
    std::weak_ptr<CashierCubit> weak = cubit_;
    rows_ = int(cart->items.size());
    for (int i = 0; i < cart->items.size(); ++i) {
        const CashierCartItem& line = cart->items[i];
        const int at = i + 1;
        auto place = [this](QWidget* w, int r, int col, Qt::Alignment a = {}) {
            grid_->addWidget(w, r, col, a);
            lineWidgets_.append(w);
        };
        const double unit = line.priceTypeKey ? line.price().totalPrice : 0;
        QLabel* barcode = styledLabel(line.product.barcode, TextStyles::regular14());
        barcode->setContentsMargins(12, 0, 12, 0);
        place(barcode, at, 0);
        auto* name = new ElidedLabel(line.name());
        styleLabel(name, TextStyles::medium14());
        alignToStart(name);
        place(name, at, 1);
        place(new PriceWithMoneyLogo({unit, TextStyles::regular14()}), at, 2, Qt::AlignLeading);
        place(new UpdateCounter({[weak, i](Num n) {
                                                if (auto c = weak.lock()) c->updateCartItemQuantity(i, qint64(n.toDouble()));
                                            },
                                            Num(line.quantity), cashier_ui::stockLimit(line.variable), 1}),
              at, 3, Qt::AlignLeading);
        place(new PriceWithMoneyLogo({line.total(), TextStyles::medium14()}), at, 4, Qt::AlignLeading);
        auto* remove = new CustomIcon({[weak, i] {
                                           if (auto c = weak.lock()) c->removeCartItem(i);
                                       },
                                       QStringLiteral("assets/svg/delete_icon.svg"), AppColors::danger, 22});
        place(remove, at, 5, Qt::AlignLeading);
    }
    total_->setText(toPrice(cart->getTotal()));
}
