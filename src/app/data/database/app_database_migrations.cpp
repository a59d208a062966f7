// The upgrade ladder from schema versions 1 to 29. Step N runs when the old
// version is below N; there is no step 7. Every step runs inside the open's
// exclusive transaction, so a failure leaves the file at its old version.
#include <QHash>
#include <atomic>
#include <QStringList>

#include "app/data/database/app_database.h"
#include "app/data/database/category_counts.h"
#include "app/data/database/schemas.h"
#include "helper/logging.h"

namespace {

QString q(const QString& identifier) {
    return quoteIdentifier(identifier);
}

bool tableExists(Tx& tx, const QString& table) {
    return !tx.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"),
                     {table.toStdString()})
                .empty();
}

QStringList columnsOf(Tx& tx, const QString& table) {
    QStringList names;
    for (const Json& row :
         tx.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table.toStdString()}))
        names << QString::fromStdString(row.at("name").get<std::string>());
    return names;
}

void create(Tx& tx, const BaseSchema& schema) {
    tx.execute(schema.createTable());
}

void dropIfExists(Tx& tx, const QString& table) {
    tx.execute(QStringLiteral("DROP TABLE IF EXISTS ") + q(table));
}

// Copies every row from `from` into `to` through the columns both tables
// name, matched by name: an old table whose columns stand in another order
// cannot shift values into the wrong columns. `expressions` replaces the
// plain column read for the columns it names.
void copyByName(Tx& tx, const QString& from, const QString& to,
                const QHash<QString, QString>& expressions = {}) {
    const QStringList source = columnsOf(tx, from);
    QStringList targets;
    QStringList reads;
    for (const QString& column : columnsOf(tx, to)) {
        if (!source.contains(column)) continue;
        targets << q(column);
        reads << expressions.value(column, q(column));
    }
    tx.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                   .arg(q(to), targets.join(QStringLiteral(", ")), reads.join(QStringLiteral(", ")),
                        q(from)));
}

// Replaces `table` by `rebuilt`, already filled.
void swapIn(Tx& tx, const QString& rebuilt, const QString& table) {
    tx.execute(QStringLiteral("DROP TABLE ") + q(table));
    tx.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(q(rebuilt), q(table)));
}

// A creation text for `table` with the schema's columns, less `left out`.
QString createText(const QString& table, const BaseSchema& schema,
                   const QStringList& leftOut = {}) {
    QStringList parts;
    for (const SchemaColumn& column : schema.columns())
        if (!leftOut.contains(column.name)) parts << column.name + QLatin1Char(' ') + column.type;
    return QStringLiteral("CREATE TABLE %1 (\n      %2\n    )")
        .arg(table, parts.join(QStringLiteral(",\n      ")));
}

void recreateExpenseInvoices(Tx& tx) {
    tx.execute(QStringLiteral("DROP TABLE IF EXISTS expense_invoices"));
    create(tx, Schemas::expenseInvoices());
}

}  // namespace

bool AppDatabase::_columnExists(Tx& tx, const QString& column, const QString& table) {
    return !tx.query(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE name = ?"),
                     {table.toStdString(), column.toStdString()})
                .empty();
}

void AppDatabase::_addColumnIfNotExists(Tx& tx, const QString& column, const QString& type,
                                        const QString& table) {
    // A table the file lacks is made in its current layout after the ladder.
    if (!tableExists(tx, table) || _columnExists(tx, column, table)) return;
    tx.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(q(table), q(column), type));
}

