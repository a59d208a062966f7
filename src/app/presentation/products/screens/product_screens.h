#pragma once

#include "app/presentation/main/controller/screen_desc.h"

class QWidget;

// Builders of the product screens for the desktop shell's screen stack.
// ScreenKind::products, ScreenKind::productDetails (a ProductDetailsScreenDesc)
// and ScreenKind::productForm (a ProductFormScreenDesc, or none for a new one).
QWidget* buildProductsScreen(const ScreenDesc& desc);
QWidget* buildProductDetailsScreen(const ScreenDesc& desc);
QWidget* buildProductFormScreen(const ScreenDesc& desc);
