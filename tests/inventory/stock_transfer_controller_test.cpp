/*
 * Drives a StockTransferCubit through a transfer's life: choosing branches, opening a draft,
 * setting and removing quantities, submitting, uploading, resuming, and paging and searching the
 * list. A test acts through the cubit's methods and text controllers, then compares three records:
 * the cubit's own state, the shared toasts list and the rows in the database. Order matters, since
 * a cubit needs init before branches can be chosen, and a started draft before items can be saved.
 * Tests about overtaken or skipped loads count the changed signal, because the final state alone
 * would not show an extra emission.
 */
#include "app/repository/stock_transfer_repository.h"
#include "inventory_fixture.h"

namespace inventorytest {
namespace {

class TransferControllerTest : public InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        product(1, QStringLiteral("Tea"), {{1, 50}, {2, 12.5}});
        product(2, QStringLiteral("Coffee"), {{1, 7}});
    }
    // A controller after init with a draft from Main to North.
    std::shared_ptr<StockTransferCubit> drafting(const QString& notes = {}) {
        // Init has already chosen the source branch, so setting the destination is enough to
        // start. Notes go in before startTransfer, which lets a test follow them into the stored
        // row.
        auto cubit = transfers();
        test::await(cubit->init());
        cubit->selectToBranch(2);
        cubit->notesController()->setText(notes);
        test::await(cubit->startTransfer());
        // Starting shows a toast of its own; it is dropped here so that a test's expectations hold
        // just what the test caused.
        toasts.clear();
        return cubit;
    }
    // Goes the way the screen does: pick the variable, overwrite the quantity, save. The text must
    // come after the selection, because selecting resets the quantity to 1.
    void put(StockTransferCubit& cubit, qint64 variableId, const QString& quantity) {
        cubit.selectProductVariable(variableOf(cubit, variableId));
        cubit.quantityController()->setText(quantity);
        test::await(cubit.saveTransferItem());
    }
    // n submitted transfers of employee 2 from North to Main, coded T1..Tn.
    void storedTransfers(int n) {
        // Rows go straight into the table, without items and without the cubit's checks. Each gets
        // its own minute, so the order by date is definite: T5 is at 10:05 on 1 March, and T60
        // would roll over to 10:00 on 2 March. The day has one digit after a fixed 0, so n must
        // stay below 540.
        for (int i = 1; i <= n; ++i) {
            sql("INSERT INTO stock_transfers (employee_id, from_branch_id, to_branch_id, "
                "transfer_date, status, code) VALUES (2, 2, 1, ?, 'submitted', ?)",
                {QStringLiteral("2025-03-0%1T10:%2:00.000")
                     .arg(1 + i / 60)
                     .arg(i % 60, 2, 10, QChar(u'0')),
                 QStringLiteral("T%1").arg(i)});
        }
    }
};

TEST_F(TransferControllerTest, StartNeedsTwoDifferentBranches) {
    auto cubit = transfers();
    test::await(cubit->init());
    // Init preselects the source but no destination, which is what the first of the three starts
    // runs into.
    ASSERT_EQ(cubit->fromBranch()->id, 1);
    EXPECT_FALSE(cubit->toBranch().has_value());
    test::await(cubit->startTransfer());
    cubit->selectToBranch(1);
    test::await(cubit->startTransfer());
    cubit->selectToBranch(3);  // not among the employee's active branches
    test::await(cubit->startTransfer());
    // The third warning repeats the first, not the second: asking for branch 3 leaves no
    // destination at all. Had branch 1 stayed selected, the message about different branches would
    // come again.
    EXPECT_EQ(toasts, (std::vector<Toast>{
                          {ToastKind::warning, "Please select a branch before starting a session"},
                          {ToastKind::warning, "Source and destination branches must be different"},
                          {ToastKind::warning, "Please select a branch before starting a session"},
                      }));
    // None of the refused starts may leave a row behind.
    EXPECT_TRUE(rows("SELECT id FROM stock_transfers").empty());
}

