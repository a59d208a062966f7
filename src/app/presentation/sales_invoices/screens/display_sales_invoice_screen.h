#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/models/sales_invoice_model.h"

class SalesInvoicesCubit;

// One stored sales invoice, read-only: main information, lines and payment,
// with a share button and (on the desktop) a return action.
class DisplaySalesInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit DisplaySalesInvoiceScreen(SalesInvoiceModel invoice, QWidget* parent = nullptr);
    ~DisplaySalesInvoiceScreen() override;

    const std::shared_ptr<SalesInvoicesCubit>& cubit() const { return cubit_; }
    PrimaryButton* shareButton() const { return share_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();

    std::shared_ptr<SalesInvoicesCubit> cubit_;
    bool mobile_ = false;
    QPointer<QWidget> body_;
    QPointer<PrimaryButton> share_;
};
