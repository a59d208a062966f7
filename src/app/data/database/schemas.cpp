/*
 * Holds the schema objects and the ways to reach them: a full list, a lookup by table name, a
 * download order and one typed accessor for most tables. Everything is a function-local static,
 * built on first use, which C++ guarantees happens once even when several threads call together.
 * No call order is needed: byName builds its index from all(), and the accessors depend on
 * neither. The objects last until exit, so callers may keep the references and pointers but must
 * not delete them.
 */
#include "app/data/database/schemas.h"

#include <QHash>

// The vector holds plain pointers to the statics above it. A new table needs both a static and its
// address in the list: the static alone is never visited by a caller of all() nor found by byName.
const std::vector<const BaseSchema*>& Schemas::all() {
    static const BrandSchema s1;
    static const TablesSchema s2;
    static const TableOrdersSchema s3;
    static const ConfigSchema s4;
    static const SessionSchema s5;
    static const ClientsSchema s6;
    static const SettingsSchema s7;
    static const ProductsSchema s8;
    static const BranchesSchema s9;
    static const CategorySchema s10;
    static const SuppliersSchema s11;
    static const EmployeesSchema s12;
    static const DelegatesSchema s13;
    static const ExpenseTypeSchema s14;
    static const ExpenseInvoicesSchema s15;
    static const ExpenseInvoiceItemsSchema s16;
    static const OrderTypeSchema s17;
    static const UnitMeasuresSchema s18;
    static const JobEmployeesSchema s19;
    static const PaymentMethodsSchema s20;
    static const PriceTypesSchema s21;
    static const CashierInvoicesSchema s22;
    static const BranchEmployeesSchema s23;
    static const ProductVariablesSchema s24;
    static const TenantPermissionsSchema s25;
    static const OrderTypeBranchesSchema s26;
    static const PaymentMethodsBranchesSchema s27;
    static const TenantPermissionJobEmployeesSchema s28;
    static const PurchaseInvoicesSchema s29;
    static const PurchaseReturnInvoicesSchema s30;
    static const SalesInvoicesSchema s31;
    static const OffersInvoicesSchema s32;
    static const CashierReturnInvoiceSchema s33;
    static const SalesReturnInvoicesSchema s34;
    static const InventorySessionSchema s35;
    static const InventorySessionItemsSchema s36;
    static const StockTransferSchema s37;
    static const StockTransferItemsSchema s38;
    static const CashierInvoiceTalliesSchema s39;
    static const CategoryCountsSchema s40;
    // Declared after the schemas it points to. Statics are destroyed in reverse order of
    // construction, so the list goes before its targets do. The position in this list, not the
    // number in a variable's name, is what callers see as the order.
    static const std::vector<const BaseSchema*> list{
        &s1,  &s2,  &s3,  &s4,  &s5,  &s6,  &s7,  &s8,  &s9,  &s10, &s11, &s12, &s13, &s14,
        &s15, &s16, &s17, &s18, &s19, &s20, &s21, &s22, &s23, &s24, &s25, &s26, &s27, &s28,
        &s29, &s30, &s31, &s32, &s33, &s34, &s35, &s36, &s37, &s38, &s39, &s40};
    return list;
}

// Looks the name up in a hash built on the first call, so later calls do not walk the list. The
// match is exact and case-sensitive: "tables" finds the TablesSchema, "Tables" gives nullptr.
// Callers must check for nullptr.
const BaseSchema* Schemas::byName(const QString& tableName) {
    static const QHash<QString, const BaseSchema*> index = [] {
        QHash<QString, const BaseSchema*> map;
        // Table names have to be unique across the list: QHash::insert replaces the value of an
        // equal key, so of two schemas with one name only the later would be found.
        for (const BaseSchema* schema : all()) map.insert(schema->tableName(), schema);
        return map;
    }();
    return index.value(tableName, nullptr);
}

// Link and detail tables come after the tables they refer to: branch_employees after employees and
// branches, payment_methods_branches after payment_methods, tenant_permission_job_employees after
// job_employees and tenant_permissions, product_variables after products, order_type_branches
// after order_types. Keep that when adding a name. The names are plain text, so a renamed table
// must be changed here too; the compiler does not notice a mismatch.
const QStringList& Schemas::downloadOrder() {
    static const QStringList order{
        QStringLiteral("employees"),
        QStringLiteral("settings"),
        QStringLiteral("categories"),
        QStringLiteral("brands"),
        QStringLiteral("branches"),
        QStringLiteral("branch_employees"),
        QStringLiteral("clients"),
        QStringLiteral("delegates"),
        QStringLiteral("expense_types"),
        QStringLiteral("job_employees"),
        QStringLiteral("payment_methods"),
        QStringLiteral("payment_methods_branches"),
        QStringLiteral("tenant_price_types"),
        QStringLiteral("suppliers"),
        QStringLiteral("tables"),
        QStringLiteral("tenant_permissions"),
        QStringLiteral("tenant_permission_job_employees"),
        QStringLiteral("unit_measures"),
        QStringLiteral("products"),
        QStringLiteral("product_variables"),
        QStringLiteral("order_types"),
        QStringLiteral("order_type_branches"),
    };
    return order;
}

