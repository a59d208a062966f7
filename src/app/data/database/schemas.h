/*
 * Gives the rest of the program one class through which to reach table descriptions, either
 * generically or by concrete type. Code that treats tables alike walks all() or asks byName and
 * works through BaseSchema. Code written for one table calls its accessor and needs no lookup,
 * cast or null check. All members are static, so no Schemas object is needed and there is nothing
 * to set up first. Adding a table means including its schema header here and listing it in all(),
 * with an accessor and a downloadOrder() entry where they apply.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "app/data/database/base_schema.h"
#include "app/data/database/schema/branch_employees_schema.h"
#include "app/data/database/schema/branches_schema.h"
#include "app/data/database/schema/brand_schema.h"
#include "app/data/database/schema/cashier_return_invoice_schema.h"
#include "app/data/database/schema/cashier_invoice_tallies_schema.h"
#include "app/data/database/schema/category_counts_schema.h"
#include "app/data/database/schema/category_schema.h"
#include "app/data/database/schema/clients_schema.h"
#include "app/data/database/schema/config_schema.h"
#include "app/data/database/schema/delegates_schema.h"
#include "app/data/database/schema/employees_schema.h"
#include "app/data/database/schema/expense_invoice_items_schema.h"
#include "app/data/database/schema/expense_invoices_schema.h"
#include "app/data/database/schema/expense_type_schema.h"
#include "app/data/database/schema/inventory_session_items_schema.h"
#include "app/data/database/schema/inventory_session_schema.h"
#include "app/data/database/schema/job_employees_schema.h"
#include "app/data/database/schema/offers_invoices_schema.h"
#include "app/data/database/schema/order_schema.h"
#include "app/data/database/schema/order_type_branches_schema.h"
#include "app/data/database/schema/order_type_schema.h"
#include "app/data/database/schema/payment_methods_branches_schema.h"
#include "app/data/database/schema/payment_methods_schema.h"
#include "app/data/database/schema/price_types_schema.h"
#include "app/data/database/schema/product_variables_schema.h"
#include "app/data/database/schema/products_schema.h"
#include "app/data/database/schema/purchase_invoices_schema.h"
#include "app/data/database/schema/purchase_return_invoices_schema.h"
#include "app/data/database/schema/sales_invoices_schema.h"
#include "app/data/database/schema/sales_return_invoices_schema.h"
#include "app/data/database/schema/session_schema.h"
#include "app/data/database/schema/settings_schema.h"
#include "app/data/database/schema/stock_transfer_items_schema.h"
#include "app/data/database/schema/stock_transfer_schema.h"
#include "app/data/database/schema/suppliers_schema.h"
#include "app/data/database/schema/table_orders_schema.h"
#include "app/data/database/schema/tables_schema.h"
#include "app/data/database/schema/tenant_permission_job_employees_schema.h"
#include "app/data/database/schema/tenant_permissions_schema.h"
#include "app/data/database/schema/unit_measures_schema.h"

// The schema registry: every table in creation order, and one shared
// instance per table for the data services.
class Schemas {
public:
    // The 40 tables in the order they are created.
    static const std::vector<const BaseSchema*>& all();
    // One of the 40 by table name, or nullptr.
    static const BaseSchema* byName(const QString& tableName);
    // The 22 downloaded tables in the order the master-data download takes them.
    static const QStringList& downloadOrder();

    // The typed accessors return references that stay valid until exit and are never null. A
    // misspelt accessor fails to compile, whereas a misspelt name given to byName yields nullptr
    // at run time. Brand, config and the two tenant permission tables have no accessor here;
    // generic code reaches them through all().
    static const TablesSchema& tables();
    static const TableOrdersSchema& tableOrders();
    // Singular, although the table is called sessions; byName needs the table's name, not the
    // accessor's.
    static const SessionSchema& session();
    static const ClientsSchema& clients();
    // Also singular, for the table settings.
    static const SettingsSchema& setting();
    static const ProductsSchema& products();
    static const BranchesSchema& branches();
    static const CategorySchema& category();
    static const SuppliersSchema& suppliers();
    static const EmployeesSchema& employees();
    static const DelegatesSchema& delegates();
    static const ExpenseTypeSchema& expenseTypes();
    static const ExpenseInvoicesSchema& expenseInvoices();
    static const ExpenseInvoiceItemsSchema& expenseInvoiceItems();
    static const OrderTypeSchema& orderTypes();
    static const UnitMeasuresSchema& unitMeasures();
    static const JobEmployeesSchema& jobEmployees();
    static const PaymentMethodsSchema& paymentMethods();
    static const PriceTypesSchema& priceTypes();
    // The one accessor that carries the Schema suffix; the tallies accessor below returns a
    // different type for a different table.
    static const CashierInvoicesSchema& cashierInvoicesSchema();
    static const CashierInvoiceTalliesSchema& cashierInvoiceTallies();
    static const CategoryCountsSchema& categoryCounts();
    static const BranchEmployeesSchema& branchEmployees();
    static const ProductVariablesSchema& productVariables();
    static const OrderTypeBranchesSchema& orderTypeBranches();
    static const PaymentMethodsBranchesSchema& paymentMethodsBranches();
    static const PurchaseInvoicesSchema& purchaseInvoices();
    // This and salesReturnInvoices() return schemas built on returnDocumentColumns, so a change to
    // that shared layout changes both tables.
    static const PurchaseReturnInvoicesSchema& purchaseReturnInvoices();
    static const SalesInvoicesSchema& salesInvoices();
    static const OffersInvoicesSchema& offersInvoices();
    static const CashierReturnInvoiceSchema& cashierReturnInvoices();
    static const SalesReturnInvoicesSchema& salesReturnInvoices();
    static const InventorySessionSchema& inventorySessions();
    static const InventorySessionItemsSchema& inventorySessionItems();
    // Describes the head of a transfer; the items have a schema of their own, returned by the next
    // accessor.
    static const StockTransferSchema& stockTransfers();
    static const StockTransferItemsSchema& stockTransferItems();
};
