#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class CustomScaffold;
class HomeStatisticsCubit;
class MainScreenDesktopHeader;
class TextWithUnderline;
class HomeStatisticsSection;
class LoadingCard;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QVariantAnimation;
class SyncCubit;

// While the root's sync controller downloads, a progress card slides in; it
// leaves the same way, and the slot's height follows.
class HomeSyncCardSlot : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int slotHeight READ slotHeight WRITE setSlotHeight)
    Q_PROPERTY(double slide READ slide WRITE setSlide)
public:
    static constexpr int kFadeMs = 400;
    static constexpr int kHeightMs = 300;
    explicit HomeSyncCardSlot(QWidget* parent = nullptr);

    // Whether the card is (or is on its way to being) shown.
    bool cardShown() const { return shown_; }
    LoadingCard* card() const { return card_; }
    int slotHeight() const { return height(); }
    void setSlotHeight(int h);
    double slide() const { return slide_; }
    void setSlide(double s);
    // Follows a controller other than the one the slot finds above itself.
    void follow(SyncCubit* cubit);

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void onSync();
    void animateTo(bool shown);
    void placeCard();

    QPointer<SyncCubit> sync_;
    LoadingCard* card_;
    QGraphicsOpacityEffect* opacity_;
    QPropertyAnimation* heightAnim_;
    QPropertyAnimation* fadeAnim_;
    QPropertyAnimation* slideAnim_;
    double slide_ = 0;
    bool shown_ = false;
    bool bound_ = false;
};

// One banner picture in a frame whose colour sweep turns for as long as the
// banner lives.
class HomeBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 3000;
    explicit HomeBanner(const QString& picture, QWidget* parent = nullptr);
    QVariantAnimation* rotation() const { return rotation_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QPixmap picture_;
    QVariantAnimation* rotation_;
    double angle_ = 0;
};

// The dashboard: the shell's first screen on the desktop and the first tab on
// the mobile layout. It owns its statistics controller and reloads whenever
// the root's sync controller reaches its loaded state.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    // Without a controller it takes a new one from the registry.
    explicit HomeScreen(std::shared_ptr<HomeStatisticsCubit> cubit = nullptr, QWidget* parent = nullptr);
    ~HomeScreen() override;

    const std::shared_ptr<HomeStatisticsCubit>& controller() const { return cubit_; }
    CustomScaffold* scaffold() const { return scaffold_; }
    // The parts of the body on show.
    HomeStatisticsSection* section() const;
    HomeSyncCardSlot* syncSlot() const;

protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void bind();
    void onSync();
    QWidget* buildDesktop();
    QWidget* buildMobile();

    std::shared_ptr<HomeStatisticsCubit> cubit_;
    CustomScaffold* scaffold_;
    QWidget* desktop_;
    QWidget* mobile_;
    HomeStatisticsSection* desktopSection_ = nullptr;
    HomeStatisticsSection* mobileSection_ = nullptr;
    HomeSyncCardSlot* desktopSlot_ = nullptr;
    HomeSyncCardSlot* mobileSlot_ = nullptr;
    MainScreenDesktopHeader* header_ = nullptr;
    TextWithUnderline* syncLink_ = nullptr;
    QPointer<SyncCubit> sync_;
    bool bound_ = false;
};
