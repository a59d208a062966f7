#include "app/presentation/customers/widgets/add_customer_dialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "helper/async.h"
#include "helper/layout_tests.h"

FieldValidator customerFieldRequired(const QString& message) {
    return [message](const QString& text) -> std::optional<QString> {
        if (text.isEmpty()) return message;
        return std::nullopt;
    };
}

InputFilter phoneCharactersOnly() {
    return [](const QString& text, int cursor) -> std::pair<QString, int> {
        QString kept;
        kept.reserve(text.size());
        int newCursor = cursor;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+'))
                kept.append(c);
            else if (i < cursor)
                --newCursor;
        }
        return {kept, std::max(0, newCursor)};
    };
}

int customerDialogContentWidth() {
    const int window = layoutWindowSize().width();
    // 500 at least, but never wider than a narrow window can show.
    const int frame = std::min(std::max(500, window / 2), window - 16);
    // The alert frame adds 24 on each side.
    return std::max(frame - 48, 240);
}

QGridLayout* customerFormGrid(int rowSpacing) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(rowSpacing);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return grid;
}

PrimaryButton* customerSaveButton(std::function<void()> onTap) {
    return new PrimaryButton({.text = t.main.save,
                              .height = 48,
                              .onTap = std::move(onTap),
                              .leadingIcon = QStringLiteral("assets/svg/save_icon.svg")});
}

void refitCustomerDialog(QWidget* content) {
    DialogHost* host = DialogHost::instance();
    if (!host || !host->topPanel() || !host->topPanel()->isAncestorOf(content)) return;
    for (QWidget* w = content; w && w != host; w = w->parentWidget())
        if (w->layout()) w->layout()->activate();
    // The host sizes its top panel on a resize; shown or hidden fields and
    // error lines change the height the form needs.
    QResizeEvent relayout(host->size(), host->size());
    QCoreApplication::sendEvent(host, &relayout);
}

namespace {
QCoro::Task<> addCustomerDialogShowDialog(QWidget* content) { co_await showCustomAlertDialog(content); }
}  // namespace

void AddCustomerDialog::show(QWidget*, OnSaved onSaved) {
    auto* dialog = new AddCustomerDialog(std::move(onSaved));
    dialog->setFixedWidth(customerDialogContentWidth());
    detach(addCustomerDialogShowDialog(dialog), QStringLiteral("AddCustomerDialog"));
}

AddCustomerDialog::AddCustomerDialog(OnSaved onSaved, QWidget* parent)
    : QWidget(parent), onSaved_(std::move(onSaved)) {
    setObjectName(QStringLiteral("addCustomerDialog"));
    client_ = ClientModel{.id = -1,
                          .name = QString(),
                          .phone = QString(),
                          .address = QString(),
                          .taxNumber = QString(),
                          .commercialNumber = QString(),
                          .type = ClientTypeEnum::individual};
    form_ = new FormValidator(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(styledLabel(t.addCustomer, TextStyles::bold16Primary()), 1);
    close_ = new CustomIcon({.onTap = [this] { popDialog(this); },
                             .iconPath = QStringLiteral("assets/svg/close.svg"),
                             .iconColor = AppColors::primary,
                             .size = 24});
    close_->setObjectName(QStringLiteral("addCustomerClose"));
    titleRow->addWidget(close_);
    col->addLayout(titleRow);
    col->addSpacing(16);

    col->addWidget(styledLabel(t.customerType, TextStyles::semiBold14Primary()));
    type_ = new CustomRadioButtons({.options = {t.individual, t.company},
                                    .initialIndex = 0,
                                    .onChanged = [this](int index) {
                                        setType(index == 0 ? ClientTypeEnum::individual
                                                           : ClientTypeEnum::company);
                                    }});
    col->addWidget(type_);
    col->addSpacing(12);

    name_ = field(t.customerName, t.nameIsRequired,
                  [this](const QString& v) { client_ = client_.copyWith({.name = v}); });
    phone_ = field(
        t.phoneNumber, t.phoneIsRequired,
        [this](const QString& v) { client_ = client_.copyWith({.phone = v}); },
        {phoneCharactersOnly()});
    phone_->setObjectName(QStringLiteral("phoneField"));
    address_ = field(t.address, t.addressIsRequired,
                     [this](const QString& v) { client_ = client_.copyWith({.address = v}); });
    commercial_ = field(t.commercialRecord, t.commercialRecordIsRequired, [this](const QString& v) {
        client_ = client_.copyWith({.commercialNumber = v});
    });
    tax_ = field(t.taxNumber, t.taxNumberIsRequired,
                 [this](const QString& v) { client_ = client_.copyWith({.taxNumber = v}); });

    auto* grid = customerFormGrid();
    grid->addWidget(name_, 0, 0);
    grid->addWidget(phone_, 0, 1);
    grid->addWidget(address_, 1, 0);
    grid->addWidget(commercial_, 1, 1);
    grid->addWidget(tax_, 2, 0);
    col->addLayout(grid);
    commercial_->setVisible(false);
    tax_->setVisible(false);
    col->addSpacing(24);

    save_ = customerSaveButton([this] { save(); });
    col->addWidget(save_);
}

CustomTextFormField* AddCustomerDialog::field(const QString& label, const QString& requiredMessage,
                                              std::function<void(const QString&)> store,
                                              QList<InputFilter> filters) {
    CustomTextFormFieldParams params;
    params.label = label;
    params.validator = customerFieldRequired(requiredMessage);
    params.onChanged = [this, store = std::move(store)](const QString& text) {
        store(text);
        // Checked as typed: error lines come and go.
        if (form_->autovalidate()) refitCustomerDialog(this);
    };
    params.inputFormatters = std::move(filters);
    params.form = form_;
    return new CustomTextFormField(std::move(params));
}

void AddCustomerDialog::setType(ClientTypeEnum type) {
    client_ = client_.copyWith({.type = type});
    // Hidden, not removed: what was typed stays in the fields and the record.
    const bool company = type == ClientTypeEnum::company;
    commercial_->setVisible(company);
    tax_->setVisible(company);
    if (!company) {
        commercial_->setErrorText(std::nullopt);
        tax_->setErrorText(std::nullopt);
    }
    refitCustomerDialog(this);
}

void AddCustomerDialog::save() {
    if (saved_) return;
    if (!form_->validate()) {
        form_->setAutovalidate(true);
        refitCustomerDialog(this);
        return;
    }
    saved_ = true;
    const ClientModel client = client_;
    const OnSaved onSaved = onSaved_;
    popDialog(this);
    if (onSaved) onSaved(client);
}
