/*
 * Wires the program together by storing in one registry a make-function for each service,
 * repository and cubit, then handing the ready registry to the rest of the run. A make-function
 * runs when its entry is looked up and fetches its own parts from the same registry, so one lookup
 * of a cubit builds the chain below it: repository, local services, database. Singletons carry the
 * shared state, while factory entries give a new object per lookup. The database is opened first
 * and everything else is registered after it, so lookups belong after setupDependencies() has
 * finished.
 */
#include "app/dependencies.h"

#include <memory>

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/data/api/device_config_source.h"
#include "app/data/api/dio_client.h"
#include "app/data/database/app_database.h"
#include "app/presentation/cashier_invoice/controller/cashier_invoice_cubit.h"
#include "app/presentation/checkout/controller/checkout_cubit.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/auth/controller/auth_cubit.h"
#include "app/presentation/cashier_return/controller/cashier_return_cubit.h"
#include "app/presentation/sales_returns/controller/sales_return_cubit.h"
#include "app/presentation/purchase_returns/controller/purchase_return_cubit.h"
#include "app/presentation/customers/controller/customers_cubit.h"
#include "app/presentation/help_screens/controller/help_screens_cubit.h"
#include "app/presentation/home/controller/home_statistics_cubit.h"
#include "app/presentation/kitchen/controller/kitchen_cubit.h"
#include "app/presentation/inventory/controller/inventory_cubit.h"
#include "app/presentation/expenses_invoices/controller/expenses_invoices_cubit.h"
#include "app/presentation/local_connections/controller/local_connections_cubit.h"
#include "app/presentation/inventory/controller/stock_transfer_cubit.h"
#include "app/presentation/offers_invoices/controller/create_offers_invoice_cubit.h"
#include "app/presentation/offers_invoices/controller/offers_invoices_cubit.h"
#include "app/presentation/cashier/controller/cashier_cubit.h"
#include "app/presentation/products/controller/product_form_cubit.h"
#include "app/presentation/products/controller/products_cubit.h"
#include "app/presentation/sales_invoices/controller/create_sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/controller/sales_invoices_cubit.h"
#include "app/presentation/purchase_invoices/controller/purchase_invoices_cubit.h"
#include "app/presentation/sessions/controller/sessions_cubit.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/presentation/waiter/controller/waiter_cubits.h"
#include "app/printing/hardware/esc_pos_sender.h"
#include "app/printing/pdf/barcode_labels.h"
#include "app/printing/services/print_services.h"
#include "app/presentation/printers/controller/printers_cubit.h"
#include "platform/app_lifecycle.h"
#include "platform/bluetooth_device_scanner.h"
#include "app/repository/auth_repository.h"
#include "app/repository/cashier_repository.h"
#include "app/repository/cashier_return_invoice_repository.h"
#include "app/repository/checkout_repository.h"
#include "app/repository/config_repository.h"
#include "app/repository/customer_repository.h"
#include "app/repository/data_support_repository.h"
#include "app/repository/expense_invoice_repository.h"
#include "app/repository/inventory_session_repository.h"
#include "app/repository/offers_invoice_repository.h"
#include "app/repository/purchase_invoice_repository.h"
#include "app/repository/purchase_return_invoice_repository.h"
#include "app/repository/sales_invoice_repository.h"
#include "app/repository/sessions_repository.h"
#include "app/repository/stock_transfer_repository.h"
#include "app/repository/sync_repository.h"
#include "app/repository/tables_repository.h"
#include "app/repository/waiter_repository.h"
#include "app/service_registry.h"
#include "app/services/api/config_api_services.h"
#include "app/services/api/data_support_api_service.h"
#include "app/services/api/employee_api_service.h"
#include "app/services/api/main_api_service.h"
#include "app/services/api/product_api_service.h"
#include "app/services/api/sync_api_service.h"
#include "app/services/config_source.h"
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
#include "app/services/local_server/host_prober.h"
#include "app/services/local_server/local_address_provider.h"
#include "app/services/local_server/local_discovery_service.h"
#include "app/services/local_server/local_client_service.h"
#include "app/services/local_server/local_event_bus.h"
#include "app/services/local_server/local_event_notifier.h"
#include "app/services/sync/post_sync_operations.h"
#include "app/data/database/database_health.h"
#include "app/services/sync/upload_gate.h"
#include "app/services/sync/upload_runner.h"
#include "app/repository/product_repository.h"
#include "helper/logging.h"
#include "platform/bluetooth_printer_manager.h"
#include "platform/machine_id_source.h"
#include "platform/raw_print_queue.h"
#include "platform/secret_store.h"
#include "platform/url_opener.h"

