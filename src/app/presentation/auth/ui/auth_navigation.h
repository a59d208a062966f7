#pragma once

#include <QCoroTask>

class QWidget;

// Where the program goes once an employee may be signed in. Both replace the
// whole route stack and do nothing once `context` is gone.

// Sign-in when no employee id is stored, else navigateAfterEmployeeLogin.
QCoro::Task<> navigateAfterSplashIfLoggedIn(QWidget* context);

// A waiter to the waiter home (this device's local role becomes waiter),
// everybody else to the main screen. A stored id without its employee (a
// download removed them) is forgotten and leads to the sign-in: the back
// office never opens without a signed-in employee.
QCoro::Task<> navigateAfterEmployeeLogin(QWidget* context);
