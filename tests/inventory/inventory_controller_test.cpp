/*
 * Drives the stock-counting controller against an SQLite database and the fixture's server, and
 * checks what it shows, stores and uploads. A count goes through init, startSession, a selection
 * with a quantity and saveCountedItem for each line, and then closeActiveSession; the helpers
 * counting() and count() wrap the steps up to the save. Results are read from the controller, from
 * the collected toasts and from the tables themselves, so that what is on screen and what is
 * stored are both covered. Toasts pile up, so tests clear them before the step they look at.
 */
#include <SQLiteCpp/Database.h>

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>

#include "app/presentation/inventory/controller/quantity_text.h"
#include "app/presentation/inventory/widgets/counting_widgets.h"
#include "app/repository/inventory_session_repository.h"
#include "inventory_fixture.h"
#include "support/statement_log.h"
#include "support/worker_hold.h"

namespace inventorytest {
namespace {

const QString kSelectBranch = QStringLiteral("Please select a branch before starting a session");
const QString kValidQuantity = QStringLiteral("Please enter valid quantity");

// ---- Quantity texts ---------------------------------------------------------

struct StepCase {
    const char* text;
    int step;
    const char* expected;
};
class QuantitySteps : public ::testing::TestWithParam<StepCase> {};

// A text with a decimal point keeps it, as "5.0" plus 1 gives "6.0", while "3" gives "4". A text
// that does not read as a finite number, such as "", "abc", "1.2.3" or "1e999", counts as 0, so a
// step of 1 gives "1". Results below zero are cut: "0.5" minus 1 gives "0.0", and "-4" plus 1
// gives "0".
TEST_P(QuantitySteps, KeepTheTextsKindAndNeverGoBelowZero) {
    const StepCase& c = GetParam();
    EXPECT_EQ(steppedQuantityText(QString::fromUtf8(c.text), c.step),
              QString::fromUtf8(c.expected));
}
INSTANTIATE_TEST_SUITE_P(Cases, QuantitySteps,
                         ::testing::Values(StepCase{"0", -1, "0"}, StepCase{"", -1, "0"},
                                           StepCase{"", 1, "1"}, StepCase{"5.0", 1, "6.0"},
                                           StepCase{"3", 1, "4"}, StepCase{" 3 ", -1, "2"},
                                           StepCase{"0.5", -1, "0.0"}, StepCase{"1.2.3", 1, "1"},
                                           StepCase{"abc", 1, "1"}, StepCase{"1e999", 1, "1"},
                                           StepCase{"-4", 1, "0"}));

// An unreadable text gives no value and not 0, so a caller can tell an empty field from a counted
// zero. Spaces around a number are ignored, and "nan" is refused although many number parsers take
// it.
TEST(QuantityTexts, OnlyNumbersRead) {
    EXPECT_FALSE(readQuantityText(QStringLiteral("1.2.3")).has_value());
    EXPECT_FALSE(readQuantityText(QString()).has_value());
    EXPECT_FALSE(readQuantityText(QStringLiteral("nan")).has_value());
    EXPECT_EQ(readQuantityText(QStringLiteral(" 0 ")), Num(0));
    EXPECT_EQ(readQuantityText(QStringLiteral("2.5")), Num(2.5));
}

// ---- Counts -----------------------------------------------------------------

class InventoryControllerTest : public InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        // Each pair is a branch and its stock. Tests name the variables by product and position:
        // Tea has 11 (branch 1, stock 5), 12 (branch 1, 2.5) and 13 (branch 2, 9), and Coffee has
        // 21 (branch 1, 0).
        product(1, QStringLiteral("Tea"), {{1, 5}, {1, 2.5}, {2, 9}});
        product(2, QStringLiteral("Coffee"), {{1, 0}});
    }
    // A controller after init, with a count of branch 1 started.
    std::shared_ptr<InventoryCubit> counting() {
        auto cubit = inventory();
        test::await(cubit->init());
        test::await(cubit->startSession());
        // Drops the toast of the start itself, so that a test sees only those it causes.
        toasts.clear();
        return cubit;
    }
    // The text is set after the selection because selecting a variable fills the field, which
    // would overwrite a quantity entered earlier.
    void count(InventoryCubit& cubit, qint64 variableId, const QString& quantity) {
        cubit.selectProductVariable(variableOf(cubit, variableId));
        cubit.quantityController()->setText(quantity);
        test::await(cubit.saveCountedItem());
    }
};