namespace {

// Registration order matters only where a make-function looks another
// entry up while it runs; keeping one fixed order makes that order easy to
// follow when entries are added.
void registerServices(ServiceRegistry& r, std::shared_ptr<Database> database) {
    // The make-function holds its own shared_ptr, so the open handle stays alive as long as this
    // entry does. The other make-functions capture the registry by reference instead, so the
    // registry has to outlive them.
    r.registerSingleton<Database>([database] { return database; });
    // The client receives two lookup functions, not two objects. Building it therefore builds
    // neither AppSettings nor the configuration repository, and an entry is asked for only when
    // the client calls the function.
    r.registerSingleton<DioClient>([&r] {
        return std::make_shared<DioClient>(
            DioClient::Options{},
            DioClient::Sources{[&r] { return r.get<AppSettings>(); },
                               [&r] { return r.get<DeviceConfigSource>(); }});
    });
    // MainApiService and the API services below that take a DioClient share the one singleton
    // client. A factory here would give each of them a client of its own.
    r.registerSingleton<MainApiService>(
        [&r] { return std::make_shared<MainApiService>(r.get<DioClient>()); });
    r.registerSingleton<SyncApiService>(
        [&r] { return std::make_shared<SyncApiService>(r.get<DioClient>()); });
    // The expense push reads its one cloud call through this view.
    r.registerSingleton<ExpenseInvoiceUploader>([&r] { return r.get<SyncApiService>(); });
    r.registerSingleton<DataSupportApiService>(
        [&r] { return std::make_shared<DataSupportApiService>(r.get<DioClient>()); });
    r.registerSingleton<EmployeeApiService>(
        [&r] { return std::make_shared<EmployeeApiService>(r.get<DioClient>()); });
    r.registerSingleton<ProductApiService>(
        [&r] { return std::make_shared<ProductApiService>(r.get<DioClient>()); });
    // Unlike its neighbours this one takes no DioClient, so building it pulls in nothing else from
    // the registry.
    r.registerSingleton<ConfigApiServices>([] { return std::make_shared<ConfigApiServices>(); });
    // A singleton although it takes no database: CashierRepository gets its cart service here, and
    // any other lookup has to reach that same instance. A factory would hand out carts that know
    // nothing of each other.
    r.registerSingleton<CartLocalService>([] { return std::make_shared<CartLocalService>(); });
    // From here down to TablesLocalService each entry takes only the Database entry, so these
    // services share one handle and can be built in any order. Because they are singletons, a
    // screen's repository and SyncRepository work through the same service object.
    r.registerSingleton<EmployeeLocalService>(
        [&r] { return std::make_shared<EmployeeLocalService>(r.get<Database>()); });
    r.registerSingleton<DelegatesLocalService>(
        [&r] { return std::make_shared<DelegatesLocalService>(r.get<Database>()); });
    r.registerSingleton<ExpenseTypeLocalService>(
        [&r] { return std::make_shared<ExpenseTypeLocalService>(r.get<Database>()); });
    r.registerSingleton<InventorySessionLocalService>(
        [&r] { return std::make_shared<InventorySessionLocalService>(r.get<Database>()); });
    r.registerSingleton<InventorySessionItemLocalService>(
        [&r] { return std::make_shared<InventorySessionItemLocalService>(r.get<Database>()); });
    r.registerSingleton<StockTransferLocalService>(
        [&r] { return std::make_shared<StockTransferLocalService>(r.get<Database>()); });
    r.registerSingleton<StockTransferItemLocalService>(
        [&r] { return std::make_shared<StockTransferItemLocalService>(r.get<Database>()); });
    r.registerSingleton<ExpenseInvoiceLocalService>(
        [&r] { return std::make_shared<ExpenseInvoiceLocalService>(r.get<Database>()); });
    r.registerSingleton<OrderLocalService>(
        [&r] { return std::make_shared<OrderLocalService>(r.get<Database>()); });
    // HomeStatisticsLocalService also supplies the static function that setupDependencies() hands
    // to AppDatabase before the file is opened. That use needs no instance, so it works before
    // this entry exists.
    r.registerSingleton<HomeStatisticsLocalService>(
        [&r] { return std::make_shared<HomeStatisticsLocalService>(r.get<Database>()); });
    r.registerSingleton<BranchesLocalService>(
        [&r] { return std::make_shared<BranchesLocalService>(r.get<Database>()); });
    r.registerSingleton<CategoryLocalService>(
        [&r] { return std::make_shared<CategoryLocalService>(r.get<Database>()); });
    r.registerSingleton<ProductLocalService>(
        [&r] { return std::make_shared<ProductLocalService>(r.get<Database>()); });
    r.registerSingleton<SessionsLocalService>(
        [&r] { return std::make_shared<SessionsLocalService>(r.get<Database>()); });
    r.registerSingleton<PaymentMethodLocalService>(
        [&r] { return std::make_shared<PaymentMethodLocalService>(r.get<Database>()); });
    r.registerSingleton<PriceTypeLocalService>(
        [&r] { return std::make_shared<PriceTypeLocalService>(r.get<Database>()); });
    r.registerSingleton<ClientLocalService>(
        [&r] { return std::make_shared<ClientLocalService>(r.get<Database>()); });
    r.registerSingleton<OrderTypeLocalService>(
        [&r] { return std::make_shared<OrderTypeLocalService>(r.get<Database>()); });
    r.registerSingleton<PurchaseInvoiceLocalService>(
        [&r] { return std::make_shared<PurchaseInvoiceLocalService>(r.get<Database>()); });
    r.registerSingleton<SuppliersLocalService>(
        [&r] { return std::make_shared<SuppliersLocalService>(r.get<Database>()); });
    r.registerSingleton<SalesInvoiceLocalService>(
        [&r] { return std::make_shared<SalesInvoiceLocalService>(r.get<Database>()); });
    r.registerSingleton<OffersInvoiceLocalService>(
        [&r] { return std::make_shared<OffersInvoiceLocalService>(r.get<Database>()); });
    r.registerSingleton<CashierReturnLocalService>(
        [&r] { return std::make_shared<CashierReturnLocalService>(r.get<Database>()); });
    r.registerSingleton<PurchaseReturnLocalService>(
        [&r] { return std::make_shared<PurchaseReturnLocalService>(r.get<Database>()); });
    r.registerSingleton<SalesReturnLocalService>(
        [&r] { return std::make_shared<SalesReturnLocalService>(r.get<Database>()); });
    r.registerSingleton<TablesLocalService>(
        [&r] { return std::make_shared<TablesLocalService>(r.get<Database>()); });
    // Takes the TablesLocalService entry rather than making its own, so table orders and direct
    // lookups of the tables go through one object.
    r.registerSingleton<TableOrdersLocalService>([&r] {
        return std::make_shared<TableOrdersLocalService>(r.get<Database>(),
                                                         r.get<TablesLocalService>());
    });
    // SecretStore is registered later, in registerPlatformLayers(). That works because this body
    // runs only on lookup; looking up ConfigRepository between the two registration calls would
    // find no SecretStore entry. The views registered below return this same object under narrower
    // types, so they must not become separately made instances, or one view could miss what
    // another has changed.
    r.registerSingleton<ConfigRepository>([&r] {
        return std::make_shared<ConfigRepository>(r.get<Database>(), r.get<SecretStore>());
    });
    // The services read and write the configuration through this view.
    r.registerSingleton<ConfigSource>([&r] { return r.get<ConfigRepository>(); });
    // The cloud client reads the subdomain and the token through this view.
    r.registerSingleton<DeviceConfigSource>([&r] { return r.get<ConfigRepository>(); });
    // The invoice price-type selector reads these two views.
    r.registerSingleton<PriceModeSource>([&r] { return r.get<ConfigRepository>(); });
    // Price types come from the local service while the price mode comes from the configuration,
    // so the two views of the selector lead to two different singletons.
    r.registerSingleton<PriceTypeSource>([&r] { return r.get<PriceTypeLocalService>(); });
    // Only the path is taken from the database, not the handle, so this object does not keep the
    // database open by itself.
    r.registerSingleton<DatabaseHealth>(
        [&r] { return std::make_shared<DatabaseHealth>(r.get<Database>()->path()); });
    // The lookups are arguments of one call, and C++ does not fix the order in which arguments are
    // evaluated. Where the order of construction matters, fetch the parts into locals first, as
    // AuthRepository does below.
    r.registerSingleton<DataSupportRepository>([&r] {
        return std::make_shared<DataSupportRepository>(r.get<DataSupportApiService>(),
                                                       r.get<Database>(), r.get<DatabaseHealth>());
    });
    // Assigning the parts field by field fixes the order of the lookups and ties each service to a
    // name, which a long argument list of similar pointers would not. A new field in Services also
    // needs its line here, since nothing in this block forces it to be filled.
    r.registerSingleton<SyncRepository>([&r] {
        SyncRepository::Services s;
        s.sessions = r.get<SessionsLocalService>();
        s.api = r.get<SyncApiService>();
        s.orders = r.get<OrderLocalService>();
        s.cashierReturns = r.get<CashierReturnLocalService>();
        s.purchaseInvoices = r.get<PurchaseInvoiceLocalService>();
        s.purchaseReturns = r.get<PurchaseReturnLocalService>();
        s.salesInvoices = r.get<SalesInvoiceLocalService>();
        s.offersInvoices = r.get<OffersInvoiceLocalService>();
        s.expenseInvoices = r.get<ExpenseInvoiceLocalService>();
        s.inventorySessions = r.get<InventorySessionLocalService>();
        s.inventoryItems = r.get<InventorySessionItemLocalService>();
        s.stockTransfers = r.get<StockTransferLocalService>();
        s.stockTransferItems = r.get<StockTransferItemLocalService>();
        // PostSyncOperations is registered just below, which is fine because both entries are made
        // on lookup. It needs only ConfigRepository and never asks for SyncRepository, so the two
        // cannot call each other in a loop. Keep it that way when adding parts.
        s.postSync = r.get<PostSyncOperations>();
        s.db = r.get<Database>();
        // Already built by the PostSyncOperations lookup above if nothing asked for it sooner, so
        // both objects hold the same configuration repository.
        s.config = r.get<ConfigRepository>();
        // The filled struct is local and not used again, so it is moved and its shared pointers
        // need not be copied.
        return std::make_shared<SyncRepository>(std::move(s));
    });
    r.registerSingleton<PostSyncOperations>([&r] {
        return std::make_shared<PostSyncOperations>(r.get<ConfigRepository>());
    });
    // Table changes reach the local network's clients and in-process listeners.
    r.registerSingleton<LocalEventNotifier>([] { return LocalEventBus::instance(); });
    // All three parts are registered in registerPlatformLayers(). Replacing LocalAddressProvider
    // or HostProber has to happen before the first lookup of this singleton, because it keeps the
    // parts it was built with.
    r.registerSingleton<LocalDiscoveryService>([&r] {
        return std::make_shared<LocalDiscoveryService>(r.get<LocalAddressProvider>(),
                                                       r.get<HostProber>(), r.get<AppSettings>());
    });
    // The port is read from AppSettings once, when the client is first looked up. A port that
    // changes in the settings afterwards does not alter these options, since a singleton's
    // make-function is not run again.
    r.registerSingleton<LocalClientService>([&r] {
        LocalClientService::Options options;
        options.port = r.get<AppSettings>()->lanPort();
        return std::make_shared<LocalClientService>(options,
                                                    LocalClientService::registryCredentials());
    });
    // The parts are fetched one per statement, so they are built in this order: client, cashier,
    // auth, configuration, discovery. Written as arguments, the order would be left open. The
    // moves hand over the local pointers, which are not needed again.
    r.registerSingleton<WaiterRepository>([&r] {
        auto client = r.get<LocalClientService>();
        auto cashier = r.get<CashierRepository>();
        auto auth = r.get<AuthRepository>();
        auto config = r.get<ConfigRepository>();
        auto discovery = r.get<LocalDiscoveryService>();
        return std::make_shared<WaiterRepository>(std::move(client), std::move(cashier),
                                                  std::move(auth), std::move(config),
                                                  std::move(discovery));
    });
    // One repository serves CashierCubit, CashierReturnCubit, CashierInvoiceCubit and
    // WaiterRepository, and with it they share one CartLocalService. Turning this entry into a
    // factory would still share the cart, as that is a singleton of its own, but would split
    // whatever state the repository keeps.
    r.registerSingleton<CashierRepository>([&r] {
        return std::make_shared<CashierRepository>(
            r.get<SessionsLocalService>(), r.get<CategoryLocalService>(),
            r.get<ProductLocalService>(), r.get<CartLocalService>(), r.get<OrderLocalService>(),
            r.get<BranchesLocalService>(), r.get<ConfigRepository>());
    });
    // TablesRepository is the only repository here besides the configuration. Going through it
    // rather than through TableOrdersLocalService gives checkout the object that also holds the
    // LocalEventNotifier.
    r.registerSingleton<CheckoutRepository>([&r] {
        return std::make_shared<CheckoutRepository>(
            r.get<SessionsLocalService>(), r.get<PaymentMethodLocalService>(),
            r.get<EmployeeLocalService>(), r.get<ClientLocalService>(),
            r.get<OrderTypeLocalService>(), r.get<OrderLocalService>(), r.get<TablesRepository>(),
            r.get<ConfigRepository>());
    });
    // Joins the stored table orders with the notifier. Code that uses TableOrdersLocalService
    // directly, as KitchenCubit does, goes past the notifier held here.
    r.registerSingleton<TablesRepository>([&r] {
        return std::make_shared<TablesRepository>(r.get<TableOrdersLocalService>(),
                                                  r.get<LocalEventNotifier>());
    });
    r.registerSingleton<AuthRepository>([&r] {
        // One by one: the order of construction is the order of these lookups.
        auto database = r.get<Database>();
        // Database was looked up first, so by the time this service is made its only part is
        // already there. The same goes for the two API services: the first lookup builds DioClient
        // if needed and the second reuses it.
        auto employees = r.get<EmployeeLocalService>();
        auto employeeApi = r.get<EmployeeApiService>();
        auto mainApi = r.get<MainApiService>();
        // The constructor's order differs from the lookup order: the database is fetched first but
        // passed last. Moving a line above does not change this call, while reordering the
        // arguments does.
        return std::make_shared<AuthRepository>(std::move(employees), std::move(employeeApi),
                                                std::move(mainApi), std::move(database));
    });
    // SessionsLocalService is the same instance that cashier, checkout and SessionsRepository use,
    // so a return and a sale ask one object about the session.
    r.registerSingleton<CashierReturnInvoiceRepository>([&r] {
        return std::make_shared<CashierReturnInvoiceRepository>(
            r.get<CashierReturnLocalService>(), r.get<SessionsLocalService>(),
            r.get<ConfigRepository>());
    });
    r.registerSingleton<PurchaseInvoiceRepository>([&r] {
        return std::make_shared<PurchaseInvoiceRepository>(
            r.get<BranchesLocalService>(), r.get<SuppliersLocalService>(),
            r.get<ProductLocalService>(), r.get<PurchaseInvoiceLocalService>(),
            r.get<ConfigRepository>());
    });
    // Carries the sales returns as well as the sales invoices, which is why SalesReturnCubit
    // further down is built on this repository. Purchase and cashier returns have repositories of
    // their own.
    r.registerSingleton<SalesInvoiceRepository>([&r] {
        return std::make_shared<SalesInvoiceRepository>(
            r.get<BranchesLocalService>(), r.get<ClientLocalService>(),
            r.get<ProductLocalService>(), r.get<SalesInvoiceLocalService>(),
            r.get<PaymentMethodLocalService>(), r.get<SalesReturnLocalService>(),
            r.get<SessionsLocalService>(), r.get<ConfigRepository>());
    });
    r.registerSingleton<OffersInvoiceRepository>([&r] {
        return std::make_shared<OffersInvoiceRepository>(
            r.get<BranchesLocalService>(), r.get<ClientLocalService>(),
            r.get<ProductLocalService>(), r.get<OffersInvoiceLocalService>(),
            r.get<PaymentMethodLocalService>(), r.get<DelegatesLocalService>(),
            r.get<ConfigRepository>());
    });
    // No API service is passed in. The session and item services are the instances SyncRepository
    // also holds, so local work and upload meet in these two objects.
    r.registerSingleton<InventorySessionRepository>([&r] {
        return std::make_shared<InventorySessionRepository>(
            r.get<BranchesLocalService>(), r.get<InventorySessionLocalService>(),
            r.get<InventorySessionItemLocalService>(), r.get<ProductLocalService>(),
            r.get<ConfigRepository>());
    });
    r.registerSingleton<StockTransferRepository>([&r] {
        return std::make_shared<StockTransferRepository>(
            r.get<BranchesLocalService>(), r.get<StockTransferLocalService>(),
            r.get<StockTransferItemLocalService>(), r.get<ProductLocalService>(),
            r.get<ConfigRepository>());
    });
    // The uploader is the SyncApiService under a narrow type, so a test can replace just this one
    // call. UploadGate has to be the shared singleton that SyncCubit and UploadRunner also
    // receive; with a gate of its own the expense push would not take part in their turn-taking.
    r.registerSingleton<ExpenseInvoiceRepository>([&r] {
        return std::make_shared<ExpenseInvoiceRepository>(
            r.get<ExpenseInvoiceLocalService>(), r.get<ExpenseTypeLocalService>(),
            r.get<BranchesLocalService>(), r.get<EmployeeLocalService>(),
            r.get<ExpenseInvoiceUploader>(), r.get<UploadGate>(), r.get<ConfigRepository>());
    });
    r.registerSingleton<ProductRepository>([&r] {
        auto products = r.get<ProductLocalService>();
        auto api = r.get<ProductApiService>();
        auto branches = r.get<BranchesLocalService>();
        // The declared type turns the SyncRepository pointer into its MasterDataDownload base, so
        // the product side sees only the download and still shares ownership. The lookup has a
        // cost: the first ProductsCubit may build SyncRepository and all the services listed in
        // it.
        std::shared_ptr<MasterDataDownload> download = r.get<SyncRepository>();
        return std::make_shared<ProductRepository>(std::move(products), std::move(api),
                                                   std::move(branches), std::move(download));
    });
    // CheckoutCubit, CustomersCubit and CreateSalesInvoicesCubit all reach customers through this
    // one repository.
    r.registerSingleton<CustomerRepository>(
        [&r] { return std::make_shared<CustomerRepository>(r.get<ClientLocalService>()); });
    r.registerSingleton<SessionsRepository>([&r] {
        return std::make_shared<SessionsRepository>(
            r.get<BranchesLocalService>(), r.get<SessionsLocalService>(),
            r.get<OrderLocalService>(), r.get<ConfigRepository>());
    });
    // The same shape as the cashier returns: own local service, shared sessions, shared
    // configuration. It does not take PurchaseInvoiceLocalService.
    r.registerSingleton<PurchaseReturnInvoiceRepository>([&r] {
        return std::make_shared<PurchaseReturnInvoiceRepository>(
            r.get<PurchaseReturnLocalService>(), r.get<SessionsLocalService>(),
            r.get<ConfigRepository>());
    });
    // The cubits start here and are mostly factories: two lookups of one type give two objects
    // with separate state, over the same singleton repositories. The caller must keep the returned
    // pointer, because a second lookup does not return the first cubit.
    r.registerFactory<MainDesktopCubit>([] { return std::make_shared<MainDesktopCubit>(); });
    r.registerFactory<ProductsCubit>(
        [&r] { return std::make_shared<ProductsCubit>(r.get<ProductRepository>()); });
    // The form and the product list are separate cubits over one ProductRepository, so they meet
    // in the repository and not in each other's state.
    r.registerFactory<ProductFormCubit>(
        [&r] { return std::make_shared<ProductFormCubit>(r.get<ProductRepository>()); });
    r.registerFactory<InventoryCubit>(
        [&r] { return std::make_shared<InventoryCubit>(r.get<InventorySessionRepository>()); });
    r.registerFactory<StockTransferCubit>(
        [&r] { return std::make_shared<StockTransferCubit>(r.get<StockTransferRepository>()); });
    r.registerFactory<ExpensesInvoicesCubit>([&r] {
        return std::make_shared<ExpensesInvoicesCubit>(r.get<ExpenseInvoiceRepository>());
    });
    r.registerFactory<CreateOffersInvoiceCubit>([&r] {
        return std::make_shared<CreateOffersInvoiceCubit>(r.get<OffersInvoiceRepository>());
    });
    r.registerFactory<OffersInvoicesCubit>(
        [&r] { return std::make_shared<OffersInvoicesCubit>(r.get<OffersInvoiceRepository>()); });
    r.registerFactory<PurchaseInvoicesCubit>(
        [&r] { return std::make_shared<PurchaseInvoicesCubit>(r.get<PurchaseInvoiceRepository>()); });
    r.registerFactory<SessionsCubit>(
        [&r] { return std::make_shared<SessionsCubit>(r.get<SessionsRepository>()); });
    // A new cubit per lookup, but its repository, gate and post-sync step are the shared ones. The
    // PostSyncOperations passed here is the very object SyncRepository was given.
    r.registerFactory<SyncCubit>([&r] {
        return std::make_shared<SyncCubit>(r.get<SyncRepository>(), r.get<UploadGate>(),
                                           r.get<PostSyncOperations>());
    });
    // Reads the local service directly, with no repository between them.
    r.registerFactory<HomeStatisticsCubit>([&r] {
        return std::make_shared<HomeStatisticsCubit>(r.get<HomeStatisticsLocalService>());
    });
    r.registerFactory<CustomersCubit>(
        [&r] { return std::make_shared<CustomersCubit>(r.get<CustomerRepository>()); });
    r.registerFactory<CashierCubit>(
        [&r] { return std::make_shared<CashierCubit>(r.get<CashierRepository>()); });
    // The discovery service is shared with WaiterRepository, so a search started from this screen
    // and one started by the waiter side use one object.
    r.registerFactory<LocalConnectionsCubit>([&r] {
        return std::make_shared<LocalConnectionsCubit>(r.get<ConfigRepository>(),
                                                       r.get<LocalDiscoveryService>());
    });
    r.registerFactory<WaiterHomeCubit>(
        [&r] { return std::make_shared<WaiterHomeCubit>(r.get<WaiterRepository>()); });
    // The three waiter cubits hold one WaiterRepository, and through it one LocalClientService.
    // That is what lets a connection made in one of them serve the others; a factory for either
    // entry would break it.
    r.registerFactory<WaiterConnectionCubit>([&r] {
        return std::make_shared<WaiterConnectionCubit>(r.get<WaiterRepository>(),
                                                       r.get<ConfigRepository>());
    });
    r.registerFactory<WaiterOrderCubit>([&r] {
        return std::make_shared<WaiterOrderCubit>(r.get<WaiterRepository>(),
                                                  r.get<ConfigRepository>());
    });
    r.registerFactory<AuthCubit>([&r] { return std::make_shared<AuthCubit>(r.get<AuthRepository>()); });
    r.registerFactory<CashierReturnCubit>([&r] {
        return std::make_shared<CashierReturnCubit>(r.get<CashierReturnInvoiceRepository>(),
                                                    r.get<CashierRepository>());
    });
    r.registerFactory<SalesReturnCubit>(
        [&r] { return std::make_shared<SalesReturnCubit>(r.get<SalesInvoiceRepository>()); });
    // Takes CustomerRepository beside the invoice repository, although SalesInvoiceRepository
    // already has the client service. Both paths end at the same ClientLocalService.
    r.registerFactory<CreateSalesInvoicesCubit>([&r] {
        return std::make_shared<CreateSalesInvoicesCubit>(r.get<SalesInvoiceRepository>(),
                                                          r.get<CustomerRepository>());
    });
    r.registerFactory<SalesInvoicesCubit>(
        [&r] { return std::make_shared<SalesInvoicesCubit>(r.get<SalesInvoiceRepository>()); });
    r.registerFactory<PurchaseReturnCubit>([&r] {
        return std::make_shared<PurchaseReturnCubit>(r.get<PurchaseReturnInvoiceRepository>());
    });
    // The same two repositories as CashierReturnCubit, passed in the opposite order. Their types
    // differ, so the compiler catches a swap.
    r.registerFactory<CashierInvoiceCubit>([&r] {
        return std::make_shared<CashierInvoiceCubit>(r.get<CashierRepository>(),
                                                     r.get<CashierReturnInvoiceRepository>());
    });
    // The display choice lives for the whole run.
    r.registerSingleton<HelpScreensCubit>([] { return std::make_shared<HelpScreensCubit>(); });
    // Works on the network client and two local services with no repository. LocalClientService is
    // the singleton the waiter side also uses.
    r.registerFactory<KitchenCubit>([&r] {
        return std::make_shared<KitchenCubit>(r.get<LocalClientService>(), r.get<TableOrdersLocalService>(),
                                              r.get<SessionsLocalService>());
    });
    r.registerFactory<CheckoutCubit>([&r] {
        // Looked up once per cubit and captured by value below, so the callback keeps the
        // repository alive as long as the cubit holds it. A CustomerRepository replaced in the
        // registry later reaches only cubits made after that.
        auto customers = r.get<CustomerRepository>();
        return std::make_shared<CheckoutCubit>(
            r.get<CheckoutRepository>(), [customers](ClientModel customer) {
                // The callback received its own copy of the customer, so it can be moved on.
                // Whatever addCustomer returns goes straight back to the cubit.
                return customers->addCustomer(std::move(customer));
            });
    });
}

// After the services above, so that tests can replace them.
void registerPlatformLayers(ServiceRegistry& r) {
    // AppSettings::load() runs at the first lookup, not during registration, so anything it
    // depends on must be in place before the first service that uses settings is looked up.
    r.registerSingleton<AppSettings>(
        [] { return std::make_shared<AppSettings>(AppSettings::load()); });
    // The key is the interface and the object is the platform class. Lookups must name
    // MachineIdSource, since SystemMachineIdSource has no entry, and a substitute needs only to
    // implement the interface. The other platform layers here that return a differently named
    // class follow the same rule.
    r.registerSingleton<MachineIdSource>([] { return std::make_shared<SystemMachineIdSource>(); });
    r.registerSingleton<UrlOpener>([] { return std::make_shared<DesktopUrlOpener>(); });
    // ConfigRepository receives this store when it is built and keeps it, so a substitute has to
    // be registered before anything looks up the configuration.
    r.registerSingleton<SecretStore>([] { return std::make_shared<KeychainSecretStore>(); });
    r.registerSingleton<RawPrintQueue>([] { return std::make_shared<SystemRawPrintQueue>(); });
    r.registerSingleton<SystemPrinters>([] { return std::make_shared<PlatformSystemPrinters>(); });
    r.registerSingleton<BarcodeLabelPrintService>([] { return std::make_shared<BarcodeLabelPrintService>(); });
    r.registerSingleton<BluetoothPrinterManager>(
        [] { return std::make_shared<QtBluetoothPrinterManager>(); });
    // Must stay a singleton. SyncCubit, ExpenseInvoiceRepository and each UploadRunner receive
    // this object, and a gate can hold back only those who share it.
    r.registerSingleton<UploadGate>([] { return std::make_shared<UploadGate>(); });
    // A fresh runner for each user, whose signals tell that user's runs only;
    // the shared gate keeps the runs to one at a time.
    r.registerFactory<UploadRunner>([&r] {
        return std::make_shared<UploadRunner>(r.get<SyncRepository>(), r.get<UploadGate>());
    });
    r.registerSingleton<LocalAddressProvider>(
        [] { return std::make_shared<SystemLocalAddressProvider>(); });
    // Together with LocalAddressProvider above, this is what LocalDiscoveryService works with.
    r.registerSingleton<HostProber>([] { return std::make_shared<HttpHostProber>(); });
}

// The thermal printers' transports, over the platform layers above.
void registerPrinting(ServiceRegistry& r) {
    // The middle link of the Bluetooth path: BluetoothTransport uses this object, which uses the
    // platform's BluetoothPrinterManager.
    r.registerSingleton<UnifiedBluetoothEscpos>([&r] {
        return std::make_shared<UnifiedBluetoothEscpos>(r.get<BluetoothPrinterManager>());
    });
    // The three transports are made here and have no entries of their own, so they are reached
    // only through the sender. To replace one path in a test, replace the entry beneath it:
    // RawPrintQueue for the raw queue, BluetoothPrinterManager for Bluetooth. The TCP transport
    // takes nothing from the registry.
    r.registerSingleton<EscPosSender>([&r] {
        return std::make_shared<EscPosSender>(
            std::make_shared<TcpPrinterTransport>(),
            std::make_shared<RawQueueTransport>(r.get<RawPrintQueue>()),
            std::make_shared<BluetoothTransport>(r.get<UnifiedBluetoothEscpos>()));
    });
    // Must remain a singleton, because PrintServices below receives only a plain pointer to it.
    r.registerSingleton<AppLifecycle>([] { return std::make_shared<GuiAppLifecycle>(); });
    r.registerSingleton<BluetoothScannerSource>(
        [] { return std::make_shared<QtBluetoothScannerSource>(); });
    // AppLifecycle is passed with .get(), so PrintServices does not share its ownership and relies
    // on the registry's entry to keep it alive. An object from a factory would be destroyed as
    // soon as this statement ended. The configuration and the sender are passed as shared pointers
    // and carry no such condition.
    r.registerSingleton<PrintServices>([&r] {
        return std::make_shared<PrintServices>(r.get<ConfigRepository>(), r.get<EscPosSender>(),
                                               PrintTicketBuilders::templates(), realPrinterPause(),
                                               r.get<AppLifecycle>().get());
    });
    // Like HelpScreensCubit, and unlike the factory cubits, this is one object for the whole run:
    // each lookup finds the state the previous user left in it.
    r.registerSingleton<PrintersCubit>(
        [&r] { return std::make_shared<PrintersCubit>(r.get<ConfigRepository>()); });
}

// The guard and the session-invoices shortcut ask the registry's sessions
// repository at each call, so a test that replaces it is heard.
class RegistrySessionSource : public ActiveSessionSource {
public:
    // Not a coroutine itself: it hands on the repository's own task, so the caller awaits that
    // work directly and any exception from it arrives there. The class keeps no state, so one
    // instance can serve the whole run.
    QCoro::Task<bool> hasActiveSession() override {
        return find<SessionsRepository>()->hasActiveSession();
    }
    QCoro::Task<std::optional<SessionModel>> getCurrentSession() override {
        return find<SessionsRepository>()->getCurrentSession();
    }
};

}  // namespace

