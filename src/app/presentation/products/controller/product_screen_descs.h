#pragma once

#include <optional>

#include "app/presentation/main/controller/screen_desc.h"

// The product details inside the desktop shell.
struct ProductDetailsScreenDesc : ScreenDesc {
    explicit ProductDetailsScreenDesc(qint64 id)
        : ScreenDesc(ScreenKind::productDetails), productId(id) {}
    const qint64 productId;
};

// The product form inside the desktop shell; no id creates a product.
struct ProductFormScreenDesc : ScreenDesc {
    explicit ProductFormScreenDesc(std::optional<qint64> id = std::nullopt)
        : ScreenDesc(ScreenKind::productForm), productId(id) {}
    const std::optional<qint64> productId;
};
