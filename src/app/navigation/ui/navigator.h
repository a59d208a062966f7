#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "app/navigation/routes.h"

#include "app/core/widgets/dialog_host.h"
#include "platform/completion.h"


// The stack of full pages in the main window. Pages have no transitions.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    using PageBuilder = std::function<QWidget*(const PageRoute&)>;
    using RoutePredicate = std::function<bool(const PageRoute&)>;

    explicit Navigator(PageBuilder builder, QWidget* parent = nullptr);
    ~Navigator() override;

    // Completes with the value the page is popped with; nothing when it is
    // popped without one or removed by a replace-all. A route that cannot be
    // built fails here and adds no page.
    QCoro::Task<std::optional<QVariant>> push(PageRoute route);
    QCoro::Task<std::optional<QVariant>> pushAndPopUntil(PageRoute route, RoutePredicate keep);
    QCoro::Task<std::optional<QVariant>> pushAndPopAll(PageRoute route);
    // Closes the top dialog first, else the top page (never the last one).
    void pop(std::optional<QVariant> result = std::nullopt);
    bool canPop() const;
    // Pops pages until the test holds for the top page (never the last page).
    void popUntilPage(const std::function<bool(QWidget* page)>& keep);
    QList<QWidget*> pages() const;

    int pageCount() const { return static_cast<int>(entries_.size()); }
    const PageRoute* topRoute() const;
    QWidget* topPage() const;

    void setDialogHost(DialogHost* host) { dialogs_ = host; }
    DialogHost* dialogHost() const { return dialogs_; }

    // The navigator that holds a widget, or the application's one.
    static Navigator* of(const QWidget* widget);
    static Navigator* instance();

private:
    struct Entry {
        PageRoute route;
        QPointer<QWidget> page;
        std::shared_ptr<Completion> completion;
    };
    std::shared_ptr<Completion> addPage(PageRoute route, QWidget* page);
    void removeTop(std::optional<QVariant> result);

    PageBuilder builder_;
    QList<Entry> entries_;
    QPointer<DialogHost> dialogs_;
};
