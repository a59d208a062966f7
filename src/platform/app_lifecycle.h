#pragma once

#include <QObject>
#include <Qt>

// Tells when the application changes between active, inactive, hidden and
// suspended. The print service listens for the return to the foreground.
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void stateChanged(Qt::ApplicationState state);
};

// The window system's application state. On the desktop a window that
// regains focus counts as a return to the foreground too.
class GuiAppLifecycle : public AppLifecycle {
    Q_OBJECT
public:
    explicit GuiAppLifecycle(QObject* parent = nullptr);
};
