/*
 * Checks the local services for inventory counts and stock transfers, both made of a header row
 * and lines that are stored and uploaded separately. The tests follow a document from its start
 * through its lines to its close or submission, and check after the steps whether it still waits
 * for upload. A header is pending as long as its own state or one of its lines hasn't been sent,
 * and a line that changes becomes pending again. Lines are read in portions, marked as sent, and
 * must match what was sent to be marked. Direct SQL is used for states such as a deleted employee
 * or branch.
 */
#include <gtest/gtest.h>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/services/local/inventory_session_item_local_service.h"
#include "app/services/local/inventory_session_local_service.h"
#include "app/services/local/stock_transfer_item_local_service.h"
#include "app/services/local/stock_transfer_local_service.h"
#include "services_fixture.h"

namespace docservices {

// People and branches are added first because headers whose employee or branch is missing are left
// out of the lists. The four services share one database handle.
class Stock : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        addPeople();
        counts = std::make_shared<InventorySessionLocalService>(db);
        countItems = std::make_shared<InventorySessionItemLocalService>(db);
        transfers = std::make_shared<StockTransferLocalService>(db);
        transferItems = std::make_shared<StockTransferItemLocalService>(db);
    }

    // Reduces a list of models to its ids in order, so that a comparison covers both content and
    // sorting.
    template <typename T>
    static QList<qint64> ids(const QList<T>& list) {
        QList<qint64> out;
        for (const auto& item : list) out << item.id;
        return out;
    }

    std::shared_ptr<InventorySessionLocalService> counts;
    std::shared_ptr<InventorySessionItemLocalService> countItems;
    std::shared_ptr<StockTransferLocalService> transfers;
    std::shared_ptr<StockTransferItemLocalService> transferItems;
};

// --- inventory counts ---

TEST_F(Stock, CountingAgainKeepsOneRowWithTheLastQuantities) {
    const qint64 id = test::await(counts->startNewSession(1, 9));
    addVariable(40);
    // The arguments are new quantity, old quantity, variable and count. The second call hits the
    // same variable in the same count, so it replaces the line: 7 counted against 12 gives a
    // difference of -5.
    test::await(countItems->upsertItem(10, 12, 40, id));
    test::await(countItems->upsertItem(7, 12, 40, id));
    const auto items = test::await(countItems->getBySessionId(id));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].newQuantity, Num(7));
    EXPECT_EQ(items[0].oldQuantity, Num(12));
    EXPECT_EQ(items[0].difference, Num(-5));
    // The variable is filled in because addVariable stored a row for id 40.
    ASSERT_TRUE(items[0].productVariable.has_value());
    EXPECT_EQ(items[0].productVariable->id, 40);
    EXPECT_EQ(test::await(countItems->getItemsCount(id)), 1);
}

TEST_F(Stock, OnlyAnOpenAndUnendedCountIsCurrent) {
    const qint64 id = test::await(counts->startNewSession(1, 9));
    EXPECT_EQ(test::await(counts->getCurrentOpen(9))->code, "IS-7-" + QString::number(id));
    // The status and the end date are tested one at a time: first closed without an end date, then
    // open with one. Either is enough to make the count no longer current.
    exec("UPDATE inventory_sessions SET status = 'closed' WHERE id = ?", {id});
    EXPECT_EQ(test::await(counts->getCurrentOpen(9)), std::nullopt);
    exec("UPDATE inventory_sessions SET status = 'open', end_date = '2025-03-05T12:00:00.000'");
    EXPECT_EQ(test::await(counts->getCurrentOpen(9)), std::nullopt);

    // Allowed because the first count, though its status is open, has an end date and so isn't
    // current.
    const qint64 second = test::await(counts->startNewSession(1, 9));
    test::await(counts->closeSession(*test::await(counts->getById(second))));
    const auto closed = *test::await(counts->getById(second));
    EXPECT_EQ(closed.status, "closed");
    // The end date is the clock's time, which the fixture fixed at 10:00.
    EXPECT_EQ(closed.endDate, test::local(2025, 3, 5, 10));
    EXPECT_EQ(test::await(counts->getAllSessions()).size(), 2);
}

