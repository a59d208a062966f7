/*
 * Lays out the add-service form as one column of fields, a quantity counter, two switches and a
 * save button, then keeps its texts in step with the app language. The constructor builds the rows
 * once and stores pointers to the widgets that carry text. changeEvent notices a language change
 * and queues retranslate, which writes the new texts into those same widgets, so what was typed or
 * switched is not rebuilt. A text added in the constructor therefore needs its line in retranslate
 * too.
 */
#include "app/presentation/samples/widgets/add_service_bottom_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"

namespace {
// The row starts without a parent; the column's addWidget adopts it, and the button and label with
// it. The label's stretch of 1 gives it the width the switch leaves, and word wrap lets a long
// translation grow downwards instead of widening the sheet.
QWidget* switchRow(SwitchButton* button, QLabel* label) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(button);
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
    title_ = styledLabel(t.addService, TextStyles::semiBold18Primary());
    col->addWidget(title_);
    name_ = new CustomTextFormField({.label = t.serviceName, .hint = t.enterServiceName});
    name_->setObjectName(QStringLiteral("serviceName"));
    col->addWidget(name_);
    price_ = new CustomTextFormField({.label = t.enterServicePrice,
                                      .hint = t.enterServicePrice,
                                      .keyboardType = Qt::ImhFormattedNumbersOnly,
                                      .number = true});
    price_->setObjectName(QStringLiteral("servicePrice"));
    col->addWidget(price_);
    auto* quantityRow = new QHBoxLayout;
    quantityLabel_ = styledLabel(t.quantity + QStringLiteral(":"), TextStyles::medium14MainText());
    quantityRow->addWidget(quantityLabel_, 1);
    // The sample keeps no quantity: the counter's changes go nowhere.
    quantity_ = new UpdateCounter({.initialValue = Num(1), .maxValue = 5, .minValue = 1});
    quantityRow->addWidget(quantity_);
    col->addLayout(quantityRow);
    // Live switches whose changes go nowhere: the sample keeps no service.
    const auto ignored = [](bool) {};
    tax_ = new SwitchButton({.value = true, .onChanged = ignored});
    tax_->setObjectName(QStringLiteral("serviceTaxSwitch"));
    taxLabel_ = styledLabel(t.priceIncludesTax, TextStyles::medium14MainText());
    col->addWidget(switchRow(tax_, taxLabel_));
    tobacco_ = new SwitchButton({.value = true, .onChanged = ignored});
    tobacco_->setObjectName(QStringLiteral("serviceTobaccoSwitch"));
    tobaccoLabel_ = styledLabel(t.priceIncludesTobaccoTax, TextStyles::medium14MainText());
    col->addWidget(switchRow(tobacco_, tobaccoLabel_));
    // Saving adds nothing and the sheet stays open.
    save_ = new PrimaryButton({.text = t.main.save});
    save_->setProperty("sampleRole", QStringLiteral("serviceSave"));
    col->addWidget(save_);
}

// The queued call runs once control is back in the event loop, and Qt drops it if the sheet is
// destroyed before then.
void AddServiceBottomSheet::changeEvent(QEvent* e) {
    // After the fields, which put back their first hint on the change.
    if (e->type() == QEvent::LanguageChange)
        QMetaObject::invokeMethod(this, &AddServiceBottomSheet::retranslate, Qt::QueuedConnection);
    QWidget::changeEvent(e);
}

void AddServiceBottomSheet::retranslate() {
    title_->setText(t.addService);
    // The field may have no label widget, so the pointer is tested before use.
    if (QLabel* label = name_->labelWidget()) label->setText(t.serviceName);
    name_->lineEdit()->setPlaceholderText(t.enterServiceName);
    if (QLabel* label = price_->labelWidget()) label->setText(t.enterServicePrice);
    price_->lineEdit()->setPlaceholderText(t.enterServicePrice);
    // The colon is appended in code, here and in the constructor, so the translated word must not
    // carry one.
    quantityLabel_->setText(t.quantity + QStringLiteral(":"));
    taxLabel_->setText(t.priceIncludesTax);
    tobaccoLabel_->setText(t.priceIncludesTobaccoTax);
    save_->setLabelText(t.main.save);
}
