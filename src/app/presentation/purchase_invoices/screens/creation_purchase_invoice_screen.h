#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/presentation/purchase_invoices/widgets/purchase_invoice_sections.h"

class PrimaryButton;
class PurchaseInvoicesCubit;
class PurchaseInvoiceProductsEdit;
class PurchaseMainInformationEdit;
class PurchasePaymentDetailsEdit;

// The form of a new purchase invoice: header, lines and payment, saved in
// one go. The desktop opens the list after a save; the phone's route closes
// with true.
class CreationPurchaseInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit CreationPurchaseInvoiceScreen(QWidget* parent = nullptr);
    ~CreationPurchaseInvoiceScreen() override;

    const std::shared_ptr<PurchaseInvoicesCubit>& cubit() const { return cubit_; }
    PurchaseMainInformationEdit* mainInformation() const { return main_; }
    PurchaseInvoiceProductsEdit* products() const { return products_; }
    PurchasePaymentDetailsEdit* payment() const { return payment_; }
    PrimaryButton* saveButton() const { return save_; }
    // The phone's share button: saves, then shares the stored invoice.
    PrimaryButton* shareButton() const { return share_; }

    QCoro::Task<> save(bool share);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void setBusy(bool busy);

    std::shared_ptr<PurchaseInvoicesCubit> cubit_;
    bool mobile_ = false;
    QPointer<QWidget> body_;
    QPointer<PurchaseMainInformationEdit> main_;
    QPointer<PurchaseInvoiceProductsEdit> products_;
    QPointer<PurchasePaymentDetailsEdit> payment_;
    QPointer<PrimaryButton> save_;
    QPointer<PrimaryButton> share_;
};
