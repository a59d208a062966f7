#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_sections.h"

class CreateSalesInvoicesCubit;

// A new back-office sales invoice: main information, lines, totals and
// payment, saved (and shared) from the header on the desktop, from the
// buttons below on the phone.
class CreationSalesInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit CreationSalesInvoiceScreen(QWidget* parent = nullptr);
    ~CreationSalesInvoiceScreen() override;

    const std::shared_ptr<CreateSalesInvoicesCubit>& cubit() const { return cubit_; }
    PrimaryButton* saveButton() const { return save_; }
    PrimaryButton* shareButton() const { return share_; }
    SalesInvoiceProductsEdit* products() const { return products_; }
    SalesPaymentDetails* paymentDetails() const { return payment_; }

    // Save, then (when asked) share the stored invoice, then leave.
    void save(bool share);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void refresh();
    void leaveAfterSave();

    std::shared_ptr<CreateSalesInvoicesCubit> cubit_;
    bool mobile_ = false;
    QPointer<QWidget> body_;
    QPointer<PrimaryButton> save_;
    QPointer<PrimaryButton> share_;
    QPointer<SalesMainInformationEditDesktop> mainDesktop_;
    QPointer<SalesMainInformationEditMobile> mainMobile_;
    QPointer<SalesInvoiceProductsEdit> products_;
    QPointer<SalesPaymentSummaryDesktop> summary_;
    QPointer<SalesPaymentDetails> payment_;
};
