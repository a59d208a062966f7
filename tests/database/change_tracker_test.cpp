// The connection's change tracker, which the in-memory search copies ask
// whether they are current: every way rows change moves the stamp of their
// table, and a follower of rows is told every row while the mark holds.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/data/database/change_tracker.h"
#include "app/data/database/table_changes.h"
#include "db_test_support.h"

namespace dbtest {

namespace {

// One case of the suite. Both flags are compared as exact booleans, so a false one asserts that
// nothing moved. The told rows are listed in ascending order whatever order the write took: the
// bulk case binds 12 before 11 and expects {11, 12}.
struct TrackedWrite {
    const char* name;
    std::function<void(Tx&)> write;
    bool movesStamp;
    bool movesMark;
    // The rows of brands the follower is told, while the mark holds.
    std::vector<qint64> told;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TrackedWrite. Without it a failing case would be printed as raw bytes.
void PrintTo(const TrackedWrite& w, std::ostream* out) {
    *out << w.name;
}

// The stamp under two spellings and the mark, read within one job so that no other job can write
// between the three readings.
struct TrackerView {
    ChangeTracker::Stamp brands;
    ChangeTracker::Stamp brandsInCapitals;
    ChangeTracker::Mark mark;
};

class ChangeTrackerTest : public ::testing::TestWithParam<TrackedWrite> {
protected:
    // Six rows in each table give the cases known ids: emptying brands must tell 1 to 6, and new
    // rows take ids above 6. The rows go in before the follower is made, so they are not among
    // those it is told.
    void SetUp() override {
        db_ = folder_.open();
        test::await(db_->transaction([](Tx& tx) {
            for (int id = 1; id <= 6; ++id) {
                tx.insert(QStringLiteral("brands"),
                          Json{{"id", id}, {"name_ar", "ماركة"}, {"name_en", "Brand"}});
                tx.insert(QStringLiteral("unit_measures"),
                          Json{{"id", id}, {"name_ar", "حبة"}, {"name_en", "Piece"}});
            }
        }));
        // Made and dropped on the worker, as the copies do.
        follower_ = test::await(db_->run([](Tx& tx) {
            // The name is capitalised here while the writes say brands, so the expected rows only
            // arrive if the follower matches its table without regard to case.
            return std::make_shared<ChangeTracker::RowFollower>(tx.changes(), "Brands");
        }));
    }
    void TearDown() override {
        // The fixture's reference is moved into the job and dropped there, on the worker. Left to
        // the fixture's destructor, it would be dropped on the test's thread. The lambda is
        // mutable because reset() changes its captured pointer.
        test::await(db_->run([follower = std::move(follower_)](Tx&) mutable { follower.reset(); }));
    }

