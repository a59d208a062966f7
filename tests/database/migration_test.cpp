// The upgrade ladder on small files written in older layouts.
#include <gtest/gtest.h>

#include <QFile>
#include <set>
#include <string>
#include <tuple>

#include "app/models/cashier_invoice_model.h"
#include "db_test_support.h"
#include "reference_schema.h"

namespace dbtest {

namespace {

using ColumnShape = std::tuple<std::string, std::string, int, std::string, int>;

// What drops the stored category counts on a write to what they count.
const std::string kCountTriggersSql =
    "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name IN ('products', "
    "'product_variables') ORDER BY name";
// The names stand in the order the query's ORDER BY gives, because the two vectors are compared
// element by element. An underscore sorts before the letter s, so the product_variables names come
// ahead of the products ones. A new trigger has to be put in at its sorted place.
const std::vector<std::string> kCountTriggers{
    "product_variables_counted_again", "product_variables_counted_in",
    "product_variables_counted_out",   "products_counted_again",
    "products_counted_in",             "products_counted_out"};

// Leaves out cid, and the set forgets the order, so columns that a migration appended still match.
// A missing default becomes the text NULL, which makes a column declared DEFAULT NULL equal to one
// with no default at all.
std::set<ColumnShape> shapeOf(const std::vector<ColumnInfo>& columns) {
    std::set<ColumnShape> out;
    for (const ColumnInfo& c : columns)
        out.emplace(c.name, c.type, c.notnull, c.dflt.value_or("NULL"), c.pk);
    return out;
}

// Every table as the reference has it, by column set (order and stored text
// may differ after a migration), and no table besides.
void expectReferenceLayout(const QString& path, int fromVersion) {
    // Reads through a second connection, so the checks see what was really written to the file
    // even while the caller still has its database open.
    FileView file(path);
    EXPECT_EQ(file.userVersion(), AppDatabase::kVersion);
    std::set<std::string> expectedNames;
    for (const RefTable& ref : referenceTables()) {
        expectedNames.insert(ref.name);
        std::vector<ColumnInfo> expected;
        // The 0 is a filler for cid, which shapeOf leaves out. A default that is absent has to
        // become nullopt here, before a string is built from it.
        for (const RefColumn& c : ref.columns)
            expected.push_back({0, c.name, c.type, c.notnull,
                                c.dflt ? std::optional<std::string>(c.dflt) : std::nullopt, c.pk});
        // Step 5 gave notes a default that the current layout lacks.
        if (fromVersion < 5 && std::string(ref.name) == "purchase_return_invoices")
            for (ColumnInfo& c : expected)
                if (c.name == "notes") c.dflt = "\"\"";
        // EXPECT rather than ASSERT lets the loop go on, so one run reports each table that
        // differs, along with the version it came from.
        EXPECT_EQ(shapeOf(file.tableInfo(ref.name)), shapeOf(expected))
            << ref.name << " from v" << fromVersion;
    }
    // Names beginning with sqlite_ belong to SQLite itself, such as sqlite_sequence, and are not
    // part of the reference. Comparing whole sets catches a leftover old table as well as a
    // missing one.
    const auto names = file.strings(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expectedNames);
    EXPECT_EQ(file.strings(kCountTriggersSql), kCountTriggers) << "from v" << fromVersion;
}

// Has to equal the whole log line, category included, because callers count equal entries in the
// captured list and not lines that merely contain the text.
std::string upgradeLine(int from) {
    return "AppDatabase: Upgrading database from v" + std::to_string(from) + " to v" + std::to_string(AppDatabase::kVersion);
}

// Member order matters here. The log is capturing before the constructor body opens the database,
// so the upgrade lines are caught. Destruction runs backwards: this handle on the database goes
// first, and the temporary folder under it goes last.
struct Migrated {
    DbFolder folder;
    LogCapture log;
    std::shared_ptr<Database> db;

