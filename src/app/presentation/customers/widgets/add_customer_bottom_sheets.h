#pragma once

#include <functional>

#include "app/presentation/customers/widgets/add_customer_form.h"

// The add-customer form in the phone sheet: one column, the company fields
// rebuilt on each switch. It hands over a record with id -1; storing it is
// the caller's.
class AddCustomerBottomSheets : public AddCustomerForm {
    Q_OBJECT
public:
    explicit AddCustomerBottomSheets(std::function<void(const ClientModel&)> onSaved, QWidget* parent = nullptr);
    static void show(std::function<void(const ClientModel&)> onSaved);

protected:
    void submit(const ClientModel& client) override;

private:
    std::function<void(const ClientModel&)> onSaved_;
};
