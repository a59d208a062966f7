#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/models/sales_invoice_model.h"

class SalesReturnCubit;
class PrimaryButton;
class QLabel;

// Shared frame of the two return screens: each owns its controller, closes
// it when it goes, and builds its body again when the layout, the language or
// the shape of the controller's data changes (cards keep their own figures
// up to date in between, so a counter tap never rebuilds the list under it).
class SalesReturnScreenBase : public QWidget {
    Q_OBJECT
public:
    ~SalesReturnScreenBase() override;
    const std::shared_ptr<SalesReturnCubit>& controller() const { return controller_; }
    const SalesInvoiceModel& invoice() const { return invoice_; }
    bool isMobileLayout() const { return mobile_; }

protected:
    SalesReturnScreenBase(SalesInvoiceModel invoice, std::shared_ptr<SalesReturnCubit> controller,
                          QWidget* parent);
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void rebuild();
    virtual QWidget* buildBody() = 0;

    std::shared_ptr<SalesReturnCubit> controller_;
    SalesInvoiceModel invoice_;

private:
    QString shape() const;
    void onChanged();
    QPointer<QWidget> body_;
    QString shape_;
    bool mobile_ = false;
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