TEST_F(TransferControllerTest, ASecondDraftIsRefused) {
    // This cubit is initialised while no draft exists, so nothing in its own state tells it about
    // the one opened next. The refusal therefore has to come from a look at the stored transfers
    // when it starts. Initialising it later would resume the draft and test something else.
    auto stale = transfers();
    test::await(stale->init());
    stale->selectToBranch(2);
    {
        // The cubit goes away at the end of this block, but its draft stays in the database.
        auto first = drafting();
        EXPECT_EQ(first->activeTransfer()->code, "ST-7-1");
    }
    test::await(stale->startTransfer());
    EXPECT_EQ(toastTexts(), QStringList{"A draft transfer request is already open"});
    EXPECT_FALSE(stale->activeTransfer().has_value());
    EXPECT_EQ(rows("SELECT id FROM stock_transfers").size(), 1u);
}

TEST_F(TransferControllerTest, TwoStartsAtOnceOpenOneDraft) {
    auto cubit = transfers();
    test::await(cubit->init());
    cubit->selectToBranch(2);
    // Both starts are issued before either is awaited, so the second comes while the first may
    // still be under way. It ends quietly: one row, one toast and no warning about an open draft.
    auto a = cubit->startTransfer();
    auto b = cubit->startTransfer();
    test::await(std::move(a));
    test::await(std::move(b));
    EXPECT_EQ(rows("SELECT id FROM stock_transfers").size(), 1u);
    EXPECT_EQ(toastTexts(), QStringList{"Start Transfer Request"});
}

TEST_F(TransferControllerTest, QuantitiesAreSetReplacedAndChecked) {
    auto cubit = drafting();
    cubit->selectProductVariable(variableOf(*cubit, 11));
    EXPECT_EQ(cubit->quantityController()->text(), "1");
    // Stepping down from the preselected 1 reaches 0, which the field may show but a save refuses.
    // The refused save keeps both text and selection, so the user can correct the number in place.
    cubit->changeQuantityBy(-1);
    EXPECT_EQ(cubit->quantityController()->text(), "0");
    test::await(cubit->saveTransferItem());
    EXPECT_EQ(toastTexts(), QStringList{"Please enter valid quantity"});
    EXPECT_EQ(cubit->quantityController()->text(), "0");
    ASSERT_TRUE(cubit->selectedVariable().has_value());

    put(*cubit, 11, QStringLiteral("2"));
    put(*cubit, 11, QStringLiteral("5"));
    ASSERT_EQ(cubit->transferItems().size(), 1);
    // Saving the same variable again replaces its quantity: 2 and then 5 leave one line of 5, not
    // 7.
    EXPECT_EQ(cubit->transferQuantityFor(11), Num(5));
    // More than the source branch holds is accepted.
    put(*cubit, 21, QStringLiteral("80"));
    EXPECT_EQ(cubit->transferItems().size(), 2);
    EXPECT_EQ(cubit->itemsCountOf(cubit->activeTransfer()->id), 2);
    // Columns are variable, quantity and upload flag. The stored rows agree with the cubit's list,
    // and neither line is marked as uploaded.
    EXPECT_EQ(lines("SELECT product_variable_id, quantity, is_uploaded FROM stock_transfer_items "
                    "ORDER BY product_variable_id"),
              (QStringList{"11|5.0|0", "21|80.0|0"}));
}

TEST_F(TransferControllerTest, RemovingEveryItemLeavesNothingToSubmit) {
    auto cubit = drafting();
    put(*cubit, 11, QStringLiteral("2"));
    put(*cubit, 21, QStringLiteral("3"));
    toasts.clear();
    test::await(cubit->removeItem(cubit->transferItems()[0]));
    EXPECT_EQ(cubit->transferItems().size(), 1);
    EXPECT_EQ(cubit->itemsCountOf(cubit->activeTransfer()->id), 1);
    // The list is read again for index 0, since the first removal changed it. Taking out the last
    // item is allowed and silent; it is the submit that refuses an empty transfer and leaves it a
    // draft.
    test::await(cubit->removeItem(cubit->transferItems()[0]));
    EXPECT_TRUE(toasts.empty());
    test::await(cubit->submitActiveTransfer());
    EXPECT_EQ(toastTexts(), QStringList{"No products added yet"});
    EXPECT_EQ(lines("SELECT status FROM stock_transfers"), QStringList{"draft"});
}

