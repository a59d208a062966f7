// A new file, compared table by table with the layout written out by hand.
#include <gtest/gtest.h>

#include "db_test_support.h"
#include "reference_schema.h"

namespace dbtest {

namespace {

// One new file shared by the read-only checks below.
class NewFile : public ::testing::Test {
protected:
    // Googletest calls this once per suite, and NewFileTable inherits it, so the table-by-table
    // suite and the plain NewFile suite each open a file of their own. Both go through the same
    // two static pointers, which works because suites run one after the other and each set-up
    // assigns them anew.
    static void SetUpTestSuite() {
        folder_ = new DbFolder;
        handle_ = new std::shared_ptr<Database>(folder_->open());
    }
    // The handle goes before the folder that opened it. Deleting the outer shared_ptr only gives
    // up this fixture's reference to the database.
    static void TearDownTestSuite() {
        delete handle_;
        delete folder_;
    }
    // Each call makes a separate view from the path, so the checks read what is in the file and do
    // not go through the handle under test.
    static FileView view() { return FileView(folder_->path()); }
    static DbFolder* folder_;
    static std::shared_ptr<Database>* handle_;
};
DbFolder* NewFile::folder_ = nullptr;
std::shared_ptr<Database>* NewFile::handle_ = nullptr;

// The parameter is an index into referenceTables(), which gives every table a test of its own.
class NewFileTable : public NewFile, public ::testing::WithParamInterface<std::size_t> {};

}  // namespace

TEST_P(NewFileTable, MatchesTheReference) {
    const RefTable& ref = referenceTables().at(GetParam());
    FileView file = view();
    std::vector<ColumnInfo> expected;
    // Column ids count up from 0 in declaration order, so two swapped columns fail here even if
    // both are otherwise right.
    int cid = 0;
    for (const RefColumn& c : ref.columns) {
        // A null dflt becomes nullopt and not an empty string, which keeps "no default" apart from
        // a default whose text is empty.
        expected.push_back({cid++, c.name, c.type, c.notnull,
                            c.dflt ? std::optional<std::string>(c.dflt) : std::nullopt, c.pk});
    }
    EXPECT_EQ(file.tableInfo(ref.name), expected);
    // The fallback text makes an absent table show up as a readable mismatch instead of an access
    // to an empty optional.
    EXPECT_EQ(file.storedSql(ref.name).value_or("<missing>"),
              referenceStoredSql(QString::fromUtf8(ref.name)).toStdString());
}

// The end of Range is exclusive: the indexes run from 0 to 39. The bound has to follow the number
// of reference tables, since a table beyond it would get no test and the name lookup below does
// not check its index.
INSTANTIATE_TEST_SUITE_P(AllTables, NewFileTable, ::testing::Range<std::size_t>(0, 40),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique within the suite; the table names meet both rules.
                             return std::string(referenceTables()[info.param].name);
                         });

