#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <optional>

class QLabel;
class CustomIcon;

// The white mobile top bar: back arrow and title, 50 high.
class CustomAppBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 50;
    explicit CustomAppBar(const QString& title, bool showBack = true, QWidget* parent = nullptr);
    CustomIcon* backArrow() const { return back_; }
    QLabel* title() const { return title_; }

private:
    CustomIcon* back_ = nullptr;
    QLabel* title_;
};

// A bar of no height: the mobile frame without a visible bar.
class NoAppBar : public QWidget {
    Q_OBJECT
public:
    explicit NoAppBar(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(0); }
};

struct CustomScaffoldParams {
    QWidget* mobileBody = nullptr;
    QWidget* desktopBody = nullptr;
    QWidget* body = nullptr;
    QWidget* appBar = nullptr;
    QWidget* drawer = nullptr;
    QWidget* floatingButton = nullptr;
    std::optional<QColor> backgroundColor{};
};

// The frame of a full screen: picks the body that fits the window at every
// resize; the bar, drawer and floating button exist only on the mobile
// layout; the background is a colour or a stretched picture.
class CustomScaffold : public QWidget {
    Q_OBJECT
public:
    explicit CustomScaffold(CustomScaffoldParams params, QWidget* parent = nullptr);

    QWidget* currentBody() const { return current_; }
    QLabel* fallbackLabel() const { return fallback_; }
    // The picture drawn behind the body, empty with a background colour.
    QString backgroundPicture() const;
    bool barShown() const;
    bool drawerPresent() const;
    bool floatingButtonShown() const;
    void openDrawer();
    void closeDrawer();
    bool drawerOpen() const { return drawerOpen_; }
    QRect bodyArea() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    CustomScaffoldParams params_;
    QWidget* current_ = nullptr;
    QLabel* fallback_;
    QWidget* scrim_;
    bool drawerOpen_ = false;
    bool mobile_ = false;
};