TEST_F(TransferControllerTest, DatabaseFailuresInEditsAreShown) {
    auto cubit = drafting();
    put(*cubit, 11, QStringLiteral("2"));
    toasts.clear();
    // With the table gone, the following statements on it fail, which stands for any database
    // error during an edit.
    sql("DROP TABLE stock_transfer_items");
    test::await(cubit->removeItem(cubit->transferItems()[0]));
    EXPECT_EQ(toasts, (std::vector<Toast>{{ToastKind::error, "An error occurred, try again."}}));
    // A removal that failed must not take the line off the screen, as the cubit would then show
    // something the database never did.
    EXPECT_EQ(cubit->transferItems().size(), 1);

    toasts.clear();
    cubit->selectProductVariable(variableOf(*cubit, 21));
    cubit->quantityController()->setText(QStringLiteral("3"));
    test::await(cubit->saveTransferItem());
    EXPECT_EQ(toasts, (std::vector<Toast>{{ToastKind::error, "An error occurred, try again."}}));
    // The typed quantity and the selection survive the failed save, so it can be tried again
    // without entering them anew.
    EXPECT_EQ(cubit->quantityController()->text(), "3");
    EXPECT_TRUE(cubit->selectedVariable().has_value());
}

TEST_F(TransferControllerTest, SubmittingKeepsTheStartPanelAndAllowsANewDraft) {
    auto cubit = drafting(QStringLiteral("   "));
    put(*cubit, 11, QStringLiteral("2"));
    toasts.clear();
    test::await(cubit->submitActiveTransfer());
    EXPECT_EQ(toastTexts(), QStringList{"Transfer request submitted"});
    EXPECT_FALSE(cubit->activeTransfer().has_value());
    EXPECT_TRUE(cubit->transferItems().isEmpty());
    // Notes of blanks alone are stored as NULL, while the text field further down keeps its three
    // spaces as typed.
    EXPECT_EQ(lines("SELECT code, status, notes IS NULL FROM stock_transfers"),
              QStringList{"ST-7-1|submitted|1"});
    ASSERT_EQ(cubit->transfersPage().items.size(), 1);
    EXPECT_FALSE(cubit->transfersPage().items[0].isDraft());
    EXPECT_EQ(cubit->fromBranch()->id, 1);
    EXPECT_EQ(cubit->toBranch()->id, 2);
    EXPECT_EQ(cubit->notesController()->text(), "   ");
    EXPECT_TRUE(server.uploads().empty());

    // Both branches are still selected after the submit, so a new draft starts without choosing
    // again. Its code goes on to 2, as the submitted transfer keeps number 1.
    test::await(cubit->startTransfer());
    ASSERT_TRUE(cubit->activeTransfer().has_value());
    EXPECT_EQ(cubit->activeTransfer()->code, "ST-7-2");
}

TEST_F(TransferControllerTest, SubmittingWaitsForTheUpload) {
    auto cubit = drafting(QStringLiteral("Shelf restock"));
    put(*cubit, 11, QStringLiteral("2"));
    put(*cubit, 21, QStringLiteral("4"));
    // Switched on after the lines are saved, so that the delivery looked at below is the one the
    // submit brings about.
    setAutoUpload(true);
    toasts.clear();
    test::await(cubit->submitActiveTransfer());
    // The order is the point: the upload reports first, and the submit announces itself after it.
    // By then the list row already carries the remote id.
    EXPECT_EQ(toastTexts(),
              (QStringList{"Data uploaded successfully", "Transfer request submitted"}));
    ASSERT_EQ(cubit->transfersPage().items.size(), 1);
    const StockTransferModel& row = cubit->transfersPage().items[0];
    EXPECT_TRUE(row.remoteId.has_value());
    EXPECT_TRUE(row.isSubmittedUploaded);
    const auto& transfers = server.uploads().at(QStringLiteral("stock_transfers"));
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].code, "ST-7-1");
    // One delivery holds the transfer, both lines and its close; nothing is sent a second time.
    EXPECT_EQ(transfers[0].deliveries, 1);
    EXPECT_EQ(transfers[0].lines.size(), 2u);
    EXPECT_TRUE(transfers[0].close.has_value());
}