// A double tap queues two starts before either has run: the check and the
// insert are one unit, so only one count opens.
TEST_F(Stock, TwoCountStartsBackToBackOpenOneCount) {
    auto first = counts->startNewSession(1, 9);
    auto second = counts->startNewSession(1, 9);
    // Both starts are queued by now, so waiting for the first doesn't separate them.
    const qint64 id = test::await(std::move(first));
    try {
        test::await(std::move(second));
        ADD_FAILURE() << "the second start passed";
    } catch (const MyException& e) {
        EXPECT_EQ(e.message, t.sessionAlreadyStarted);
    }
    EXPECT_EQ(test::await(counts->getAllSessions()).size(), 1);
    EXPECT_EQ(test::await(counts->getCurrentOpen(9))->id, id);

    // Another employee may start meanwhile; after the close, the first may again.
    EXPECT_NO_THROW(test::await(counts->startNewSession(2, 10)));
    // The close takes the whole model, so the count is read back by id first.
    test::await(counts->closeSession(*test::await(counts->getById(id))));
    EXPECT_NO_THROW(test::await(counts->startNewSession(1, 9)));
    EXPECT_EQ(test::await(counts->getAllSessions()).size(), 3);
}

TEST_F(Stock, CountPendingState) {
    const qint64 id = test::await(counts->startNewSession(1, 9));
    addVariable(40);
    test::await(countItems->upsertItem(3, 2, 40, id));
    test::await(counts->setRemoteId(id, 70));
    test::await(counts->closeSession(*test::await(counts->getById(id))));
    test::await(counts->markClosedUploaded(id));
    // The header is finished, with remote id and uploaded close, but its one line hasn't been
    // sent, and that alone keeps the count pending.
    EXPECT_EQ(ids(test::await(counts->getAllPendingSync())), QList<qint64>{id});
    const auto items = test::await(countItems->getNotUploadedItems(id));
    test::await(countItems->markItemsUploaded({items[0]}));
    EXPECT_TRUE(test::await(counts->getAllPendingSync()).isEmpty());
    EXPECT_EQ(test::await(counts->getNotUploadedCount()), 0);
    // The close and remote id survived: only targeted columns were written.
    EXPECT_EQ(row("inventory_sessions", id)["status"], "closed");
    EXPECT_EQ(row("inventory_sessions", id)["remote_id"], 70);

    // Counting the variable again clears the uploaded mark of its line, which brings the closed
    // count back into the pending list.
    test::await(countItems->upsertItem(4, 2, 40, id));
    EXPECT_EQ(ids(test::await(counts->getAllPendingSync())), QList<qint64>{id});
    EXPECT_EQ(test::await(counts->getNotUploadedCount()), 1);

    exec("DELETE FROM employees WHERE id = 9");
    EXPECT_TRUE(test::await(counts->getAllPendingSync()).isEmpty());
    // The list skips a count whose employee is gone, but the number still includes it, so the two
    // can differ.
    EXPECT_EQ(test::await(counts->getNotUploadedCount()), 1);
}

TEST_F(Stock, ItemBatches) {
    const qint64 count = test::await(counts->startNewSession(1, 9));
    const qint64 transfer = test::await(transfers->startNewTransfer(9, 1, "", 2));
    for (int v = 1; v <= 250; ++v) {
        // The argument orders differ: a count line takes new and old quantity before the variable,
        // a transfer line takes the variable first.
        test::await(countItems->upsertItem(v, 0, v, count));
        test::await(transferItems->upsertItem(v, v, transfer));
    }
    const auto countBatch = test::await(countItems->getNotUploadedItems(count));
    const auto transferBatch = test::await(transferItems->getNotUploadedItems(transfer));
    // At most 100 lines are handed out at a time, lowest ids first. The size is asserted before
    // the first and last elements are read.
    ASSERT_EQ(countBatch.size(), 100);
    ASSERT_EQ(transferBatch.size(), 100);
    EXPECT_EQ(countBatch.first().id, 1);
    EXPECT_EQ(countBatch.last().id, 100);
    EXPECT_EQ(transferBatch.last().id, 100);
    // No rows were added to product_variables, so the line comes without its variable.
    EXPECT_FALSE(countBatch.first().productVariable.has_value());

    const qint64 jobs = db->jobsRun();
    // An empty list must return without a database job.
    test::await(countItems->markItemsUploaded({}));
    test::await(transferItems->markItemsUploaded({}));
    EXPECT_EQ(db->jobsRun(), jobs);

    test::await(countItems->markItemsUploaded(countBatch));
    // 100 of the 250 lines are marked, which leaves 150.
    EXPECT_EQ(test::await(countItems->getNotUploadedItemsCount(count)), 150);
    // A batch with an id that cannot be written rolls back as a whole.
    exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON stock_transfer_items WHEN NEW.id = 50 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger refuses the line with id 50, in the middle of the batch. No line of the batch
    // may stay marked, so the full 250 are still waiting.
    EXPECT_THROW(test::await(transferItems->markItemsUploaded(transferBatch)), DatabaseError);
    EXPECT_EQ(test::await(transferItems->getNotUploadedItemsCount(transfer)), 250);
}

