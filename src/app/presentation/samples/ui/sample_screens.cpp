/*
 * Opens the sample views; isMobileView() is asked on each call, so the additions follow the layout
 * in force at that moment.
 */
#include "app/presentation/samples/ui/sample_screens.h"

#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/presentation/samples/screens/additions_screen.h"
#include "app/presentation/samples/widgets/add_service_bottom_sheet.h"
#include "app/navigation/ui/navigation.h"
#include "helper/async.h"
#include "helper/layout_tests.h"

void openAddServiceSheet(QWidget*) {
    showBottomSheet(new AddServiceBottomSheet);
}

void openAdditions(QWidget* context) {
    if (isMobileView()) {
        detach(ContextExtentions::push(context, AdditionsRoute()), QStringLiteral("Samples"));
        return;
    }
    // Reached on the desktop layout only, as the mobile branch returns.
    AdditionsDialog::show(context);
}
