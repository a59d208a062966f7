/*
 * Reads the schema and values of a database file for the tests to compare, and builds files laid
 * out as an earlier schema version had them. FileView does the reading over a connection of its
 * own. For the writing, layoutAt starts from the reference tables and undoes later changes step by
 * step, and writeFixture turns the result into CREATE TABLE statements and stamps the version. The
 * steps edit one shared layout in place, so each sees the tables as the steps before it left them.
 */
#include "db_test_support.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

#include "reference_schema.h"

namespace dbtest {

// Lets a failed comparison print its columns. A missing default prints as NULL, the same as a
// default declared as NULL.
std::ostream& operator<<(std::ostream& out, const ColumnInfo& c) {
    return out << "{" << c.cid << ", " << c.name << ", " << c.type << ", " << c.notnull << ", "
               << (c.dflt ? *c.dflt : std::string("NULL")) << ", " << c.pk << "}";
}

// Neither mode carries the create flag, so a path without a file throws instead of giving an empty
// database.
FileView::FileView(const QString& path, bool writable)
    : db_(path.toStdString(), writable ? SQLite::OPEN_READWRITE : SQLite::OPEN_READONLY) {}

std::vector<ColumnInfo> FileView::tableInfo(const std::string& table) {
    SQLite::Statement s(
        db_, "SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
    s.bind(1, table);
    std::vector<ColumnInfo> out;
    while (s.executeStep()) {
        out.push_back({s.getColumn(0).getInt(), s.getColumn(1).getString(),
                       s.getColumn(2).getString(), s.getColumn(3).getInt(),
                       s.getColumn(4).isNull()
                           ? std::nullopt
                           : std::optional<std::string>(s.getColumn(4).getString()),
                       s.getColumn(5).getInt()});
    }
    return out;
}

// Gives no value when no table has exactly this name; a view or index of that name does not count.
std::optional<std::string> FileView::storedSql(const std::string& table) {
    SQLite::Statement s(db_, "SELECT sql FROM sqlite_master WHERE type='table' AND name=?");
    s.bind(1, table);
    if (!s.executeStep()) return std::nullopt;
    return s.getColumn(0).getString();
}

std::vector<std::string> FileView::strings(const std::string& sql) {
    SQLite::Statement s(db_, sql);
    std::vector<std::string> out;
    while (s.executeStep())
        out.push_back(s.getColumn(0).isNull() ? "<NULL>" : s.getColumn(0).getString());
    return out;
}

// A query without rows throws, so it cannot pass for a zero. A row holding NULL does read as 0.
long long FileView::scalar(const std::string& sql) {
    SQLite::Statement s(db_, sql);
    if (!s.executeStep()) throw std::runtime_error("no row for " + sql);
    return s.getColumn(0).getInt64();
}

// Indexes SQLite makes by itself have no SQL text, and joining NULL to a string gives NULL, so
// without coalesce their names would be lost too. The order by name makes two dumps comparable.
std::vector<std::string> FileView::masterDump() {
    return strings(
        "SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master ORDER BY name");
}

bool FixtureTable::has(const std::string& column) const {
    return std::any_of(columns.begin(), columns.end(),
                       [&](const auto& c) { return c.first == column; });
}

// A column that is not there is passed over silently, unlike a missing table in FixtureLayout::at.
void FixtureTable::drop(const std::string& column) {
    std::erase_if(columns, [&](const auto& c) { return c.first == column; });
}

void FixtureTable::add(const std::string& column, const std::string& type) {
    columns.emplace_back(column, type);
}

void FixtureTable::setType(const std::string& column, const std::string& type) {
    for (auto& c : columns)
        if (c.first == column) c.second = type;
}

void FixtureTable::moveLast(const std::string& column) {
    auto it = std::find_if(columns.begin(), columns.end(),
                           [&](const auto& c) { return c.first == column; });
    if (it == columns.end()) return;
    // Copied before the erase, which invalidates the iterator.
    auto moved = *it;
    columns.erase(it);
    columns.push_back(moved);
}

// The pointer leads into the tables vector, so it is good only until a table is added or removed.
FixtureTable* FixtureLayout::find(const std::string& name) {
    for (auto& t : tables)
        if (t.name == name) return &t;
    return nullptr;
}

FixtureTable& FixtureLayout::at(const std::string& name) {
    if (FixtureTable* t = find(name)) return *t;
    throw std::out_of_range("fixture has no table " + name);
}

void FixtureLayout::remove(const std::string& name) {
    std::erase_if(tables, [&](const FixtureTable& t) { return t.name == name; });
}

// Each step undoes what its version brought, newest first, so the steps below v are all applied:
// version 27 loses category_counts, lines_tallied and cashier_invoice_tallies and keeps everything
// else. From 29 on, the layout is the reference itself.
FixtureLayout layoutAt(int version) {
    FixtureLayout layout;
    layout.version = version;
    for (const RefTable& ref : referenceTables()) {
        FixtureTable table{
            ref.name, {}, referenceConstraint(QString::fromUtf8(ref.name)).toStdString()};
        for (const RefColumn& c : ref.columns) table.add(c.name, c.typeText);
        layout.tables.push_back(std::move(table));
    }
    const int v = version;
    if (v < 29) layout.remove("category_counts");
    if (v < 28) {
        layout.at("cashier_invoices").drop("lines_tallied");
        layout.remove("cashier_invoice_tallies");
    }
    if (v < 27)
        for (const char* column : {"charged_amount", "applied_cash", "applied_card",
                                   "applied_bank_transfer", "applied_e_wallet"})
            layout.at("cashier_invoices").drop(column);
    if (v < 26) layout.remove("table_orders");
    if (v < 25) layout.at("employees").drop("type");
    if (v < 24) layout.at("config").drop("local_connection");
    if (v < 23) {
        // Before version 23 the column was mandatory and stood last, so both its type and its
        // place are put back.
        layout.at("products").setType("brand_id", "INTEGER NOT NULL");
        layout.at("products").moveLast("brand_id");
    }
    if (v < 22) layout.at("config").drop("device_status");
    if (v < 21) {
        layout.remove("stock_transfers");
        layout.remove("stock_transfer_items");
    }
    if (v < 20) {
        layout.remove("inventory_session_items");
        // Looked up with find, so a layout without this table is passed over where at would throw.
        if (FixtureTable* t = layout.find("inventory_sessions")) t->drop("is_closed_uploaded");
    }
    if (v < 19) {
        layout.remove("expense_invoice_items");
        layout.tables.push_back(
            {"expenses", {{"id", "INTEGER PRIMARY KEY"}, {"amount", "REAL"}}, ""});
    }
    if (v < 12) layout.at("cashier_invoice_returns").drop("original_invoice_code");
    // The rename must come before the next step, which looks the table up under its older name; in
    // the other order at would throw.
    if (v < 11) layout.at("sales_return_invoices").name = "sales_invoice_returns";
    if (v < 10) {
        layout.at("config").drop("device_id");
        for (const char* t : {"cashier_invoices", "cashier_invoice_returns", "sessions",
                              "sales_invoices", "sales_invoice_returns", "purchase_invoices",
                              "purchase_return_invoices", "offers_invoices"})
            layout.at(t).drop("code");
        layout.remove("inventory_sessions");
    }
    if (v < 9) layout.at("cashier_invoices").drop("selected_price_type_key");
    if (v < 8) {
        // An older variables layout without the price breakdowns.
        layout.at("product_variables").drop("min_price_details");
        layout.at("product_variables").drop("price_details");
    }
    if (v < 6) layout.at("tenant_price_types").drop("is_default");
    if (v < 5) {
        layout.at("purchase_return_invoices").drop("reason");
        layout.at("purchase_return_invoices").drop("notes");
    }
    if (v < 4) layout.at("purchase_invoices").drop("remoteId");
    // The one step that adds a column: layouts below version 3 still have it, later ones do not.
    if (v < 3) layout.at("purchase_invoices").add("priceIncludesTax", "INTEGER DEFAULT 0");
    if (v < 2) layout.at("sessions").drop("is_closed_uploaded");
    return layout;
}

// Meant for a path without these tables, since CREATE TABLE throws on one that exists.
void writeFixture(const QString& path, const FixtureLayout& layout) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (const FixtureTable& t : layout.tables) {
        // For the expenses table above this builds CREATE TABLE expenses (id INTEGER PRIMARY KEY,
        // amount REAL). A table constraint, where there is one, follows the columns, as SQLite's
        // grammar demands.
        std::string sql = "CREATE TABLE " + t.name + " (";
        for (std::size_t i = 0; i < t.columns.size(); ++i)
            sql += (i ? ", " : "") + t.columns[i].first + " " + t.columns[i].second;
        if (!t.constraint.empty()) sql += ", " + t.constraint;
        db.exec(sql + ")");
    }
    db.exec("PRAGMA user_version = " + std::to_string(layout.version));
}

}  // namespace dbtest
