#pragma once

#include <QFrame>
#include <QPointer>
#include <optional>

#include "app/models/dashboard_models.h"
#include "app/models/employee_model.h"

class QLabel;
class QToolButton;
class CircularProgress;
class ProgressRing;
class SyncCubit;

// The signed-in employee the bar greets; no employee greets no one.
struct _LoggedInUserInfo {
    std::optional<EmployeeModel> employee;
};

// The top bar of the desktop shell: greeting and date, download progress,
// version, support, dashboard, notifications and logout.
class AdminAppBar : public QFrame {
    Q_OBJECT
public:
    explicit AdminAppBar(QWidget* parent = nullptr);

    bool loading() const { return !user_.has_value(); }
    QLabel* greeting() const { return greeting_; }
    QLabel* dateLine() const { return date_; }
    QWidget* syncChip() const { return syncChip_; }
    QLabel* versionChip() const { return version_; }
    QWidget* supportChip() const { return support_; }
    QToolButton* dashboardButton() const { return dashboard_; }
    QToolButton* notificationsButton() const { return notifications_; }
    QToolButton* logoutButton() const { return logout_; }
    QWidget* logoutSpinner() const { return spinner_; }

protected:
    bool event(QEvent* e) override;

private:
    void loadEmployee();
    void refresh();
    void onSync();
    void logout();

    std::optional<_LoggedInUserInfo> user_;
    QPointer<SyncCubit> sync_;
    bool bound_ = false;
    QWidget* placeholder_;
    QWidget* welcome_;
    QLabel* greeting_;
    QLabel* date_;
    QWidget* syncChip_;
    ProgressRing* syncRing_;
    QLabel* syncLabel_;
    QLabel* version_;
    QWidget* support_;
    QLabel* supportLabel_;
    QToolButton* dashboard_;
    QToolButton* notifications_;
    QToolButton* logout_;
    QWidget* spinner_;
};

// One notification: title and time on the first line, the text below; an
// unread one stands out on a cream background.
class NotificationTile : public QFrame {
    Q_OBJECT
public:
    explicit NotificationTile(const NotificationItemModel& item, QWidget* parent = nullptr);
    const NotificationItemModel& item() const { return item_; }

private:
    NotificationItemModel item_;
};

// Opens the notifications over the current screen.
class NotificationsDialog {
public:
    static void show(const QWidget* context, const QList<NotificationItemModel>& items);
};