// Checks the file as a whole, with numbers written here and not taken from the reference tables. A
// mistake made in both the schema and the reference can still be caught.
TEST_F(NewFile, HasTheExpectedCountsKeysAndOrder) {
    FileView file = view();
    // A new column has to be counted twice in this test: in its table's entry here and in the
    // total of 341 below, which is the sum of these 40 entries.
    const std::vector<std::pair<std::string, int>> counts{{"brands", 3},
                                                          {"tables", 6},
                                                          {"table_orders", 10},
                                                          {"config", 9},
                                                          {"sessions", 11},
                                                          {"clients", 8},
                                                          {"settings", 10},
                                                          {"products", 26},
                                                          {"branches", 7},
                                                          {"categories", 4},
                                                          {"suppliers", 6},
                                                          {"employees", 6},
                                                          {"delegates", 6},
                                                          {"expense_types", 5},
                                                          {"expense_invoices", 12},
                                                          {"expense_invoice_items", 7},
                                                          {"order_types", 4},
                                                          {"unit_measures", 3},
                                                          {"job_employees", 4},
                                                          {"payment_methods", 5},
                                                          {"tenant_price_types", 5},
                                                          {"cashier_invoices", 23},
                                                          {"branch_employees", 3},
                                                          {"product_variables", 16},
                                                          {"tenant_permissions", 4},
                                                          {"order_type_branches", 3},
                                                          {"payment_methods_branches", 3},
                                                          {"tenant_permission_job_employees", 3},
                                                          {"purchase_invoices", 15},
                                                          {"purchase_return_invoices", 15},
                                                          {"sales_invoices", 18},
                                                          {"offers_invoices", 17},
                                                          {"cashier_invoice_returns", 11},
                                                          {"sales_return_invoices", 13},
                                                          {"inventory_sessions", 9},
                                                          {"inventory_session_items", 7},
                                                          {"stock_transfers", 10},
                                                          {"stock_transfer_items", 5},
                                                          {"cashier_invoice_tallies", 6},
                                                          {"category_counts", 3}};
    for (const auto& [table, n] : counts)
        EXPECT_EQ(file.tableInfo(table).size(), std::size_t(n)) << table;

    // The checks an outside tool would run on the file.
    EXPECT_EQ(file.userVersion(), AppDatabase::kVersion);
    // The name filter leaves out SQLite's own tables. Without it sqlite_sequence, which exists
    // because some tables use AUTOINCREMENT, would make the count 41.
    EXPECT_EQ(
        file.scalar(
            "SELECT count(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"),
        40);
    EXPECT_EQ(file.scalar("SELECT count(*) FROM sqlite_master m, pragma_table_info(m.name) p "
                          "WHERE m.type='table' AND m.name NOT LIKE 'sqlite_%'"),
              341);
    // The order is by bytes: "idx_cashier_invoice_returns_..." comes before
    // "idx_cashier_invoices_..." because '_' sorts below 's'. The sqlite_autoindex entries are
    // made by SQLite for UNIQUE constraints and for primary keys that are not the rowid, so adding
    // such a constraint to a table changes this list too.
    EXPECT_EQ(
        file.strings("SELECT name FROM sqlite_master WHERE type='index' ORDER BY name"),
        (std::vector<std::string>{
            "idx_cashier_invoice_returns_original",
            "idx_cashier_invoice_returns_remote_id",
            "idx_cashier_invoice_returns_session",
            "idx_cashier_invoice_tallies_sold",
            "idx_cashier_invoices_branch",
            "idx_cashier_invoices_created",
            "idx_cashier_invoices_day_figures",
            "idx_cashier_invoices_list",
            "idx_cashier_invoices_remote_id",
            "idx_cashier_invoices_search",
            "idx_cashier_invoices_session",
            "idx_inventory_sessions_start",
            "idx_product_variables_product_branch",
            "idx_product_variables_product_id",
            "idx_products_barcode",
            "idx_products_category",
            "idx_sales_invoices_branch",
            "idx_sales_invoices_creation_date",
            "idx_sales_invoices_list",
            "idx_sales_invoices_number",
            "idx_sales_invoices_remote_id",
            "idx_sales_return_invoices_invoice",
            "idx_sales_return_invoices_original",
            "idx_sales_return_invoices_remote_id",
            "idx_sales_return_invoices_session",
            "idx_sessions_closed_uploaded",
            "idx_sessions_employee_start",
            "idx_sessions_remote_id",
            "idx_table_orders_active",
            "idx_table_orders_branch_status",
            "sqlite_autoindex_category_counts_1",
            "sqlite_autoindex_clients_1",
            "sqlite_autoindex_expense_invoices_1",
            "sqlite_autoindex_inventory_session_items_1",
            "sqlite_autoindex_stock_transfer_items_1",
            "sqlite_autoindex_tenant_permissions_1"}));
    // No table declares a foreign key. The engine therefore accepts rows that point at nothing,
    // and the tests below rely on that when they insert items for sessions and transfers that were
    // never created.
    EXPECT_EQ(file.scalar("SELECT count(*) FROM sqlite_master m, pragma_foreign_key_list(m.name) f "
                          "WHERE m.type='table'"),
              0);
    // Looks for the keyword in the stored creation text. In a new file the rowid order is the
    // creation order, so the list follows the order of the tables above.
    EXPECT_EQ(
        file.strings(
            "SELECT name FROM sqlite_master WHERE type='table' AND sql LIKE '%AUTOINCREMENT%' "
            "ORDER BY rowid"),
        (std::vector<std::string>{
            "table_orders", "sessions", "expense_invoices", "expense_invoice_items",
            "purchase_invoices", "sales_invoices", "offers_invoices", "inventory_sessions",
            "inventory_session_items", "stock_transfers", "stock_transfer_items"}));
    // SQLite adds sqlite_sequence when the first AUTOINCREMENT table is created. That is
    // table_orders, the third table, so the internal table comes fourth and config moves to fifth
    // place.
    EXPECT_EQ(file.strings("SELECT name FROM sqlite_master ORDER BY rowid LIMIT 7"),
              (std::vector<std::string>{"brands", "tables", "table_orders", "sqlite_sequence",
                                        "config", "sessions", "clients"}));
    // Opening a new file creates the layout only; neither of these two tables is given starting
    // rows.
    EXPECT_EQ(file.scalar("SELECT count(*) FROM config"), 0);
    EXPECT_EQ(file.scalar("SELECT count(*) FROM settings"), 0);
}

