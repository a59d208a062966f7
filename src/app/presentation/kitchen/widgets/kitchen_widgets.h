#pragma once

#include <QFrame>
#include <QList>
#include <functional>
#include <memory>

#include "app/models/table_order_model.h"

class KitchenCubit;
class PrimaryButton;
class QLabel;
class QHBoxLayout;

// One order on the kitchen display: its number and status, its lines, and
// the button of the next step.
class KitchenOrderCard : public QFrame {
    Q_OBJECT
public:
    static constexpr QSize kSize{300, 420};
    KitchenOrderCard(TableOrderModel order, std::function<void()> onStartPreparing,
                     std::function<void()> onReady, QWidget* parent = nullptr);
    const TableOrderModel& order() const { return order_; }
    QLabel* title() const { return title_; }
    QLabel* statusLabel() const { return status_; }
    QList<QLabel*> lineNames() const;
    // Start preparing or Ready; none for a ready order.
    PrimaryButton* actionButton() const { return action_; }

private:
    TableOrderModel order_;
    QLabel* title_;
    QLabel* status_;
    PrimaryButton* action_ = nullptr;
};

// What the kitchen display shows below its refresh button, redrawn on every
// state: a progress ring, the empty text, or the cards in one row.
class KitchenBody : public QWidget {
    Q_OBJECT
public:
    explicit KitchenBody(std::shared_ptr<KitchenCubit> cubit, QWidget* parent = nullptr);
    QList<KitchenOrderCard*> cards() const;
    QLabel* emptyLabel() const { return empty_; }
    QWidget* progress() const { return progress_; }
    void redraw();

private:
    std::shared_ptr<KitchenCubit> cubit_;
    QWidget* content_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* progress_ = nullptr;
};