    TrackerView view() {
        return test::await(db_->run([](Tx& tx) {
            return TrackerView{tx.changes().stamp({"brands"}), tx.changes().stamp({"BRANDS"}),
                               tx.changes().mark()};
        }));
    }
    // Taking empties the follower, so a test calls this once after a write and keeps the result; a
    // second call shows only what came since.
    std::vector<qint64> told() {
        return test::await(db_->run([follower = follower_](Tx&) { return follower->take(); }));
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlasts the
    // fixture's hold on the database opened in it.
    DbFolder folder_;
    std::shared_ptr<Database> db_;
    std::shared_ptr<ChangeTracker::RowFollower> follower_;
};

TEST_P(ChangeTrackerTest, TheWriteMovesWhatFollowsItsTable) {
    const TrackedWrite& w = GetParam();
    // This view is the baseline. The next two checks take fresh views with no write between, which
    // shows that asking does not itself move a stamp or the mark.
    const TrackerView before = view();
    // Nothing changed: asked again, everything holds.
    EXPECT_EQ(view().brands, before.brands);
    EXPECT_EQ(view().mark, before.mark);
    EXPECT_EQ(before.brandsInCapitals, before.brands);
    // The case runs through run() and not transaction(), so each write decides for itself whether
    // to open a transaction, as the rollback and swap cases do.
    test::await(db_->run([write = w.write](Tx& tx) { write(tx); }));
    const TrackerView after = view();
    // Comparing the change itself with the flag checks both directions: a stamp that should have
    // moved and did not, and one that moved without need.
    EXPECT_EQ(after.brands != before.brands, w.movesStamp);
    EXPECT_EQ(after.brandsInCapitals, after.brands);
    EXPECT_EQ(after.mark != before.mark, w.movesMark);
    // Where the mark moved, what was told is not the whole story.
    const std::vector<qint64> rows = told();
    // While the mark holds, the list must be complete and exact. Once it has moved, the case's own
    // list is not looked at, so the empty lists of the last cases claim nothing.
    if (!w.movesMark) {
        EXPECT_EQ(rows, w.told);
    }
    // Taken: the follower holds nothing more.
    EXPECT_EQ(told(), std::vector<qint64>{});
}

// SQLite can clear a whole table for a DELETE without a condition, skipping its rows and its
// update hook. Expecting each of the six ids from this statement checks that the shortcut is not
// taken.
void emptyBrands(Tx& tx) {
    tx.execute(QStringLiteral("DELETE FROM brands"));
}

// The name of each case becomes part of its test's name, so it must be unique in this list and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Writes, ChangeTrackerTest,
    ::testing::Values(
        TrackedWrite{"InsertedRow",
                     [](Tx& tx) {
                         tx.insert(QStringLiteral("brands"),
                                   Json{{"id", 9}, {"name_ar", "ب"}, {"name_en", "B"}});
                     },
                     true, false, {9}},
        TrackedWrite{"UpdatedRows",
                     [](Tx& tx) {
                         tx.execute(QStringLiteral(
                             "UPDATE brands SET name_en = 'Other' WHERE id IN (3, 1)"));
                     },
                     true, false, {1, 3}},
        TrackedWrite{"DeletedRow",
                     [](Tx& tx) { tx.execute(QStringLiteral("DELETE FROM brands WHERE id = 2")); },
                     true, false, {2}},
        TrackedWrite{"ReplacedRow",
                     [](Tx& tx) {
                         // Id 4 is already there, so the new row takes the place of the old one
                         // under the same id, and the follower is expected to name it once.
                         tx.insert(QStringLiteral("brands"),
                                   Json{{"id", 4}, {"name_ar", "ب"}, {"name_en", "New"}},
                                   OnConflict::replace);
                     },
                     true, false, {4}},
        TrackedWrite{"BulkWriteThroughItsOwnStatement",
                     [](Tx& tx) {
                         // The test steps this statement itself instead of going through
                         // execute(), so the rows have to be noticed from the connection and not
                         // from the call that wrote them.
                         sqlite3_stmt* statement = tx.statement(
                             "INSERT INTO brands (id, name_ar, name_en) VALUES (?, 'ب', 'B')");
                         for (int id : {12, 11}) {
                             sqlite3_bind_int(statement, 1, id);
                             ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE);
                             // SQLite refuses a bind on a statement that was stepped and not
                             // reset, so without this 11 could not replace 12 in the second round.
                             sqlite3_reset(statement);
                         }
                         // A reset keeps the bound values, so the last id is cleared separately.
                         sqlite3_clear_bindings(statement);
                     },
                     true, false, {11, 12}},
        TrackedWrite{"RolledBackWrite",
                     [](Tx& tx) {
                         // The exception is caught inside the job, so the job ends normally and
                         // the test can go on to look at the tracker. Row 5 is back to its old
                         // name, yet it counts as changed: the stamp moves and the row is told.
                         try {
                             detail::runInTransaction(tx, [&] {
                                 tx.execute(QStringLiteral(
                                     "UPDATE brands SET name_en = 'Gone' WHERE id = 5"));
                                 throw std::runtime_error("undone");
                             });
                         } catch (const std::runtime_error&) {
                         }
                     },
                     true, false, {5}},
        TrackedWrite{"RowsOfAnotherTable",
                     [](Tx& tx) {
                         // The follower and the stamp are tied to brands, so six updated rows and
                         // a deleted one elsewhere must leave both as they were, and the mark too.
                         tx.execute(QStringLiteral("UPDATE unit_measures SET name_en = 'Box'"));
                         tx.execute(QStringLiteral("DELETE FROM unit_measures WHERE id = 2"));
                     },
                     false, false, {}},
        // A DELETE without a condition is done row by row, each row told.
        TrackedWrite{"AnotherTableEmptied",
                     [](Tx& tx) { tx.execute(QStringLiteral("DELETE FROM unit_measures")); },
                     false, false, {}},
        TrackedWrite{"TableEmptied", emptyBrands, true, false, {1, 2, 3, 4, 5, 6}},
        TrackedWrite{"TableEmptiedByATrigger",
                     [](Tx& tx) {
                         // No statement run here names brands except the trigger's body, so the
                         // change cannot be found from the text of the UPDATE. The trigger is TEMP
                         // and leaves the main schema alone, so the mark is expected to hold,
                         // unlike after the ALTER TABLE of the last case.
                         tx.execute(QStringLiteral(
                             "CREATE TEMP TRIGGER empty_brands AFTER UPDATE ON main.unit_measures "
                             "BEGIN DELETE FROM brands; END"));
                         // The trigger fires for each updated row, and one is enough: that single
                         // firing empties brands and tells all six ids.
                         tx.execute(QStringLiteral("UPDATE unit_measures SET name_en = 'Box' "
                                                   "WHERE id = 1"));
                         tx.execute(QStringLiteral("DROP TRIGGER temp.empty_brands"));
                     },
                     true, false, {1, 2, 3, 4, 5, 6}},
        // Rows of a table without rowid, which the hook never reports, as a
        // sale writes its tallies: told apart by the statement's run.
        TrackedWrite{"RowsOfATableWithoutRowid",
                     [](Tx& tx) {
                         // Places 0, 1 and 2 are inserted, 1 is deleted by condition, and the last
                         // DELETE takes 0 and 2. All of it goes through execute(), which is what
                         // sets this case apart from the next one.
                         detail::runInTransaction(tx, [&] {
                             for (int place = 0; place < 3; ++place)
                                 tx.execute(QStringLiteral(
                                                "INSERT INTO cashier_invoice_tallies (order_id, "
                                                "place, product_id, quantity, name_ar, name_en) "
                                                "VALUES (1, ?, 2, 1, 'ص', 'P')"),
                                            {place});
                             tx.execute(QStringLiteral(
                                 "DELETE FROM cashier_invoice_tallies WHERE place = 1"));
                             tx.execute(QStringLiteral("DELETE FROM cashier_invoice_tallies"));
                         });
                     },
                     false, false, {}},
        // The same written by a statement of a caller's own, whose runs the
        // tracker does not measure: the mark moves, as for any change not
        // told.
        TrackedWrite{"RowsOfATableWithoutRowidThroughItsOwnStatement",
                     [](Tx& tx) {
                         // Compare the bulk case above: stepped by hand in the same way, its rows
                         // are told because brands has a rowid. Here the mark is the only sign of
                         // a change, while the stamp of brands stays.
                         sqlite3_stmt* statement = tx.statement(
                             "INSERT INTO cashier_invoice_tallies (order_id, place, product_id, "
                             "quantity, name_ar, name_en) VALUES (1, 0, 2, 1, 'ص', 'P')");
                         ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE);
                         sqlite3_reset(statement);
                     },
                     false, true, {}},
        TrackedWrite{"TableSwappedInOneTransaction",
                     [](Tx& tx) {
                         // The copy holds rows 1 to 3 and lives in the temp schema, so making and
                         // dropping it does not alter the main one.
                         tx.execute(QStringLiteral(
                             "CREATE TEMP TABLE stage AS SELECT * FROM brands WHERE id < 4"));
                         // Rows 1 to 3 are deleted and inserted again, rows 4 to 6 only deleted.
                         // The expected list names each id once, so a row touched twice is not
                         // told twice.
                         detail::runInTransaction(tx, [&] {
                             emptyBrands(tx);
                             tx.execute(QStringLiteral("INSERT INTO brands SELECT * FROM temp.stage"));
                         });
                         tx.execute(QStringLiteral("DROP TABLE temp.stage"));
                     },
                     true, false, {1, 2, 3, 4, 5, 6}},
        TrackedWrite{"WrittenByAnotherConnection",
                     [](Tx& tx) {
                         // An update hook belongs to one connection, so the tracker's own never
                         // hears of this write. Row 6 cannot be named, and the stamp and the mark
                         // must both move instead.
                         SQLite::Database other(tx.connection().getFilename(),
                                                SQLite::OPEN_READWRITE);
                         other.exec("UPDATE brands SET name_en = 'Elsewhere' WHERE id = 6");
                     },
                     true, true, {}},
        TrackedWrite{"SchemaChanged",
                     [](Tx& tx) {
                         // Adding a column reports no row, yet a copy made with the old columns is
                         // out of date, so the stamp and the mark are both expected to move.
                         tx.execute(QStringLiteral("ALTER TABLE brands ADD COLUMN note TEXT"));
                     },
                     true, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Deletes are done row by row, but a drop still drops: the table, its
// indexes and triggers, a view, whatever rows they hold.
TEST(ChangeTrackerDrops, EveryKindOfDropStillDrops) {
    DbFolder folder;
    std::shared_ptr<Database> db = folder.open();
    // Counts by name in the schema table, so tables, indexes, views and triggers weigh the same.
    // The five made below are two tables, one index, one view and one trigger.
    const auto objects = [&db] {
        return test::await(db->query(QStringLiteral(
                                         "SELECT count(*) AS n FROM sqlite_master WHERE name "
                                         "LIKE 'gone%'")))
            .at(0)["n"]
            .get<qint64>();
    };
    test::await(db->run([](Tx& tx) {
        tx.execute(QStringLiteral("CREATE TABLE gone (id INTEGER PRIMARY KEY, v)"));
        tx.execute(QStringLiteral("CREATE TABLE gone_keyed (k PRIMARY KEY, v) WITHOUT ROWID"));
        tx.execute(QStringLiteral("CREATE INDEX gone_v ON gone(v)"));
        tx.execute(QStringLiteral("CREATE VIEW gone_view AS SELECT * FROM gone"));
        tx.execute(QStringLiteral(
            "CREATE TRIGGER gone_trigger AFTER INSERT ON gone BEGIN DELETE FROM gone_keyed; END"));
        tx.execute(QStringLiteral("INSERT INTO gone_keyed VALUES (1, 1), (2, 2)"));
        // Each inserted row fires gone_trigger, whose DELETE clears the two rows put into
        // gone_keyed just before.
        tx.execute(QStringLiteral("INSERT INTO gone (v) VALUES (1), (2)"));
    }));
    ASSERT_EQ(objects(), 5);
    test::await(db->run([](Tx& tx) {
        // The trigger, the view and the index go before their table. Dropping gone first would
        // take its index and trigger along, and their own DROP statements would find nothing.
        tx.execute(QStringLiteral("DROP TRIGGER gone_trigger"));
        tx.execute(QStringLiteral("DROP VIEW gone_view"));
        tx.execute(QStringLiteral("DROP INDEX gone_v"));
        tx.execute(QStringLiteral("DROP TABLE gone_keyed"));
        tx.execute(QStringLiteral("DROP TABLE gone"));
    }));
    EXPECT_EQ(objects(), 0);
}

// The notice screens follow: after each job that wrote, the tables it wrote,
// told on the application's thread; a read tells nothing.
TEST(TableChangesTest, EachWritingJobTellsItsTablesToTheApplicationThread) {
    DbFolder folder;
    std::shared_ptr<Database> db = folder.open();
    QObject listener;
    QList<QStringList> told;
    // The notifier is a single instance that outlives this test. Tying the connection to the local
    // listener ends it with the test, so the lambda cannot run on variables that are gone.
    QObject::connect(&TableChanges::instance(), &TableChanges::tablesChanged, &listener,
                     [&told](const QStringList& tables) {
                         EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                         // Sorted, so the comparisons below do not depend on the order in which a
                         // notice lists its tables.
                         QStringList sorted = tables;
                         sorted.sort();
                         told << sorted;
                     });
    // Several rounds, because handling one queued event may post another. It does not wait for
    // events still to be posted, which is what waitUntil is for.
    auto drained = [&] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    // Opening the database may itself have written. Those notices are let through and thrown away,
    // so the read below starts from an empty list.
    drained();
    told.clear();

    test::await(db->query(QStringLiteral("SELECT * FROM brands")));
    drained();
    EXPECT_EQ(told, QList<QStringList>{});

    test::await(db->transaction([](Tx& tx) {
        tx.insert(QStringLiteral("brands"), Json{{"id", 1}, {"name_ar", "ب"}, {"name_en", "B"}});
        tx.execute(QStringLiteral("UPDATE unit_measures SET name_en = 'Box'"));
    }));
    ASSERT_TRUE(test::waitUntil([&] { return !told.isEmpty(); }));
    // One notice with both names, not one for each table: the notice goes by job.
    EXPECT_EQ(told, (QList<QStringList>{{"brands", "unit_measures"}}));

    // Rolled back, it is told all the same: a needless re-read at worst.
    told.clear();
    test::await(db->run([](Tx& tx) {
        try {
            detail::runInTransaction(tx, [&] {
                tx.execute(QStringLiteral("UPDATE brands SET name_en = 'Gone'"));
                throw std::runtime_error("undone");
            });
        } catch (const std::runtime_error&) {
        }
    }));
    ASSERT_TRUE(test::waitUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, (QList<QStringList>{{"brands"}}));

    // A follower of brands (named in any case) gets one refresh for a burst
    // of its writes.
    int refreshed = 0;
    followTables(&listener, {QStringLiteral("BRANDS")}, [&refreshed] { ++refreshed; }, 500);
    // Each insert is a job of its own and so gives its own notice, three in all, while the
    // follower may refresh only once. Ids start at 2 because row 1 is already there.
    for (int id = 2; id <= 4; ++id)
        test::await(db->insert(QStringLiteral("brands"), Json{{"id", id}, {"name_ar", "ب"}, {"name_en", "B"}}));
    ASSERT_TRUE(test::waitUntil([&] { return refreshed > 0; }));
    // Whatever was still on its way has arrived once a later notice has.
    told.clear();
    // This writes a table the follower does not watch, so its notice cannot add a refresh. It only
    // marks the point by which the earlier notices have been delivered and the count can be read.
    test::await(db->execute(QStringLiteral("UPDATE unit_measures SET name_en = 'Bag'")));
    ASSERT_TRUE(test::waitUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(refreshed, 1);
}

}  // namespace

}  // namespace dbtest