// The order of the steps matters: the package information and the order-data function are set
// first, then the database is opened, and only then is the registry filled. If the open throws,
// the coroutine stops at the co_await and the exception reaches the awaiting caller; the steps
// after it, including the success message, do not run.
QCoro::Task<> setupDependencies() {
    setAppInfo(readPackageInfo());
    // The version steps of an older file work out the dashboard's data of
    // its orders with the dashboard's own reading.
    AppDatabase::setOrderDataFill(&HomeStatisticsLocalService::fillOrderData);
    // The database handle is awaited here, before anything is registered, so
    // that a failed open leaves the registry empty.
    std::shared_ptr<Database> database = co_await AppDatabase::instance();
    // There is no co_await from here to the end, so the registry is filled in one go and no other
    // task on this thread can run in between and see it half filled.
    ServiceRegistry& registry = getIt();
    // The local handle is moved into the registration and is null afterwards. Code added below has
    // to fetch the database from the registry.
    registerServices(registry, std::move(database));
    registerPlatformLayers(registry);
    registerPrinting(registry);
    // Can be set before SessionsRepository has been built, since the source looks it up only when
    // it is asked about a session.
    setActiveSessionSource(std::make_shared<RegistrySessionSource>());
    // The handle exists already; building its entry now keeps it out of the
    // construction order of the services built from it.
    registry.get<Database>();
    qCInfo(logFor(QStringLiteral("ServiceRegistry"))).noquote()
        << QStringLiteral("Setup Dependencies Successfully  🐣");
}
