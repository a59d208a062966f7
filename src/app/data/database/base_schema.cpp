/*
 * Builds the SQL that creates, drops and selects a table from its column list, and folds joined
 * rows back into nested ones. The creation texts share columnsText, so a copy under another name
 * gets the same columns and constraint. toFieldJoin and toNestedJson rely on one naming rule,
 * table name, underscore, column name, and must change together.
 */
#include "app/data/database/base_schema.h"

#include <QStringList>

QString BaseSchema::createTable() const {
    return createTableWith(tableConstraint());
}

QString BaseSchema::createTableAs(const QString& qualifiedName) const {
    // Without IF NOT EXISTS, a table already there under this name fails the statement instead of
    // quietly keeping its own layout.
    return QStringLiteral("CREATE TABLE ") + qualifiedName + columnsText(tableConstraint());
}

QString BaseSchema::columnsText(const QString& tableConstraint) const {
    QStringList parts;
    for (const auto& column : columns()) parts << column.name + QLatin1Char(' ') + column.type;
    if (!tableConstraint.isEmpty()) parts << tableConstraint;
    return QStringLiteral(" (\n      ") + parts.join(QStringLiteral(",\n      ")) +
           QStringLiteral("\n    )\n  ");
}

QString BaseSchema::createTableWith(const QString& tableConstraint) const {
    // Byte for byte the text older program versions stored in sqlite_master.
    return QStringLiteral("    CREATE TABLE IF NOT EXISTS ") + tableName() +
           columnsText(tableConstraint);
}

QString BaseSchema::dropTable() const {
    return QStringLiteral("DROP TABLE IF EXISTS ") + tableName();
}

QString BaseSchema::toFieldJoin(const QString& alias) const {
    const QString table = tableName();
    QStringList parts;
    for (const auto& column : columns()) {
        parts << alias + QLatin1Char('.') + column.name + QStringLiteral(" as \"") + table +
                     QLatin1Char('_') + column.name + QLatin1Char('"');
    }
    return parts.join(QStringLiteral(", "));
}

Json BaseSchema::toNestedJson(const Json& row) const {
    const std::string table = tableName().toStdString();
    const std::string prefix = table + '_';
    Json out = Json::object();
    for (auto it = row.begin(); it != row.end(); ++it) {
        const std::string& key = it.key();
        // With the table products, the key products_name becomes name inside the products map.
        // Keys without the prefix stay at the top level unchanged.
        if (key.size() >= prefix.size() && key.compare(0, prefix.size(), prefix) == 0) {
            out[table][key.substr(prefix.size())] = it.value();
        } else {
            out[key] = it.value();
        }
    }
    return out;
}

bool BaseSchema::hasColumn(const QString& name) const {
    for (const auto& column : columns())
        if (column.name == name) return true;
    return false;
}

QStringList BaseSchema::columnNames() const {
    QStringList names;
    for (const auto& column : columns()) names << column.name;
    return names;
}
