/*
 * Checks that SyncApiService is registered without being built, that two requests share one
 * instance, and that the first request builds DioClient before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_info.h"
#include "app/dependencies.h"
#include "app/service_registry.h"
#include "app/services/api/sync_api_service.h"
#include "support/test_helpers.h"

namespace {

TEST(SyncRegistrationTest, OneLazySingletonBuiltOnTheSharedClient) {
    getIt().reset();
    test::await(setupDependencies());
    std::vector<std::string> built;
    // Installed after setup, so the list holds only what the requests below build.
    getIt().setConstructionObserver(
        [&](const std::type_info& type) { built.push_back(serviceTypeName(type)); });
    EXPECT_FALSE(getIt().isBuilt<SyncApiService>());
    const auto first = getIt().get<SyncApiService>();
    EXPECT_EQ(first, getIt().get<SyncApiService>());
    EXPECT_EQ(built, (std::vector<std::string>{"DioClient", "SyncApiService"}));
    getIt().reset();
    setAppInfo(std::nullopt);
}

}  // namespace