TEST_F(InventoryControllerTest, WithoutABranchNothingStarts) {
    // This employee is created without a branch, so init succeeds but has none to select.
    employee(3, "Nour");
    signInAs(3);
    auto cubit = inventory();
    test::await(cubit->init());
    EXPECT_TRUE(cubit->is<InventoryLoaded>());
    EXPECT_FALSE(cubit->selectedBranch().has_value());
    test::await(cubit->startSession());
    EXPECT_EQ(toastTexts(), QStringList{kSelectBranch});
    // The refusal comes before anything is written: no session row may be left behind.
    EXPECT_EQ(rows("SELECT id FROM inventory_sessions").size(), 0u);
}

TEST_F(InventoryControllerTest, TwoStartsAtOnceOpenOneCount) {
    auto cubit = inventory();
    test::await(cubit->init());
    ASSERT_EQ(cubit->selectedBranch()->id, 1);
    // The database worker is held until both starts have been called, so the second one meets the
    // first still running. Without the hold the first might already be finished, and the test
    // would show something else.
    test::WorkerHold hold(*db);
    auto first = cubit->startSession();
    EXPECT_TRUE(cubit->isActionRunning());
    auto second = cubit->startSession();
    hold.release();
    test::await(std::move(first));
    test::await(std::move(second));
    EXPECT_EQ(lines("SELECT code, status FROM inventory_sessions"), QStringList{"IS-7-1|open"});
    // One toast for two calls: the second start is dropped without a message.
    EXPECT_EQ(toastTexts(), QStringList{"Start Inventory Session"});
    ASSERT_TRUE(cubit->activeSession().has_value());
    // The branch's products come with only their variables of that branch.
    ASSERT_EQ(cubit->products().size(), 2);
    EXPECT_EQ(cubit->products()[0].vars.size(), 2);
    EXPECT_FALSE(cubit->isActionRunning());
}

TEST_F(InventoryControllerTest, ASecondOpenCountIsRefusedAndTheFirstKept) {
    // This controller loads while no count is open and is not told of the one started next. Its
    // own state would allow a start, so the refusal has to come from what is stored.
    auto stale = inventory();
    test::await(stale->init());
    auto other = inventory();
    test::await(other->init());
    test::await(other->startSession());
    toasts.clear();
    test::await(stale->startSession());
    EXPECT_EQ(toastTexts(), QStringList{"Session is already running"});
    EXPECT_TRUE(stale->is<InventoryLoaded>());
    EXPECT_FALSE(stale->activeSession().has_value());
    EXPECT_EQ(lines("SELECT code, status, end_date IS NULL FROM inventory_sessions"),
              QStringList{"IS-7-1|open|1"});
}

TEST_F(InventoryControllerTest, CountsAreStoredWithTheirDifference) {
    auto cubit = counting();
    count(*cubit, 11, QStringLiteral("3"));
    // A second count of the same variable replaces its line and does not add to it: 6 is stored,
    // not 9, and the difference is 6 - 5 = 1.
    count(*cubit, 11, QStringLiteral("6"));
    count(*cubit, 21, QStringLiteral("0"));
    EXPECT_EQ(lines("SELECT product_variable_id, old_quantity, new_quantity, difference, "
                    "is_uploaded FROM inventory_session_items ORDER BY product_variable_id"),
              (QStringList{"11|5.0|6.0|1.0|0", "21|0.0|0.0|0.0|0"}));
    ASSERT_EQ(cubit->countedItemsCount(), 2);
    // Variable 21 was counted as 0 against a stock of 0. It is a counted line, but with no
    // difference, so only 11 is included here.
    EXPECT_EQ(cubit->differencesCount(), 1);
    EXPECT_EQ(cubit->countedQuantityFor(11), Num(6));
    // A variable not yet counted has no value, which is different from one counted as 0.
    EXPECT_FALSE(cubit->countedQuantityFor(12).has_value());
    EXPECT_EQ(cubit->itemsCountOf(cubit->activeSession()->id), 2);
    EXPECT_FALSE(cubit->selectedVariable().has_value());
    EXPECT_TRUE(cubit->quantityController()->text().isEmpty());
    // Three saves give three toasts, although the recount left only two lines.
    EXPECT_EQ(toastTexts(), QStringList(3, QStringLiteral("Data updated successfully")));

    // Counting nothing where 2.5 are expected stores 0 - 2.5 = -2.5; a shortage is a difference as
    // much as a surplus is.
    count(*cubit, 12, QStringLiteral("0"));
    EXPECT_EQ(
        lines("SELECT difference FROM inventory_session_items WHERE product_variable_id = 12"),
        QStringList{"-2.5"});
    EXPECT_EQ(cubit->differencesCount(), 2);
}

