#pragma once

#include <QApplication>

// The guarded zone: an exception thrown by any event handler or slot is
// logged under "Main Error" and the program goes on with the next event.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Logs under "Main Error" before the process ends on an uncaught exception
// outside the event loop.
void installTerminateLogger();
