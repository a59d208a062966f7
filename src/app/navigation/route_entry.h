#pragma once

#include <QString>
#include <functional>

#include "app/navigation/routes.h"

class QWidget;

// One entry of a route table. Numbers are fixed, so each screen's route
// keeps its place as features add theirs.
struct RouteEntry {
    int number;
    QString name;
    bool isInitial;
    std::function<QWidget*(const PageRoute&)> build;
};

// Throws RouteError naming the record when a route has none.
template <typename A>
const A& requireArgs(const PageRoute& route, const char* recordName) {
    if (const A* a = route.argsAs<A>()) return *a;
    throw RouteError(QStringLiteral("Missing required parameter: %1 of %2")
                         .arg(QString::fromLatin1(recordName), route.name)
                         .toStdString());
}
