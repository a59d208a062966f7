#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/models/sales_invoice_model.h"
#include "app/presentation/returns_common/screens/return_screen_frame.h"

class SalesReturnCubit;
class PrimaryButton;
class QLabel;

// The base of this feature's return screens: it owns their controller,
// closes it when the screen goes and rebuilds the body when it changes shape.
class SalesReturnScreenBase : public ReturnScreenFrame {
    Q_OBJECT
public:
    ~SalesReturnScreenBase() override;
    const std::shared_ptr<SalesReturnCubit>& controller() const { return controller_; }
    const SalesInvoiceModel& invoice() const { return invoice_; }

protected:
    SalesReturnScreenBase(SalesInvoiceModel invoice, std::shared_ptr<SalesReturnCubit> controller,
                          QWidget* parent);

    std::shared_ptr<SalesReturnCubit> controller_;
    SalesInvoiceModel invoice_;

private:
    QString shape() const override;
};

// The invoice's lines with what remains returnable, the choice of a full or
// a partial return and the invoice's earlier returns (under the card on the
// desktop, in a sheet on the mobile layout).
class SalesReturnInvoiceScreen : public SalesReturnScreenBase {
    Q_OBJECT
public:
    explicit SalesReturnInvoiceScreen(SalesInvoiceModel invoice,
                                      std::shared_ptr<SalesReturnCubit> controller = nullptr,
                                      QWidget* parent = nullptr);
    PrimaryButton* fullButton() const;
    PrimaryButton* partialButton() const;
    QWidget* previousReturnsLink() const;
    static QCoro::Task<> openProcessing(QPointer<SalesReturnInvoiceScreen> self, bool full);

protected:
    QWidget* buildBody() override;

private:
    QWidget* itemsCard();
    QPointer<PrimaryButton> full_;
    QPointer<PrimaryButton> partial_;
    QPointer<QWidget> link_;
};

// The return quantities of each line, the running total and the save.
class SalesReturnProcessingScreen : public SalesReturnScreenBase {
    Q_OBJECT
public:
    SalesReturnProcessingScreen(SalesInvoiceModel invoice, bool isFullyReturn,
                                std::shared_ptr<SalesReturnCubit> controller = nullptr,
                                QWidget* parent = nullptr);
    bool isFullyReturn() const { return full_; }
    PrimaryButton* returnButton() const;
    QLabel* totalLabel() const;
    static QCoro::Task<> save(QPointer<SalesReturnProcessingScreen> self);

protected:
    QWidget* buildBody() override;

private:
    void refreshTotal();
    bool full_;
    QPointer<PrimaryButton> returnButton_;
    QPointer<QLabel> total_;
};
