/*
 * Declares a widget that owns its copy of the invoice and swaps its whole body when the stored
 * row, the layout or the language changes.
 */
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/models/purchase_invoice_model.h"

class PrimaryButton;
class PurchaseInvoicesCubit;

// One stored purchase invoice, read-only, with the way to return goods of it.
class DisplayPurchaseInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit DisplayPurchaseInvoiceScreen(PurchaseInvoiceModel invoice, QWidget* parent = nullptr);
    ~DisplayPurchaseInvoiceScreen() override;

    // The reference follows later updates of the stored row; copy the value to keep one state of
    // it.
    const PurchaseInvoiceModel& invoice() const { return invoice_; }
    PrimaryButton* returnButton() const { return return_; }
    // Desktop: share; phone: print.
    PrimaryButton* otherButton() const { return other_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();

    PurchaseInvoiceModel invoice_;
    std::shared_ptr<PurchaseInvoicesCubit> cubit_;
    // The layout the current body was built for, which resizeEvent() compares with isMobileView().
    bool mobile_ = false;
    QPointer<QWidget> body_;
    // Replaced on every rebuild, so do not hold on to the button across one.
    QPointer<PrimaryButton> return_;
    QPointer<PrimaryButton> other_;
};