// The table rules, each on a fresh file.
class TableRules : public ::testing::Test {
protected:
    // Runs before each test, so ids start at 1 and no rows are left over from another test.
    void SetUp() override { db_ = folder_.open(); }
    Rows query(const QString& sql, Params params = {}) {
        return test::await(db_->query(sql, std::move(params)));
    }
    // The wait is where an engine error comes out as a DatabaseError, which failure() depends on.
    ExecResult execute(const QString& sql, Params params = {}) {
        return test::await(db_->execute(sql, std::move(params)));
    }
    // The engine's message of a statement that must fail.
    std::string failure(const QString& sql, Params params = {}) {
        // Only DatabaseError is caught. An exception of another type leaves the helper and fails
        // the test instead of passing for an engine message.
        try {
            execute(sql, std::move(params));
        } catch (const DatabaseError& e) {
            return e.what();
        }
        // Reached when the statement succeeds. The text matches no engine message, so the caller's
        // comparison fails and shows why.
        return "no failure";
    }
    // Members are destroyed in reverse order, so db_ gives up its reference before the folder
    // goes. Keep the folder declared first.
    DbFolder folder_;
    std::shared_ptr<Database> db_;
};

TEST_F(TableRules, UniquenessBeyondThePrimaryKeys) {
    execute(
        "INSERT INTO inventory_session_items (inventory_session_id, product_variable_id) VALUES "
        "(1, 5)");
    // The same product in another session is accepted: the pair is unique, not the product alone.
    execute(
        "INSERT INTO inventory_session_items (inventory_session_id, product_variable_id) VALUES "
        "(2, 5)");
    EXPECT_EQ(failure("INSERT INTO inventory_session_items (inventory_session_id, "
                      "product_variable_id) VALUES (1, 5)"),
              "UNIQUE constraint failed: inventory_session_items.inventory_session_id, "
              "inventory_session_items.product_variable_id");

    execute(
        "INSERT INTO stock_transfer_items (stock_transfer_id, product_variable_id) VALUES (1, 5)");
    // The quantity differs from the stored row and the insert still fails, because only the
    // transfer and the product count for uniqueness.
    EXPECT_EQ(
        failure(
            "INSERT INTO stock_transfer_items (stock_transfer_id, product_variable_id, quantity) "
            "VALUES (1, 5, 2)"),
        "UNIQUE constraint failed: stock_transfer_items.stock_transfer_id, "
        "stock_transfer_items.product_variable_id");

    // One statement serves both kinds of code, so the code is the only value that changes between
    // the inserts.
    const QString expense =
        "INSERT INTO expense_invoices (code, device_id, expense_date, total_price) "
        "VALUES (?, 1, '2026-01-01', 5)";
    execute(expense, {"TEMP-1700000000000000"});
    EXPECT_EQ(failure(expense, {"TEMP-1700000000000000"}),
              "UNIQUE constraint failed: expense_invoices.code");
    // The rule covers codes of both forms; it is not limited to those that begin with TEMP.
    execute(expense, {"EXP-1-1"});
    EXPECT_EQ(failure(expense, {"EXP-1-1"}), "UNIQUE constraint failed: expense_invoices.code");
}

