#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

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

// How many parts `rows` are read in by `readRowsAside`: one (read where
// they are) unless their texts are long enough for threads to pay.
std::size_t rowReadingParts(const Rows& rows);

// Runs every part at once on the thread pool; ends when all have ended.
// The parts catch their own errors.
QCoro::Task<> runPartsAtOnce(std::vector<std::function<void()>> parts);

// As `readRows`, with the same rows, order, set-aside rows and errors, but
// rows whose texts are long (a sync reads tens of whole orders, kilobytes of
// lines each) are read on the thread pool, in parts at once: the screen is
// not held meanwhile, and the wait is a part's, not the whole's.
template <typename T, typename Read>
QCoro::Task<QList<T>> readRowsAside(Rows rows, Read read, UnreadableRows setAside = {},
                                    const char* codeColumn = "id") {
    const std::size_t partCount = rowReadingParts(rows);
    if (partCount < 2) co_return readRows<T>(rows, read, setAside, codeColumn);
    struct Part {
        QList<T> read;
        QList<UnreadableRow> aside;
        // What ended the part before its last row, thrown once the parts
        // before it are taken.
        std::exception_ptr error;
    };
    const auto shared = std::make_shared<const Rows>(std::move(rows));
    const auto parts = std::make_shared<std::vector<Part>>(partCount);
    const bool keepAside = static_cast<bool>(setAside);
    std::vector<std::function<void()>> jobs;
    for (std::size_t k = 0; k < partCount; ++k) {
        const std::size_t begin = shared->size() * k / partCount;
        const std::size_t end = shared->size() * (k + 1) / partCount;
        jobs.emplace_back([shared, parts, k, begin, end, read, keepAside, codeColumn] {
            Part& part = (*parts)[k];
            part.read.reserve(static_cast<qsizetype>(end - begin));
            for (std::size_t i = begin; i < end; ++i) {
                const Json& row = (*shared)[i];
                try {
                    part.read.append(read(row));
                } catch (const DatabaseError&) {
                    part.error = std::current_exception();
                    return;
                } catch (const std::exception& e) {
                    if (!keepAside) {
                        part.error = std::current_exception();
                        return;
                    }
                    part.aside.append(unreadableRow(row, codeColumn, e));
                } catch (...) {
                    part.error = std::current_exception();
                    return;
                }
            }
        });
    }
    co_await runPartsAtOnce(std::move(jobs));
    QList<T> out;
    out.reserve(static_cast<qsizetype>(shared->size()));
    for (Part& part : *parts) {
        out.append(std::move(part.read));
        if (setAside) setAside->append(part.aside);
        if (part.error) std::rethrow_exception(part.error);
    }
    co_return out;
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
