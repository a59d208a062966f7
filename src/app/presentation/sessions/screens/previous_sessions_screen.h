#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/presentation/sessions/screens/sessions_screen.h"

class SessionsCubit;

// The previous sessions' list of the mobile layout: search, filter and the
// controller's page (page 1 after every search or filter).
class PreviousSessionsBody : public SessionsBody {
    Q_OBJECT
public:
    explicit PreviousSessionsBody(std::shared_ptr<SessionsCubit> cubit, QWidget* parent = nullptr);

protected:
    QWidget* buildSessionPart() override;
    QWidget* buildList() override;
};

class PreviousSessionsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PreviousSessionsScreen(std::shared_ptr<SessionsCubit> cubit = nullptr,
                                    QWidget* parent = nullptr);
    ~PreviousSessionsScreen() override;
    const std::shared_ptr<SessionsCubit>& cubit() const { return cubit_; }
    PreviousSessionsBody* body() const { return body_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    std::shared_ptr<SessionsCubit> cubit_;
    PreviousSessionsBody* body_;
};
