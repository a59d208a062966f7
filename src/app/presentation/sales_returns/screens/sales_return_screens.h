#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/models/sales_invoice_model.h"
#include "app/presentation/returns_common/screens/return_screen_bases.h"
#include "app/presentation/sales_returns/controller/sales_return_cubit.h"

// The invoice's lines with what remains returnable, the choice of a full or
// a partial return and the invoice's earlier returns (under the card on the
// desktop, in a sheet on the mobile layout).
class SalesReturnInvoiceScreen : public ReturnInvoiceScreenOf<SalesReturnCubit, SalesInvoiceModel> {
    Q_OBJECT
public:
    explicit SalesReturnInvoiceScreen(SalesInvoiceModel invoice,
                                      std::shared_ptr<SalesReturnCubit> controller = nullptr,
                                      QWidget* parent = nullptr);
    QWidget* previousReturnsLink() const { return link_; }

protected:
    QWidget* buildBody() override;

private:
    QPointer<QWidget> link_;
};

// The return quantities of each line, the running total and the save; a tap
// while a save runs asks the user to wait.
class SalesReturnProcessingScreen
    : public ReturnProcessingScreenOf<SalesReturnCubit, SalesInvoiceModel> {
    Q_OBJECT
public:
    SalesReturnProcessingScreen(SalesInvoiceModel invoice, bool isFullyReturn,
                                std::shared_ptr<SalesReturnCubit> controller = nullptr,
                                QWidget* parent = nullptr);

protected:
    QWidget* buildBody() override;
};
