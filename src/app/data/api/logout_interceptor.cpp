/*
 * Fires the logout event for a 401 answer, but only when its body is a JSON object.
 */
#include "app/data/api/logout_interceptor.h"

LogoutEventBus& logoutEventBus() {
    static LogoutEventBus* bus = new LogoutEventBus;  // lives for the run
    return *bus;
}

void UnitsDioInterceptor::onResponse(const ApiResponse& response) const {
    if (response.statusCode == 401 && response.isJsonObject()) logoutEventBus().fire(true);
}
