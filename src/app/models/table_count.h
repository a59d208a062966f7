#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// The table name with its row count, in the order the counts answer lists them.
struct TableCount {
    QString table;
    qint64 count = 0;
    bool operator==(const TableCount&) const = default;
};
using TableCounts = std::vector<TableCount>;
