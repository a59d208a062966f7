#include "app/dependencies.h"

#include <memory>

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/data/api/dio_client.h"
#include "app/data/database/app_database.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/repository/auth_repository.h"
#include "app/repository/config_repository.h"
#include "app/repository/data_support_repository.h"
#include "app/service_registry.h"
#include "app/services/api/data_support_api_service.h"
#include "app/services/api/employee_api_service.h"
#include "app/services/api/main_api_service.h"
#include "app/services/api/product_api_service.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/cart_local_service.h"
#include "app/services/local/cashier_return_local_service.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/client_local_service.h"
#include "app/services/local/delegates_local_service.h"
#include "app/services/local/employee_local_service.h"
#include "app/services/local/expense_invoice_local_service.h"
#include "app/services/local/expense_type_local_service.h"
#include "app/services/local/home_statistics_local_service.h"
#include "app/services/local/inventory_session_item_local_service.h"
#include "app/services/local/inventory_session_local_service.h"
#include "app/services/local/offers_invoice_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/order_type_local_service.h"
#include "app/services/local/payment_method_local_service.h"
#include "app/services/local/price_type_local_service.h"
#include "app/services/local/product_local_service.h"
#include "app/services/local/purchase_invoice_local_service.h"
#include "app/services/local/purchase_return_local_service.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "app/services/local/sales_return_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/local/stock_transfer_item_local_service.h"
#include "app/services/local/stock_transfer_local_service.h"
#include "app/services/local/suppliers_local_service.h"
#include "app/services/local/table_orders_local_service.h"
#include "app/services/local/tables_local_service.h"
#include "helper/logging.h"
#include "platform/machine_id_source.h"
#include "platform/secret_store.h"
#include "platform/url_opener.h"