TEST_F(InventoryControllerTest, SelectingAndSteppingFillTheQuantity) {
    auto cubit = counting();
    cubit->selectProductVariable(variableOf(*cubit, 11));
    EXPECT_EQ(cubit->quantityController()->text(), "5");
    cubit->changeQuantityBy(1);
    EXPECT_EQ(cubit->quantityController()->text(), "6");
    cubit->clearSelectedVariable();
    EXPECT_FALSE(cubit->selectedVariable().has_value());
    EXPECT_TRUE(cubit->quantityController()->text().isEmpty());
    // The cleared field is empty and reads as 0, and the step down stops at zero, so the result is
    // "0" and not "-1".
    cubit->changeQuantityBy(-1);
    EXPECT_EQ(cubit->quantityController()->text(), "0");
    // A step past the keypad's 15 digits is refused.
    cubit->quantityController()->setText(QStringLiteral("999999999999999"));
    // Adding 1 would give 1000000000000000, which has 16 digits, so the text stays as it was and a
    // toast says why.
    cubit->changeQuantityBy(1);
    EXPECT_EQ(cubit->quantityController()->text(), "999999999999999");
    EXPECT_EQ(toastTexts(), QStringList{"A number can have at most 15 digits"});
}

// What the user typed and chose survives every refused save.
TEST_F(InventoryControllerTest, RefusedSavesKeepTheTextAndTheSelection) {
    struct Case {
        QString typed;
        qint64 variable;
        // Optional preparation run just before the save; an empty function is skipped.
        std::function<void(InventoryTest&)> before;
        Toast shown;
    };
    // All cases share one controller and one database, so the case that drops the table has to
    // stay last: no save can succeed after it.
    const std::vector<Case> cases{
        {"1.2.3", 11, {}, {ToastKind::warning, kValidQuantity}},
        {"", 11, {}, {ToastKind::warning, kValidQuantity}},
        {"-1", 11, {}, {ToastKind::warning, "A quantity cannot be below 0"}},
        {"99999999999999999999",
         11,
         {},
         {ToastKind::warning, "A number can have at most 15 digits"}},
        {"4", 13, {}, {ToastKind::error, "Branch"}},
        {"4",
         11,
         [](InventoryTest& t) { t.sql("DROP TABLE inventory_session_items"); },
         {ToastKind::error, "An error occurred, try again."}},
    };
    auto cubit = counting();
    // The controller lists only variables of its own branch, so one of branch 2 cannot be looked
    // up. It is made from a copy of variable 11 with another id and branch.
    ProductVariableModel otherBranch = variableOf(*cubit, 11);
    otherBranch.id = 13;
    otherBranch.branchId = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        toasts.clear();
        if (c.before) c.before(*this);
        cubit->selectProductVariable(c.variable == 13 ? otherBranch
                                                      : variableOf(*cubit, c.variable));
        cubit->quantityController()->setText(c.typed);
        test::await(cubit->saveCountedItem());
        // Comparing the whole list checks the kind and the text, and also that a refusal shows
        // exactly one toast.
        EXPECT_EQ(toasts, std::vector<Toast>{c.shown});
        EXPECT_EQ(cubit->quantityController()->text(), c.typed);
        ASSERT_TRUE(cubit->selectedVariable().has_value());
        EXPECT_EQ(cubit->selectedVariable()->id, c.variable);
        // Stays 0 through all cases, so no refused save leaves a line in the controller's list.
        EXPECT_EQ(cubit->countedItemsCount(), 0);
    }
}

