#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/core/enums/enums.h"
#include "app/models/session_model.h"

class SessionsCubit;
class PrimaryButton;
class QVBoxLayout;

// What both layouts of the sessions screen share: a slot for the session
// part and one for the previous sessions, refilled from the controller.
class SessionsBody : public QWidget {
    Q_OBJECT
public:
    SessionsBody(std::shared_ptr<SessionsCubit> cubit, QWidget* parent = nullptr);
    // Refills the session part, the list or both, as the state asks.
    void redraw();

signals:
    void continueRequested();
    void endRequested();
    void invoicesRequested(std::optional<SessionModel> session);
    void displayRequested(SessionModel session);
    void rowAction(SessionModel session, ActionTable action);
    void previousSessionsRequested();

protected:
    virtual QWidget* buildSessionPart() = 0;
    virtual QWidget* buildList() = 0;
    // The start form's parts, alike on both layouts.
    QWidget* branchList();
    QWidget* balanceField();
    PrimaryButton* startButton();
    QWidget* searchRow();
    void place(QVBoxLayout* slot, QWidget* content);
    void restyleFilter();

    std::shared_ptr<SessionsCubit> cubit_;
    QVBoxLayout* sessionSlot_ = nullptr;
    QVBoxLayout* listSlot_ = nullptr;
    PrimaryButton* filter_ = nullptr;
};

class SessionsDesktopBody : public SessionsBody {
    Q_OBJECT
public:
    explicit SessionsDesktopBody(std::shared_ptr<SessionsCubit> cubit, QWidget* parent = nullptr);

protected:
    QWidget* buildSessionPart() override;
    QWidget* buildList() override;
};

class SessionsMobileBody : public SessionsBody {
    Q_OBJECT
public:
    explicit SessionsMobileBody(std::shared_ptr<SessionsCubit> cubit, QWidget* parent = nullptr);

protected:
    QWidget* buildSessionPart() override;
    QWidget* buildList() override;
};

// The previous sessions' cards with their page control (shown only when
// there is more than one page), as the mobile screens list them.
QWidget* buildPreviousSessionsMobileList(SessionsBody* owner, SessionsCubit& cubit, bool withPages);

// Opens the branch and date filter of the previous sessions.
QCoro::Task<> showSessionsFilterDialog(std::shared_ptr<SessionsCubit> cubit);

// Where a cashier opens, continues and ends a sales session and looks at the
// previous ones.
class SessionsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SessionsScreen(std::shared_ptr<SessionsCubit> cubit = nullptr,
                            QWidget* parent = nullptr);
    ~SessionsScreen() override;
    const std::shared_ptr<SessionsCubit>& cubit() const { return cubit_; }
    SessionsBody* body() const { return body_; }

    QCoro::Task<> endSessionAction();
    QCoro::Task<> openCashier();
    QCoro::Task<> runRowAction(SessionModel session, ActionTable action);
    void openDisplay(SessionModel session);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void onState();
    std::shared_ptr<SessionsCubit> cubit_;
    QPointer<SessionsBody> body_;
    bool mobile_ = false;
};
