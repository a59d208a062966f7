#pragma once

#include <QFrame>
#include <QList>
#include <memory>

#include "app/core/enums/enums.h"

class HelpScreensCubit;
class PrimaryButtonOutlined;
class QLabel;

// The device the display screen is connected to, with the button that
// leaves the screen and forgets the device.
class ConnectedScreen : public QFrame {
    Q_OBJECT
public:
    explicit ConnectedScreen(std::shared_ptr<HelpScreensCubit> cubit, QWidget* parent = nullptr);
    QLabel* deviceName() const { return name_; }
    QLabel* deviceAddress() const { return address_; }
    PrimaryButtonOutlined* disconnectButton() const { return disconnect_; }

private:
    void disconnectDevice();
    std::shared_ptr<HelpScreensCubit> cubit_;
    QLabel* name_;
    QLabel* address_;
    PrimaryButtonOutlined* disconnect_;
};

// One column of the order tracker: the orders of one status, drawn in the
// status colour. The entries are fixed sample content.
class OrderTracker : public QFrame {
    Q_OBJECT
public:
    static constexpr int kEntries = 40;
    explicit OrderTracker(OrderStatusEnum status, QWidget* parent = nullptr);
    OrderStatusEnum status() const { return status_; }
    QLabel* title() const { return title_; }
    QLabel* countPill() const { return count_; }
    QList<QLabel*> entries() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    OrderStatusEnum status_;
    QLabel* title_;
    QLabel* count_;
};