TEST_F(InventoryControllerTest, AnEmptyCountDoesNotClose) {
    auto cubit = counting();
    // A count needs at least one line to be closed; the refused one stays open and active, so
    // lines can still be added.
    test::await(cubit->closeActiveSession());
    EXPECT_EQ(toasts, (std::vector<Toast>{{ToastKind::warning, "No products added yet"}}));
    EXPECT_TRUE(cubit->activeSession().has_value());
    EXPECT_EQ(lines("SELECT status FROM inventory_sessions"), QStringList{"open"});
}

TEST_F(InventoryControllerTest, ClosingWithoutAutomaticUploadConfirmsAlone) {
    auto cubit = counting();
    count(*cubit, 11, QStringLiteral("6"));
    toasts.clear();
    test::await(cubit->closeActiveSession());
    EXPECT_EQ(toastTexts(), QStringList{"Session Closed Successfully"});
    EXPECT_FALSE(cubit->activeSession().has_value());
    EXPECT_TRUE(cubit->sessionItems().isEmpty());
    EXPECT_TRUE(cubit->is<InventoryLoaded>());
    EXPECT_EQ(lines("SELECT code, status, end_date IS NOT NULL FROM inventory_sessions"),
              QStringList{"IS-7-1|closed|1"});
    ASSERT_EQ(cubit->sessions().size(), 1);
    EXPECT_FALSE(cubit->sessions()[0].isOpen());
    // The controller's lines are gone after the close, but the number of lines of the stored count
    // must still be known.
    EXPECT_EQ(cubit->itemsCountOf(1), 1);
    // With automatic upload off, closing is purely local and sends nothing to the server.
    EXPECT_TRUE(server.uploads().empty());

    test::await(cubit->startSession());
    ASSERT_TRUE(cubit->activeSession().has_value());
    // A closed count no longer blocks a new one, and the last part of the code goes up by one.
    EXPECT_EQ(cubit->activeSession()->code, "IS-7-2");
    EXPECT_EQ(cubit->sessions().size(), 2);
}

TEST_F(InventoryControllerTest, ClosingWaitsForTheUploadThenConfirms) {
    auto cubit = counting();
    count(*cubit, 11, QStringLiteral("6"));
    count(*cubit, 21, QStringLiteral("1"));
    // Turned on only after both lines are saved, so the single delivery expected below comes from
    // the close.
    setAutoUpload(true);
    toasts.clear();
    std::vector<int> states;
    QObject::connect(cubit.get(), &Cubit::changed, cubit.get(),
                     [&] { states.push_back(int(cubit->state().index())); });
    test::await(cubit->closeActiveSession());
    EXPECT_EQ(toastTexts(),
              (QStringList{"Data uploaded successfully", "Session Closed Successfully"}));
    // The last state before the confirmation is still the busy one.
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.back(), 3);
    EXPECT_EQ(states[states.size() - 2], 2);

    const auto& uploads = server.uploads();
    ASSERT_EQ(uploads.count(QStringLiteral("inventory_sessions")), 1u);
    const auto& counts = uploads.at(QStringLiteral("inventory_sessions"));
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].code, "IS-7-1");
    // The lines and the closing arrive together in one delivery, and the count is not sent a
    // second time.
    EXPECT_EQ(counts[0].deliveries, 1);
    EXPECT_EQ(counts[0].lines.size(), 2u);
    EXPECT_TRUE(counts[0].close.has_value());
    // A finished upload is written back to the count's row: it gets the server's id and is marked
    // as uploaded in its closed form.
    EXPECT_EQ(lines("SELECT is_closed_uploaded, remote_id IS NOT NULL FROM inventory_sessions"),
              QStringList{"1|1"});
}

TEST_F(InventoryControllerTest, InitReturnsToTheEmployeesOpenCount) {
    {
        auto first = counting();
        count(*first, 11, QStringLiteral("4"));
        // This closes the controller, not the count: the row stays open in the database, which is
        // what the next init has to find.
        first->close();
    }
    auto cubit = inventory();
    test::await(cubit->init());
    ASSERT_TRUE(cubit->activeSession().has_value());
    EXPECT_EQ(cubit->activeSession()->code, "IS-7-1");
    ASSERT_EQ(cubit->sessionItems().size(), 1);
    EXPECT_EQ(cubit->sessionItems()[0].productVariable->id, 11);
    EXPECT_EQ(cubit->products().size(), 2);
}

