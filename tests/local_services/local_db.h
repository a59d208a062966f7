#pragma once

#include <gtest/gtest.h>

#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/data/database/app_database.h"
#include "app/data/database/database.h"
#include "support/test_helpers.h"

namespace localtest {

// Records every log line as "category: message" while it lives; lines may
// come from the worker thread too.
class LogCapture {
public:
    LogCapture() {
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QStringList lines() const {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    // Lines that start with the text.
    int countStarting(const QString& prefix) const {
        int n = 0;
        for (const QString& line : lines())
            if (line.startsWith(prefix)) ++n;
        return n;
    }

private:
    static LogCapture*& current() {
        static LogCapture* self = nullptr;
        return self;
    }
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (LogCapture* self = current()) {
            QMutexLocker lock(&self->mutex_);
            self->lines_.append(QString::fromUtf8(context.category ? context.category : "") +
                                QStringLiteral(": ") + message);
        }
    }
    mutable QMutex mutex_;
    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};

// A fresh database file at the current schema in a folder of its own.
class LocalDbTest : public ::testing::Test {
protected:
    void SetUp() override { db = test::await(AppDatabase::openAt(dir.file("app_database.db"))); }

    void exec(const QString& sql, const Params& params = {}) {
        test::await(db->execute(sql, params));
    }
    void insert(const QString& table, const Json& row) { test::await(db->insert(table, row)); }
    Rows rows(const QString& sql, const Params& params = {}) {
        return test::await(db->query(sql, params));
    }

    test::TempDir dir;
    std::shared_ptr<Database> db;
};

}  // namespace localtest
