#pragma once

#include <QCoroTask>
#include <QWidget>
#include <chrono>
#include <functional>

class QLabel;
class QVariantAnimation;
class QGraphicsOpacityEffect;

// Opacity and scale of one loader dot (0, 1, 2) at the loader's value v in
// [0, 1): a wave that runs through the three dots once per cycle.
struct SplashDot {
    double opacity;
    double scale;
};
SplashDot splashLoaderDot(int index, double value);

// The animated logo badge of the splash.
class SplashBadge : public QWidget {
    Q_OBJECT
public:
    explicit SplashBadge(QWidget* parent = nullptr);
    void setFrame(double fade, double scale, double rotate, double glow, double pulse);
    QSize sizeHint() const override { return {200, 200}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap logo_;
    double fade_ = 0, scale_ = 0.55, rotate_ = -0.08, glow_ = 0, pulse_ = 0;
};

// The three dots under the version line.
class SplashLoader : public QWidget {
    Q_OBJECT
public:
    explicit SplashLoader(QWidget* parent = nullptr);
    ~SplashLoader() override;
    QSize sizeHint() const override { return {64, 20}; }
    double value() const { return value_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVariantAnimation* controller_;
    double value_ = 0;
};

// The first page: the animated logo, tagline, version and loader; two
// seconds after its first frame it replaces the stack with setup, sign-in
// or the signed-in employee's screen.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    using Delay = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    static constexpr std::chrono::milliseconds kDecisionDelay{2000};
    static constexpr int kEntranceMs = 1600;
    static constexpr int kPulseMs = 2200;

    explicit SplashScreen(QWidget* parent = nullptr);
    ~SplashScreen() override;
    // The wait before the decision; a timer unless a test sets its own.
    static void setDelay(Delay delay);

    QVariantAnimation* entrance() const { return entrance_; }
    QVariantAnimation* pulse() const { return pulse_; }
    QLabel* tagline() const { return tagline_; }
    QLabel* versionLine() const { return version_; }
    SplashBadge* badge() const { return badge_; }
    SplashLoader* loader() const { return loader_; }

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void onTick();
    QCoro::Task<> waitThenNavigate();
    QCoro::Task<> navigateNext();
    void retranslate();

    QVariantAnimation* entrance_;
    QVariantAnimation* pulse_;
    SplashBadge* badge_;
    QLabel* tagline_;
    QLabel* version_;
    SplashLoader* loader_;
    QGraphicsOpacityEffect* taglineFade_;
    QGraphicsOpacityEffect* versionFade_;
    QGraphicsOpacityEffect* loaderFade_;
    bool started_ = false;
};
