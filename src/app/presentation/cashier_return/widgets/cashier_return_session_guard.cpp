#include "app/presentation/cashier_return/widgets/cashier_return_session_guard.h"

#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/theme/app_colors.h"
#include "app/repository/session_guard.h"
#include "app/core/widgets/circular_progress.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/cashier_return/ui/open_cashier_return.h"
#include "helper/async.h"

CashierReturnSessionGuard::CashierReturnSessionGuard(std::function<QWidget*()> child,
                                                     QWidget* parent)
    : QWidget(parent), buildChild_(std::move(child)) {
    stack_ = new QStackedLayout(this);
    auto* waiting = new QWidget;
    auto* center = new QVBoxLayout(waiting);
    center->addWidget(new CircularProgress(AppColors::primary), 0, Qt::AlignCenter);
    stack_->addWidget(waiting);

    // The guard travels as a parameter: a lambda's captures would die with the
    // lambda before the answer arrives.
    auto check = [](QPointer<CashierReturnSessionGuard> self) -> QCoro::Task<> {
        const bool active = co_await ensureActiveSessionForCashierReturn();
        if (self) self->finish(active);
    };
    detach(check(QPointer<CashierReturnSessionGuard>(this)),
           QStringLiteral("CashierReturnSessionGuard"));
}

void CashierReturnSessionGuard::finish(bool active) {
    active_ = active;
    checking_ = false;
    QWidget* shown = active ? (child_ = buildChild_()) : new QWidget;
    stack_->addWidget(shown);
    stack_->setCurrentWidget(shown);
    emit checked(active);
    // The answer can come before the page holding this guard is on its
    // router (a check whose query finished at once resumes inside the
    // constructor); leaving waits for the next turn of the event loop, and
    // is dropped with the guard if the page went meanwhile. Leaving may
    // delete this guard with its page: nothing may follow it.
    if (!active)
        QMetaObject::invokeMethod(
            this, [this] { popCashierReturnScreen(this); }, Qt::QueuedConnection);
}
