/*
 * Registers the sample screens as builders, keyed by route name and number or by desktop screen
 * kind. The builders make a new widget on each call, so two openings of a screen don't share one.
 */
#include "app/presentation/samples/controller/tables_cubit.h"
#include "app/presentation/samples/screens/additions_screen.h"
#include "app/presentation/samples/screens/returns_screen.h"
#include "app/presentation/samples/screens/tables_screen.h"
#include "app/presentation/main/ui/feature_pages.h"
#include "app/navigation/ui/own_controller_page.h"

FeaturePages samplesFeaturePages() {
    FeaturePages pages;
    pages.routes = {
        {10, QStringLiteral("ReturnsRoute"), false,
         [](const PageRoute&) -> QWidget* { return new ReturnsScreen; }},
        {14, QStringLiteral("ReturnDetailsRoute"), false,
         [](const PageRoute&) -> QWidget* { return new ReturnDetailsScreen; }},
        {17, QStringLiteral("TablesRoute"), false,
         [](const PageRoute&) -> QWidget* {
             // A new controller with every tables route, closed with it.
             return new OwnControllerPage<TablesCubit>(
                 std::make_shared<TablesCubit>(), nullptr,
                 [](std::shared_ptr<TablesCubit> c) -> QWidget* {
                     // Moves the pointer on into the screen, which keeps it as its own share.
                     return new TablesScreen(std::move(c));
                 });
         }},
        {22, QStringLiteral("AdditionsRoute"), false,
         [](const PageRoute&) -> QWidget* { return new AdditionsScreen; }},
    };
    // Return details is listed here as well as among the routes, since ReturnsScreen hands
    // openScreen both forms.
    pages.desktopScreens = {
        {ScreenKind::returnDetails,
         [](const ScreenDesc&) -> QWidget* { return new ReturnDetailsScreen; }},
    };
    return pages;
}
