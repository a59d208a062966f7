/*
 * Holds the checkout's controller and its text state, along with guarded pointers to the widgets
 * on show. The accessors just hand out those members, so a caller gets whatever is there at that
 * moment and must be ready for null. A pointer fetched earlier is not updated when a widget is
 * replaced, so fetch it again rather than keeping it.
 */
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/utils/text_controller.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/checkout/widgets/checkout_summary.h"
#include "app/navigation/routes.h"

// A declaration is enough here: a shared_ptr can hold and copy a pointer to an incomplete type, so
// files that include this header need not pull in the controller.
class CheckoutCubit;

// Where the cashier takes the payment of one open cart: the figures, up to
// two payment methods with their amounts, the employee, order type, discount
// and customer, and the save. Closes itself once the order is stored.
class CheckoutScreen : public QWidget {
    Q_OBJECT
public:
    CheckoutScreen(std::shared_ptr<CheckoutCubit> cubit, RouteCallback onCreateOrder,
                   QWidget* parent = nullptr);

    bool isMobileLayout() const { return mobile_; }
    // The summary's own saveButton() and shareButton() are null when it was built without
    // showButtons.
    CheckoutSummary* summary() const { return summary_; }
    PrimaryButton* saveButton() const { return save_; }
    PrimaryButton* shareButton() const { return share_; }
    MultiSelectDropListCore* paymentPicker() const { return payments_; }
    MultiSelectDropListCore* customerPicker() const { return customers_; }
    MultiSelectDropListCore* employeePicker() const { return employees_; }
    MultiSelectDropListCore* orderTypePicker() const { return orderTypes_; }
    CustomDropList* discountTypeList() const { return discountType_; }
    CustomTextFormField* discountField() const { return discountField_; }
    PrimaryButton* applyButton() const { return apply_; }
    // One field per selected method, in selection order.
    QList<CustomTextFormField*> amountFields() const { return amountFields_; }
    QWidget* addCustomerLink() const { return addCustomer_; }
    QLabel* overPaymentNotice() const { return overPayment_; }
    QLabel* noMethodNotice() const { return noMethod_; }
    // Desktop only: the header's back arrow, Split Invoice and Close.
    QWidget* backArrow() const { return back_; }
    PrimaryButton* splitInvoiceButton() const { return split_; }
    PrimaryButton* closeButton() const { return close_; }

protected:
    // Qt calls this once the new size is in place, so width() already gives the new value.
    void resizeEvent(QResizeEvent* e) override;
    // Qt reports many kinds of change here, language and font among them, so the event's type has
    // to be tested.
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void refresh();
    void onState();
    void rebuildSummary();
    void rebuildAmounts();
    void save();
    void share();
    void openAddCustomer();
    QWidget* buildDesktop();
    QWidget* buildMobile();
    QWidget* employeePickerWidget();
    QWidget* orderTypePickerWidget();
    QWidget* customerPickerWidget();
    QWidget* paymentPickerWidget();
    QWidget* discountTypeWidget();
    QWidget* discountFieldWidget();
    QWidget* addCustomerWidget();

    std::shared_ptr<CheckoutCubit> cubit_;
    RouteCallback onCreateOrder_;
    // Held by value, so the text does not depend on the lifetime of a field widget.
    TextController discountText_;
    bool mobile_ = false;
    bool closing_ = false;
    // QPointer members turn null by themselves when their widget is deleted, so test them before
    // use.
    QPointer<QWidget> body_;
    QPointer<QVBoxLayout> summaryHost_;
    QPointer<QWidget> amountsHost_;
    QPointer<CheckoutSummary> summary_;
    QPointer<PrimaryButton> save_;
    QPointer<PrimaryButton> share_;
    QPointer<MultiSelectDropListCore> payments_;
    QPointer<MultiSelectDropListCore> customers_;
    QPointer<MultiSelectDropListCore> employees_;
    QPointer<MultiSelectDropListCore> orderTypes_;
    QPointer<CustomDropList> discountType_;
    QPointer<CustomTextFormField> discountField_;
    QPointer<PrimaryButton> apply_;
    // Plain pointers, unlike the members around them: an entry does not turn null when its field
    // is deleted, so the list has to be emptied or refilled whenever fields go.
    QList<CustomTextFormField*> amountFields_;
    // Keeps the amount entries the fields edit alive while the fields live.
    QList<std::shared_ptr<TextController>> shownAmounts_;
    QPointer<QWidget> addCustomer_;
    QPointer<QLabel> overPayment_;
    QPointer<QLabel> noMethod_;
    QPointer<QWidget> back_;
    QPointer<PrimaryButton> split_;
    QPointer<PrimaryButton> close_;
};
