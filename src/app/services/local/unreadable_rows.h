#pragma once

#include <QList>
#include <QString>
#include <exception>
#include <memory>
#include <string>

#include "helper/json.h"

// A stored row that does not read as its record (a date that is garbage, a
// text where a number belongs): named by its document code, or its id when
// the code is no text, with the reader's error.
struct UnreadableRow {
    qint64 id = 0;
    QString code;
    QString error;
    bool operator==(const UnreadableRow&) const = default;
};

// Where a list reader puts the rows it sets aside. None (the default of
// every reader that takes one) means a row that does not read fails the
// whole read, as before.
using UnreadableRows = std::shared_ptr<QList<UnreadableRow>>;

inline UnreadableRow unreadableRow(const Json& row, const char* codeColumn,
                                   const std::exception& error) {
    UnreadableRow out;
    const auto id = row.find("id");
    if (id != row.end() && id->is_number_integer()) out.id = id->get<qint64>();
    const auto code = row.find(codeColumn);
    if (code != row.end() && code->is_string())
        out.code = QString::fromStdString(code->get<std::string>());
    if (out.code.isEmpty()) out.code = QString::number(out.id);
    out.error = QString::fromUtf8(error.what());
    return out;
}
