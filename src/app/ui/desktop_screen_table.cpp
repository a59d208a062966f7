// The shell's table of desktop screens. Declared in the shell's own header
// (desktop_screens.h) and filled here, above every feature, so that the
// shell never includes the features it shows.
#include "app/presentation/main/ui/desktop_screens.h"

#include <map>

#include "app/presentation/printers/screens/printers/printers_screen.h"
#include "app/presentation/products/screens/product_screens.h"
#include "app/presentation/settings/screens/setting_screen.h"
#include "app/presentation/sync/screens/sync_data_screen.h"
#include "app/ui/app_feature_pages.h"

namespace {

// Built on the first call, so a registration made while other files' statics are still being set
// up finds a finished table. allFeaturePages() must not call back into this function, because the
// static is not ready until the lambda returns.
std::map<ScreenKind, DesktopScreenBuilder>& table() {
    static std::map<ScreenKind, DesktopScreenBuilder> builders = [] {
        std::map<ScreenKind, DesktopScreenBuilder> b{
            {ScreenKind::syncData, [](const ScreenDesc&) -> QWidget* { return new SyncDataScreen; }},
            {ScreenKind::printers, buildPrintersScreen},
            {ScreenKind::addPrinter, buildAddPrinterScreen},
            {ScreenKind::products, buildProductsScreen},
            {ScreenKind::productDetails, buildProductDetailsScreen},
            {ScreenKind::productForm, buildProductFormScreen},
            {ScreenKind::setting, [](const ScreenDesc&) -> QWidget* { return new SettingScreen; }},
        };
        // Runs after the fixed entries and assigns by key: a feature that names a kind already
        // listed replaces its builder, and of two features with the same kind the later one wins.
        for (const auto& feature : allFeaturePages())
            for (const auto& [kind, builder] : feature.desktopScreens) b[kind] = builder;
        return b;
    }();
    return builders;
}

}  // namespace

// Replaces the builder of a kind that already has one.
void registerDesktopScreen(ScreenKind kind, DesktopScreenBuilder builder) {
    table()[kind] = std::move(builder);
}

QWidget* buildDesktopScreen(const ScreenDesc& desc) {
    const auto it = table().find(desc.kind);
    // An empty builder counts as no screen, the same rule as hasDesktopScreen.
    if (it == table().end() || !it->second) return nullptr;
    return it->second(desc);
}

bool hasDesktopScreen(ScreenKind kind) {
    const auto it = table().find(kind);
    return it != table().end() && it->second;
}
