#pragma once

#include <QWidget>

class PrimaryButton;
class SwitchButton;
class UpdateCounter;
class CustomTextFormField;

// The add-service sheet of the mobile cashier: name, price, quantity and two
// tax switches; a sample whose Save adds nothing.
class AddServiceBottomSheet : public QWidget {
    Q_OBJECT
public:
    explicit AddServiceBottomSheet(QWidget* parent = nullptr);
    CustomTextFormField* nameField() const { return name_; }
    CustomTextFormField* priceField() const { return price_; }
    UpdateCounter* quantityCounter() const { return quantity_; }
    SwitchButton* taxSwitch() const { return tax_; }
    SwitchButton* tobaccoSwitch() const { return tobacco_; }
    PrimaryButton* saveButton() const { return save_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void retranslate();
    class QLabel* title_;
    class QLabel* quantityLabel_;
    class QLabel* taxLabel_;
    class QLabel* tobaccoLabel_;
    CustomTextFormField* name_;
    CustomTextFormField* price_;
    UpdateCounter* quantity_;
    SwitchButton* tax_;
    SwitchButton* tobacco_;
    PrimaryButton* save_;
};
