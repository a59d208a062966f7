#pragma once

#include <QList>
#include <functional>

#include "app/navigation/route_entry.h"

class QWidget;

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
