#pragma once

#include <QFrame>
#include <QList>
#include <QMap>
#include <functional>
#include <optional>

class QVBoxLayout;
class PrimaryButton;
class SecondaryButton;

using DeviceEntry = QMap<QString, QString>;  // "name", "ip"

struct AvailableDevicesParams {
    std::function<void(std::optional<QString> name, std::optional<QString> ip)> onConnect{};
    QList<DeviceEntry> devices{};
    std::function<void()> onRescan{};
    bool isScanning = false;
};

// One device of the list; its border shows whether it is the chosen one.
class DeviceTile : public QFrame {
    Q_OBJECT
public:
    DeviceTile(const DeviceEntry& entry, bool chosen, std::function<void()> onTap, QWidget* parent = nullptr);
    QColor borderColor() const;
    bool chosen() const { return chosen_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool chosen_;
    std::function<void()> onTap_;
};

// The devices of the local network to pick one from and connect to. Only the
// chosen position is kept, and only while the list stays the same.
class AvailableDevices : public QFrame {
    Q_OBJECT
public:
    explicit AvailableDevices(AvailableDevicesParams params, QWidget* parent = nullptr);
    // A caller's rebuild; a list that differs in content drops the choice.
    void setParams(AvailableDevicesParams params);
    int chosenIndex() const { return chosen_; }
    QList<DeviceTile*> tiles() const;
    SecondaryButton* rescanButton() const { return rescan_; }
    PrimaryButton* connectButton() const { return connect_; }
    QWidget* body() const { return body_; }
    void choose(int index);
    void connectChosen();

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    AvailableDevicesParams params_;
    int chosen_ = -1;
    QVBoxLayout* column_;
    QWidget* header_ = nullptr;
    QWidget* body_ = nullptr;
    SecondaryButton* rescan_ = nullptr;
    PrimaryButton* connect_ = nullptr;
};