// This static is a separate object from the TablesSchema inside all(), and the same holds for the
// accessors below. Both describe the same table, but their addresses differ, so compare schemas by
// tableName() and not by pointer.
const TablesSchema& Schemas::tables() {
    static const TablesSchema schema;
    return schema;
}

const TableOrdersSchema& Schemas::tableOrders() {
    static const TableOrdersSchema schema;
    return schema;
}

const SessionSchema& Schemas::session() {
    static const SessionSchema schema;
    return schema;
}

const ClientsSchema& Schemas::clients() {
    static const ClientsSchema schema;
    return schema;
}

const SettingsSchema& Schemas::setting() {
    static const SettingsSchema schema;
    return schema;
}

const ProductsSchema& Schemas::products() {
    static const ProductsSchema schema;
    return schema;
}

const BranchesSchema& Schemas::branches() {
    static const BranchesSchema schema;
    return schema;
}

const CategorySchema& Schemas::category() {
    static const CategorySchema schema;
    return schema;
}

const SuppliersSchema& Schemas::suppliers() {
    static const SuppliersSchema schema;
    return schema;
}

const EmployeesSchema& Schemas::employees() {
    static const EmployeesSchema schema;
    return schema;
}

const DelegatesSchema& Schemas::delegates() {
    static const DelegatesSchema schema;
    return schema;
}

const ExpenseTypeSchema& Schemas::expenseTypes() {
    static const ExpenseTypeSchema schema;
    return schema;
}

const ExpenseInvoicesSchema& Schemas::expenseInvoices() {
    static const ExpenseInvoicesSchema schema;
    return schema;
}

const ExpenseInvoiceItemsSchema& Schemas::expenseInvoiceItems() {
    static const ExpenseInvoiceItemsSchema schema;
    return schema;
}

const OrderTypeSchema& Schemas::orderTypes() {
    static const OrderTypeSchema schema;
    return schema;
}

const UnitMeasuresSchema& Schemas::unitMeasures() {
    static const UnitMeasuresSchema schema;
    return schema;
}

const JobEmployeesSchema& Schemas::jobEmployees() {
    static const JobEmployeesSchema schema;
    return schema;
}

const PaymentMethodsSchema& Schemas::paymentMethods() {
    static const PaymentMethodsSchema schema;
    return schema;
}

const PriceTypesSchema& Schemas::priceTypes() {
    static const PriceTypesSchema schema;
    return schema;
}

const CashierInvoicesSchema& Schemas::cashierInvoicesSchema() {
    static const CashierInvoicesSchema schema;
    return schema;
}

// Builds only its own schema; calling it does not build the list in all(), where the same type
// stands second to last.
const CashierInvoiceTalliesSchema& Schemas::cashierInvoiceTallies() {
    static const CashierInvoiceTalliesSchema schema;
    return schema;
}

const CategoryCountsSchema& Schemas::categoryCounts() {
    static const CategoryCountsSchema schema;
    return schema;
}

const BranchEmployeesSchema& Schemas::branchEmployees() {
    static const BranchEmployeesSchema schema;
    return schema;
}

const ProductVariablesSchema& Schemas::productVariables() {
    static const ProductVariablesSchema schema;
    return schema;
}

const OrderTypeBranchesSchema& Schemas::orderTypeBranches() {
    static const OrderTypeBranchesSchema schema;
    return schema;
}

const PaymentMethodsBranchesSchema& Schemas::paymentMethodsBranches() {
    static const PaymentMethodsBranchesSchema schema;
    return schema;
}

const PurchaseInvoicesSchema& Schemas::purchaseInvoices() {
    static const PurchaseInvoicesSchema schema;
    return schema;
}

// The first columns() call on either this object or the one in all() fills the list for both,
// since a static inside a member function is shared by all objects of the class.
const PurchaseReturnInvoicesSchema& Schemas::purchaseReturnInvoices() {
    static const PurchaseReturnInvoicesSchema schema;
    return schema;
}

const SalesInvoicesSchema& Schemas::salesInvoices() {
    static const SalesInvoicesSchema schema;
    return schema;
}

const OffersInvoicesSchema& Schemas::offersInvoices() {
    static const OffersInvoicesSchema schema;
    return schema;
}

const CashierReturnInvoiceSchema& Schemas::cashierReturnInvoices() {
    static const CashierReturnInvoiceSchema schema;
    return schema;
}

const SalesReturnInvoicesSchema& Schemas::salesReturnInvoices() {
    static const SalesReturnInvoicesSchema schema;
    return schema;
}

const InventorySessionSchema& Schemas::inventorySessions() {
    static const InventorySessionSchema schema;
    return schema;
}

const InventorySessionItemsSchema& Schemas::inventorySessionItems() {
    static const InventorySessionItemsSchema schema;
    return schema;
}

const StockTransferSchema& Schemas::stockTransfers() {
    static const StockTransferSchema schema;
    return schema;
}

const StockTransferItemsSchema& Schemas::stockTransferItems() {
    static const StockTransferItemsSchema schema;
    return schema;
}
