#pragma once

#include <QFrame>
#include <QWidget>
#include <functional>

#include "app/core/theme/text_style.h"
#include "app/models/session_model.h"

class QLabel;
class QLayout;
class QToolButton;

// Empties the layout and, when given, puts `content` in it. The old widgets
// leave the window at once and are deleted later, because the control that
// caused the redraw may still be running its own signal.
void replaceLayoutContent(QLayout* layout, QWidget* content = nullptr);

// A session's display code beside the round cashier-invoices badge.
class SessionNumber : public QWidget {
    Q_OBJECT
public:
    explicit SessionNumber(const QString& code, QWidget* parent = nullptr);
    QLabel* text() const { return text_; }

private:
    QLabel* text_;
};

// The eight totals two by two and, once the session is closed, its closing
// balance.
class SessionDetailsOverview : public QWidget {
    Q_OBJECT
public:
    explicit SessionDetailsOverview(const SessionModel& session, bool mobile,
                                    QWidget* parent = nullptr);
};

// One "label: value" line with its icon, as the cards and the display show.
QWidget* sessionInfoLine(const QString& iconPath, const QString& label, const QString& value,
                         const TextStyle& valueStyle);

// The head of a previous-session card: its number and a menu with view and
// the session's invoices.
class PreviousSessionsResultHeader : public QWidget {
    Q_OBJECT
public:
    PreviousSessionsResultHeader(const SessionModel& session, std::function<void()> onView,
                                 std::function<void()> onInvoices, QWidget* parent = nullptr);
    QToolButton* menuButton() const { return menu_; }

private:
    QToolButton* menu_;
};

// One previous session on the mobile lists.
class PreviousSessionsResultContainer : public QFrame {
    Q_OBJECT
public:
    PreviousSessionsResultContainer(const SessionModel& session, std::function<void()> onView,
                                    std::function<void()> onInvoices, QWidget* parent = nullptr);
    PreviousSessionsResultHeader* header() const { return header_; }

private:
    PreviousSessionsResultHeader* header_;
};

// The end date in the main format, or "---" while the session is open.
QString sessionEndText(const SessionModel& session);
