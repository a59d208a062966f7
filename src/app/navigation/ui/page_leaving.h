#pragma once

#include <QObject>
#include <QPointer>

class Navigator;
class QWidget;

// The ways out of a pushed page besides its own back arrow: Escape and
// Alt+Left that no widget inside the page took, and the mouse's back
// button, each as the arrow does (a dialog first, never the last page).
class NavigatorBackKeys : public QObject {
    Q_OBJECT
public:
    explicit NavigatorBackKeys(Navigator* navigator);
    ~NavigatorBackKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool goBack();
    QPointer<Navigator> navigator_;
};

// For a page the phone layout alone has (the desktop form shows the same
// beside the screen below it): once the window has the desktop layout while
// the page is on top, or the page comes back to the top there, it is left,
// so the user stands on the screen below, in its desktop form.
void leaveOnDesktopLayout(QWidget* page);