    // Writes the old file, fills it, then opens it, so by the time the constructor ends the ladder
    // has run. The rows must therefore be valid SQL for the old layout, not the current one. A
    // failing open throws out of the constructor.
    explicit Migrated(const FixtureLayout& layout, const std::vector<std::string>& rows = {}) {
        writeFixture(folder.path(), layout);
        if (!rows.empty()) {
            // The writing connection lives just inside this block, so it is closed before the
            // program's own open begins to change the layout. Statements run in the order given,
            // so a later one may update rows that an earlier one inserted.
            FileView file(folder.path(), true);
            for (const auto& sql : rows) file.db().exec(sql);
        }
        db = folder.open();
    }
    Rows query(const QString& sql) { return test::await(db->query(sql)); }
};

class EveryOldVersion : public ::testing::TestWithParam<int> {};

}  // namespace

// Runs the whole ladder from one old version with no rows in the file, checks the resulting
// layout, then opens the same file again to show that a finished upgrade is not repeated.
TEST_P(EveryOldVersion, EndsInTheCurrentLayoutAndStaysThere) {
    const int version = GetParam();
    Migrated m(layoutAt(version));
    EXPECT_EQ(m.log.lines().count(QString::fromStdString(upgradeLine(version))), 1);
    expectReferenceLayout(m.folder.path(), version);

    // Lets go of this handle before the second open. The fresh capture on the next line starts
    // after the first upgrade, so its line cannot be mistaken for a second one.
    m.db.reset();
    LogCapture again;
    m.folder.open();
    EXPECT_FALSE(again.lines().join('\n').contains("Upgrading"));
    EXPECT_EQ(again.count("AppDatabase: Database opened"), 1);
}

// Versions 1 and 2 take the exception for the notes default in expectReferenceLayout, which
// applies below 5. Starting from 28 also expects an upgrade line, so this list holds just while
// kVersion is above 28.
INSTANTIATE_TEST_SUITE_P(Ladder, EveryOldVersion,
                         ::testing::Values(1, 2, 5, 6, 9, 10, 12, 13, 14, 19, 22, 25, 26, 27, 28));

TEST(Ladder, FromV25OnlyTableOrdersIsAdded) {
    // The insert names no columns, so it depends on brands having exactly three of them at version
    // 25. The surviving row shows that brands kept its content while table_orders was added.
    Migrated m(layoutAt(25), {"INSERT INTO brands VALUES (1, 'a', 'b')"});
    EXPECT_EQ(m.log.lines().count(QString::fromStdString(upgradeLine(25))), 1);
    EXPECT_TRUE(FileView(m.folder.path()).storedSql("table_orders").has_value());
    EXPECT_EQ(m.query("SELECT * FROM brands").size(), 1u);
}

TEST(Ladder, FromV6OldVariablesAreDropped) {
    Migrated m(layoutAt(6),
               {"INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en) "
                "VALUES (1, 1, 1, 'a', 'b')"});
    EXPECT_EQ(m.log.lines().count(QString::fromStdString(upgradeLine(6))), 1);
    // The table itself must still exist under this name, or the query would throw. What is checked
    // is that the old row did not come along.
    EXPECT_TRUE(m.query("SELECT * FROM product_variables").empty());
}

TEST(Ladder, FromV1SettingsAndExpensesStartEmpty) {
    Migrated m(layoutAt(1),
               {"INSERT INTO settings VALUES (1, 's', 1, 1, 't', 'SAR', 'active', NULL, 'p', 'x')",
                "INSERT INTO expense_invoices (code, device_id, expense_date, total_price) "
                "VALUES ('E', 1, 'd', 3)",
                "INSERT INTO expenses VALUES (1, 2.5)"});
    EXPECT_TRUE(m.query("SELECT * FROM settings").empty());
    EXPECT_TRUE(m.query("SELECT * FROM expense_invoices").empty());
    // Unlike the two tables above, which exist again without their rows, expenses must be gone
    // altogether, so its stored SQL is looked up instead of its content.
    EXPECT_FALSE(FileView(m.folder.path()).storedSql("expenses").has_value());
}

TEST(Ladder, Step3KeepsThirteenColumnsOfPurchaseInvoices) {
    Migrated m(layoutAt(2), {"INSERT INTO purchase_invoices (creationDate, supplierInvoiceNumber, "
                             "supplier, branch, invoiceNotes, "
                             "attachments, paidAmount, supplierAmountDue, paymentDueDate, "
                             "productDeliveryDate, totalAmount, items, "
                             "priceIncludesTax) VALUES ('2020-01-01', 'S1', '{}', '{\"id\":1}', "
                             "'n', NULL, 5.5, 1.5, '-', '-', "
                             "7.0, '[]', 1)",
                             "INSERT INTO purchase_invoices (creationDate, priceIncludesTax) "
                             "VALUES ('2020-01-02', 0)"});
    // The two rows come back in the order they were inserted. The first has nearly all its columns
    // filled, to show that values land under their own names. The second gives two columns, to
    // show what the others hold afterwards.
    const Rows rows = m.query("SELECT * FROM purchase_invoices ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].contains("priceIncludesTax"));
    EXPECT_EQ(rows[0]["supplierInvoiceNumber"], "S1");
    EXPECT_EQ(rows[0]["branch"], "{\"id\":1}");
    EXPECT_EQ(rows[0]["paidAmount"], 5.5);
    EXPECT_EQ(rows[0]["items"], "[]");
    EXPECT_EQ(rows[1]["paymentDueDate"], "-");
    for (const Json& row : rows) {
        // Neither insert could name remoteId or code, so both rows must show what the upgrade puts
        // there: 0 for remoteId and null for code.
        EXPECT_EQ(row["remoteId"], 0);
        EXPECT_TRUE(row["code"].is_null());
    }
}

TEST(Ladder, Step3WithoutPriceIncludesTaxChangesNothing) {
    FixtureLayout layout = layoutAt(2);
    // Without this column step 3 has no reason to rebuild the table. The added legacy column is
    // the witness: a rebuild that copies known columns would lose it, and the query below would
    // then fail.
    layout.at("purchase_invoices").drop("priceIncludesTax");
    layout.at("purchase_invoices").add("legacy", "TEXT");
    Migrated m(layout,
               {"INSERT INTO purchase_invoices (creationDate, legacy) VALUES ('d', 'kept')"});
    // The table was not rebuilt: its extra column and row stay.
    EXPECT_EQ(m.query("SELECT legacy FROM purchase_invoices").at(0)["legacy"], "kept");
}

TEST(Ladder, OldSalesReturnsTableIsRenamedBeforeStep10) {
    Migrated m(layoutAt(9),
               {"INSERT INTO sales_invoice_returns (id, return_code, total_return_amount) "
                "VALUES (3, 'R-3', 12.5)"});
    const Rows rows =
        m.query("SELECT id, code, return_code, total_return_amount FROM sales_return_invoices");
    ASSERT_EQ(rows.size(), 1u);
    // Comparing the dump checks names, order and types at once. The code stays null although
    // return_code has a value, so the old code is not copied across in this direction.
    EXPECT_EQ(rows[0].dump(),
              R"({"id":3,"code":null,"return_code":"R-3","total_return_amount":12.5})");
    EXPECT_FALSE(FileView(m.folder.path()).storedSql("sales_invoice_returns").has_value());
}

TEST(Ladder, AnEmptyTableUnderTheNewNameGivesWayToTheOldOne) {
    FixtureLayout layout = layoutAt(9);
    // This is a copy, not a reference. Renaming it must leave the old table in the layout, and
    // push_back may move the vector's elements, which would leave a reference dangling.
    FixtureTable stray = layout.at("sales_invoice_returns");
    stray.name = "sales_return_invoices";
    layout.tables.push_back(stray);
    Migrated m(layout, {"INSERT INTO sales_invoice_returns (id, return_code) VALUES (3, 'R-3')"});
    // The old row must be found under the new name. Had the empty table been kept in its place,
    // at(0) would throw for want of a row.
    EXPECT_EQ(m.query("SELECT return_code FROM sales_return_invoices").at(0)["return_code"], "R-3");
    expectReferenceLayout(m.folder.path(), 9);
}

TEST(Ladder, StepsLeaveAloneTablesTheFileLacks) {
    FixtureLayout layout = layoutAt(9);
    layout.remove("offers_invoices");
    layout.remove("cashier_invoice_returns");
    // Nor any sales returns table: steps 10, 11 and 14 find nothing to change.
    layout.remove("sales_invoice_returns");
    Migrated m(layout);
    // The same full check as for a complete version 9 file, so the tables removed above must be
    // present at the end even though the steps that alter them had nothing to work on.
    expectReferenceLayout(m.folder.path(), 9);
}

TEST(Ladder, Step10AddsCodeOnlyWhereItIsMissing) {
    FixtureLayout layout = layoutAt(9);
    // The column is there before step 10 runs. Adding it a second time would be an SQL error for a
    // duplicate column, and rebuilding it empty would lose S-1.
    layout.at("sessions").add("code", "TEXT");
    Migrated m(layout,
               {"INSERT INTO sessions (code, branch_id, employee_id, start_balance, start_date) "
                "VALUES ('S-1', 1, 1, 0, 'd')"});
    EXPECT_EQ(m.query("SELECT code FROM sessions").at(0)["code"], "S-1");
    expectReferenceLayout(m.folder.path(), 9);
}

TEST(Ladder, Step13FillsMissingOriginalCodes) {
    Migrated m(layoutAt(12),
               {"INSERT INTO cashier_invoice_returns (id, code, original_invoice_code, remote_id) "
                "VALUES (1, 'CR-1', NULL, 5)",
                "INSERT INTO cashier_invoice_returns (id, code, original_invoice_code) "
                "VALUES (2, 'CR-2', 'CI-9')"});
    EXPECT_EQ(m.query("SELECT id, code, original_invoice_code, remote_id FROM "
                      "cashier_invoice_returns ORDER BY id")
                  .size(),
              2u);
    // The missing original code becomes an empty string, not null, and remote_id keeps its 5. The
    // second order, checked below, already had CI-9 and must not be overwritten.
    EXPECT_EQ(m.query("SELECT original_invoice_code AS o, remote_id FROM cashier_invoice_returns "
                      "ORDER BY id")[0]
                  .dump(),
              R"({"o":"","remote_id":5})");
    EXPECT_EQ(
        m.query(
            "SELECT original_invoice_code AS o FROM cashier_invoice_returns ORDER BY id")[1]["o"],
        "CI-9");
}

TEST(Ladder, Step14CopiesNonEmptyCodesIntoReturnCode) {
    Migrated m(
        layoutAt(13),
        {"INSERT INTO sales_return_invoices (id, code, return_code) VALUES (1, 'SR-7-1', 'old')",
         "INSERT INTO sales_return_invoices (id, code, return_code) VALUES (2, NULL, 'keep-2')",
         "INSERT INTO sales_return_invoices (id, code, return_code) VALUES (3, '', 'keep-3')"});
    // Three cases in id order: a filled code replaces the old return_code, while a null code and
    // an empty one both leave it alone. Testing for null alone would wipe keep-3.
    const Rows rows = m.query("SELECT return_code FROM sales_return_invoices ORDER BY id");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["return_code"], "SR-7-1");
    EXPECT_EQ(rows[1]["return_code"], "keep-2");
    EXPECT_EQ(rows[2]["return_code"], "keep-3");
}

TEST(Ladder, FromV14ExpenseInvoicesEndEmpty) {
    Migrated m(layoutAt(14),
               {"INSERT INTO expense_invoices (code, device_id, expense_date, total_price) "
                "VALUES ('E', 1, 'd', 3)"});
    EXPECT_TRUE(m.query("SELECT * FROM expense_invoices").empty());
}

TEST(Ladder, Step23CopiesProductsByNameAndFreesBrandId) {
    // In the old file brand_id stands last, so a copy by position would put
    // it into the wrong column.
    Migrated m(
        layoutAt(22),
        {"INSERT INTO products (id, name_ar, name_en, barcode, category_id, unit_measure_id, "
         "brand_id, tax) VALUES (1, 'أ', 'A', '111', 2, 3, 4, 15.0)"});
    EXPECT_EQ(
        m.query("SELECT id, barcode, category_id, unit_measure_id, brand_id, is_weighted, tax FROM "
                "products")
            .at(0)
            .dump(),
        R"({"id":1,"barcode":"111","category_id":2,"unit_measure_id":3,"brand_id":4,"is_weighted":0,"tax":15.0})");
    // This insert leaves brand_id out, and the null read back shows that the column may now be
    // empty. The first row, by contrast, had a brand and keeps its 4.
    test::await(m.db->execute(
        "INSERT INTO products (id, name_ar, name_en, barcode, category_id, unit_measure_id) "
        "VALUES (2, 'ب', 'B', '222', 2, 3)"));
    EXPECT_TRUE(m.query("SELECT brand_id FROM products WHERE id = 2").at(0)["brand_id"].is_null());
}

TEST(Ladder, AFailingStepLeavesTheFileAsItWas) {
    FixtureLayout layout = layoutAt(2);
    // Makes step 3 fail partway. priceIncludesTax is still there, so the rebuild starts, but its
    // copy asks for a column that the file does not have.
    layout.at("purchase_invoices").drop("items");
    DbFolder folder;
    writeFixture(folder.path(), layout);
    {
        FileView file(folder.path(), true);
        file.db().exec(
            "INSERT INTO purchase_invoices (creationDate, priceIncludesTax) VALUES ('d', 1)");
    }
    const auto before = FileView(folder.path()).masterDump();
    // The second attempt shows that the first left nothing behind. A half-made table or a raised
    // version would change the error message or the dump compared below.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            folder.open();
            ADD_FAILURE() << "the open succeeded";
        } catch (const DatabaseError& e) {
            EXPECT_STREQ(e.what(), "no such column: items");
        }
        FileView file(folder.path());
        EXPECT_EQ(file.userVersion(), 2);
        EXPECT_EQ(file.masterDump(), before);
        EXPECT_EQ(file.scalar("SELECT count(*) FROM purchase_invoices"), 1);
    }
}