// The counted lines' model follows the controller line by line: a new
// variable adds a row, a recount changes its row, a close empties the list.
TEST_F(InventoryControllerTest, TheCountedLinesModelIsToldEachLine) {
    auto cubit = counting();
    // The model's source holds only a weak pointer, so the model does not keep the controller
    // alive.
    std::weak_ptr<InventoryCubit> weak = cubit;
    std::unique_ptr<LinesModel> model(makeCountedItemsModel(
        [weak]() -> const QList<InventorySessionItemModel>& {
            // The source returns a reference, so the empty list for a controller that is gone must
            // outlive the call; a static one does.
            static const QList<InventorySessionItemModel> none;
            auto c = weak.lock();
            return c ? c->sessionItems() : none;
        },
        nullptr));
    QObject::connect(cubit.get(), &InventoryCubit::lineInserted, model.get(),
                     [&model](int row) { model->inserted(row); });
    QObject::connect(cubit.get(), &InventoryCubit::lineChanged, model.get(), &LinesModel::changed);
    QObject::connect(cubit.get(), &InventoryCubit::lineRemoved, model.get(), &LinesModel::removed);
    QObject::connect(cubit.get(), &InventoryCubit::linesReset, model.get(), &LinesModel::reset);
    // Checks the model's consistency whenever it signals a change and aborts the test at the first
    // violation, such as a row count that does not match the announced rows.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);

    count(*cubit, 11, QStringLiteral("3"));
    count(*cubit, 21, QStringLiteral("9"));
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(reset.size(), 0);
    // The order of the lines is not part of this test, so the row of variable 11 is looked up
    // before its cells are read.
    const int rowOf11 = cubit->sessionItems()[0].productVariableId == 11 ? 0 : 1;
    // Column 2 shows the counted quantity and column 3 the difference with its sign: 3 - 5 gives
    // "-2", and after the recount 6 - 5 gives "+1".
    EXPECT_EQ(model->index(rowOf11, 2).data().toString(), "3");
    EXPECT_EQ(model->index(rowOf11, 3).data().toString(), "-2");

    count(*cubit, 11, QStringLiteral("6"));
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(reset.size(), 0);
    // The recount must reach the view as one change to the existing row, with no insertion and no
    // reset, so the rest of the list is left alone.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), rowOf11);
    EXPECT_EQ(model->index(rowOf11, 2).data().toString(), "6");
    EXPECT_EQ(model->index(rowOf11, 3).data().toString(), "+1");

    test::await(cubit->closeActiveSession());
    EXPECT_EQ(model->rowCount(), 0);
    // Closing empties the list in one reset; the earlier checks for 0 show that no line before it
    // caused one.
    EXPECT_EQ(reset.size(), 1);
}

