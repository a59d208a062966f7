#pragma once

#include <QString>
#include <string>
#include <vector>

#include "helper/json.h"

// One column of a table: its name and its SQL type-and-constraint text as it
// stands in the creation statement.
struct SchemaColumn {
    QString name;
    QString type;
};
using SchemaColumns = std::vector<SchemaColumn>;

// Describes one table. Schema objects hold no state, so any instance of a
// class serves as well as another.
class BaseSchema {
public:
    virtual ~BaseSchema() = default;

    virtual QString tableName() const = 0;
    // In table order.
    virtual const SchemaColumns& columns() const = 0;
    virtual QString createTable() const;
    // The same columns and table constraint under another name, given as SQL
    // (quoted, maybe schema-qualified: temp."stage_products"), so that a copy
    // keeps the keys, NOT NULL columns and defaults of the table.
    QString createTableAs(const QString& qualifiedName) const;
    QString dropTable() const;

    // Select-list text for this table joined under `alias`, each column named
    // "<table>_<column>" so that toNestedJson can fold it back.
    QString toFieldJoin(const QString& alias) const;
    // Moves the "<table>_<column>" entries of a joined row into a map stored
    // under the table name, at the place of the first such entry.
    Json toNestedJson(const Json& row) const;

    bool hasColumn(const QString& name) const;
    QStringList columnNames() const;

protected:
    // Written after the last column; none by default.
    virtual QString tableConstraint() const { return {}; }
    // The creation text with a table constraint after the last column.
    QString createTableWith(const QString& tableConstraint) const;

private:
    QString columnsText(const QString& tableConstraint) const;
};
