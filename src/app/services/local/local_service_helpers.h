#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/data/database/database.h"
#include "app/services/local/unreadable_rows.h"

// An operation asked of a record in a state that does not allow it ("Order
// has no items"); the text is shown to the peer that asked.
class StateError : public std::runtime_error {
public:
    explicit StateError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A LIKE pattern that finds the text anywhere. "%" and "_" in the text stay
// wildcards: the pickers have always searched that way.
inline QString likeAnywhere(const QString& text) {
    return QStringLiteral("%") + text + QStringLiteral("%");
}

// The same pattern bound `count` times, for a search over several columns.
inline Params likeParams(const QString& text, int count) {
    return Params(static_cast<size_t>(count), Json(likeAnywhere(text)));
}

// Every row read with `read`, in row order.
template <typename T, typename Read>
QList<T> readRows(const Rows& rows, Read read) {
    QList<T> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const Json& row : rows) out.append(read(row));
    return out;
}

// As above; with `setAside`, a row whose reader throws is listed there,
// named by its `codeColumn`, and the rows after it are still read.
template <typename T, typename Read>
QList<T> readRows(const Rows& rows, Read read, const UnreadableRows& setAside,
                  const char* codeColumn) {
    if (!setAside) return readRows<T>(rows, read);
    QList<T> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const Json& row : rows) {
        try {
            out.append(read(row));
        } catch (const DatabaseError&) {
            throw;
        } catch (const std::exception& e) {
            setAside->append(unreadableRow(row, codeColumn, e));
        }
    }
    return out;
}

// The first row read with `read`, or none for no row.
template <typename T, typename Read>
std::optional<T> readFirstRow(const Rows& rows, Read read) {
    if (rows.empty()) return std::nullopt;
    return read(rows.front());
}

// The rows of one statement as records.
template <typename T, typename Read>
QCoro::Task<QList<T>> queryList(std::shared_ptr<Database> db, QString sql, Params params,
                                Read read) {
    const Rows rows = co_await db->query(std::move(sql), std::move(params));
    co_return readRows<T>(rows, read);
}

// The first row of one statement as a record, or none.
template <typename T, typename Read>
QCoro::Task<std::optional<T>> queryFirst(std::shared_ptr<Database> db, QString sql, Params params,
                                         Read read) {
    const Rows rows = co_await db->query(std::move(sql), std::move(params));
    co_return readFirstRow<T>(rows, read);
}
