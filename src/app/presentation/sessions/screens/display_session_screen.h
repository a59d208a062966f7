#pragma once

#include <QFrame>
#include <QWidget>

#include "app/models/session_model.h"

class QLabel;

// The header of the desktop display: back, title, number, branch, employee,
// dates and the session's invoices.
class DisplaySessionHeaderDesktop : public QFrame {
    Q_OBJECT
public:
    explicit DisplaySessionHeaderDesktop(const SessionModel& session, QWidget* parent = nullptr);
};

// One session as it was given: nothing is read from the database.
class DisplaySessionScreen : public QWidget {
    Q_OBJECT
public:
    explicit DisplaySessionScreen(SessionModel session, QWidget* parent = nullptr);
    const SessionModel& session() const { return session_; }
    void openInvoices();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    SessionModel session_;
    bool mobile_ = false;
    QWidget* body_ = nullptr;
};
