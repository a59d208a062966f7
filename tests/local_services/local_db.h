#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "app/data/database/app_database.h"
#include "app/data/database/database.h"
#include "support/test_helpers.h"

namespace localtest {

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
