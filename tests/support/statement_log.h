#pragma once

#include <sqlite3.h>

#include <QMutex>
#include <QString>
#include <QStringList>

namespace test {

// Every statement a connection starts, with its bound values written in, as
// the engine saw it. Hand `onTrace` and the log to sqlite3_trace_v2 with
// SQLITE_TRACE_STMT on the worker's connection.
struct StatementLog {
    QMutex mutex;
    QStringList statements;

    static int onTrace(unsigned type, void* context, void* statement, void*) {
        if (type != SQLITE_TRACE_STMT) return 0;
        auto* log = static_cast<StatementLog*>(context);
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        if (!sql) return 0;
        QMutexLocker lock(&log->mutex);
        log->statements << QString::fromUtf8(sql);
        sqlite3_free(sql);
        return 0;
    }
    QStringList take() {
        QMutexLocker lock(&mutex);
        QStringList out;
        out.swap(statements);
        return out;
    }
};

}  // namespace test