// Every stored count shows its number of lines; they are read in one grouped
// query, however many counts there are.
TEST_F(InventoryControllerTest, TheCountsListReadsAllLineNumbersInOneQuery) {
    // The counts are inserted directly, already closed, so that twelve exist without going through
    // the controller. The minute is padded to two digits, giving 09:01 up to 09:12.
    for (int id = 1; id <= 12; ++id) {
        sql("INSERT INTO inventory_sessions (id, employee_id, branch_id, start_date, end_date, status, code) "
            "VALUES (?, 1, 1, ?, ?, 'closed', ?)",
            {id, QStringLiteral("2025-03-01T09:%1:00.000").arg(id, 2, 10, QChar(u'0')),
             QStringLiteral("2025-03-01T10:%1:00.000").arg(id, 2, 10, QChar(u'0')), QStringLiteral("IS-7-%1").arg(id)});
    }
    sql("INSERT INTO inventory_session_items (inventory_session_id, product_variable_id, old_quantity, "
        "new_quantity, difference, is_uploaded) VALUES (1, 11, 5, 4, -1, 0), (1, 12, 2.5, 2.5, 0, 0), "
        "(1, 21, 9, 9, 0, 1), (7, 11, 5, 5, 0, 0), (12, 21, 9, 1, -8, 0)");
    test::StatementLog trace;
    // The hook belongs to the SQLite connection, which is reached through a transaction on the
    // database's worker.
    test::await(db->run([&trace](Tx& tx) {
        sqlite3_trace_v2(tx.connection().getHandle(), SQLITE_TRACE_STMT, &test::StatementLog::onTrace, &trace);
    }));
    auto cubit = inventory();
    test::await(cubit->init());
    // The hook points at the local trace while the database belongs to the fixture and lives
    // longer, so it has to be removed before the test ends.
    test::await(db->run([](Tx& tx) { sqlite3_trace_v2(tx.connection().getHandle(), 0, nullptr, nullptr); }));

    ASSERT_EQ(cubit->sessions().size(), 12);
    // Counts without lines are not in the grouped result; they must read as 0, which value(id, 0)
    // supplies here.
    const QHash<qint64, qint64> expected{{1, 3}, {7, 1}, {12, 1}};
    for (const InventorySessionModel& session : cubit->sessions())
        EXPECT_EQ(cubit->itemsCountOf(session.id), expected.value(session.id, 0)) << session.id;
    // Keeps only the statements that count lines. Reading them count by count would leave twelve
    // here instead of one.
    const QStringList itemCounts = trace.take().filter(QRegularExpression(
        QStringLiteral("COUNT\\(\\*\\) AS count FROM inventory_session_items\\b"), QRegularExpression::CaseInsensitiveOption));
    EXPECT_EQ(itemCounts.size(), 1) << itemCounts.join('\n').toStdString();
}

TEST_F(InventoryControllerTest, AnotherEmployeesOpenCountCanBeResumed) {
    signInAs(2);
    {
        // The inner scope releases this controller while its count is still open, so only the
        // stored row is left for the next employee.
        auto omar = counting();
        count(*omar, 11, QStringLiteral("4"));
    }
    signInAs(1);
    auto cubit = inventory();
    test::await(cubit->init());
    // init returns only to the employee's own open count; one opened by another employee is listed
    // and must be resumed explicitly.
    EXPECT_FALSE(cubit->activeSession().has_value());
    ASSERT_EQ(cubit->sessions().size(), 1);
    test::await(cubit->resumeSession(cubit->sessions()[0]));
    ASSERT_TRUE(cubit->activeSession().has_value());
    // Resuming does not take the count over: it still belongs to the employee who opened it.
    EXPECT_EQ(cubit->activeSession()->employee.id, 2);
    EXPECT_EQ(cubit->sessionItems().size(), 1);
    EXPECT_TRUE(cubit->products().isEmpty());
}

TEST_F(InventoryControllerTest, AClosedCountCannotBeResumed) {
    auto cubit = counting();
    count(*cubit, 11, QStringLiteral("4"));
    test::await(cubit->closeActiveSession());
    // After the close the list holds this one count, now closed, so resuming it must leave no
    // active count.
    test::await(cubit->resumeSession(cubit->sessions()[0]));
    EXPECT_FALSE(cubit->activeSession().has_value());
}

// A search overtaken by a newer one never sets the products: only the newer
// answer is shown.
TEST_F(InventoryControllerTest, AnOvertakenSearchIsDropped) {
    auto cubit = counting();
    int emissions = 0;
    // Connected after the count has started, so only the changes made by the two searches are
    // counted.
    QObject::connect(cubit.get(), &Cubit::changed, cubit.get(), [&] { ++emissions; });
    searchOvertaken(db, *cubit);
    // One change for two searches: the overtaken one must not even signal, since views would
    // redraw for an answer that is dropped.
    EXPECT_EQ(emissions, 1);
    ASSERT_EQ(cubit->products().size(), 1);
    EXPECT_EQ(cubit->products()[0].nameEn, "Tea");
}

TEST_F(InventoryControllerTest, AFailedInitShowsNoToast) {
    // Without this table init cannot read the counts, so it ends in the error state.
    sql("DROP TABLE inventory_sessions");
    auto cubit = inventory();
    test::await(cubit->init());
    EXPECT_TRUE(cubit->is<InventoryError>());
    EXPECT_TRUE(toasts.empty());
    // The branches are still there after the failure, so an error in reading the counts does not
    // take them away.
    EXPECT_EQ(cubit->branches().size(), 2);
}

}  // namespace
}  // namespace inventorytest
