#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class AvailableDevices;
class ConnectedScreen;
class CustomScaffold;
class HelpScreensCubit;
class OrderTracker;
class PrimaryButton;
class QLabel;
class ScreenDetails;

// The help screens list: a display type and a sample device to connect to.
class HelpScreensScreen : public QWidget {
    Q_OBJECT
public:
    explicit HelpScreensScreen(QWidget* parent = nullptr);
    ScreenDetails* screenDetails() const { return details_; }
    AvailableDevices* devices() const { return devices_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void connectTo(const QString& name, const QString& ip);
    std::shared_ptr<HelpScreensCubit> cubit_;
    QPointer<CustomScaffold> scaffold_;
    ScreenDetails* details_ = nullptr;
    AvailableDevices* devices_ = nullptr;
    bool mobile_ = false;
};

// The chosen display and device, with the button that opens the display.
class DisplayHelpScreensScreen : public QWidget {
    Q_OBJECT
public:
    explicit DisplayHelpScreensScreen(QWidget* parent = nullptr);
    QLabel* badge() const { return badge_; }
    PrimaryButton* openButton() const { return open_; }
    ConnectedScreen* connectedScreen() const { return connected_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void openScreen();
    std::shared_ptr<HelpScreensCubit> cubit_;
    QPointer<CustomScaffold> scaffold_;
    QLabel* badge_ = nullptr;
    PrimaryButton* open_ = nullptr;
    ConnectedScreen* connected_ = nullptr;
    bool mobile_ = false;
};

// The board of the orders in preparation and ready for pick-up.
class TrackOrderScreen : public QWidget {
    Q_OBJECT
public:
    explicit TrackOrderScreen(QWidget* parent = nullptr);
    QList<OrderTracker*> trackers() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    QPointer<CustomScaffold> scaffold_;
    bool mobile_ = false;
};