void AppDatabase::_onUpgrade(Tx& tx, int oldVersion, int newVersion) {
    qCInfo(logFor(QStringLiteral("AppDatabase"))).noquote()
        << QStringLiteral("Upgrading database from v%1 to v%2").arg(oldVersion).arg(newVersion);
    const auto add = [&tx](const char* column, const char* type, const char* table) {
        _addColumnIfNotExists(tx, QString::fromLatin1(column), QString::fromLatin1(type),
                              QString::fromLatin1(table));
    };

    if (oldVersion < 2) {
        add("is_closed_uploaded", "INTEGER DEFAULT 0", "sessions");
        _migrateSettingsTable(tx);
    }
    if (oldVersion < 3) _migratePurchaseInvoicesTable(tx);
    if (oldVersion < 4) add("remoteId", "INTEGER DEFAULT 0", "purchase_invoices");
    if (oldVersion < 5) {
        add("reason", "TEXT DEFAULT \"damaged\"", "purchase_return_invoices");
        add("notes", "TEXT DEFAULT \"\"", "purchase_return_invoices");
    }
    if (oldVersion < 6) add("is_default", "INTEGER DEFAULT 0", "tenant_price_types");
    if (oldVersion < 8) {
        tx.execute(QStringLiteral("DROP TABLE IF EXISTS product_variables"));
        create(tx, Schemas::productVariables());
    }
    if (oldVersion < 9) add("selected_price_type_key", "TEXT", "cashier_invoices");
    if (oldVersion < 10) {
        // The old sales returns table takes its new name first: the code
        // column below belongs to it, and adding it under the new name would
        // fail on such a file and stop every later start.
        _migrateSalesReturnInvoicesTable(tx);
        add("device_id", "TEXT", "config");
        for (const char* table : {"cashier_invoices", "cashier_invoice_returns", "sessions",
                                  "sales_invoices", "sales_return_invoices", "purchase_invoices",
                                  "purchase_return_invoices", "offers_invoices"})
            add("code", "TEXT", table);
        create(tx, Schemas::inventorySessions());
    }
    if (oldVersion < 11) _migrateSalesReturnInvoicesTable(tx);
    if (oldVersion < 12) add("original_invoice_code", "TEXT", "cashier_invoice_returns");
    if (oldVersion < 13) _migrateCashierReturnInvoicesTable(tx);
    if (oldVersion < 14) _fixSalesReturnInvoiceCodes(tx);
    for (int step : {15, 16, 17})
        if (oldVersion < step) recreateExpenseInvoices(tx);
    if (oldVersion < 18) {
        tx.execute(QStringLiteral("DROP TABLE IF EXISTS expenses"));
        recreateExpenseInvoices(tx);
    }
    if (oldVersion < 19) {
        tx.execute(QStringLiteral("DROP TABLE IF EXISTS expenses"));
        tx.execute(Schemas::expenseInvoices().dropTable());
        tx.execute(QStringLiteral("DROP TABLE IF EXISTS expense_invoice_items"));
        create(tx, Schemas::expenseInvoices());
        create(tx, Schemas::expenseInvoiceItems());
    }
    if (oldVersion < 20) {
        add("is_closed_uploaded", "INTEGER DEFAULT 0", "inventory_sessions");
        create(tx, Schemas::inventorySessionItems());
    }
    if (oldVersion < 21) {
        create(tx, Schemas::stockTransfers());
        create(tx, Schemas::stockTransferItems());
    }
    if (oldVersion < 22) add("device_status", "TEXT DEFAULT ''", "config");
    if (oldVersion < 23) _migrateProductsBrandIdNullable(tx);
    if (oldVersion < 24) add("local_connection", "TEXT DEFAULT '{}'", "config");
    if (oldVersion < 25) add("type", "TEXT NOT NULL DEFAULT 'cashier'", "employees");
    if (oldVersion < 26) create(tx, Schemas::tableOrders());
    const bool withOrders = tableExists(tx, QStringLiteral("cashier_invoices"));
    if (oldVersion < 27 && withOrders) {
        for (const char* column : {"charged_amount", "applied_cash", "applied_card",
                                   "applied_bank_transfer", "applied_e_wallet"})
            add(column, "REAL", "cashier_invoices");
        _makeOrderFiguresTrigger(tx);
    }
    if (oldVersion < 28 && withOrders) {
        add("lines_tallied", "INTEGER", "cashier_invoices");
        create(tx, Schemas::cashierInvoiceTallies());
        _makeOrderTalliesTriggers(tx);
    }
    // One pass over the old orders for whatever the steps above added.
    if (oldVersion < 28 && withOrders) _fillOrderData(tx);
    // The file holds no counts yet: each branch is counted once, then read.
    if (oldVersion < 29) {
        create(tx, Schemas::categoryCounts());
        if (tableExists(tx, QStringLiteral("products")) &&
            tableExists(tx, QStringLiteral("product_variables")))
            _makeCategoryCountsTriggers(tx);
    }
}