namespace {

// Goes through the model's own toJson, so the stored text has the form the program writes. The
// price is before tax, and it is found because priceTypeKey names the same entry, retail, that
// holds it.
std::string storedOrderLine(double price, qint64 quantity) {
    CashierCartItem line;
    line.productId = 1;
    line.varId = 1;
    line.quantity = quantity;
    line.variable.id = 1;
    line.variable.productId = 1;
    VariablePriceDetail retail;
    retail.key = QStringLiteral("retail");
    retail.isDefault = true;
    retail.priceWithOutAnyTax = Num(price);
    line.variable.priceDetails = {retail};
    line.priceTypeKey = QStringLiteral("retail");
    return line.toJson().dump();
}

// The payment method is stored as a string holding JSON inside the outer JSON object, which is why
// it is dumped on its own first. A reader has to parse twice.
std::string storedPayment(const char* key, double amount) {
    const Json method{
        {"id", 1}, {"name_ar", "طريقة"}, {"name_en", key}, {"key", key}, {"is_active", true}};
    return Json{{"model", method.dump()}, {"amount", amount}}.dump();
}

// The discount is raw SQL for two columns, so it must hold exactly two values, as in 'percentage',
// 10. Items and payments go between single quotes unescaped and therefore must not contain one.
std::string orderInsert(int id, const std::string& items, const std::string& payments,
                        const std::string& discount = "NULL, NULL") {
    return "INSERT INTO cashier_invoices (id, invoice_number, created_at, discount_type, "
           "discount_value, items, payment_methods, creator_employee_id, branch_id, session_id) "
           "VALUES (" +
           std::to_string(id) + ", '" + std::to_string(id) + "', '2025-03-05T10:00:00.000', " +
           discount + ", '" + items + "', '" + payments + "', 1, 1, 1)";
}

}  // namespace