// A line counted or moved again while its portion was on the way must stay
// pending: marking it by id alone would drop the new quantity for good.
TEST_F(Stock, ALineChangedDuringItsUploadStaysPending) {
    const qint64 count = test::await(counts->startNewSession(1, 9));
    test::await(countItems->upsertItem(10, 12, 40, count));
    test::await(countItems->upsertItem(4, 12, 41, count));
    test::await(countItems->upsertItem(2.5, 2, 42, count));
    // The portion as it was sent, with the quantities of that moment; marking compares them with
    // the stored ones.
    const auto sentCounts = test::await(countItems->getNotUploadedItems(count));
    test::await(countItems->upsertItem(7, 12, 40, count));  // new quantity
    // Only the old quantity differs from what was sent, 11 instead of 12. That is enough to keep
    // the line pending.
    test::await(countItems->upsertItem(4, 11, 41, count));  // old quantity
    test::await(countItems->markItemsUploaded(sentCounts));
    const auto countsLeft = test::await(countItems->getNotUploadedItems(count));
    // Of the three lines just variable 42 is unchanged, with 2.5 both sent and stored, so it alone
    // is marked.
    ASSERT_EQ(countsLeft.size(), 2);
    EXPECT_EQ(countsLeft[0].productVariableId, 40);
    EXPECT_EQ(countsLeft[0].newQuantity, Num(7.0));
    EXPECT_EQ(countsLeft[1].productVariableId, 41);
    EXPECT_EQ(countsLeft[1].oldQuantity, Num(11.0));

    const qint64 transfer = test::await(transfers->startNewTransfer(9, 1, "", 2));
    test::await(transferItems->upsertItem(40, 10, transfer));
    test::await(transferItems->upsertItem(41, 4, transfer));
    const auto sentLines = test::await(transferItems->getNotUploadedItems(transfer));
    // The quantity goes from 10 to 7 after the portion was read. Variable 41 is unchanged and
    // leaves the list.
    test::await(transferItems->upsertItem(40, 7, transfer));
    test::await(transferItems->markItemsUploaded(sentLines));
    const auto linesLeft = test::await(transferItems->getNotUploadedItems(transfer));
    ASSERT_EQ(linesLeft.size(), 1);
    EXPECT_EQ(linesLeft[0].productVariableId, 40);
    EXPECT_EQ(linesLeft[0].quantity, Num(7.0));
}

TEST_F(Stock, ItemsWithoutLinesRunNoVariableQuery) {
    const qint64 count = test::await(counts->startNewSession(1, 9));
    const qint64 transfer = test::await(transfers->startNewTransfer(9, 1, "", 2));
    const qint64 jobs = db->jobsRun();
    EXPECT_TRUE(test::await(countItems->getBySessionId(count)).isEmpty());
    EXPECT_TRUE(test::await(transferItems->getByTransferId(transfer)).isEmpty());
    // One job each; the variables are read inside it only when there are lines.
    EXPECT_EQ(db->jobsRun(), jobs + 2);
    // A line whose variable row is missing keeps none.
    test::await(transferItems->upsertItem(999, 1, transfer));
    const auto lines = test::await(transferItems->getByTransferId(transfer));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines[0].productVariable.has_value());
}

// --- stock transfers ---

TEST_F(Stock, MovingAVariableTwiceKeepsTheLastQuantity) {
    const qint64 id = test::await(transfers->startNewTransfer(9, 1, "shelf", 2));
    addVariable(40);
    test::await(transferItems->upsertItem(40, 5, id));
    // The second quantity replaces the first: the line ends at 3, not at 8.
    test::await(transferItems->upsertItem(40, 3, id));
    const auto lines = test::await(transferItems->getByTransferId(id));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].quantity, Num(3.0));
    EXPECT_EQ(lines[0].productVariable->id, 40);
    // Lines are removed by their own id, not by the variable's.
    test::await(transferItems->removeItem(lines[0].id));
    EXPECT_TRUE(test::await(transferItems->getByTransferId(id)).isEmpty());
}

