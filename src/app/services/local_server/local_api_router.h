#pragma once

#include <cstddef>
#include <memory>

#include "app/services/local_server/local_http.h"

class LocalEventNotifier;
class ProductLocalService;
class SessionsLocalService;
class TableOrdersLocalService;
class TablesLocalService;

// What the JSON API under "/local/" reads and writes on the main device.
struct LocalApiServices {
    std::shared_ptr<SessionsLocalService> sessions;
    std::shared_ptr<TablesLocalService> tables;
    std::shared_ptr<TableOrdersLocalService> tableOrders;
    std::shared_ptr<ProductLocalService> products;
    std::shared_ptr<LocalEventNotifier> events;
};

// The most lines one order may hold; a save with more is answered 413.
inline constexpr std::size_t kMaxOrderLines = 500;

// The eight routes of the table-order API. The router is pure: it only picks
// the handler; the server authenticates before calling it and the handler
// trusts LocalRequest::employeeId.
LocalRouter buildLocalApiRouter(LocalApiServices services);
