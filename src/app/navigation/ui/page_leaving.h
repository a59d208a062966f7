#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class Navigator;
class QWidget;

// A page that shows screens of its own one over another (the desktop shell)
// takes the back keys before the navigator does, while no dialog is open and
// it is on top: `stepBack` leaves its top screen, and answers whether it took
// the key. One that took it stays, also when it had no screen to leave.
class PageBackStep : public QObject {
    Q_OBJECT
public:
    PageBackStep(QWidget* page, std::function<bool()> stepBack);
    bool step() const { return stepBack_(); }
    QWidget* page() const;

private:
    std::function<bool()> stepBack_;
};

// The ways out of a pushed page besides its own back arrow: Escape that no
// widget inside the page took, Alt+Left and the mouse's back button, each
// as the arrow does (a dialog first, never the last page).
// A page with screens of its own (PageBackStep) steps back through those
// instead.
class NavigatorBackKeys : public QObject {
    Q_OBJECT
public:
    explicit NavigatorBackKeys(Navigator* navigator);
    ~NavigatorBackKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool goBack();
    // The step of the top page, when a shown part of it has one.
    PageBackStep* stepOfTopPage() const;
    QPointer<Navigator> navigator_;
};

// For a page the phone layout alone has (the desktop form shows the same
// beside the screen below it): once the window has the desktop layout while
// the page is on top, or the page comes back to the top there, it is left,
// so the user stands on the screen below, in its desktop form.
void leaveOnDesktopLayout(QWidget* page);
