#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class Cubit;
class Navigator;
class DialogHost;
class ToastLayer;
class DatabaseDamageBanner;

// The routed application: the navigator of full pages, with the dialog layer
// and the toast layer above it, all inside the one window so that a grab of
// the window shows everything.
class AppRoot : public QWidget {
    Q_OBJECT
public:
    // The application's title, as the task switcher shows it.
    static inline const QString kTitle = QStringLiteral("توفان");

    using SyncFactory = std::function<std::shared_ptr<Cubit>()>;
    explicit AppRoot(SyncFactory makeSync, QWidget* parent = nullptr);
    ~AppRoot() override;

    Navigator* navigator() const { return navigator_; }
    DialogHost* dialogs() const { return dialogs_; }
    ToastLayer* toasts() const { return toasts_; }
    // Null when no DatabaseHealth is registered.
    DatabaseDamageBanner* damageBanner() const { return damageBanner_; }

    // The one sync controller of the run: made on the first read, shared by
    // every later reader, closed with the root. Pages reach it with
    // lookup<SyncCubit>.
    std::shared_ptr<Cubit> syncController();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Navigator* navigator_ = nullptr;
    DialogHost* dialogs_ = nullptr;
    ToastLayer* toasts_ = nullptr;
    DatabaseDamageBanner* damageBanner_ = nullptr;
    SyncFactory makeSync_;
    std::shared_ptr<Cubit> sync_;
};

// A press on a widget that does not take click focus clears the focus, so a
// focused field loses it when the user taps an empty area.
class TapToUnfocusFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Lists and scroll areas scroll when dragged with the mouse.
class DragScrollFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
