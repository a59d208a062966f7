#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "app/navigation/routes.h"

class QWidget;

// One entry of the route table. Numbers are fixed, so each screen's route
// keeps its place as features add theirs.
struct RouteEntry {
    int number;
    QString name;
    bool isInitial;
    std::function<QWidget*(const PageRoute&)> build;
};

class AppRouter {
public:
    // The route table, sorted by number; the first entry is the initial one.
    static const QList<RouteEntry>& routes();
    // Builds the page of a route; throws RouteError when no page exists or a
    // required argument record is missing.
    static QWidget* buildPage(const PageRoute& route);
    static PageRoute initialRoute();

    // Tests only: pages the table does not have yet (or stand-ins for ones
    // it has). The override returns nullptr to leave a route to the table.
    using PageOverride = std::function<QWidget*(const PageRoute&)>;
    static void setPageOverride(PageOverride override);
};

// Throws RouteError naming the record when a route has none.
template <typename A>
const A& requireArgs(const PageRoute& route, const char* recordName) {
    if (const A* a = route.argsAs<A>()) return *a;
    throw RouteError(QStringLiteral("Missing required parameter: %1 of %2")
                         .arg(QString::fromLatin1(recordName), route.name)
                         .toStdString());
}
