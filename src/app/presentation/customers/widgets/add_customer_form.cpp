/*
 * Builds the form for a new customer, keeps a pending record in step with it and decides when that
 * record may go to the host. Fields are made by field(), which joins them to one FormValidator and
 * writes each change into client_. save() validates first, then asks the repository whether the
 * phone is taken; phoneChecked() either submits the record or marks the phone field. The answer
 * comes later, so checkingPhone_ holds back a second save, and the record submitted is the one
 * that was checked.
 */
#include "app/presentation/customers/widgets/add_customer_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/repository/customer_repository.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "helper/logging.h"

FieldValidator customerFieldRequired(const QString& message) {
    // The message is copied into the returned function, which outlives this call; nullopt means
    // the text passed.
    return [message](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) return message;
        return std::nullopt;
    };
}

InputFilter phoneCharactersOnly() {
    return [](const QString& text, int cursor) -> std::pair<QString, int> {
        QString kept;
        kept.reserve(text.size());
        // Only characters dropped before the cursor move it. "a1-2" with the cursor at 2 becomes
        // "12" with the cursor at 1, still between the two digits.
        int newCursor = cursor;
        for (int i = 0; i < text.size(); ++i) {
            // Explicit bounds rather than QChar::isDigit(), which would also let digits of other
            // scripts through.
            const QChar c = text.at(i);
            if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+'))
                kept.append(c);
            else if (i < cursor)
                --newCursor;
        }
        return {kept, std::max(0, newCursor)};
    };
}

