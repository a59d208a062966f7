#include "app/presentation/samples/widgets/add_service_bottom_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"

namespace {
QWidget* switchRow(SwitchButton* button, const QString& text) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(button);
    auto* label = styledLabel(text, TextStyles::medium14MainText());
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return w;
}
}  // namespace

AddServiceBottomSheet::AddServiceBottomSheet(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("addServiceBottomSheet"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 8, 16, 16);
    col->setSpacing(14);
    col->addWidget(styledLabel(t.addService, TextStyles::semiBold18Primary()));
    name_ = new CustomTextFormField({.label = t.serviceName, .hint = t.enterServiceName});
    name_->setObjectName(QStringLiteral("serviceName"));
    col->addWidget(name_);
    price_ = new CustomTextFormField({.label = t.enterServicePrice,
                                      .hint = t.enterServicePrice,
                                      .keyboardType = Qt::ImhFormattedNumbersOnly});
    price_->setObjectName(QStringLiteral("servicePrice"));
    col->addWidget(price_);
    auto* quantityRow = new QHBoxLayout;
    quantityRow->addWidget(styledLabel(t.quantity + QStringLiteral(":"), TextStyles::medium14MainText()), 1);
    // The sample keeps no quantity: the counter's changes go nowhere.
    quantity_ = new UpdateCounter({.initialValue = Num(1), .maxValue = 5, .minValue = 1});
    quantityRow->addWidget(quantity_);
    col->addLayout(quantityRow);
    // Live switches whose changes go nowhere: the sample keeps no service.
    const auto ignored = [](bool) {};
    tax_ = new SwitchButton({.value = true, .onChanged = ignored});
    tax_->setObjectName(QStringLiteral("serviceTaxSwitch"));
    col->addWidget(switchRow(tax_, t.priceIncludesTax));
    tobacco_ = new SwitchButton({.value = true, .onChanged = ignored});
    tobacco_->setObjectName(QStringLiteral("serviceTobaccoSwitch"));
    col->addWidget(switchRow(tobacco_, t.priceIncludesTobaccoTax));
    // Saving adds nothing and the sheet stays open.
    save_ = new PrimaryButton({.text = t.main.save});
    save_->setProperty("sampleRole", QStringLiteral("serviceSave"));
    col->addWidget(save_);
}
