/*
 * Forwards navigation calls to a Navigator: Navigators uses the single instance, ContextExtentions
 * the one found from a widget. When there is none, the calls that return a task finish with
 * nullopt and pop does nothing, so callers need no check of their own.
 */
#include "app/navigation/ui/navigation.h"

#include "app/navigation/ui/navigator.h"

namespace {
// Finishes without waiting on anything, so a caller that awaits it does not hang.
QCoro::Task<std::optional<QVariant>> nothingToNavigate() { co_return std::nullopt; }
}  // namespace

namespace Navigators {

QCoro::Task<std::optional<QVariant>> pushAndPopUntil(PageRoute route,
                                                     std::function<bool(const PageRoute&)> keep) {
    Navigator* nav = Navigator::instance();
    if (!nav) return nothingToNavigate();
    return nav->pushAndPopUntil(std::move(route), std::move(keep));
}

QCoro::Task<std::optional<QVariant>> pushAndPopAll(PageRoute route) {
    // The null becomes an empty predicate, which is handed on to Navigator::pushAndPopUntil as it
    // is.
    return pushAndPopUntil(std::move(route), nullptr);
}

}  // namespace Navigators

namespace ContextExtentions {

Navigator* navigator(const QWidget* context) { return Navigator::of(context); }

QCoro::Task<std::optional<QVariant>> push(const QWidget* context, PageRoute route) {
    Navigator* nav = navigator(context);
    if (!nav) return nothingToNavigate();
    return nav->push(std::move(route));
}

QCoro::Task<std::optional<QVariant>> pushAndPopAll(const QWidget* context, PageRoute route) {
    Navigator* nav = navigator(context);
    if (!nav) return nothingToNavigate();
    return nav->pushAndPopAll(std::move(route));
}

void pop(const QWidget* context, std::optional<QVariant> result) {
    if (Navigator* nav = navigator(context)) nav->pop(std::move(result));
}

}  // namespace ContextExtentions