TEST_F(TableRules, DefaultsFillWhatAnInsertLeavesOut) {
    execute("INSERT INTO purchase_invoices (creationDate) VALUES ('2026-01-01')");
    // The dump keeps the columns in the order of the SELECT, so the comparison covers names, order
    // and JSON types: 0 is a number here and "-" is text.
    EXPECT_EQ(query("SELECT remoteId, paymentDueDate FROM purchase_invoices").at(0).dump(),
              R"({"remoteId":0,"paymentDueDate":"-"})");
    execute("INSERT INTO cashier_invoices (code) VALUES ('C')");
    // An omitted remote id is null in this table but 0 in purchase_invoices above, so one test for
    // "no remote id" does not fit both.
    EXPECT_TRUE(query("SELECT remote_id FROM cashier_invoices").at(0)["remote_id"].is_null());
    execute(
        "INSERT INTO sales_invoices (employeeId, branchId, invoiceId, invoiceNumber, invoiceType, "
        "branch, "
        "creationDate, dueDate, items, paymentMethod, paidAmount, customerAmountDue, invoiceNotes) "
        "VALUES (1, 1, 1, '1', 'individual', '{}', 'd', 'd', '[]', '{}', 0, 0, '')");
    EXPECT_EQ(query("SELECT remoteId, countOfReturns FROM sales_invoices").at(0).dump(),
              R"({"remoteId":null,"countOfReturns":0})");

    execute(
        "INSERT INTO inventory_sessions (branch_id, employee_id, start_date) VALUES (1, 2, 'd')");
    EXPECT_EQ(query("SELECT status FROM inventory_sessions").at(0)["status"], "open");
    execute(
        "INSERT INTO stock_transfers (from_branch_id, to_branch_id, employee_id, transfer_date) "
        "VALUES (1, 2, 3, 'd')");
    EXPECT_EQ(query("SELECT status FROM stock_transfers").at(0)["status"], "draft");
    execute("INSERT INTO purchase_return_invoices (id) VALUES (1)");
    EXPECT_EQ(query("SELECT reason FROM purchase_return_invoices").at(0)["reason"], "damaged");

    // The download's replace rule takes the default of a NOT NULL column.
    execute(
        "INSERT OR REPLACE INTO employees (id, name, email, password, job_employee_id, type) "
        "VALUES (1, 'a', 'a@x', 'p', 1, NULL)");
    // A default normally fills only a column left out of the insert, and here NULL is given
    // outright. A plain INSERT would be refused; reading "cashier" shows that the replace rule put
    // the default in.
    EXPECT_EQ(query("SELECT type FROM employees").at(0)["type"], "cashier");
}

// Both tables get ids 1 to 3 and then lose row 3. A plain INTEGER PRIMARY KEY takes the highest id
// present plus one, 2 + 1 = 3, so the deleted id comes back. AUTOINCREMENT remembers that 3 was
// given out and goes on to 4.
TEST_F(TableRules, PlainKeysReuseTheLastIdAutoincrementDoesNot) {
    for (int i = 0; i < 3; ++i) {
        execute("INSERT INTO cashier_invoices (code) VALUES ('c')");
        execute(
            "INSERT INTO sessions (branch_id, employee_id, start_balance, start_date) VALUES (1, "
            "1, 0, 'd')");
    }
    execute("DELETE FROM cashier_invoices WHERE id = 3");
    execute("DELETE FROM sessions WHERE id = 3");
    EXPECT_EQ(execute("INSERT INTO cashier_invoices (code) VALUES ('c')").lastInsertId, 3);
    EXPECT_EQ(execute("INSERT INTO sessions (branch_id, employee_id, start_balance, start_date) "
                      "VALUES (1, 1, 0, 'd')")
                  .lastInsertId,
              4);
}

TEST_F(TableRules, KeysOfTheDownloadedTables) {
    const QString client = "INSERT OR REPLACE INTO clients (id, name, phone) VALUES (?, ?, '0500')";
    execute(client, {-1, "added here"});
    // The ids differ, so the conflict is on the phone. REPLACE deletes the row with id -1 and
    // inserts this one, which leaves a single client with the downloaded id.
    execute(client, {17, "downloaded"});
    EXPECT_EQ(query("SELECT id, name, phone FROM clients").size(), 1u);
    EXPECT_EQ(query("SELECT id, name FROM clients").at(0).dump(),
              R"({"id":17,"name":"downloaded"})");
    // Id 3 is free, yet a plain INSERT is refused because of the phone. Without OR REPLACE the
    // stored row stays as it is.
    EXPECT_EQ(failure("INSERT INTO clients (id, name, phone) VALUES (3, 'b', '0500')"),
              "UNIQUE constraint failed: clients.phone");

    // The id is bound as text. A column of INTEGER affinity would turn "12" into the number 12, so
    // getting a string back shows that this key is kept as text.
    execute("INSERT INTO tenant_permissions (id, name_ar, name_en, key) VALUES (?, 'a', 'b', 'k')",
            {"12"});
    const Json id = query("SELECT id FROM tenant_permissions").at(0)["id"];
    EXPECT_TRUE(id.is_string());
    EXPECT_EQ(id, "12");
}

}  // namespace dbtest