// Orders saved before the dashboard's figures were stored get them from
// their lines, discount and payments, over as many batches as the file
// holds; an order whose lines or payments do not read keeps none.
TEST(Ladder, Step27StoresTheOrdersFiguresWhereTheirListsRead) {
    const std::string coffeeAndCroissant =
        "[" + storedOrderLine(11.5, 1) + "," + storedOrderLine(14.95, 1) + "]";
    const std::string forty = "[" + storedOrderLine(40, 1) + "]";
    // Five orders made by hand are joined by 1200 more with ids 10 to 1209, enough to need several
    // batches. Order 700 is then spoiled, so an unreadable order lies in the middle of the run and
    // must not stop the ones after it.
    Migrated m(
        layoutAt(26),
        {orderInsert(1, coffeeAndCroissant, "[" + storedPayment("cash", 30) + "]",
                     "'percentage', 10"),
         orderInsert(2, forty,
                     "[" + storedPayment("credit_card", 15) + "," + storedPayment("cash", 30) + "]"),
         orderInsert(3, "[{", "[]"), orderInsert(4, forty, "[{\"model\":"),
         orderInsert(5, "[]", "[]"),
         "WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 1209) "
         "INSERT INTO cashier_invoices (id, items, payment_methods) SELECT i, '" + forty + "', '[" +
             storedPayment("cash", 50) + "]' FROM n",
         "UPDATE cashier_invoices SET items = '[{\"quantity\":' WHERE id = 700"});
    EXPECT_EQ(m.log.lines().count(QString::fromStdString(upgradeLine(26))), 1);
    const auto figures = [&m](int id) {
        return m.query(QStringLiteral("SELECT charged_amount, applied_cash, applied_card, "
                                      "applied_bank_transfer, applied_e_wallet FROM "
                                      "cashier_invoices WHERE id = %1")
                           .arg(id))
            .at(0)
            .dump();
    };
    // The lines come to 11.5 + 14.95 = 26.45. Ten percent off leaves 23.805, stored as 23.8. The
    // customer handed over 30 in cash, but only the part that pays for the order counts as
    // applied.
    EXPECT_EQ(figures(1),
              R"({"charged_amount":23.8,"applied_cash":23.8,"applied_card":0.0,"applied_bank_transfer":0.0,"applied_e_wallet":0.0})");
    // Card 15 and cash 30 make 45 for an order of 40. The card counts in full and the cash covers
    // the remaining 25, so the change of 5 is taken from the cash.
    EXPECT_EQ(figures(2),
              R"({"charged_amount":40.0,"applied_cash":25.0,"applied_card":15.0,"applied_bank_transfer":0.0,"applied_e_wallet":0.0})");
    // Empty lists do read, so this order gets zeros. Nulls are kept for orders whose lists could
    // not be read.
    EXPECT_EQ(figures(5),
              R"({"charged_amount":0.0,"applied_cash":0.0,"applied_card":0.0,"applied_bank_transfer":0.0,"applied_e_wallet":0.0})");
    const std::string none =
        R"({"charged_amount":null,"applied_cash":null,"applied_card":null,"applied_bank_transfer":null,"applied_e_wallet":null})";
    for (int id : {3, 4, 700}) EXPECT_EQ(figures(id), none) << id;
    EXPECT_EQ(figures(1209), figures(10));
    // 1200 orders less the spoiled one. Order 2 is charged 40 as well, but with 25 in cash, so it
    // does not match and cannot hide a gap in the batches.
    EXPECT_EQ(m.query("SELECT count(*) AS n FROM cashier_invoices WHERE charged_amount = 40 AND "
                      "applied_cash = 40")
                  .at(0)["n"],
              1199);
}

