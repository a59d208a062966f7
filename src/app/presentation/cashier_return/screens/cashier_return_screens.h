#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/models/cashier_invoice_model.h"
#include "app/presentation/returns_common/screens/return_screen_frame.h"

class CashierReturnCubit;
class PrimaryButton;
class QLabel;

// The base of this feature's return screens: it owns their controller,
// closes it when the screen goes and rebuilds the body when it changes shape.
class CashierReturnScreenBase : public ReturnScreenFrame {
    Q_OBJECT
public:
    ~CashierReturnScreenBase() override;
    const std::shared_ptr<CashierReturnCubit>& controller() const { return controller_; }

protected:
    CashierReturnScreenBase(std::shared_ptr<CashierReturnCubit> controller, QWidget* parent);
    QString shape() const override;

    std::shared_ptr<CashierReturnCubit> controller_;
};

// The order's lines with what remains returnable, the choice of a full or a
// partial return and, on the desktop, the order's earlier returns.
class CashierReturnInvoiceScreen : public CashierReturnScreenBase {
    Q_OBJECT
public:
    explicit CashierReturnInvoiceScreen(CashierInvoiceModel order,
                                        std::shared_ptr<CashierReturnCubit> controller = nullptr,
                                        QWidget* parent = nullptr);
    const CashierInvoiceModel& order() const { return order_; }
    PrimaryButton* fullButton() const;
    PrimaryButton* partialButton() const;
    static QCoro::Task<> openProcessing(QPointer<CashierReturnInvoiceScreen> self, bool full);

protected:
    QWidget* buildBody() override;

private:
    QWidget* itemsCard();
    CashierInvoiceModel order_;
    QPointer<PrimaryButton> full_;
    QPointer<PrimaryButton> partial_;
};

// The return quantities of each line, the running total and the save.
class CashierReturnProcessingScreen : public CashierReturnScreenBase {
    Q_OBJECT
public:
    CashierReturnProcessingScreen(CashierInvoiceModel order, bool isFullyReturn,
                                  std::shared_ptr<CashierReturnCubit> controller = nullptr,
                                  QWidget* parent = nullptr);
    bool isFullyReturn() const { return full_; }
    PrimaryButton* returnButton() const;
    static QCoro::Task<> save(QPointer<CashierReturnProcessingScreen> self);

protected:
    QWidget* buildBody() override;

private:
    void refreshTotal();
    CashierInvoiceModel order_;
    bool full_;
    QPointer<PrimaryButton> returnButton_;
    QPointer<QLabel> total_;
};

// The earlier returns of an order, by the order's return key.
class CashierPreviousReturnsScreen : public CashierReturnScreenBase {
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
