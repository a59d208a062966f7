/*
 * Picks the first route from the stored employee id and the employee's record, then replaces the
 * route stack with it. Without an id the splash path goes to the sign-in itself; otherwise it
 * awaits the login path, which may log out or store a role before it navigates.
 */
#include "app/presentation/auth/ui/auth_navigation.h"

#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/models/employee_model.h"
#include "app/repository/auth_repository.h"
#include "app/repository/config_repository.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "helper/async.h"

namespace {

// Through the navigator that holds the screen; a route without a page yet
// fails there and is logged.
void replaceStackWith(const QPointer<QWidget>& screen, PageRoute route) {
    if (!screen) return;
    detach(ContextExtentions::pushAndPopAll(screen.data(), std::move(route)),
           QStringLiteral("AuthNavigation"));
}

}  // namespace

QCoro::Task<> navigateAfterSplashIfLoggedIn(QWidget* context) {
    QPointer<QWidget> screen(context);
    if (!config()->localInstance().userLoggedInId) {
        replaceStackWith(screen, SignInRoute(SignInRouteArgs{}));
        co_return;
    }
    co_await navigateAfterEmployeeLogin(context);
}

QCoro::Task<> navigateAfterEmployeeLogin(QWidget* context) {
    QPointer<QWidget> screen(context);
    const auto auth = find<AuthRepository>();
    const std::optional<EmployeeModel> employee = co_await auth->getLoggedInEmployee();
    // The widget can be destroyed during the await; in that case neither the logout nor the role
    // change below is started.
    if (!screen) co_return;
    if (!employee) {
        co_await auth->logout();
        replaceStackWith(screen, SignInRoute(SignInRouteArgs{}));
        co_return;
    }
    if (employee->type == QLatin1String("waiter")) {
        LocalConnectionModel::Changes waiterRole;
        waiterRole.role = LocalDeviceRole::waiter;
        // Awaited before the route changes, so the waiter home opens after the role update has
        // finished.
        co_await config()->updateLocalConnection(std::move(waiterRole));
        replaceStackWith(screen, WaiterHomeRoute());
        co_return;
    }
    replaceStackWith(screen, MainRoute());
}
