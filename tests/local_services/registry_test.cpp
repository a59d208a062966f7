/*
 * Checks that the local services are built on first request and shared from then on. The test
 * empties the container, registers everything through setupDependencies, and passes each service
 * type to a helper that asks for it twice. It ends by emptying the container and the app info
 * again, as both outlive the test body.
 */
#include <gtest/gtest.h>

#include "app/app_info.h"
#include "app/dependencies.h"
#include "app/service_registry.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/cart_local_service.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/client_local_service.h"
#include "app/services/local/delegates_local_service.h"
#include "app/services/local/employee_local_service.h"
#include "app/services/local/expense_type_local_service.h"
#include "app/services/local/home_statistics_local_service.h"
#include "app/services/local/order_type_local_service.h"
#include "app/services/local/payment_method_local_service.h"
#include "app/services/local/price_type_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/suppliers_local_service.h"
#include "app/services/local/table_orders_local_service.h"
#include "app/services/local/tables_local_service.h"
#include "support/test_helpers.h"

namespace {

// T must not have been built before the call, so a type can be checked once per container, and not
// after another service has pulled it in as a dependency.
template <typename T>
void expectLazySingleton() {
    EXPECT_FALSE(getIt().isBuilt<T>()) << serviceTypeName(typeid(T));
    auto first = find<T>();
    // A failed ASSERT leaves only this helper; the calling test goes on with the next service.
    ASSERT_TRUE(first);
    EXPECT_EQ(first, find<T>()) << serviceTypeName(typeid(T));
}

}  // namespace

TEST(LocalServiceRegistry, EveryServiceIsALazySingleton) {
    getIt().reset();
    test::await(setupDependencies());
    std::vector<std::string> built;
    // Set after setupDependencies, so the list holds just what is built from here on.
    getIt().setConstructionObserver(
        [&](const std::type_info& type) { built.push_back(serviceTypeName(type)); });

    expectLazySingleton<TableOrdersLocalService>();
    // Asking for the orders service builds the tables service too, and that one is recorded first.
    // Later constructions are also added to the list but are not compared.
    EXPECT_EQ(built, (std::vector<std::string>{"TablesLocalService", "TableOrdersLocalService"}));
    expectLazySingleton<CartLocalService>();
    expectLazySingleton<EmployeeLocalService>();
    expectLazySingleton<DelegatesLocalService>();
    expectLazySingleton<ExpenseTypeLocalService>();
    expectLazySingleton<HomeStatisticsLocalService>();
    expectLazySingleton<BranchesLocalService>();
    expectLazySingleton<CategoryLocalService>();
    expectLazySingleton<ProductLocalService>();
    expectLazySingleton<PaymentMethodLocalService>();
    expectLazySingleton<PriceTypeLocalService>();
    expectLazySingleton<ClientLocalService>();
    expectLazySingleton<OrderTypeLocalService>();
    expectLazySingleton<SuppliersLocalService>();

    // A built service reads the program's database.
    EXPECT_TRUE(test::await(find<PriceTypeLocalService>()->getAll()).isEmpty());
    // The price-type selector reads the same service through its view.
    EXPECT_EQ(std::dynamic_pointer_cast<PriceTypeLocalService>(find<PriceTypeSource>()),
              find<PriceTypeLocalService>());
    getIt().reset();
    setAppInfo(std::nullopt);
}
