#pragma once

#include <QWidget>
#include <functional>

#include "app/presentation/customers/widgets/add_customer_form.h"

class PrimaryButton;

// Half the window, but at least 500 (and at most the window), frame included.
int customerDialogContentWidth();
// The full-width Save at the foot of a customer form.
PrimaryButton* customerSaveButton(std::function<void()> onTap);
// Fits the open dialog around a form whose height changed.
void refitCustomerDialog(QWidget* content);

// The add-customer form in the desktop dialog: two columns, the company
// fields hidden (keeping what was typed) while the customer is an
// individual, the phone kept to digits and "+", and a close icon.
class AddCustomerDialog : public AddCustomerForm {
    Q_OBJECT
public:
    using OnSaved = std::function<void(const ClientModel&)>;
    // Opens the dialog over the context's window; a tap outside or the close
    // icon closes it without calling onSaved.
    static void show(QWidget* context, OnSaved onSaved);

    explicit AddCustomerDialog(OnSaved onSaved, QWidget* parent = nullptr);

protected:
    void submit(const ClientModel& client) override;
    void heightMayHaveChanged() override;

private:
    OnSaved onSaved_;
    bool saved_ = false;
};