// Answers overtaken by newer ones are dropped: one emission per pair.
TEST_F(TransferControllerTest, OvertakenSearchesAndListLoadsAreDropped) {
    storedTransfers(3);
    auto cubit = drafting();
    int emissions = 0;
    QObject::connect(cubit.get(), &Cubit::changed, cubit.get(), [&] { ++emissions; });
    searchOvertaken(db, *cubit);
    EXPECT_EQ(emissions, 1);
    ASSERT_EQ(cubit->products().size(), 1);
    {
        // The hold keeps the database busy until both requests are made, so the page load is
        // surely overtaken by the search. The search starts from the text field and returns
        // nothing to await, hence the wait on the emission count.
        DatabaseHold hold(db);
        auto older = cubit->loadTransfers(1);
        cubit->transfersSearchController()->setText(QStringLiteral("T2"));
        hold.release();
        test::await(std::move(older));
        ASSERT_TRUE(test::waitUntil([&] { return emissions >= 2; }));
    }
    // Gives a late answer from the older load the chance to emit before the count is checked
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(emissions, 2);
    ASSERT_EQ(cubit->transfersPage().count, 1);
    EXPECT_EQ(cubit->transfersPage().items[0].code, "T2");
}

TEST_F(TransferControllerTest, InitResumesTheDraftAndDraftsOfOthersCanBeResumed) {
    signInAs(2);
    {
        auto omar = drafting(QStringLiteral("From Omar"));
        put(*omar, 11, QStringLiteral("3"));
    }
    signInAs(1);
    auto cubit = transfers();
    test::await(cubit->init());
    // Init resumes the signed-in employee's own draft and not Omar's, which is merely listed.
    // Resuming it by hand brings back its notes and quantities.
    EXPECT_FALSE(cubit->activeTransfer().has_value());
    ASSERT_EQ(cubit->transfersPage().items.size(), 1);
    test::await(cubit->resumeDraft(cubit->transfersPage().items[0]));
    ASSERT_TRUE(cubit->activeTransfer().has_value());
    EXPECT_EQ(cubit->notesController()->text(), "From Omar");
    EXPECT_EQ(cubit->transferQuantityFor(11), Num(3));
    EXPECT_EQ(cubit->products().size(), 2);

    signInAs(2);
    auto again = transfers();
    test::await(again->init());
    ASSERT_TRUE(again->activeTransfer().has_value());
    EXPECT_EQ(again->toBranch()->id, 2);
    EXPECT_EQ(again->transferItems().size(), 1);
}

TEST_F(TransferControllerTest, PagesOfTenNumberedDownAndSearched) {
    storedTransfers(23);
    auto cubit = transfers();
    test::await(cubit->init());
    EXPECT_EQ(cubit->transfersPage().count, 23);
    // 23 transfers at ten a page make pages of 10, 10 and 3.
    EXPECT_EQ(cubit->transfersPage().numberOfPages, 3);
    EXPECT_EQ(cubit->transfersPage().items.size(), 10);
    test::await(cubit->loadPage(3));
    EXPECT_EQ(cubit->transfersPage().page, 3);
    EXPECT_EQ(cubit->transfersPage().items.size(), 3);

    int emissions = 0;
    QObject::connect(cubit.get(), &Cubit::changed, cubit.get(), [&] { ++emissions; });
    // Pages outside 1 to 3 are ignored without a load, so nothing is emitted and page 3 stays.
    test::await(cubit->loadPage(0));
    test::await(cubit->loadPage(4));
    EXPECT_EQ(emissions, 0);
    EXPECT_EQ(cubit->transfersPage().page, 3);

    cubit->transfersSearchController()->setText(QStringLiteral("nothing like it"));
    ASSERT_TRUE(test::waitUntil([&] { return emissions == 1; }));
    EXPECT_EQ(cubit->transfersPage().count, 0);
    EXPECT_EQ(cubit->transfersPage().numberOfPages, 0);

    cubit->transfersSearchController()->setText(QStringLiteral("North"));
    ASSERT_TRUE(test::waitUntil([&] { return emissions == 2; })) << emissions;
    // North is the source branch of all the stored transfers, so the search finds them by branch
    // name, not by code.
    EXPECT_EQ(cubit->transfersPage().count, 23);
    cubit->transfersSearchController()->setText(QStringLiteral(" North "));
    // A load would emit; a later plain load shows none came in between.
    test::await(cubit->loadPage(1));
    // Emissions so far are the two searches and this page load. The padded text trims to the
    // search already shown; had it loaded again, the count would be 4.
    EXPECT_EQ(emissions, 3);
    EXPECT_EQ(cubit->transfersSearchText(), "North");
}

}  // namespace
}  // namespace inventorytest