// Orders saved before their lines were tallied get the tallies their lines
// give (product, quantity and names, in the lines' order), over as many
// batches as the file holds, beside the figures they have or get; an order
// whose lines do not read keeps none, and the dashboard reads it from them.
TEST(Ladder, Step28TalliesTheOrdersLinesWhereTheyRead) {
    // Both lines have the same product, so the test can tell whether they are merged: quantities 2
    // and 5 must stay two tallies at places 0 and 1, not become one of 7.
    const std::string twoLines = "[" + storedOrderLine(11.5, 2) + "," + storedOrderLine(3, 5) + "]";
    const std::string oneLine = "[" + storedOrderLine(40, 1) + "]";
    const std::string cash = "[" + storedPayment("cash", 50) + "]";
    // Order 2 is given a charge of 7 although its line would come to 40, so a recalculation would
    // show. Order 4 has a readable line but broken payments, and order 3 has broken lines.
    Migrated m(
        layoutAt(27),
        {orderInsert(1, twoLines, cash), orderInsert(2, oneLine, cash),
         "UPDATE cashier_invoices SET charged_amount = 7, applied_cash = 7, applied_card = 0, "
         "applied_bank_transfer = 0, applied_e_wallet = 0 WHERE id = 2",
         orderInsert(3, "[{", "[]"), orderInsert(4, oneLine, "[{\"model\":"),
         orderInsert(5, "[]", "[]"),
         "WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 1209) "
         "INSERT INTO cashier_invoices (id, items, payment_methods) SELECT i, '" + oneLine +
             "', '" + cash + "' FROM n",
         "UPDATE cashier_invoices SET items = '[{\"quantity\":' WHERE id = 700"});
    EXPECT_EQ(m.log.lines().count(QString::fromStdString(upgradeLine(27))), 1);
    // Joins the order's lines_tallied mark and its tally rows into one string, so a single
    // comparison covers the mark, the number of rows, their order and their values.
    const auto tallies = [&m](int id) {
        std::string out = m.query(QStringLiteral("SELECT lines_tallied FROM cashier_invoices "
                                                 "WHERE id = %1")
                                      .arg(id))
                              .at(0)
                              .dump();
        for (const Json& row : m.query(QStringLiteral("SELECT place, product_id, quantity, "
                                                      "name_ar, name_en FROM "
                                                      "cashier_invoice_tallies WHERE order_id "
                                                      "= %1 ORDER BY place")
                                           .arg(id)))
            out += row.dump();
        return out;
    };
    // The helper sets no product names, so the expected ones are read from a line it makes instead
    // of being written out. The text ends with the brace that closes each expected row, which is
    // why the pieces below leave theirs open.
    const Json line = Json::parse(storedOrderLine(1, 1));
    const std::string names = ",\"name_ar\":" + line["product"]["name_ar"].dump() +
                              ",\"name_en\":" + line["product"]["name_en"].dump() + "}";
    EXPECT_EQ(tallies(1), R"({"lines_tallied":1}{"place":0,"product_id":1,"quantity":2)" + names +
                              R"({"place":1,"product_id":1,"quantity":5)" + names);
    // Its own figures stay; the payments that do not read keep the tallies.
    const std::string one = R"({"lines_tallied":1}{"place":0,"product_id":1,"quantity":1)" + names;
    EXPECT_EQ(tallies(2), one);
    EXPECT_EQ(m.query("SELECT charged_amount FROM cashier_invoices WHERE id = 2").at(0)["charged_amount"], 7.0);
    EXPECT_EQ(tallies(4), one);
    // An order with no lines is still marked as tallied, with no rows to go with it. That keeps it
    // apart from orders 3 and 700, whose mark stays null.
    EXPECT_EQ(tallies(5), R"({"lines_tallied":1})");
    for (int id : {3, 700}) EXPECT_EQ(tallies(id), R"({"lines_tallied":null})") << id;
    EXPECT_EQ(tallies(1209), one);
    // Each bulk order has one line, so 1200 less the spoiled order 700 gives 1199 rows. The lower
    // bound on order_id leaves out the orders made by hand.
    EXPECT_EQ(m.query("SELECT count(*) AS n FROM cashier_invoice_tallies WHERE order_id >= 10")
                  .at(0)["n"],
              1199);
}

