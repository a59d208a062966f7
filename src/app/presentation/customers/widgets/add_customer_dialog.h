#pragma once

#include <QWidget>
#include <functional>

#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/models/client_model.h"

class CustomIcon;
class QGridLayout;
class CustomRadioButtons;
class PrimaryButton;

// What the customer forms share: a field passes with at least one character
// (a blank counts), and a phone keeps only the digits 0-9 and "+".
FieldValidator customerFieldRequired(const QString& message);
InputFilter phoneCharactersOnly();
// Half the window, but at least 500 (and at most the window), frame included.
int customerDialogContentWidth();
// Two equal columns, so a field left out leaves its share empty.
QGridLayout* customerFormGrid(int rowSpacing = 12);
// The full-width Save at the foot of a customer form.
PrimaryButton* customerSaveButton(std::function<void()> onTap);
// Fits the open dialog around a form whose height changed.
void refitCustomerDialog(QWidget* content);

// The desktop form for a new customer (individual or company). It stores
// nothing itself: a valid form hands the filled record to whoever opened it.
class AddCustomerDialog : public QWidget {
    Q_OBJECT
public:
    using OnSaved = std::function<void(const ClientModel&)>;
    // Opens the dialog over the context's window; a tap outside or the close
    // icon closes it without calling onSaved.
    static void show(QWidget* context, OnSaved onSaved);

    explicit AddCustomerDialog(OnSaved onSaved, QWidget* parent = nullptr);

    const ClientModel& pending() const { return client_; }
    CustomRadioButtons* typeButtons() const { return type_; }
    CustomTextFormField* nameField() const { return name_; }
    CustomTextFormField* phoneField() const { return phone_; }
    CustomTextFormField* addressField() const { return address_; }
    CustomTextFormField* commercialField() const { return commercial_; }
    CustomTextFormField* taxField() const { return tax_; }
    PrimaryButton* saveButton() const { return save_; }
    CustomIcon* closeIcon() const { return close_; }
    FormValidator* form() const { return form_; }
    void save();

private:
    void setType(ClientTypeEnum type);
    CustomTextFormField* field(const QString& label, const QString& requiredMessage,
                               std::function<void(const QString&)> store,
                               QList<InputFilter> filters = {});

    OnSaved onSaved_;
    ClientModel client_;
    FormValidator* form_;
    CustomRadioButtons* type_;
    CustomTextFormField* name_;
    CustomTextFormField* phone_;
    CustomTextFormField* address_;
    CustomTextFormField* commercial_;
    CustomTextFormField* tax_;
    PrimaryButton* save_;
    CustomIcon* close_;
    bool saved_ = false;
};
