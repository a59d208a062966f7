/*
 * Shows one product's details and turns a press of its button into a cart addition.
 * openProductDetails builds the callback that adds to the cart and picks sheet or dialog form,
 * then show runs the view and waits for it to close. The view itself only emits addPressed; the
 * handler in show either adds the first variable at once or leaves a mark that sends the flow on
 * to the variable chooser. Both routes end in the same callback.
 */
#include "app/presentation/cashier/widgets/product_details_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/cashier/controller/cashier_cubit.h"
#include "app/presentation/cashier/dialogs/select_variable_dialog.h"
#include "app/presentation/cashier/widgets/products_grid_view.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

// The argument is moved into product_, so the body reads product_ alone; `product` is moved-from
// by then.
ProductDetailsDialog::ProductDetailsDialog(ProductModel product, bool sheet, QWidget* parent)
    : QFrame(parent), product_(std::move(product)) {
    setObjectName(QStringLiteral("productDetailsDialog"));
    const int windowWidth = layoutWindowSize().width();
    // Half the window but at least 500: a 1280 window gives 640, a 900 one gives 500 rather than
    // 450. A sheet gets no fixed width here.
    if (!sheet) setFixedWidth(std::max(500, windowWidth / 2));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    column->addLayout(productDialogTitleRow(this, t.productDetails, sheet));

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("detailsCard"));
    card->setStyleSheet(QStringLiteral("#detailsCard { background: %1; border-radius: 12px; }")
                            .arg(cssColor(AppColors::secondaryLight2)));
    auto* cardColumn = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    auto* picture = new PlainLabel;
    picture->setFixedSize(sheet ? QSize(54, 54) : QSize(107, 71));
    picture->setPixmap(productPlaceholderPixmap(picture->size()));
    top->addWidget(picture);
    auto* names = new QVBoxLayout;
    names->addWidget(styledLabel(product_.name(), TextStyles::semiBold16()));
    // The literal text "null" counts as no description, as an empty one does.
    if (!product_.description.isEmpty() && product_.description != QStringLiteral("null"))
        names->addWidget(styledLabel(product_.description, TextStyles::regular14SubText()));
    top->addLayout(names, 1);
    cardColumn->addLayout(top);
    if (!sheet) {
        // Fixed Arabic captions, as the till's printed facts read; the flag is a
        // word of the interface language.
        const QStringList lines{
            QStringLiteral("منتج رقم: %1").arg(product_.id),
            QStringLiteral("ضريبة: %1 %").arg(figureText(product_.tax, Figure::plain)),
            QStringLiteral("ضريبة التابغ: %1")
                .arg(product_.isTobaccoTaxable ? t.productsPageYes : t.productsPageNo)};
        for (const QString& line : lines) {
            QLabel* label = styledLabel(line, TextStyles::regular14());
            facts_ << label;
            cardColumn->addWidget(label);
        }
    }
    column->addWidget(card);
    PrimaryButtonParams button;
    button.text = product_.isMultivariate ? t.selectVariable : t.addToCart;
    button.leadingIcon = QStringLiteral("assets/svg/shopping-cart_icon.svg");
    if (sheet) button.backgroundColor = AppColors::secondary;
    button.onTap = [this] { emit addPressed(); };
    button_ = new PrimaryButton(button);
    column->addWidget(button_);
}

QCoro::Task<> ProductDetailsDialog::show(const QWidget* context, ProductModel product,
                                         AddVariableCallback onAdd, QString priceTypeKey, bool sheet) {
    // The handler below and this coroutine share `next` by shared_ptr, so it can still be read
    // after the view has closed.
    auto* view = new ProductDetailsDialog(product, sheet);
    // What the button decided, acted on once the view has closed.
    auto next = std::make_shared<int>(0);
    QObject::connect(view, &ProductDetailsDialog::addPressed, view, [view, next, product, onAdd] {
        // Tested before isMultivariate, so a multivariate product without variables gets the
        // warning and not an empty chooser; it also keeps front() below off an empty list.
        if (product.vars.isEmpty()) {
            setWarningMassage(t.productHasNoVariables);
        } else if (product.isMultivariate) {
            *next = 1;
        } else if (onAdd) {
            onAdd(product.vars.front(), 1);
        }
        // Runs after all the branches, so the warning closes the view too.
        popDialog(view);
    });
    // The caller's widget may be destroyed while the coroutine is suspended; the QPointer then
    // reads null instead of dangling.
    QPointer<const QWidget> keep(context);
    co_await showSheetOrDialog(view, sheet);
    if (*next != 1) co_return;
    std::optional<VariableChoice> choice =
        co_await SelectVariableDialog::show(keep, product, priceTypeKey);
    // An empty choice adds nothing.
    if (choice && onAdd) onAdd(choice->first, choice->second);
}

QCoro::Task<> openProductDetails(QPointer<QWidget> context, std::shared_ptr<CashierCubit> cubit,
                                 ProductModel product) {
    AddVariableCallback add = [cubit, product](const ProductVariableModel& v, qint64 q) {
        // The captured shared_ptr keeps the cubit alive while the dialogs are open, but it may
        // have been closed meanwhile, and then the addition is dropped.
        if (!cubit->isClosed()) cubit->addVarToCartItem(product, v, q);
    };
    // Read before the first dialog opens, so the chooser gets the price type in effect at that
    // moment.
    const QString key = cubit->effectivePriceTypeKey();
    co_await ProductDetailsDialog::show(context, product, add, key, isMobileView());
}
