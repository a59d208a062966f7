#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/models/purchase_invoice_model.h"
#include "app/presentation/purchase_returns/controller/purchase_return_cubit.h"
#include "app/presentation/returns_common/screens/return_screen_bases.h"

// The invoice's lines with what remains returnable, the choice of a full or
// a partial return and, on the desktop, the earlier returns.
class PurchaseReturnScreen
    : public ReturnInvoiceScreenOf<PurchaseReturnCubit, PurchaseInvoiceModel> {
    Q_OBJECT
public:
    explicit PurchaseReturnScreen(PurchaseInvoiceModel invoice,
                                  std::shared_ptr<PurchaseReturnCubit> controller = nullptr,
                                  QWidget* parent = nullptr);

protected:
    QWidget* buildBody() override;
};

// The return quantities of each line, the running total and the save; the
// button stays busy while a save runs.
class PurchaseReturnProcessingScreen
    : public ReturnProcessingScreenOf<PurchaseReturnCubit, PurchaseInvoiceModel> {
    Q_OBJECT
public:
    PurchaseReturnProcessingScreen(PurchaseInvoiceModel invoice, bool isFullyReturn,
                                   std::shared_ptr<PurchaseReturnCubit> controller = nullptr,
                                   QWidget* parent = nullptr);

protected:
    QWidget* buildBody() override;
};

// The earlier returns of a supplier invoice number (mobile layout; the
// desktop shows them on the return screen).
class PurchasePreviousReturnsScreen : public ReturnScreenOf<PurchaseReturnCubit> {
    Q_OBJECT
public:
    explicit PurchasePreviousReturnsScreen(QString invoiceNumber,
                                           std::shared_ptr<PurchaseReturnCubit> controller = nullptr,
                                           QWidget* parent = nullptr);

protected:
    QWidget* buildBody() override;

private:
    QString invoiceNumber_;
};