namespace {

std::atomic<AppDatabase::OrderDataFill>& orderDataFill() {
    static std::atomic<AppDatabase::OrderDataFill> fill{nullptr};
    return fill;
}

}  // namespace

void AppDatabase::setOrderDataFill(OrderDataFill fill) {
    orderDataFill().store(fill);
}

void AppDatabase::_fillOrderData(Tx& tx) {
    if (const OrderDataFill fill = orderDataFill().load()) {
        fill(tx);
        return;
    }
    qCWarning(logFor(QStringLiteral("AppDatabase")))
        << "No order data fill was handed in: old orders are read from their lines";
}

void AppDatabase::_makeOrderFiguresTrigger(Tx& tx) {
    // A writer that changes what an order's figures are made of without
    // working them out again leaves none, so the dashboard reads that order
    // from its lines rather than count stale figures. Our writers store the
    // figures after the row, in a statement of their own.
    tx.execute(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS cashier_invoices_figures_stale "
        "AFTER UPDATE OF items, discount_type, discount_value, payment_methods "
        "ON cashier_invoices "
        "WHEN NEW.items IS NOT OLD.items OR NEW.discount_type IS NOT OLD.discount_type "
        "OR NEW.discount_value IS NOT OLD.discount_value "
        "OR NEW.payment_methods IS NOT OLD.payment_methods "
        "BEGIN UPDATE cashier_invoices SET charged_amount = NULL, applied_cash = NULL, "
        "applied_card = NULL, applied_bank_transfer = NULL, applied_e_wallet = NULL "
        "WHERE id = NEW.id; END"));
}

void AppDatabase::_makeOrderTalliesTriggers(Tx& tx) {
    // An order's stored lines count only while its lines are those they were
    // made from: a change of them (or of the order's id) by a writer that
    // does not store them again drops them, and so does the order's removal.
    // A row written raw starts without any, whatever it was given or was
    // left behind under its id; our writers store them after the row.
    tx.execute(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS cashier_invoices_tallies_stale "
        "AFTER UPDATE OF id, items ON cashier_invoices "
        "WHEN NEW.items IS NOT OLD.items OR NEW.id IS NOT OLD.id "
        "BEGIN DELETE FROM cashier_invoice_tallies WHERE order_id IN (OLD.id, NEW.id); "
        "UPDATE cashier_invoices SET lines_tallied = NULL WHERE id = NEW.id; END"));
    tx.execute(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS cashier_invoices_tallies_new "
        "AFTER INSERT ON cashier_invoices "
        "BEGIN DELETE FROM cashier_invoice_tallies WHERE order_id = NEW.id; "
        "UPDATE cashier_invoices SET lines_tallied = NULL "
        "WHERE id = NEW.id AND NEW.lines_tallied IS NOT NULL; END"));
    tx.execute(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS cashier_invoices_tallies_gone "
        "AFTER DELETE ON cashier_invoices "
        "BEGIN DELETE FROM cashier_invoice_tallies WHERE order_id = OLD.id; END"));
}

void AppDatabase::_makeCategoryCountsTriggers(Tx& tx) {
    // The counts are of the products (by their id and category) that have a
    // variable in the branch (by its product and branch): every write that
    // may change those sets changes the counts by its rows.
    for (const char* name : category_counts::retiredTriggers())
        tx.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(name)));
    bool made = false;
    for (const category_counts::Trigger& trigger : category_counts::triggers()) {
        if (!tx.query(QStringLiteral(
                          "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?"),
                      {trigger.name})
                 .empty())
            continue;
        tx.execute(QStringLiteral("CREATE TRIGGER %1 ").arg(QLatin1String(trigger.name)) +
                   trigger.sql);
        made = true;
    }
    // Counts kept while a trigger was missing may miss writes.
    if (made) tx.execute(QStringLiteral("DELETE FROM category_counts"));
}

