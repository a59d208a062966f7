#include "app/presentation/customers/widgets/add_customer_dialog.h"

#include "helper/logging.h"

void AddCustomerDialog::show(QWidget*, OnSaved) {
    qCWarning(logFor(QStringLiteral("AddCustomerDialog"))) << "the customer form is not available yet";
}
