/*
 * Turns a screen description into a newly built product widget, downcasting to the
 * product-specific type where an id is carried; a details request without that type throws
 * RouteError.
 */
#include "app/presentation/products/screens/product_screens.h"

#include "app/presentation/products/controller/product_screen_descs.h"
#include "app/presentation/products/screens/product_details_screen.h"
#include "app/presentation/products/screens/product_form_screen.h"
#include "app/presentation/products/screens/products_screen.h"
#include "app/navigation/route_args.h"

QWidget* buildProductsScreen(const ScreenDesc&) {
    return new ProductsScreen;
}

QWidget* buildProductDetailsScreen(const ScreenDesc& desc) {
    auto* details = dynamic_cast<const ProductDetailsScreenDesc*>(&desc);
    if (!details) throw RouteError("The product details need a product id");
    return new ProductDetailsScreen(details->productId);
}

QWidget* buildProductFormScreen(const ScreenDesc& desc) {
    auto* form = dynamic_cast<const ProductFormScreenDesc*>(&desc);
    // Unlike the details screen, a failed cast is accepted here: it gives std::nullopt, so the
    // form opens without an existing product.
    return new ProductFormScreen(form ? form->productId : std::nullopt);
}
