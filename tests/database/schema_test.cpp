/*
 * Checks the schema objects without opening a database: the SQL text they generate, the registry
 * that holds them, and the helpers for joined rows. The registry is compared with the handwritten
 * reference by position, so both lists must keep the same order. The last two tests cover the two
 * halves of one path: toFieldJoin prefixes each column with its table name, and toNestedJson uses
 * that prefix to gather the values into a nested object.
 */
#include <gtest/gtest.h>

#include "app/data/database/schemas.h"
#include "reference_schema.h"

// SQLite keeps the text from the table name onwards, spaces and line breaks included, so a change
// of layout alone would make new files differ from existing ones.
TEST(Schemas, CreationTextsAreByteExact) {
    EXPECT_EQ(BrandSchema().createTable(),
              "    CREATE TABLE IF NOT EXISTS brands (\n      id INTEGER PRIMARY KEY,\n      "
              "name_ar TEXT "
              "NOT NULL,\n      name_en TEXT NOT NULL\n    )\n  ");
    EXPECT_EQ(BrandSchema().dropTable(), "DROP TABLE IF EXISTS brands");
    // The space before the comma is part of the expected text.
    EXPECT_TRUE(Schemas::suppliers().createTable().contains("\n      id INTEGER PRIMARY KEY ,\n"));
    EXPECT_TRUE(Schemas::stockTransferItems().createTable().endsWith(
        ",\n      is_uploaded INTEGER NOT NULL DEFAULT 0,\n      UNIQUE(stock_transfer_id, "
        "product_variable_id)\n    )\n  "));
    EXPECT_TRUE(Schemas::inventorySessionItems().createTable().endsWith(
        ",\n      UNIQUE(inventory_session_id, product_variable_id)\n    )\n  "));
}

TEST(Schemas, RegistryFollowsTheReferenceOrder) {
    const auto& all = Schemas::all();
    const auto& ref = referenceTables();
    // An assertion that stops the test, because the loop uses the same index for both lists.
    ASSERT_EQ(all.size(), 40u);
    int columns = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->tableName(), QLatin1String(ref[i].name));
        // Compares pointers: the lookup must return the registered object itself, not an equal
        // one.
        EXPECT_EQ(Schemas::byName(all[i]->tableName()), all[i]);
        columns += static_cast<int>(all[i]->columns().size());
    }
    EXPECT_EQ(columns, 341);
    // An unknown name gives null, so callers have to check the result.
    EXPECT_EQ(Schemas::byName("expenses"), nullptr);
    // These accessors are named differently from their tables, so the pairing is pinned here.
    EXPECT_EQ(Schemas::cashierInvoicesSchema().tableName(), "cashier_invoices");
    EXPECT_EQ(Schemas::cashierReturnInvoices().tableName(), "cashier_invoice_returns");
    EXPECT_EQ(Schemas::priceTypes().tableName(), "tenant_price_types");
}

TEST(Schemas, DownloadOrderNamesTheTwentyTwoTables) {
    const QStringList expected{"employees",
                               "settings",
                               "categories",
                               "brands",
                               "branches",
                               "branch_employees",
                               "clients",
                               "delegates",
                               "expense_types",
                               "job_employees",
                               "payment_methods",
                               "payment_methods_branches",
                               "tenant_price_types",
                               "suppliers",
                               "tables",
                               "tenant_permissions",
                               "tenant_permission_job_employees",
                               "unit_measures",
                               "products",
                               "product_variables",
                               "order_types",
                               "order_type_branches"};
    // Compares the sequence as well as the names; it is not the creation order, which starts with
    // brands.
    EXPECT_EQ(Schemas::downloadOrder(), expected);
    for (const QString& name : expected)
        EXPECT_NE(Schemas::byName(name), nullptr) << name.toStdString();
}

TEST(Schemas, FieldJoinNamesEveryColumnAfterItsTable) {
    // The alias appears only on the left. The result name carries the full table name, whatever
    // alias the query chose.
    EXPECT_EQ(
        Schemas::branches().toFieldJoin("b"),
        "b.id as \"branches_id\", b.name as \"branches_name\", b.phone as \"branches_phone\", "
        "b.address as \"branches_address\", b.tax_number as \"branches_tax_number\", "
        "b.commercial_number as \"branches_commercial_number\", b.active as \"branches_active\"");
    EXPECT_TRUE(Schemas::jobEmployees().toFieldJoin("j").contains(
        "j.name_ar as \"job_employees_name_ar\""));
}

TEST(Schemas, NestedJsonFoldsJoinedColumnsBack) {
    const Json row = Json::parse(R"({"employees_id": 1, "employees_type": "waiter", "x": 2})");
    EXPECT_EQ(Schemas::employees().toNestedJson(row).dump(),
              R"({"employees":{"id":1,"type":"waiter"},"x":2})");

    // "employee" lacks the prefix "employees_", so nothing is folded and no empty nested object is
    // added.
    const Json plain = Json::parse(R"({"id": 3, "employee": null, "name": "a"})");
    EXPECT_EQ(Schemas::employees().toNestedJson(plain).dump(), plain.dump());

    // The nested map takes the place of its first entry; a longer table name
    // is kept whole in the prefix.
    const Json joined = Json::parse(
        R"({"id": 7, "job_employees_id": 4, "code": "S", "job_employees_name_ar": "ك", "employees_id": 9})");
    // "employees_id" stays at the top level because the prefix must match from the start of the
    // key.
    EXPECT_EQ(Schemas::jobEmployees().toNestedJson(joined).dump(),
              R"({"id":7,"job_employees":{"id":4,"name_ar":"ك"},"code":"S","employees_id":9})");
}