TEST_F(Stock, TransferPendingState) {
    const qint64 id = test::await(transfers->startNewTransfer(9, 1, "", 2));
    test::await(transferItems->upsertItem(40, 5, id));
    EXPECT_EQ(test::await(transfers->getCurrentDraft(9))->id, id);
    // A draft isn't pending, even with a line in it; uploading starts to matter with the
    // submission.
    EXPECT_TRUE(test::await(transfers->getAllPendingSync()).isEmpty());
    EXPECT_EQ(test::await(transfers->getNotUploadedCount()), 0);

    test::await(transfers->submitTransfer(*test::await(transfers->getById(id))));
    EXPECT_EQ(test::await(transfers->getCurrentDraft(9)), std::nullopt);
    EXPECT_EQ(ids(test::await(transfers->getAllPendingSync())), QList<qint64>{id});
    test::await(transfers->setRemoteId(id, 80));
    const auto lines = test::await(transferItems->getNotUploadedItems(id));
    test::await(transferItems->markItemsUploaded(lines));
    // The remote id is stored and the lines are sent, but the submission itself hasn't been
    // reported yet, so the transfer still counts.
    EXPECT_EQ(test::await(transfers->getNotUploadedCount()), 1);
    test::await(transfers->markSubmittedUploaded(id));
    EXPECT_TRUE(test::await(transfers->getAllPendingSync()).isEmpty());
    EXPECT_EQ(test::await(transfers->getNotUploadedCount()), 0);
    EXPECT_EQ(row("stock_transfers", id)["status"], "submitted");
}

TEST_F(Stock, TransfersList) {
    auto page = test::await(transfers->getTransfersPaginated(1, ""));
    EXPECT_TRUE(page.pagination.items.isEmpty());
    EXPECT_EQ(page.pagination.count, 0);
    EXPECT_EQ(page.pagination.numberOfPages, 0);
    EXPECT_TRUE(page.itemsCounts.isEmpty());

    addBranch(3, "Airport");
    // The clock moves on an hour for each transfer so that the newest-first order is clear.
    // Employee 9 gets two drafts here, as a second transfer isn't refused the way a second count
    // is.
    Clock::fix(test::local(2025, 3, 5, 8));
    const qint64 a = test::await(transfers->startNewTransfer(9, 1, "", 2));
    Clock::fix(test::local(2025, 3, 5, 9));
    const qint64 b = test::await(transfers->startNewTransfer(10, 2, "", 3));
    Clock::fix(test::local(2025, 3, 5, 10));
    const qint64 gone = test::await(transfers->startNewTransfer(9, 1, "", 3));
    test::await(transferItems->upsertItem(40, 1, a));
    test::await(transferItems->upsertItem(41, 1, a));

    page = test::await(transfers->getTransfersPaginated(1, " "));
    EXPECT_EQ(ids(page.pagination.items), (QList<qint64>{gone, b, a}));
    EXPECT_EQ(page.itemsCounts.value(a), 2);
    // Transfer b has no lines and reads as 0.
    EXPECT_EQ(page.itemsCounts.value(b), 0);
    EXPECT_EQ(page.pagination.items.last().fromBranch.name, "Main");
    EXPECT_EQ(page.pagination.items.last().toBranch.name, "Harbour");

    auto search = [&](const QString& text) {
        return ids(test::await(transfers->getTransfersPaginated(1, text)).pagination.items);
    };
    // Branch 2 is the target of a and the source of b, so the search looks at both ends and
    // ignores case.
    EXPECT_EQ(search("harbour"), (QList<qint64>{b, a}));
    EXPECT_EQ(search("Omar"), QList<qint64>{b});
    EXPECT_EQ(search("airport"), (QList<qint64>{gone, b}));

    exec("DELETE FROM branches WHERE id = 3");
    page = test::await(transfers->getTransfersPaginated(1, ""));
    // Both transfers to branch 3 drop out of the list and its count once the branch row is gone,
    // and b can't be read by id either.
    EXPECT_EQ(ids(page.pagination.items), QList<qint64>{a});
    EXPECT_EQ(page.pagination.count, 1);
    EXPECT_EQ(test::await(transfers->getById(b)), std::nullopt);
    test::await(transfers->submitTransfer(*test::await(transfers->getById(a))));
    // Sets the status of the other two as well, so they would be pending by status. They still
    // stay out because their target branch is missing.
    exec("UPDATE stock_transfers SET status = 'submitted'");
    EXPECT_EQ(ids(test::await(transfers->getAllPendingSync())), QList<qint64>{a});
}

}  // namespace docservices
