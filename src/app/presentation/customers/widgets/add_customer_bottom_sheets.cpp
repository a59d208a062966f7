/*
 * Offers the add-customer form as a bottom sheet, in a single column. On submit the new customer
 * goes to the caller's callback and the sheet closes itself.
 */
#include "app/presentation/customers/widgets/add_customer_bottom_sheets.h"

#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/dialog_host.h"
#include "app/navigation/ui/navigation.h"

AddCustomerBottomSheets::AddCustomerBottomSheets(std::function<void(const ClientModel&)> onSaved, QWidget* parent)
    : AddCustomerForm({.twoColumns = false,
                       .keepCompanyFields = false,
                       .phoneDigitsOnly = false,
                       .onClose = {},
                       .saveIcon = QStringLiteral("assets/svg/double_save_icon.svg")},
                      parent),
      onSaved_(std::move(onSaved)) {
    setObjectName(QStringLiteral("addCustomerBottomSheets"));
}

void AddCustomerBottomSheets::show(std::function<void(const ClientModel&)> onSaved) {
    showBottomSheet(new AddCustomerBottomSheets(std::move(onSaved)));
}

void AddCustomerBottomSheets::submit(const ClientModel& client) {
    // Reported before closing, while the form and its callback still exist. Closing goes through
    // the navigator if there is one, otherwise through the dialog host's top entry.
    if (onSaved_) onSaved_(client);
    if (ContextExtentions::navigator(this))
        ContextExtentions::pop(this);
    else if (DialogHost* host = DialogHost::instance())
        host->closeTop();
}
