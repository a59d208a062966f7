#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/models/client_model.h"

class CustomRadioButtons;
class FormValidator;
class PrimaryButton;
class QVBoxLayout;

// The quick customer form of the mobile layouts. It hands over a record with
// id -1; storing it is the caller's.
class AddCustomerBottomSheets : public QWidget {
    Q_OBJECT
public:
    explicit AddCustomerBottomSheets(std::function<void(const ClientModel&)> onSaved, QWidget* parent = nullptr);
    static void show(std::function<void(const ClientModel&)> onSaved);

    const ClientModel& pending() const { return client_; }
    CustomRadioButtons* typeButtons() const { return type_; }
    CustomTextFormField* nameField() const { return name_; }
    CustomTextFormField* phoneField() const { return phone_; }
    CustomTextFormField* addressField() const { return address_; }
    // None while the customer is an individual.
    CustomTextFormField* commercialField() const { return commercial_; }
    CustomTextFormField* taxField() const { return tax_; }
    PrimaryButton* saveButton() const { return save_; }
    void save();

private:
    void setType(ClientTypeEnum type);
    void buildCompanyFields();
    CustomTextFormField* field(const QString& label, const QString& required, const QString& value,
                               std::function<void(const QString&)> store);

    std::function<void(const ClientModel&)> onSaved_;
    ClientModel client_;
    FormValidator* form_;
    QVBoxLayout* fields_;
    CustomRadioButtons* type_;
    CustomTextFormField* name_;
    CustomTextFormField* phone_;
    CustomTextFormField* address_;
    QPointer<CustomTextFormField> commercial_;
    QPointer<CustomTextFormField> tax_;
    PrimaryButton* save_;
};
