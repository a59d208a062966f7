#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/models/purchase_invoice_model.h"
#include "app/presentation/returns_common/screens/return_screen_frame.h"

class PurchaseReturnCubit;
class PrimaryButton;
class QLabel;

// The base of this feature's return screens: it owns their controller,
// closes it when the screen goes and rebuilds the body when it changes shape.
class PurchaseReturnScreenBase : public ReturnScreenFrame {
    Q_OBJECT
public:
    ~PurchaseReturnScreenBase() override;
    const std::shared_ptr<PurchaseReturnCubit>& controller() const { return controller_; }

protected:
    PurchaseReturnScreenBase(std::shared_ptr<PurchaseReturnCubit> controller, QWidget* parent);
    QString shape() const override;

    std::shared_ptr<PurchaseReturnCubit> controller_;
};

// The invoice's lines with what remains returnable, the choice of a full or
// a partial return and, on the desktop, the earlier returns.
class PurchaseReturnScreen : public PurchaseReturnScreenBase {
    Q_OBJECT
public:
    explicit PurchaseReturnScreen(PurchaseInvoiceModel invoice,
                                  std::shared_ptr<PurchaseReturnCubit> controller = nullptr,
                                  QWidget* parent = nullptr);
    const PurchaseInvoiceModel& invoice() const { return invoice_; }
    PrimaryButton* fullButton() const;
    PrimaryButton* partialButton() const;
    static QCoro::Task<> openProcessing(QPointer<PurchaseReturnScreen> self, bool full);

protected:
    QWidget* buildBody() override;

private:
    QWidget* itemsCard();
    PurchaseInvoiceModel invoice_;
    QPointer<PrimaryButton> full_;
    QPointer<PrimaryButton> partial_;
};

// The return quantities of each line, the running total and the save.
class PurchaseReturnProcessingScreen : public PurchaseReturnScreenBase {
    Q_OBJECT
public:
    PurchaseReturnProcessingScreen(PurchaseInvoiceModel invoice, bool isFullyReturn,
                                   std::shared_ptr<PurchaseReturnCubit> controller = nullptr,
                                   QWidget* parent = nullptr);
    bool isFullyReturn() const { return full_; }
    PrimaryButton* returnButton() const;
    QLabel* totalLabel() const;
    static QCoro::Task<> save(QPointer<PurchaseReturnProcessingScreen> self);

protected:
    QWidget* buildBody() override;

private:
    void refreshTotal();
    PurchaseInvoiceModel invoice_;
    bool full_;
    QPointer<PrimaryButton> returnButton_;
    QPointer<QLabel> total_;
};

// The earlier returns of a supplier invoice number (mobile layout; the
// desktop shows them on the return screen).
class PurchasePreviousReturnsScreen : public PurchaseReturnScreenBase {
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
