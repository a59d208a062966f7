#include "app/navigation/ui/navigator.h"

#include <QApplication>

#include "app/core/widgets/dialog_host.h"
#include "app/navigation/ui/page_leaving.h"

namespace {
QPointer<Navigator> g_instance;
}

Navigator::Navigator(PageBuilder builder, QWidget* parent)
    : QStackedWidget(parent), builder_(std::move(builder)) {
    setObjectName(QStringLiteral("navigator"));
    if (!g_instance) g_instance = this;
    new NavigatorBackKeys(this);
}

Navigator::~Navigator() {
    // The back keys watch every event of the application; past this body the
    // object is only a QWidget, and the pages' teardown below still sends
    // events.
    qDeleteAll(findChildren<NavigatorBackKeys*>(Qt::FindDirectChildrenOnly));
    while (!entries_.isEmpty()) removeTop(std::nullopt);
}

Navigator* Navigator::instance() { return g_instance; }

Navigator* Navigator::of(const QWidget* widget) {
    for (auto* w = widget; w; w = w->parentWidget())
        if (auto* n = qobject_cast<const Navigator*>(w)) return const_cast<Navigator*>(n);
    return g_instance;
}

std::shared_ptr<Completion> Navigator::addPage(PageRoute route, QWidget* page) {
    auto completion = std::make_shared<Completion>();
    entries_.append(Entry{std::move(route), page, completion});
    addWidget(page);
    setCurrentWidget(page);
    return completion;
}

void Navigator::removeTop(std::optional<QVariant> result) {
    Entry entry = entries_.takeLast();
    if (entry.page) {
        removeWidget(entry.page);
        entry.page->hide();
        // Deleting the page closes its own controller. Later, not now: the
        // pop often comes from a click inside the page, whose handler is
        // still running.
        entry.page->deleteLater();
    }
    if (!entries_.isEmpty() && entries_.last().page) setCurrentWidget(entries_.last().page);
    entry.completion->complete(std::move(result));
}


QCoro::Task<std::optional<QVariant>> Navigator::push(PageRoute route) {
    QWidget* page = builder_(route);  // may throw RouteError: nothing added then
    auto completion = addPage(std::move(route), page);
    // Only the completion is touched after this point: the navigator may be gone.
    co_return co_await awaitCompletion(std::move(completion));
}

QCoro::Task<std::optional<QVariant>> Navigator::pushAndPopUntil(PageRoute route,
                                                                RoutePredicate keep) {
    // Build first, so that a route that cannot be built leaves the stack as it was.
    QWidget* page = builder_(route);
    while (!entries_.isEmpty() && !(keep && keep(entries_.last().route))) removeTop(std::nullopt);
    auto completion = addPage(std::move(route), page);
    co_return co_await awaitCompletion(std::move(completion));
}

QCoro::Task<std::optional<QVariant>> Navigator::pushAndPopAll(PageRoute route) {
    co_return co_await pushAndPopUntil(std::move(route), nullptr);
}

void Navigator::pop(std::optional<QVariant> result) {
    if (dialogs_ && dialogs_->hasDialog()) {
        // A dialog that refuses back keeps the page below it too.
        if (dialogs_->topDismissible()) dialogs_->closeTop(std::move(result));
        return;
    }
    if (entries_.size() > 1) removeTop(std::move(result));
}

bool Navigator::canPop() const {
    return entries_.size() > 1 || (dialogs_ && dialogs_->hasDialog());
}

const PageRoute* Navigator::topRoute() const {
    return entries_.isEmpty() ? nullptr : &entries_.last().route;
}

QWidget* Navigator::topPage() const { return entries_.isEmpty() ? nullptr : entries_.last().page; }

void Navigator::popUntilPage(const std::function<bool(QWidget* page)>& keep) {
    while (entries_.size() > 1 && !keep(entries_.last().page)) removeTop(std::nullopt);
}

QList<QWidget*> Navigator::pages() const {
    QList<QWidget*> out;
    for (const auto& e : entries_) out.append(e.page);
    return out;
}