void AppDatabase::_migrateSettingsTable(Tx& tx) {
    if (_columnExists(tx, QStringLiteral("salepoint_number"), QStringLiteral("settings"))) return;
    tx.execute(Schemas::setting().dropTable());
    create(tx, Schemas::setting());
}

void AppDatabase::_migratePurchaseInvoicesTable(Tx& tx) {
    if (!_columnExists(tx, QStringLiteral("priceIncludesTax"), QStringLiteral("purchase_invoices")))
        return;
    // The 13 columns kept are today's less code and remoteId, which steps 4
    // and 10 add back.
    const QStringList leftOut{QStringLiteral("code"), QStringLiteral("remoteId")};
    tx.execute(
        createText(QStringLiteral("purchase_invoices_new"), Schemas::purchaseInvoices(), leftOut));
    // Plain names, not quoted: a quoted name that matches no column would be
    // read as a text value, and an old table missing one of the 13 must fail
    // the open rather than fill the column with its own name.
    QStringList names;
    for (const QString& name : Schemas::purchaseInvoices().columnNames())
        if (!leftOut.contains(name)) names << name;
    tx.execute(
        QStringLiteral("INSERT INTO purchase_invoices_new (%1) SELECT %1 FROM purchase_invoices")
            .arg(names.join(QStringLiteral(", "))));
    swapIn(tx, QStringLiteral("purchase_invoices_new"), QStringLiteral("purchase_invoices"));
}

void AppDatabase::_migrateSalesReturnInvoicesTable(Tx& tx) {
    const QString oldName = QStringLiteral("sales_invoice_returns");
    const QString newName = QStringLiteral("sales_return_invoices");
    if (!tableExists(tx, oldName)) return;
    if (tableExists(tx, newName)) {
        // An empty table under the new name only stands in the way; one with
        // rows is kept, and the old table with it.
        if (!tx.query(QStringLiteral("SELECT 1 FROM sales_return_invoices LIMIT 1")).empty())
            return;
        dropIfExists(tx, newName);
    }
    tx.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(q(oldName), q(newName)));
}

void AppDatabase::_migrateCashierReturnInvoicesTable(Tx& tx) {
    const QString table = QStringLiteral("cashier_invoice_returns");
    if (!tableExists(tx, table)) return;
    const QString rebuilt = QStringLiteral("cashier_invoice_returns_new");
    tx.execute(createText(rebuilt, Schemas::cashierReturnInvoices()));
    copyByName(tx, table, rebuilt,
               {{QStringLiteral("original_invoice_code"),
                 QStringLiteral("COALESCE(\"original_invoice_code\", '')")}});
    swapIn(tx, rebuilt, table);
}

void AppDatabase::_fixSalesReturnInvoiceCodes(Tx& tx) {
    if (!tableExists(tx, QStringLiteral("sales_return_invoices"))) return;
    tx.execute(
        QStringLiteral("UPDATE sales_return_invoices SET return_code = code WHERE code IS NOT NULL "
                       "AND code != ''"));
}

void AppDatabase::_migrateProductsBrandIdNullable(Tx& tx) {
    const QString table = QStringLiteral("products");
    if (!tableExists(tx, table)) return;
    QString text = Schemas::products().createTable();
    const QString from = QStringLiteral("CREATE TABLE IF NOT EXISTS products");
    text.replace(text.indexOf(from), from.size(), QStringLiteral("CREATE TABLE products_new"));
    tx.execute(text);
    copyByName(tx, table, QStringLiteral("products_new"));
    swapIn(tx, QStringLiteral("products_new"), table);
}