QGridLayout* customerFormGrid(int rowSpacing) {
    // Created without a parent; the layout it is added to with addLayout() takes ownership.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(rowSpacing);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}

namespace {
// Order of the fields in the form: name, phone, address, commercial record,
// tax number.
constexpr int kAddCustomerCommercialSlot = 3;
constexpr int kAddCustomerTaxSlot = 4;
}  // namespace

AddCustomerForm::AddCustomerForm(AddCustomerFormOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    // Set before any field is made, because the fields take their starting values from it. The
    // empty texts give no hints, and phone holds a value from the start.
    client_ = ClientModel{.id = -1,
                          .name = QString(),
                          .phone = QString(),
                          .address = QString(),
                          .taxNumber = QString(),
                          .commercialNumber = QString(),
                          .type = ClientTypeEnum::individual};
    // field() passes this validator to each field, so it has to exist before the first one.
    form_ = new FormValidator(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    QLabel* title = styledLabel(t.addCustomer, TextStyles::bold16Primary());
    if (options_.onClose) {
        auto* titleRow = new QHBoxLayout;
        titleRow->addWidget(title, 1);
        close_ = new CustomIcon({.onTap = options_.onClose,
                                 .iconPath = QStringLiteral("assets/svg/close.svg"),
                                 .iconColor = AppColors::primary,
                                 .size = 24});
        close_->setObjectName(QStringLiteral("addCustomerClose"));
        titleRow->addWidget(close_);
        col->addLayout(titleRow);
    } else {
        col->addWidget(title);
    }
    col->addSpacing(16);

    col->addWidget(styledLabel(t.customerType, TextStyles::semiBold14Primary()));
    type_ = new CustomRadioButtons({.options = {t.individual, t.company},
                                    .initialIndex = 0,
                                    .onChanged = [this](int index) {
                                        setType(index == 0 ? ClientTypeEnum::individual
                                                           : ClientTypeEnum::company);
                                    }});
    col->addWidget(type_);

    // Exactly one of grid_ and column_ is set here, and place() chooses its layout by testing
    // grid_.
    if (options_.twoColumns) {
        col->addSpacing(12);
        grid_ = customerFormGrid();
        col->addLayout(grid_);
    } else {
        col->addSpacing(8);
        column_ = new QVBoxLayout;
        column_->setSpacing(16);
        col->addLayout(column_);
    }
    name_ = field(t.customerName, t.nameIsRequired, client_.name,
                  [this](const QString& v) { client_ = client_.copyWith({.name = v}); });
    QList<InputFilter> phoneFilters;
    if (options_.phoneDigitsOnly) phoneFilters << phoneCharactersOnly();
    // phone_ is null until field() returns, which is why the callback tests it before reading its
    // error.
    phone_ = field(
        t.phoneNumber, t.phoneIsRequired, client_.phone.value_or(QString()),
        [this](const QString& v) {
            client_ = client_.copyWith({.phone = v});
            // The stored customers judged the phone that was there; a changed
            // phone is judged again at the next save.
            if (phone_ && phone_->errorText() == t.phoneOfAnotherCustomer) {
                phone_->setErrorText(std::nullopt);
                heightMayHaveChanged();
            }
        },
        std::move(phoneFilters));
    phone_->setObjectName(QStringLiteral("phoneField"));
    address_ = field(t.address, t.addressIsRequired, client_.address.value_or(QString()),
                     [this](const QString& v) { client_ = client_.copyWith({.address = v}); });
    place(name_, 0);
    place(phone_, 1);
    place(address_, 2);
    // Without this option the two company pointers stay null until setType() first switches to a
    // company.
    if (options_.keepCompanyFields) {
        buildCompanyFields();
        commercial_->setVisible(false);
        tax_->setVisible(false);
    }
    col->addSpacing(24);

    save_ = new PrimaryButton({.text = t.main.save,
                               .height = 48,
                               .onTap = [this] { save(); },
                               .leadingIcon = options_.saveIcon});
    col->addWidget(save_);
}

// In the grid, index 3 lands in row 1, column 1 and index 4 in row 2, column 0. In one column the
// index is ignored and the order of the calls decides the place.
void AddCustomerForm::place(CustomTextFormField* f, int index) {
    if (grid_)
        grid_->addWidget(f, index / 2, index % 2);
    else
        column_->addWidget(f);
}

CustomTextFormField* AddCustomerForm::field(const QString& label, const QString& requiredMessage,
                                            const QString& value, std::function<void(const QString&)> store,
                                            QList<InputFilter> filters) {
    CustomTextFormFieldParams params;
    params.label = label;
    // The value becomes a hint, not text, so a field that is built again starts out empty.
    if (!value.isEmpty()) params.hint = value;
    params.validator = customerFieldRequired(requiredMessage);
    params.onChanged = [this, store = std::move(store)](const QString& text) {
        store(text);
        // Checked as typed: error lines come and go.
        if (form_->autovalidate()) heightMayHaveChanged();
    };
    params.inputFormatters = std::move(filters);
    params.form = form_;
    return new CustomTextFormField(std::move(params));
}

void AddCustomerForm::buildCompanyFields() {
    commercial_ = field(t.commercialRecord, t.commercialRecordIsRequired, client_.commercialNumber.value_or(QString()),
                        [this](const QString& v) { client_ = client_.copyWith({.commercialNumber = v}); });
    tax_ = field(t.taxNumber, t.taxNumberIsRequired, client_.taxNumber.value_or(QString()),
                 [this](const QString& v) { client_ = client_.copyWith({.taxNumber = v}); });
    // In the one-column layout these are simply appended, which is right only because their slots
    // are the last two.
    place(commercial_, kAddCustomerCommercialSlot);
    place(tax_, kAddCustomerTaxSlot);
}

void AddCustomerForm::setType(ClientTypeEnum type) {
    // Without this return, choosing company again in the rebuilding mode would delete the fields
    // together with the text typed in them.
    if (type == client_.type) return;
    client_ = client_.copyWith({.type = type});
    const bool company = type == ClientTypeEnum::company;
    if (options_.keepCompanyFields) {
        // Hidden, not removed: what was typed stays in the fields and the record.
        commercial_->setVisible(company);
        tax_->setVisible(company);
        // Old errors are cleared on hiding, so they do not greet the user when the fields are
        // shown again.
        if (!company) {
            commercial_->setErrorText(std::nullopt);
            tax_->setErrorText(std::nullopt);
        }
    } else {
        // The typed text goes with the fields; the pending record keeps the
        // values, shown as hints when the fields come back.
        delete commercial_;
        // Both members are QPointers, so they turn null on deletion: the accessors then return
        // null, and deleting again on a later switch does nothing.
        delete tax_;
        if (company) buildCompanyFields();
    }
    heightMayHaveChanged();
}

void AddCustomerForm::save() {
    if (!form_->validate()) {
        form_->setAutovalidate(true);
        heightMayHaveChanged();
        return;
    }
    // One phone check at a time; a second one could submit the same customer twice.
    if (checkingPhone_) return;
    // Without the stored customers (a form shown on its own) the host's store
    // is the only judge.
    if (!getIt().isRegistered<CustomerRepository>() || !client_.phone) {
        submit(client_);
        return;
    }
    // Set before the task starts, because a QCoro task runs at once up to its first suspension.
    // Were it to finish there, setting the flag afterwards would block all later saves.
    checkingPhone_ = true;
    detach(checkPhone(QPointer<AddCustomerForm>(this), client_),
           QStringLiteral("AddCustomerForm.save"));
}

// Static, with the form as a QPointer and the record by value, so the coroutine owns what it needs
// if the form is closed during the wait.
QCoro::Task<> AddCustomerForm::checkPhone(QPointer<AddCustomerForm> form, ClientModel client) {
    // Stays false when the question throws, so a failed check leads to submit() like a free phone.
    bool taken = false;
    try {
        auto asking = ::find<CustomerRepository>()->isPhoneTaken(client.phone.value_or(QString()));
        taken = co_await std::move(asking);
    } catch (const std::exception& e) {
        // The store refuses a taken phone all the same; the form goes on.
        qCWarning(logFor(QStringLiteral("AddCustomerForm"))).noquote()
            << QStringLiteral("Phone check failed: ") + QString::fromUtf8(e.what());
    }
    // With the form gone the answer is dropped and nothing is submitted.
    if (form) form->phoneChecked(client, taken);
}

void AddCustomerForm::phoneChecked(const ClientModel& checked, bool taken) {
    // Cleared on both outcomes, so the user can correct a taken phone and save again.
    checkingPhone_ = false;
    if (!taken) {
        submit(checked);
        return;
    }
    // The phone field's callback recognises this error by its text, so both places must use the
    // same message.
    phone_->setErrorText(t.phoneOfAnotherCustomer);
    heightMayHaveChanged();
}
