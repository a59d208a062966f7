/*
 * Checks what setupDependencies() registers: which services the repositories are built from, and
 * which interfaces share one object. SetUp() fills a fresh registry and then installs an observer
 * that writes the type name of each object built into `built`. buildOnce() clears that list, asks
 * for a type and returns the names collected on the way, so a test sees both what was pulled in
 * and whether the type was still unbuilt. Within one test the registry keeps its singletons, so a
 * service shared by two repositories shows up only for the first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_info.h"
#include "app/dependencies.h"
#include "app/repository/cashier_repository.h"
#include "app/repository/cashier_return_invoice_repository.h"
#include "app/repository/checkout_repository.h"
#include "app/repository/expense_invoice_repository.h"
#include "app/repository/inventory_session_repository.h"
#include "app/repository/offers_invoice_repository.h"
#include "app/repository/purchase_invoice_repository.h"
#include "app/repository/purchase_return_invoice_repository.h"
#include "app/repository/sales_invoice_repository.h"
#include "app/repository/stock_transfer_repository.h"
#include "app/repository/tables_repository.h"
#include "app/service_registry.h"
#include "app/services/api/config_api_services.h"
#include "app/services/api/sync_api_service.h"
#include "app/services/local_server/local_discovery_service.h"
#include "app/services/local_server/local_event_bus.h"
#include "app/services/local_server/local_event_notifier.h"
#include "support/test_helpers.h"

namespace {

using Names = std::vector<std::string>;

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        getIt().reset();
        test::await(setupDependencies());
        // Installed after setup, so objects built during setupDependencies() are not recorded. The
        // lambda holds this fixture and must not run after it is gone.
        getIt().setConstructionObserver(
            [this](const std::type_info& type) { built.push_back(serviceTypeName(type)); });
    }
    void TearDown() override {
        getIt().reset();
        setAppInfo(std::nullopt);
    }

    // Builds T twice and gives what its first build constructed, T last.
    template <typename T>
    Names buildOnce() {
        built.clear();
        const auto first = getIt().get<T>();
        // A second build would give another pointer, and its names would also end up in the
        // returned list.
        EXPECT_EQ(first, getIt().get<T>());
        return built;
    }
    // Order and extra names do not matter: each wanted name must just occur somewhere in `names`.
    static bool holds(const Names& names, const Names& wanted) {
        return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
            return std::find(names.begin(), names.end(), w) != names.end();
        });
    }

    Names built;
};

TEST_F(Registry, EachRepositoryIsOneLazySingletonOverItsServices) {
    // The rows run in this order on one registry, so each lists only names first built there;
    // moving a row up can take names away from a later one. Member function pointers let one loop
    // call the template for different types.
    const std::vector<std::pair<Names (Registry::*)(), Names>> cases{
        {&Registry::buildOnce<CashierRepository>,
         {"SessionsLocalService", "CategoryLocalService", "ProductLocalService", "CartLocalService",
          "OrderLocalService", "BranchesLocalService", "ConfigRepository", "CashierRepository"}},
        {&Registry::buildOnce<CheckoutRepository>,
         {"PaymentMethodLocalService", "EmployeeLocalService", "ClientLocalService",
          "OrderTypeLocalService", "TableOrdersLocalService", "LocalEventNotifier",
          "TablesRepository", "CheckoutRepository"}},
        {&Registry::buildOnce<CashierReturnInvoiceRepository>,
         {"CashierReturnLocalService", "CashierReturnInvoiceRepository"}},
        {&Registry::buildOnce<PurchaseInvoiceRepository>,
         {"SuppliersLocalService", "PurchaseInvoiceLocalService", "PurchaseInvoiceRepository"}},
        {&Registry::buildOnce<SalesInvoiceRepository>,
         {"SalesInvoiceLocalService", "SalesReturnLocalService", "SalesInvoiceRepository"}},
        {&Registry::buildOnce<OffersInvoiceRepository>,
         {"OffersInvoiceLocalService", "DelegatesLocalService", "OffersInvoiceRepository"}},
        {&Registry::buildOnce<InventorySessionRepository>,
         {"InventorySessionLocalService", "InventorySessionItemLocalService",
          "InventorySessionRepository"}},
        {&Registry::buildOnce<StockTransferRepository>,
         {"StockTransferLocalService", "StockTransferItemLocalService", "StockTransferRepository"}},
        {&Registry::buildOnce<ExpenseInvoiceRepository>,
         {"ExpenseInvoiceLocalService", "ExpenseTypeLocalService", "SyncApiService",
          "ExpenseInvoiceUploader", "UploadGate", "ExpenseInvoiceRepository"}},
        {&Registry::buildOnce<PurchaseReturnInvoiceRepository>,
         {"PurchaseReturnLocalService", "PurchaseReturnInvoiceRepository"}},
    };
    for (const auto& [build, wanted] : cases) {
        SCOPED_TRACE(wanted.back());
        const Names names = (this->*build)();
        // An empty list would mean the repository was already built, and back() on it is
        // undefined, so this check has to stop the test.
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), wanted.back());
        EXPECT_TRUE(holds(names, wanted));
    }
}

TEST_F(Registry, TheLinksAreTheCloudClientAndTheLocalEventBus) {
    const std::shared_ptr<ExpenseInvoiceUploader> uploader = getIt().get<ExpenseInvoiceUploader>();
    // The cast comes before the comparison because a base part of an object can have another
    // address than the object itself.
    EXPECT_EQ(uploader.get(),
              static_cast<ExpenseInvoiceUploader*>(getIt().get<SyncApiService>().get()));
    EXPECT_EQ(getIt().get<LocalEventNotifier>().get(),
              static_cast<LocalEventNotifier*>(LocalEventBus::instance().get()));
    EXPECT_TRUE(getIt().isRegistered<LocalDiscoveryService>());
    // Setup may register the service but must not create it; this is asked without a get(), which
    // would build it.
    EXPECT_FALSE(getIt().isBuilt<LocalDiscoveryService>());
}

// Nothing looks it up yet; when something does, it must get one shared
// instance that drags no cloud client along.
TEST_F(Registry, TheConfigurationApiServiceIsALazySingletonBuiltFromNothing) {
    EXPECT_TRUE(getIt().isRegistered<ConfigApiServices>());
    EXPECT_FALSE(getIt().isBuilt<ConfigApiServices>());
    // Compared whole, not with holds(), so one extra service in the list fails the test.
    EXPECT_EQ(buildOnce<ConfigApiServices>(), Names{"ConfigApiServices"});
}

}  // namespace
