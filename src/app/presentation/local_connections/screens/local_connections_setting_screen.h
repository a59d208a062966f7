#pragma once

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>
#include <memory>

class AvailableDevices;
class CircularProgress;
class LocalConnectionsCubit;
class MainScreenDesktopHeader;
class PrimaryButton;
class QLabel;
class QVBoxLayout;
class ScreenDetails;
class ScreenDesc;

// Pages side by side that only the program moves, never a swipe.
class SlidingPages : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 300;
    explicit SlidingPages(QList<QWidget*> pages, QWidget* parent = nullptr);
    // Moves to the page with an animation when it is another one.
    void moveTo(int index);
    int currentIndex() const { return index_; }
    QWidget* page(int index) const { return pages_.value(index); }
    // Whether a move is under way: the pages stand where they belong once not.
    bool sliding() const { return slide_.state() == QAbstractAnimation::Running; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void place();
    QWidget* strip_;
    QList<QWidget*> pages_;
    QPropertyAnimation slide_;
    int index_ = 0;
};

// What this device is on the shop's network: the details card and the
// page of its role.
class LocalConnectionsSettingScreen : public QWidget {
    Q_OBJECT
public:
    explicit LocalConnectionsSettingScreen(QWidget* parent = nullptr);
    ~LocalConnectionsSettingScreen() override;

    LocalConnectionsCubit& cubit() const { return *cubit_; }
    ScreenDetails* details() const { return details_; }
    SlidingPages* pages() const { return pages_; }
    AvailableDevices* availableDevices() const { return available_; }
    QLabel* serverStatusText() const { return serverText_; }
    QWidget* statusDot() const { return dot_; }
    QLabel* startErrorLabel() const { return startError_; }
    PrimaryButton* disconnectButton() const { return disconnect_; }
    QLabel* connectedMainIpLabel() const { return connectedIp_; }
    CircularProgress* loadingIndicator() const { return loading_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    QWidget* buildMainPage();
    QWidget* buildAvailablePage();
    QWidget* buildConnectedPage();
    void refresh();
    void rebuildDetails();
    void retranslate();

    std::shared_ptr<LocalConnectionsCubit> cubit_;
    MainScreenDesktopHeader* header_ = nullptr;
    QLabel* appBarTitle_ = nullptr;
    CircularProgress* loading_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* detailsSlot_ = nullptr;
    ScreenDetails* details_ = nullptr;
    QLabel* startError_ = nullptr;
    SlidingPages* pages_ = nullptr;
    // Page 0
    QLabel* mainTitle_ = nullptr;
    PrimaryButton* refresh_ = nullptr;
    QLabel* deviceName_ = nullptr;
    QLabel* localIp_ = nullptr;
    QLabel* serverText_ = nullptr;
    QWidget* dot_ = nullptr;
    // Page 1
    AvailableDevices* available_ = nullptr;
    // Page 2
    QLabel* connectedTitle_ = nullptr;
    QLabel* connectedName_ = nullptr;
    QLabel* connectedIp_ = nullptr;
    PrimaryButton* disconnect_ = nullptr;
};

QWidget* buildLocalConnectionsSettingScreen(const ScreenDesc&);
