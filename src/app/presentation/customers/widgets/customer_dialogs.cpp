/*
 * Builds two dialogs for an existing customer: a read-only list of its values, and an editor for
 * name, phone, address and type. The details dialog's edit button closes it and opens the editor
 * with the same record and controller. The editor's save() validates, hands the old and the edited
 * record to the controller and closes without waiting for the result. Each dialog holds its own
 * copy of the customer, so typing changes nothing outside until save() runs.
 */
#include "app/presentation/customers/widgets/customer_dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/customers/controller/customers_cubit.h"
#include "app/presentation/customers/widgets/add_customer_dialog.h"
#include "helper/async.h"

QString customerValueOrDash(const std::optional<QString>& value) {
    if (!value || value->isEmpty()) return QStringLiteral("---");
    return *value;
}

QString customerTypeLabel(ClientTypeEnum type) {
    return type == ClientTypeEnum::company ? t.company : t.individual;
}

namespace {

QCoro::Task<> customerDialogsShowDialog(QWidget* content) { co_await showCustomAlertDialog(content); }

// The task is detached, not awaited, so the caller goes on while the dialog is up. The width is
// set once, from the window's size at that moment.
void open(QWidget* content, const QString& source) {
    content->setFixedWidth(customerDialogContentWidth());
    detach(customerDialogsShowDialog(content), source);
}

// An empty text is no value: the table's key must never hold a made-up
// placeholder, and two customers without a phone must both fit.
std::optional<QString> valueOrNone(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

// ---- CustomerDetailsDialog ----

void CustomerDetailsDialog::show(QWidget*, ClientModel customer,
                                 std::shared_ptr<CustomersCubit> controller) {
    open(new CustomerDetailsDialog(std::move(customer), std::move(controller)),
         QStringLiteral("CustomerDetailsDialog"));
}

CustomerDetailsDialog::CustomerDetailsDialog(ClientModel customer,
                                             std::shared_ptr<CustomersCubit> controller,
                                             QWidget* parent)
    : QWidget(parent), customer_(std::move(customer)), controller_(std::move(controller)) {
    setObjectName(QStringLiteral("customerDetailsDialog"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(styledLabel(t.customerDetails, TextStyles::bold16Primary()));
    col->addSpacing(20);

    // The order here is the order on screen, two to a row: name and type share row 0, and the
    // address, entry 5, lands in row 2, column 1.
    const QList<std::pair<QString, QString>> entries{
        {t.customerName, customer_.name},
        {t.customerType, customerTypeLabel(customer_.type)},
        {t.commercialRecord, customerValueOrDash(customer_.commercialNumber)},
        {t.taxNumber, customerValueOrDash(customer_.taxNumber)},
        {t.phoneNumber, customerValueOrDash(customer_.phone)},
        {t.address, customerValueOrDash(customer_.address)},
    };
    auto* grid = customerFormGrid(16);
    for (int i = 0; i < entries.size(); ++i) {
        auto* cell = new QWidget;
        auto* cellCol = new QVBoxLayout(cell);
        cellCol->setContentsMargins(0, 0, 0, 0);
        cellCol->setSpacing(4);
        auto* caption = styledLabel(entries[i].first, TextStyles::regular14SubText());
        caption->setObjectName(QStringLiteral("detailCaption"));
        auto* value = styledLabel(entries[i].second, TextStyles::semiBold14Primary());
        value->setObjectName(QStringLiteral("detailValue"));
        // A long value, such as an address, grows downwards instead of pushing its column wider.
        value->setWordWrap(true);
        // Ties the value to its caption; valueOf() searches by this property, since all value
        // labels share one object name.
        value->setProperty("caption", entries[i].first);
        cellCol->addWidget(caption);
        cellCol->addWidget(value);
        grid->addWidget(cell, i / 2, i % 2);
    }
    col->addLayout(grid);
    col->addSpacing(24);

    edit_ = new PrimaryButton({.text = t.main.edit,
                               .height = 48,
                               .onTap =
                                   [this] {
                                       // The record and the controller are copied before the
                                       // dialog closes, so opening the editor no longer depends on
                                       // this dialog or its members.
                                       const ClientModel customer = customer_;
                                       const auto controller = controller_;
                                       popDialog(this);
                                       // The null widget is fine here: show() does not use its
                                       // first argument.
                                       CustomerDataEditor::show(nullptr, customer, controller);
                                   },
                               .leadingIcon = QStringLiteral("assets/svg/edit_icon.svg")});
    col->addWidget(edit_);
}

// Compares with the caption as displayed, so the caller must pass the same translated text; a
// caption that is not in the list gives null.
QLabel* CustomerDetailsDialog::valueOf(const QString& caption) const {
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("detailValue")))
        if (label->property("caption").toString() == caption) return label;
    return nullptr;
}

// ---- CustomerDataEditor ----

void CustomerDataEditor::show(QWidget*, ClientModel customer,
                              std::shared_ptr<CustomersCubit> controller) {
    open(new CustomerDataEditor(std::move(customer), std::move(controller)),
         QStringLiteral("CustomerDataEditor"));
}

CustomerDataEditor::CustomerDataEditor(ClientModel customer,
                                       std::shared_ptr<CustomersCubit> controller, QWidget* parent)
    : QWidget(parent), customer_(std::move(customer)), controller_(std::move(controller)) {
    setObjectName(QStringLiteral("customerDataEditor"));
    // make() below puts each field under this validator, so it is created first.
    form_ = new FormValidator(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(styledLabel(t.editCustomerData, TextStyles::bold16Primary()));
    col->addSpacing(16);
    col->addWidget(styledLabel(t.customerType, TextStyles::semiBold14Primary()));
    // Index 0 is individual and 1 is company, and edited() relies on the same order. No change
    // callback is needed because the choice is read only when the record is built.
    type_ = new CustomRadioButtons(
        {.options = {t.individual, t.company},
         .initialIndex = customer_.type == ClientTypeEnum::company ? 1 : 0});
    col->addWidget(type_);
    col->addSpacing(12);

    // Unlike the add form, which shows a kept value as a hint, this puts the value in as real
    // text, so a field left alone gives its old value back.
    const auto make = [this](const QString& label, const std::optional<QString>& value,
                             FieldValidator validator, QList<InputFilter> filters = {}) {
        CustomTextFormFieldParams params;
        params.label = label;
        params.validator = std::move(validator);
        params.inputFormatters = std::move(filters);
        params.form = form_;
        auto* field = new CustomTextFormField(std::move(params));
        field->lineEdit()->setText(value.value_or(QString()));
        return field;
    };
    name_ = make(t.customerName, customer_.name, customerFieldRequired(t.nameIsRequired));
    // Phone and address have no validator and may be left blank; edited() then turns them into no
    // value. Only the name is required.
    phone_ = make(t.phoneNumber, customer_.phone, {}, {phoneCharactersOnly()});
    address_ = make(t.address, customer_.address, {});
    auto* grid = customerFormGrid();
    grid->addWidget(name_, 0, 0);
    grid->addWidget(phone_, 0, 1);
    grid->addWidget(address_, 1, 0);
    col->addLayout(grid);
    col->addSpacing(24);

    save_ = customerSaveButton([this] { save(); });
    col->addWidget(save_);
}

ClientModel CustomerDataEditor::edited() const {
    // Starts from the whole old record, so whatever the editor has no field for, such as the
    // commercial and tax numbers, is carried over unchanged.
    ClientModel edited = customer_;
    // The name is taken as typed, without valueOrNone(), because the validator already demands at
    // least one character.
    edited.name = name_->text();
    edited.phone = valueOrNone(phone_->text());
    edited.address = valueOrNone(address_->text());
    edited.type = type_->selectedIndex() == 1 ? ClientTypeEnum::company : ClientTypeEnum::individual;
    return edited;
}

void CustomerDataEditor::save() {
    if (saving_) return;
    if (!form_->validate()) {
        form_->setAutovalidate(true);
        // The new error lines make the form taller, so the open dialog is fitted again.
        refitCustomerDialog(this);
        return;
    }
    // Set only after validation passes, so a rejected attempt can be repeated. It is not reset,
    // since the dialog closes straight after and a second tap must not send the update again.
    saving_ = true;
    // edited() reads the fields, so it has to run before popDialog(). Without a controller nothing
    // is handed over and the dialog just closes.
    if (controller_)
        detach(controller_->updateCustomer(customer_, edited()), QStringLiteral("CustomerDataEditor"));
    popDialog(this);
}
