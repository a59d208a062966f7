#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QScrollArea>
#include <memory>

#include "app/models/purchase_invoice_model.h"

class PurchaseReturnCubit;
class QLabel;
class UpdateCounter;

// "Product - Variable", in the interface language.
QString purchaseLineName(const PurchaseItemDto& line);

// One invoice line: its name, what remains returnable and its purchase price.
// Keeps itself up to date with the controller.
class PurchaseReturnableItemCard : public QFrame {
    Q_OBJECT
public:
    PurchaseReturnableItemCard(std::shared_ptr<PurchaseReturnCubit> controller,
                               PurchaseItemDto line, bool mobile, QWidget* parent = nullptr);
    QLabel* remainingLabel() const { return remaining_; }
    void refresh();

private:
    std::shared_ptr<PurchaseReturnCubit> controller_;
    PurchaseItemDto line_;
    QLabel* remaining_;
};

// One return line: the counter of its return quantity and what that amounts
// to at the purchase price. Keeps itself up to date with the controller.
class PurchaseReturnQuantityCard : public QFrame {
    Q_OBJECT
public:
    PurchaseReturnQuantityCard(std::shared_ptr<PurchaseReturnCubit> controller, QString lineKey,
                               bool mobile, QWidget* parent = nullptr);
    const QString& lineKey() const { return key_; }
    UpdateCounter* counter() const { return counter_; }
    QLabel* remainingLabel() const { return remaining_; }
    QLabel* amountLabel() const { return amount_; }
    void refresh();

private:
    std::shared_ptr<PurchaseReturnCubit> controller_;
    QString key_;
    QLabel* remaining_;
    QLabel* amount_;
    UpdateCounter* counter_;
};

// Every return line of the controller, wrapped in rows.
class PurchaseReturnItemsList : public QScrollArea {
    Q_OBJECT
public:
    PurchaseReturnItemsList(std::shared_ptr<PurchaseReturnCubit> controller, bool mobile,
                            QWidget* parent = nullptr);
    QList<PurchaseReturnQuantityCard*> cards() const { return cards_; }

private:
    QList<PurchaseReturnQuantityCard*> cards_;
};

// Print, share and download of one earlier return. The documents carry the
// branch and supplier the controller knows (none on the mobile
// previous-returns screen).
class PurchaseReturnActions : public QWidget {
    Q_OBJECT
public:
    PurchaseReturnActions(std::shared_ptr<PurchaseReturnCubit> controller,
                          PurchaseReturnInvoicesModel invoice, bool mobile,
                          QWidget* parent = nullptr);
    QWidget* printAction() const { return print_; }
    QWidget* shareAction() const { return share_; }
    QWidget* downloadAction() const { return download_; }

    static QCoro::Task<> print(QPointer<QWidget> screen,
                               std::shared_ptr<PurchaseReturnCubit> controller,
                               PurchaseReturnInvoicesModel invoice);
    static QCoro::Task<> share(std::shared_ptr<PurchaseReturnCubit> controller,
                               PurchaseReturnInvoicesModel invoice);
    static QCoro::Task<> download(std::shared_ptr<PurchaseReturnCubit> controller,
                                  PurchaseReturnInvoicesModel invoice, QPointer<QWidget> card);

private:
    QWidget* print_;
    QWidget* share_;
    QWidget* download_;
};

// One earlier return: its code, date and time, the actions, and a tile per
// returned line.
class PurchasePreviousReturnItem : public QFrame {
    Q_OBJECT
public:
    PurchasePreviousReturnItem(std::shared_ptr<PurchaseReturnCubit> controller,
                               PurchaseReturnInvoicesModel invoice, bool mobile,
                               QWidget* parent = nullptr);
    const PurchaseReturnInvoicesModel& invoice() const { return invoice_; }
    PurchaseReturnActions* actions() const { return actions_; }

private:
    PurchaseReturnInvoicesModel invoice_;
    PurchaseReturnActions* actions_;
};

// The earlier returns, newest first, or "No previous returns".
class PurchasePreviousReturnsList : public QWidget {
    Q_OBJECT
public:
    PurchasePreviousReturnsList(std::shared_ptr<PurchaseReturnCubit> controller, bool mobile,
                                bool withTitle, QWidget* parent = nullptr);
    QList<PurchasePreviousReturnItem*> items() const { return items_; }

private:
    QList<PurchasePreviousReturnItem*> items_;
};

// The earlier returns under the invoice's card on the desktop layout.
class PurchasePreviousReturnsSectionDesktop : public PurchasePreviousReturnsList {
    Q_OBJECT
public:
    explicit PurchasePreviousReturnsSectionDesktop(std::shared_ptr<PurchaseReturnCubit> controller,
                                                   QWidget* parent = nullptr)
        : PurchasePreviousReturnsList(std::move(controller), false, true, parent) {}
};
