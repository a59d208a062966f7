#pragma once

#include <QCoroTask>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/navigation/routes.h"

class Navigator;

// Operations on the application's router.
namespace Navigators {
QCoro::Task<std::optional<QVariant>> pushAndPopUntil(PageRoute route,
                                                     std::function<bool(const PageRoute&)> keep);
QCoro::Task<std::optional<QVariant>> pushAndPopAll(PageRoute route);
}  // namespace Navigators

// Operations on the router that holds a widget (a screen's "context").
namespace ContextExtentions {
Navigator* navigator(const QWidget* context);
QCoro::Task<std::optional<QVariant>> push(const QWidget* context, PageRoute route);
QCoro::Task<std::optional<QVariant>> pushAndPopAll(const QWidget* context, PageRoute route);
// Closes the top dialog, else the top page, handing `result` to its waiter;
// does nothing before the router exists.
void pop(const QWidget* context, std::optional<QVariant> result = std::nullopt);
}  // namespace ContextExtentions
