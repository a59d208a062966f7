#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/models/client_model.h"

class CustomIcon;
class CustomRadioButtons;
class PrimaryButton;
class QGridLayout;
class QVBoxLayout;

// What the customer forms share: a field passes with at least one character
// (a blank counts), and a phone keeps only the digits 0-9 and "+".
FieldValidator customerFieldRequired(const QString& message);
InputFilter phoneCharactersOnly();
// Two equal columns, so a field left out leaves its share empty.
QGridLayout* customerFormGrid(int rowSpacing = 12);

// How a host shows the add-customer form; the phone sheet and the desktop
// dialog each keep the ways their users already know.
struct AddCustomerFormOptions {
    // Two equal columns (wide windows) rather than one.
    bool twoColumns = false;
    // While the customer is an individual the company fields are hidden with
    // what was typed in them; otherwise they are removed and come back empty,
    // the kept values shown as hints.
    bool keepCompanyFields = false;
    // The phone field keeps only the digits 0-9 and "+".
    bool phoneDigitsOnly = false;
    // Set: a close icon beside the title calls it.
    std::function<void()> onClose{};
    QString saveIcon = QStringLiteral("assets/svg/double_save_icon.svg");
};

// The form for a new customer (individual or company). It stores nothing
// itself: a valid form hands the record, id -1, to its host's submit().
class AddCustomerForm : public QWidget {
    Q_OBJECT
public:
    explicit AddCustomerForm(AddCustomerFormOptions options, QWidget* parent = nullptr);

    const ClientModel& pending() const { return client_; }
    CustomRadioButtons* typeButtons() const { return type_; }
    CustomTextFormField* nameField() const { return name_; }
    CustomTextFormField* phoneField() const { return phone_; }
    CustomTextFormField* addressField() const { return address_; }
    // None while the customer is an individual, unless the fields are kept.
    CustomTextFormField* commercialField() const { return commercial_; }
    CustomTextFormField* taxField() const { return tax_; }
    PrimaryButton* saveButton() const { return save_; }
    // None unless the host gave onClose.
    CustomIcon* closeIcon() const { return close_; }
    FormValidator* form() const { return form_; }
    // Checks every shown field; a failure turns on checking as typed. A
    // phone that is already another customer's is named under its field and
    // nothing is handed over (the customers are keyed by phone).
    void save();

protected:
    // A valid form's record; closing is the host's.
    virtual void submit(const ClientModel& client) = 0;
    // Fields or error lines came or went, so the form's height may differ.
    virtual void heightMayHaveChanged() {}

private:
    static QCoro::Task<> checkPhone(QPointer<AddCustomerForm> form, ClientModel client);
    void phoneChecked(const ClientModel& checked, bool taken);
    void setType(ClientTypeEnum type);
    void buildCompanyFields();
    void place(CustomTextFormField* field, int index);
    CustomTextFormField* field(const QString& label, const QString& requiredMessage, const QString& value,
                               std::function<void(const QString&)> store, QList<InputFilter> filters = {});

    AddCustomerFormOptions options_;
    ClientModel client_;
    FormValidator* form_;
    // A save waits for the stored customers' answer about the phone.
    bool checkingPhone_ = false;
    QVBoxLayout* column_ = nullptr;
    QGridLayout* grid_ = nullptr;
    CustomRadioButtons* type_;
    CustomTextFormField* name_;
    CustomTextFormField* phone_ = nullptr;
    CustomTextFormField* address_;
    QPointer<CustomTextFormField> commercial_;
    QPointer<CustomTextFormField> tax_;
    PrimaryButton* save_;
    CustomIcon* close_ = nullptr;
};
