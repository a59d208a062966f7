#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/models/purchase_invoice_model.h"

class PurchaseReturnCubit;
class PrimaryButton;
class QLabel;

// Shared frame of the purchase return screens: each owns its controller,
// closes it when it goes, and builds its body again when the layout, the
// language or the shape of the controller's data changes (cards keep their
// own figures up to date in between, so a counter tap never rebuilds the
// list under it).
class PurchaseReturnScreenBase : public QWidget {
    Q_OBJECT
public:
    ~PurchaseReturnScreenBase() override;
    const std::shared_ptr<PurchaseReturnCubit>& controller() const { return controller_; }
    bool isMobileLayout() const { return mobile_; }

protected:
    PurchaseReturnScreenBase(std::shared_ptr<PurchaseReturnCubit> controller, QWidget* parent);
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void rebuild();
    virtual QWidget* buildBody() = 0;
    // What decides whether the body must be built again.
    virtual QString shape() const;

    std::shared_ptr<PurchaseReturnCubit> controller_;

private:
    void onChanged();
    QPointer<QWidget> body_;
    QString shape_;
    bool mobile_ = false;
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
