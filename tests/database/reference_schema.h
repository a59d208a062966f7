#pragma once

#include <QString>
#include <vector>

// The version-26 layout written out by hand, column by column: the name, the
// type text of the creation statement, and what PRAGMA table_info reports.
struct RefColumn {
    const char* name;
    const char* typeText;
    const char* type;
    int notnull;
    const char* dflt;  // nullptr: no default
    int pk;
};

struct RefTable {
    const char* name;
    std::vector<RefColumn> columns;
};

// The 40 tables in creation order.
const std::vector<RefTable>& referenceTables();
const RefTable& referenceTable(const QString& name);
// The table constraint after the last column, or empty.
QString referenceConstraint(const QString& table);
// The creation text as sqlite_master stores it.
QString referenceStoredSql(const QString& table);
