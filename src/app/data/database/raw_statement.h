#pragma once

#include <sqlite3.h>

#include <QtGlobal>
#include <cstdint>
#include <string>

#include "app/data/database/database.h"

namespace SQLite {
class Statement;
}

// Binds `params` to the statement's parameters in order, as `Tx::query`
// binds them; a text is bound without a copy, so `params` must outlive the
// statement's steps.
void bindParams(SQLite::Statement& statement, const Params& params);

// A statement of our own stepped straight from the engine, finalised
// whatever happens. For the loops that read every product or every order of
// a period a few numbers at a time, where the wrapper's object per value
// would cost the most; errors come as the wrapper's, with the engine's codes.
class RawStatement {
public:
    RawStatement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement_,
                               nullptr) != SQLITE_OK)
            fail();
    }
    ~RawStatement() { sqlite3_finalize(statement_); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    // True while there is a row.
    bool step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) fail();
        return false;
    }
    // Runs the statement again with its first parameter set to `value`.
    void bindAnew(qint64 value) {
        sqlite3_reset(statement_);
        check(sqlite3_bind_int64(statement_, 1, value));
    }
    // Binds the texts and whole numbers of `params` in order, anything else
    // as null: the loops that use this statement ask for days and ids.
    void bind(const Params& params) {
        int index = 1;
        for (const Json& value : params) {
            if (value.is_string()) {
                const std::string& bytes = value.get_ref<const std::string&>();
                check(sqlite3_bind_text(statement_, index, bytes.data(),
                                        static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
            } else if (value.is_number_integer()) {
                check(sqlite3_bind_int64(statement_, index, value.get<std::int64_t>()));
            } else {
                check(sqlite3_bind_null(statement_, index));
            }
            ++index;
        }
    }
    // Fails as the engine does when `result` is not SQLITE_OK.
    void check(int result) const {
        if (result != SQLITE_OK) fail();
    }
    [[noreturn]] void fail() const {
        throw DatabaseError(sqlite3_errmsg(db_), sqlite3_errcode(db_),
                            sqlite3_extended_errcode(db_));
    }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};
