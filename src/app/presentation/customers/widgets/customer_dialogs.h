#pragma once

#include <QWidget>
#include <memory>

#include "app/models/client_model.h"

class CustomRadioButtons;
class CustomTextFormField;
class CustomersCubit;
class FormValidator;
class PrimaryButton;
class QLabel;

// "---" for a customer's missing or empty value, as the table and the
// details show it.
QString customerValueOrDash(const std::optional<QString>& value);
QString customerTypeLabel(ClientTypeEnum type);

// Read-only details of one customer, with a button into the editor.
class CustomerDetailsDialog : public QWidget {
    Q_OBJECT
public:
    static void show(QWidget* context, ClientModel customer, std::shared_ptr<CustomersCubit> controller);
    CustomerDetailsDialog(ClientModel customer, std::shared_ptr<CustomersCubit> controller,
                          QWidget* parent = nullptr);
    PrimaryButton* editButton() const { return edit_; }
    // The value label under a caption, by the caption's text.
    QLabel* valueOf(const QString& caption) const;

private:
    ClientModel customer_;
    std::shared_ptr<CustomersCubit> controller_;
    PrimaryButton* edit_;
};

// Edits the name, phone, address and type of one customer.
class CustomerDataEditor : public QWidget {
    Q_OBJECT
public:
    static void show(QWidget* context, ClientModel customer, std::shared_ptr<CustomersCubit> controller);
    CustomerDataEditor(ClientModel customer, std::shared_ptr<CustomersCubit> controller,
                       QWidget* parent = nullptr);

    CustomRadioButtons* typeButtons() const { return type_; }
    CustomTextFormField* nameField() const { return name_; }
    CustomTextFormField* phoneField() const { return phone_; }
    CustomTextFormField* addressField() const { return address_; }
    PrimaryButton* saveButton() const { return save_; }
    // The record Save would hand over.
    ClientModel edited() const;
    void save();

private:
    ClientModel customer_;
    std::shared_ptr<CustomersCubit> controller_;
    FormValidator* form_;
    CustomRadioButtons* type_;
    CustomTextFormField* name_;
    CustomTextFormField* phone_;
    CustomTextFormField* address_;
    PrimaryButton* save_;
    bool saving_ = false;
};
