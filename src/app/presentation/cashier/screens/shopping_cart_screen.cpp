/*
 * Hosts the mobile form of CartPanel under an app bar and passes it the caller's cubit; the panel
 * follows the cubit's signals itself, so the screen needs no refresh of its own.
 */
#include "app/presentation/cashier/screens/shopping_cart_screen.h"

#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/presentation/cashier/controller/cashier_cubit.h"
#include "app/presentation/cashier/widgets/cart_views.h"
#include "app/navigation/ui/page_leaving.h"

ShoppingCartScreen::ShoppingCartScreen(std::shared_ptr<CashierCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("shoppingCartScreen"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    // The mobile form leaves the width to the layout and keeps the tax row even at zero tax; the
    // desktop form is fixed at 340 px.
    panel_ = new CartPanel(cubit_, CartPanel::Form::mobile);
    column->addWidget(panel_, 1);
    CustomScaffoldParams params;
    params.appBar = new CustomAppBar(t.shoppingCart);
    params.body = body;
    params.backgroundColor = AppColors::bg;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CustomScaffold(params));
    // The desktop cashier shows the cart beside its products.
    leaveOnDesktopLayout(this);
}