namespace {

// The registrations in the order of the service table; each number is the
// entry's place in it, so that later entries go in at their place.
void registerServices(ServiceRegistry& r, std::shared_ptr<Database> database) {
    r.registerSingleton<Database>([database] { return database; });                // 1
    r.registerSingleton<DioClient>([] { return std::make_shared<DioClient>(); });  // 2
    r.registerSingleton<MainApiService>(                                           // 3
        [&r] { return std::make_shared<MainApiService>(r.get<DioClient>()); });
    // 4 SyncApiService: comes with the sync API service.
    r.registerSingleton<DataSupportApiService>(  // 5
        [&r] { return std::make_shared<DataSupportApiService>(r.get<DioClient>()); });
    r.registerSingleton<EmployeeApiService>(  // 6
        [&r] { return std::make_shared<EmployeeApiService>(r.get<DioClient>()); });
    r.registerSingleton<ProductApiService>(  // 7
        [&r] { return std::make_shared<ProductApiService>(r.get<DioClient>()); });
    r.registerSingleton<CartLocalService>(  // 8
        [] { return std::make_shared<CartLocalService>(); });
    r.registerSingleton<EmployeeLocalService>(  // 9
        [&r] { return std::make_shared<EmployeeLocalService>(r.get<Database>()); });
    r.registerSingleton<DelegatesLocalService>(  // 10
        [&r] { return std::make_shared<DelegatesLocalService>(r.get<Database>()); });
    r.registerSingleton<ExpenseTypeLocalService>(  // 11
        [&r] { return std::make_shared<ExpenseTypeLocalService>(r.get<Database>()); });
    r.registerSingleton<InventorySessionLocalService>(  // 12
        [&r] { return std::make_shared<InventorySessionLocalService>(r.get<Database>()); });
    r.registerSingleton<InventorySessionItemLocalService>(  // 13
        [&r] { return std::make_shared<InventorySessionItemLocalService>(r.get<Database>()); });
    r.registerSingleton<StockTransferLocalService>(  // 14
        [&r] { return std::make_shared<StockTransferLocalService>(r.get<Database>()); });
    r.registerSingleton<StockTransferItemLocalService>(  // 15
        [&r] { return std::make_shared<StockTransferItemLocalService>(r.get<Database>()); });
    r.registerSingleton<ExpenseInvoiceLocalService>(  // 16
        [&r] { return std::make_shared<ExpenseInvoiceLocalService>(r.get<Database>()); });
    r.registerSingleton<OrderLocalService>(  // 17
        [&r] { return std::make_shared<OrderLocalService>(r.get<Database>()); });
    r.registerSingleton<HomeStatisticsLocalService>(  // 18
        [&r] { return std::make_shared<HomeStatisticsLocalService>(r.get<Database>()); });
    r.registerSingleton<BranchesLocalService>(  // 19
        [&r] { return std::make_shared<BranchesLocalService>(r.get<Database>()); });
    r.registerSingleton<CategoryLocalService>(  // 20
        [&r] { return std::make_shared<CategoryLocalService>(r.get<Database>()); });
    r.registerSingleton<ProductLocalService>(  // 21
        [&r] { return std::make_shared<ProductLocalService>(r.get<Database>()); });
    r.registerSingleton<SessionsLocalService>(  // 22
        [&r] { return std::make_shared<SessionsLocalService>(r.get<Database>()); });
    r.registerSingleton<PaymentMethodLocalService>(  // 23
        [&r] { return std::make_shared<PaymentMethodLocalService>(r.get<Database>()); });
    r.registerSingleton<PriceTypeLocalService>(  // 24
        [&r] { return std::make_shared<PriceTypeLocalService>(r.get<Database>()); });
    r.registerSingleton<ClientLocalService>(  // 25
        [&r] { return std::make_shared<ClientLocalService>(r.get<Database>()); });
    r.registerSingleton<OrderTypeLocalService>(  // 26
        [&r] { return std::make_shared<OrderTypeLocalService>(r.get<Database>()); });
    r.registerSingleton<PurchaseInvoiceLocalService>(  // 27
        [&r] { return std::make_shared<PurchaseInvoiceLocalService>(r.get<Database>()); });
    r.registerSingleton<SuppliersLocalService>(  // 28
        [&r] { return std::make_shared<SuppliersLocalService>(r.get<Database>()); });
    r.registerSingleton<SalesInvoiceLocalService>(  // 29
        [&r] { return std::make_shared<SalesInvoiceLocalService>(r.get<Database>()); });
    r.registerSingleton<OffersInvoiceLocalService>(  // 30
        [&r] { return std::make_shared<OffersInvoiceLocalService>(r.get<Database>()); });
    r.registerSingleton<CashierReturnLocalService>(  // 31
        [&r] { return std::make_shared<CashierReturnLocalService>(r.get<Database>()); });
    r.registerSingleton<PurchaseReturnLocalService>(  // 32
        [&r] { return std::make_shared<PurchaseReturnLocalService>(r.get<Database>()); });
    r.registerSingleton<SalesReturnLocalService>(  // 33
        [&r] { return std::make_shared<SalesReturnLocalService>(r.get<Database>()); });
    r.registerSingleton<TablesLocalService>(  // 34
        [&r] { return std::make_shared<TablesLocalService>(r.get<Database>()); });
    r.registerSingleton<TableOrdersLocalService>([&r] {  // 35
        return std::make_shared<TableOrdersLocalService>(r.get<Database>(),
                                                         r.get<TablesLocalService>());
    });
    // 36 LocalClientService: comes with the local network.
    r.registerSingleton<ConfigRepository>([&r] {  // 37
        return std::make_shared<ConfigRepository>(r.get<Database>(), r.get<SecretStore>());
    });
    // The cloud client reads the subdomain and the token through this view.
    r.registerSingleton<DeviceConfigSource>([&r] { return r.get<ConfigRepository>(); });
    // The invoice price-type selector reads these two views.
    r.registerSingleton<PriceModeSource>([&r] { return r.get<ConfigRepository>(); });
    r.registerSingleton<PriceTypeSource>([&r] { return r.get<PriceTypeLocalService>(); });
    r.registerSingleton<DataSupportRepository>([&r] {  // 38
        return std::make_shared<DataSupportRepository>(r.get<DataSupportApiService>(),
                                                       r.get<Database>());
    });
    // 39-45 repositories: each with its own work.
    r.registerSingleton<AuthRepository>([&r] {  // 46
        // One by one: the order of construction is the order of these lookups.
        auto database = r.get<Database>();
        auto employees = r.get<EmployeeLocalService>();
        auto employeeApi = r.get<EmployeeApiService>();
        auto mainApi = r.get<MainApiService>();
        return std::make_shared<AuthRepository>(std::move(employees), std::move(employeeApi),
                                                std::move(mainApi), std::move(database));
    });
    // 47-54 repositories, 55 ProductRepository (with the master-data download),
    // 56 repository, 57 AuthCubit: each with its own work.
    r.registerFactory<MainDesktopCubit>([] { return std::make_shared<MainDesktopCubit>(); });  // 58
    // 59- controllers: each with its own work.
}

// After the table, so that tests can replace them.
void registerPlatformLayers(ServiceRegistry& r) {
    r.registerSingleton<AppSettings>(
        [] { return std::make_shared<AppSettings>(AppSettings::load()); });
    r.registerSingleton<MachineIdSource>([] { return std::make_shared<SystemMachineIdSource>(); });
    r.registerSingleton<UrlOpener>([] { return std::make_shared<DesktopUrlOpener>(); });
    r.registerSingleton<SecretStore>([] { return std::make_shared<KeychainSecretStore>(); });
}

}  // namespace

QCoro::Task<> setupDependencies() {
    setAppInfo(readPackageInfo());
    // The database handle is awaited here, before anything is registered, so
    // that a failed open leaves the registry empty.
    std::shared_ptr<Database> database = co_await AppDatabase::instance();
    ServiceRegistry& registry = getIt();
    registerServices(registry, std::move(database));
    registerPlatformLayers(registry);
    // The handle exists already; building its entry now keeps it out of the
    // construction order of the services built from it.
    registry.get<Database>();
    qCInfo(logFor(QStringLiteral("ServiceRegistry"))).noquote()
        << QStringLiteral("Setup Dependencies Successfully  🐣");
}