// Counts kept while one of their triggers was missing (a file changed by
// hand or by another tool) may have missed writes: the open makes the
// trigger again and drops them. With every trigger there they stay.
TEST(Ladder, AnOpenMakesAMissingCountTriggerAgainAndDropsTheCounts) {
    Migrated m(layoutAt(28));
    const std::string keep =
        "INSERT INTO category_counts (branch_id, category_id, product_count) VALUES (1, NULL, 1), "
        "(1, 4, 9)";
    m.db.reset();
    // The temporary view closes its connection at the end of the statement, before the program
    // opens the file again.
    FileView(m.folder.path(), true).db().exec(keep);
    m.db = m.folder.open();
    // The control case: with the full set of triggers in place, an open must leave both rows
    // alone. Without it, an open that emptied the table each time would pass the rest of the test.
    EXPECT_EQ(m.query("SELECT * FROM category_counts").size(), 2u);
    // Takes the triggers away one at a time, since a check that looked for just some of them would
    // pass if they were all dropped together.
    for (const std::string& trigger : kCountTriggers) {
        m.db.reset();
        {
            FileView file(m.folder.path(), true);
            file.db().exec("DROP TRIGGER " + trigger);
            // Clears whatever the previous round left, so that the insert starts from an empty
            // table and the two rows are there when the file is opened.
            file.db().exec("DELETE FROM category_counts");
            file.db().exec(keep);
        }
        m.db = m.folder.open();
        EXPECT_TRUE(m.query("SELECT * FROM category_counts").empty()) << trigger;
        EXPECT_EQ(FileView(m.folder.path()).strings(kCountTriggersSql), kCountTriggers) << trigger;
    }
    // A file of the versions whose triggers emptied the counts at any write:
    // those give way to the ones that change them row by row, and the counts
    // kept meanwhile are dropped.
    m.db.reset();
    {
        FileView file(m.folder.path(), true);
        for (const std::string& trigger : kCountTriggers) file.db().exec("DROP TRIGGER " + trigger);
        file.db().exec(
            "CREATE TRIGGER products_counts_moved AFTER UPDATE OF id, category_id ON products "
            "BEGIN DELETE FROM category_counts; END");
        file.db().exec(keep);
    }
    m.db = m.folder.open();
    EXPECT_TRUE(m.query("SELECT * FROM category_counts").empty());
    // The query lists each trigger on the two tables, so equality also proves that
    // products_counts_moved is gone and not merely joined by the new ones.
    EXPECT_EQ(FileView(m.folder.path()).strings(kCountTriggersSql), kCountTriggers);
}

}  // namespace dbtest
