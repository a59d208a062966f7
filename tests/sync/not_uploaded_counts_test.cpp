/*
 * Checks the count of rows still waiting for upload, table by table, against a database file
 * opened anew for each test. Rows go in straight through the database handle, and a repository
 * built on that same handle is then asked for the counts. The parameterised half passes table
 * names that must be refused, and compares the database's job counter before and after to show
 * that the refusal costs no query.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <stdexcept>

#include "app/data/database/app_database.h"
#include "app/repository/sync_repository.h"
#include "support/log_capture.h"
#include "support/test_helpers.h"

namespace {

class NotUploadedCountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
    }
    // One row per remote id: `base` with that remote id.
    void addRows(const QString& table, const Params& remoteIds, Json base = Json::object()) {
        // `base` is the function's own copy, so overwriting its remote id on each pass leaves the
        // caller's object alone.
        for (const Json& remoteId : remoteIds) {
            base["remote_id"] = remoteId;
            test::await(db->insert(table, base));
        }
    }

    // Declared before `db`, so it is destroyed after the handle has been dropped.
    test::TempDir dir;
    std::shared_ptr<Database> db;
};

// The screen counts NULL and empty text as pending; a 0 is counted as sent,
// unlike the run's own lists.
TEST_F(NotUploadedCountsTest, CountsNullOrEmptyPerTableInTheGivenOrder) {
    const Json session{{"branch_id", 1},
                       {"employee_id", 9},
                       {"start_balance", 0.0},
                       {"start_date", "2025-03-05T08:00:00.000"}};
    // Null and "" are pending, 0 and 12 are not, which gives 2 for this table.
    addRows("sessions", {nullptr, "", 0, 12}, session);
    addRows("cashier_invoices", {nullptr, nullptr, nullptr, 5});
    addRows("cashier_invoice_returns", {7});
    SyncRepository repository(db);
    test::LogCapture log;

    const QList<qint64> counts = test::await(repository.getNotUploadedInvoicesCount(
        {"cashier_invoice_returns", "sessions", "cashier_invoices"}));

    // Results follow the argument, not the insertion order: returns 0, sessions 2, invoices 3.
    EXPECT_EQ(counts, (QList<qint64>{0, 2, 3}));
    EXPECT_EQ(log.count("SyncRepository.getNotUploadedInvoicesCount: Table: sessions, Not "
                        "uploaded count: 2"),
              1);
    EXPECT_TRUE(test::await(repository.getNotUploadedInvoicesCount({})).isEmpty());
}

class RefusedTableTest : public NotUploadedCountsTest,
                         public ::testing::WithParamInterface<QStringList> {};

// A refused name fails the whole call before any query runs.
TEST_P(RefusedTableTest, FailsWithoutQuerying) {
    SyncRepository repository(db);
    const qint64 jobsBefore = db->jobsRun();

    EXPECT_THROW(test::await(repository.getNotUploadedInvoicesCount(GetParam())),
                 std::invalid_argument);

    EXPECT_EQ(db->jobsRun(), jobsBefore);
    // Runs after the counter comparison because this query uses the same database.
    EXPECT_TRUE(
        test::await(db->query("SELECT name FROM sqlite_master WHERE name = 'config'")).size() == 1);
}

// Two lists start with a valid name, so checking names one by one between queries would fail here.
INSTANTIATE_TEST_SUITE_P(Names, RefusedTableTest,
                         ::testing::Values(QStringList{"config"}, QStringList{"Sessions"},
                                           QStringList{"purchase_invoices"}, QStringList{""},
                                           QStringList{"sessions",
                                                       "cashier_invoices; DROP TABLE config"},
                                           QStringList{"sessions", "config"}));

}  // namespace
