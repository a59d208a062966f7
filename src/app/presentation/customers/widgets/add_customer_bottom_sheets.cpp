#include "app/presentation/customers/widgets/add_customer_bottom_sheets.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/customers/widgets/add_customer_dialog.h"

AddCustomerBottomSheets::AddCustomerBottomSheets(std::function<void(const ClientModel&)> onSaved, QWidget* parent)
    : QWidget(parent), onSaved_(std::move(onSaved)) {
    setObjectName(QStringLiteral("addCustomerBottomSheets"));
    client_ = ClientModel{.id = -1, .name = QString(), .phone = QString(), .address = QString(),
                          .taxNumber = QString(), .commercialNumber = QString(),
                          .type = ClientTypeEnum::individual};
    form_ = new FormValidator(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(styledLabel(t.addCustomer, TextStyles::bold16Primary()));
    col->addSpacing(16);
    col->addWidget(styledLabel(t.customerType, TextStyles::semiBold14Primary()));
    type_ = new CustomRadioButtons({.options = {t.individual, t.company},
                                    .initialIndex = 0,
                                    .onChanged = [this](int index) {
                                        setType(index == 0 ? ClientTypeEnum::individual : ClientTypeEnum::company);
                                    }});
    col->addWidget(type_);
    col->addSpacing(8);

    fields_ = new QVBoxLayout;
    fields_->setSpacing(16);
    name_ = field(t.customerName, t.nameIsRequired, client_.name,
                  [this](const QString& v) { client_ = client_.copyWith({.name = v}); });
    phone_ = field(t.phoneNumber, t.phoneIsRequired, client_.phone.value_or(QString()),
                   [this](const QString& v) { client_ = client_.copyWith({.phone = v}); });
    address_ = field(t.address, t.addressIsRequired, client_.address.value_or(QString()),
                     [this](const QString& v) { client_ = client_.copyWith({.address = v}); });
    for (auto* f : {name_, phone_, address_}) fields_->addWidget(f);
    col->addLayout(fields_);
    col->addSpacing(24);
    save_ = new PrimaryButton({.text = t.main.save,
                               .height = 48,
                               .onTap = [this] { save(); },
                               .leadingIcon = QStringLiteral("assets/svg/double_save_icon.svg")});
    col->addWidget(save_);
}

void AddCustomerBottomSheets::show(std::function<void(const ClientModel&)> onSaved) {
    showBottomSheet(new AddCustomerBottomSheets(std::move(onSaved)));
}

CustomTextFormField* AddCustomerBottomSheets::field(const QString& label, const QString& requiredMessage,
                                                    const QString& value,
                                                    std::function<void(const QString&)> store) {
    CustomTextFormFieldParams params;
    params.label = label;
    if (!value.isEmpty()) params.hint = value;
    params.validator = customerFieldRequired(requiredMessage);
    params.onChanged = std::move(store);
    params.form = form_;
    return new CustomTextFormField(std::move(params));
}

void AddCustomerBottomSheets::buildCompanyFields() {
    commercial_ = field(t.commercialRecord, t.commercialRecordIsRequired, client_.commercialNumber.value_or(QString()),
                        [this](const QString& v) { client_ = client_.copyWith({.commercialNumber = v}); });
    tax_ = field(t.taxNumber, t.taxNumberIsRequired, client_.taxNumber.value_or(QString()),
                 [this](const QString& v) { client_ = client_.copyWith({.taxNumber = v}); });
    fields_->addWidget(commercial_);
    fields_->addWidget(tax_);
}

void AddCustomerBottomSheets::setType(ClientTypeEnum type) {
    if (type == client_.type) return;
    client_ = client_.copyWith({.type = type});
    // The typed text goes with the fields; the pending record keeps the
    // values, shown as hints when the fields come back.
    delete commercial_;
    delete tax_;
    if (type == ClientTypeEnum::company) buildCompanyFields();
}

void AddCustomerBottomSheets::save() {
    if (!form_->validate()) {
        form_->setAutovalidate(true);
        return;
    }
    if (onSaved_) onSaved_(client_);
    if (ContextExtentions::navigator(this))
        ContextExtentions::pop(this);
    else if (DialogHost* host = DialogHost::instance())
        host->closeTop();
}
