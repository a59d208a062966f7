/*
 * Defines the route to one table's order and the arguments it carries. The route wraps the table
 * in a shared pointer to const, so copies of the arguments share one unchangeable model.
 */
#pragma once

#include <QString>
#include <memory>
#include <tuple>

#include "app/models/tables_model.h"
#include "app/navigation/routes.h"

// One table's order on a waiter device.
struct WaiterOrderRouteArgs : ArgsRecord<WaiterOrderRouteArgs> {
    static constexpr const char* kName = "WaiterOrderRouteArgs";
    WaiterOrderRouteArgs(std::shared_ptr<const TablesModel> t = {}, qint64 branch = 0,
                         qint64 waiter = 0)
        : table(std::move(t)), branchId(branch), waiterEmployeeId(waiter) {}
    // Null when the arguments are default-built, so readers test it first.
    std::shared_ptr<const TablesModel> table;
    qint64 branchId = 0;
    qint64 waiterEmployeeId = 0;

    // Pairs each member with its name; a new member has to be added here as well to be included.
    auto fields() const {
        return std::tuple{ArgField<std::shared_ptr<const TablesModel>>{"table", table},
                          ArgField<qint64>{"branchId", branchId},
                          ArgField<qint64>{"waiterEmployeeId", waiterEmployeeId}};
    }
};

struct WaiterOrderRoute : PageRoute {
    WaiterOrderRoute(TablesModel table, qint64 branchId, qint64 waiterEmployeeId)
        : PageRoute{QStringLiteral("WaiterOrderRoute"),
                    std::make_shared<WaiterOrderRouteArgs>(
                        std::make_shared<const TablesModel>(std::move(table)), branchId,
                        waiterEmployeeId),
                    {},
                    {}} {}
};
