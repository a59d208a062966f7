#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/models/cashier_invoice_model.h"
#include "app/presentation/cashier_return/controller/cashier_return_cubit.h"
#include "app/presentation/returns_common/screens/return_screen_bases.h"

// The order's lines with what remains returnable, the choice of a full or a
// partial return (once a session is open) and, on the desktop, the order's
// earlier returns.
class CashierReturnInvoiceScreen
    : public ReturnInvoiceScreenOf<CashierReturnCubit, CashierInvoiceModel> {
    Q_OBJECT
public:
    explicit CashierReturnInvoiceScreen(CashierInvoiceModel order,
                                        std::shared_ptr<CashierReturnCubit> controller = nullptr,
                                        QWidget* parent = nullptr);

protected:
    QWidget* buildBody() override;
};

// The return quantities of each line, the running total and the save.
class CashierReturnProcessingScreen
    : public ReturnProcessingScreenOf<CashierReturnCubit, CashierInvoiceModel> {
    Q_OBJECT
public:
    CashierReturnProcessingScreen(CashierInvoiceModel order, bool isFullyReturn,
                                  std::shared_ptr<CashierReturnCubit> controller = nullptr,
                                  QWidget* parent = nullptr);

protected:
    QWidget* buildBody() override;
};

// The earlier returns of an order, by the order's return key.
class CashierPreviousReturnsScreen : public ReturnScreenOf<CashierReturnCubit> {
    Q_OBJECT
public:
    explicit CashierPreviousReturnsScreen(QString invoiceNumber,
                                          std::shared_ptr<CashierReturnCubit> controller = nullptr,
                                          QWidget* parent = nullptr);

protected:
    QWidget* buildBody() override;

private:
    QString invoiceNumber_;
};
