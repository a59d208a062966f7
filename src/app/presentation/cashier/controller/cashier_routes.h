/*
 * Carries the cashier controller to the shopping cart page inside the route's argument record, by
 * shared pointer, so the same object stays alive there.
 */
#pragma once

#include <memory>

#include "app/navigation/routes.h"

// A forward declaration is enough here, since shared_ptr can hold an incomplete type.
class CashierCubit;

// The phone form's shopping cart works on the cashier screen's controller.
struct ShoppingCartRouteArgs : ArgsRecord<ShoppingCartRouteArgs> {
    static constexpr const char* kName = "ShoppingCartRouteArgs";
    explicit ShoppingCartRouteArgs(std::shared_ptr<CashierCubit> c = {}) : cubit(std::move(c)) {}
    std::shared_ptr<CashierCubit> cubit;

    auto fields() const { return std::tuple{ArgField<std::shared_ptr<CashierCubit>>{"cubit", cubit}}; }
};

struct ShoppingCartRoute : PageRoute {
    explicit ShoppingCartRoute(std::shared_ptr<CashierCubit> cubit)
        : PageRoute{QStringLiteral("ShoppingCartRoute"),
                    std::make_shared<ShoppingCartRouteArgs>(std::move(cubit)), {}, {}} {}
};
