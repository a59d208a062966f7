/*
 * Runs stock counts and transfers between branches through their repositories and checks the
 * stored rows and the refusal messages. Both follow the same path: open a count or a draft, add
 * lines, then close or submit it. A second open one is refused, and a new line for the same
 * variable replaces the earlier one. The tests also start two requests at once, sign out and
 * delete rows midway to see how the steps fail.
 */
#include "app/repository/inventory_session_repository.h"
#include "app/repository/stock_transfer_repository.h"
#include "repo_fixture.h"

namespace {

using repotest::failureOf;

const QString kUnauthenticated =
    QStringLiteral("It seems you haven't logged in yet. Please log in to start using Tovan.");

// Sets just the fields these tests depend on. The stock of 5 is what a counted quantity is
// measured against.
ProductVariableModel variable(qint64 id, qint64 branchId, double stock = 5) {
    ProductVariableModel v;
    v.id = id;
    v.branchId = branchId;
    v.stockQuantity = Num(stock);
    return v;
}

class Counts : public repotest::RepoTest {
protected:
    std::shared_ptr<InventorySessionRepository> repo() { return get<InventorySessionRepository>(); }
};

TEST_F(Counts, OneOpenCountPerEmployee) {
    const InventorySessionModel started = test::await(repo()->startSession(1));
    EXPECT_EQ(started.status, "open");
    EXPECT_EQ(started.code, QStringLiteral("IS-7-%1").arg(started.id));
    EXPECT_EQ(failureOf(repo()->startSession(1)), "Session is already running");
    EXPECT_EQ(count("inventory_sessions"), 1);
    // Signed out, starting fails with a message, while the reads answer with no session and no
    // branches.
    signOut();
    EXPECT_EQ(failureOf(repo()->startSession(1)), kUnauthenticated);
    EXPECT_FALSE(test::await(repo()->getCurrentOpenSession()).has_value());
    EXPECT_TRUE(test::await(repo()->getBranchesForEmployee()).isEmpty());
}

TEST_F(Counts, ADoubleTapOpensOneCount) {
    // Both calls are under way before either is awaited, so the check for an open count and the
    // insert must not interleave, or two rows would be stored.
    auto a = repo()->startSession(1);
    auto b = repo()->startSession(1);
    test::await(std::move(a));
    EXPECT_EQ(failureOf(std::move(b)), "Session is already running");
    EXPECT_EQ(count("inventory_sessions"), 1);
}

TEST_F(Counts, CountedQuantitiesReplaceTheirLineAndKeepTheDifference) {
    // This local hides the fixture's count(), which is why the row checks below go through rows().
    const InventorySessionModel count = test::await(repo()->startSession(1));
    // Variable 40 belongs to branch 2 and the count to branch 1. The refusal stores nothing: the
    // next call leaves a single row.
    EXPECT_EQ(failureOf(repo()->addCountedItem(1, 3, count.id, variable(40, 2))), "Branch");
    test::await(repo()->addCountedItem(1, 3, count.id, variable(41, 1, 5)));
    Rows r = rows("SELECT new_quantity, difference FROM inventory_session_items");
    ASSERT_EQ(r.size(), 1u);
    // 3 counted against a stock of 5 gives -2.
    EXPECT_EQ(r[0]["difference"].get<double>(), -2);
    // Counting variable 41 again overwrites the 3 and does not add up to 9, and the difference
    // becomes 6 - 5 = 1.
    test::await(repo()->addCountedItem(1, 6, count.id, variable(41, 1, 5)));
    r = rows("SELECT new_quantity, difference, is_uploaded FROM inventory_session_items");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["new_quantity"].get<double>(), 6);
    EXPECT_EQ(r[0]["difference"].get<double>(), 1);
    EXPECT_EQ(r[0]["is_uploaded"], 0);
    EXPECT_EQ(test::await(repo()->getSessionItems(count.id)).size(), 1);
}

TEST_F(Counts, ClosingGivesTheStoredCount) {
    const InventorySessionModel open = test::await(repo()->startSession(1));
    const InventorySessionModel closed = test::await(repo()->closeSession(open));
    EXPECT_EQ(closed.status, "closed");
    ASSERT_TRUE(closed.endDate.has_value());
    EXPECT_EQ(*closed.endDate, test::local(2025, 3, 5, 12));
    // With the row gone, closing fails. It does not hand back the model it was given as if it had
    // been stored.
    sql("DELETE FROM inventory_sessions");
    EXPECT_EQ(failureOf(repo()->closeSession(open)), "Error closing session");
}

class Transfers : public repotest::RepoTest {
protected:
    std::shared_ptr<StockTransferRepository> repo() { return get<StockTransferRepository>(); }
};

TEST_F(Transfers, StartRulesInTheirOrder) {
    EXPECT_EQ(failureOf(repo()->startTransfer(1, std::nullopt, 1)),
              "Source and destination branches must be different");
    const StockTransferModel draft = test::await(repo()->startTransfer(1, std::nullopt, 2));
    EXPECT_EQ(draft.status, "draft");
    // Two rules are broken here, same branch and open draft. The branch message wins, so that
    // check comes first.
    EXPECT_EQ(failureOf(repo()->startTransfer(1, std::nullopt, 1)),
              "Source and destination branches must be different");
    EXPECT_EQ(failureOf(repo()->startTransfer(1, QStringLiteral("n"), 2)),
              "A draft transfer request is already open");
    EXPECT_EQ(count("stock_transfers"), 1);
    signOut();
    // The same-branch request now gets the login message, so signing in is checked before the
    // branches.
    EXPECT_EQ(failureOf(repo()->startTransfer(1, std::nullopt, 1)), kUnauthenticated);
    EXPECT_FALSE(test::await(repo()->getCurrentDraftTransfer()).has_value());
    EXPECT_TRUE(test::await(repo()->getBranchesForEmployee()).isEmpty());
}

TEST_F(Transfers, ADoubleTapOpensOneDraft) {
    // Started together, as with the counts: the second must see the first one's draft.
    auto a = repo()->startTransfer(1, std::nullopt, 2);
    auto b = repo()->startTransfer(1, std::nullopt, 2);
    test::await(std::move(a));
    EXPECT_EQ(failureOf(std::move(b)), "A draft transfer request is already open");
    EXPECT_EQ(count("stock_transfers"), 1);
}

TEST_F(Transfers, LinesAreCheckedAndReplaced) {
    const StockTransferModel draft = test::await(repo()->startTransfer(1, std::nullopt, 2));
    // NaN is neither above nor below zero, so a plain test for "zero or less" would let it
    // through.
    for (double bad : {0.0, -1.0, std::nan("")})
        EXPECT_EQ(failureOf(repo()->addTransferItem(1, bad, draft.id, variable(41, 1))),
                  "Please enter valid quantity");
    // Quantity and branch are both wrong, and the branch is what gets reported.
    EXPECT_EQ(failureOf(repo()->addTransferItem(1, 0, draft.id, variable(40, 2))), "Branch");
    test::await(repo()->addTransferItem(1, 2, draft.id, variable(41, 1)));
    // The later quantity replaces the earlier one: 5, not 2 + 5 = 7.
    test::await(repo()->addTransferItem(1, 5, draft.id, variable(41, 1)));
    const Rows r = rows("SELECT id, quantity FROM stock_transfer_items");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["quantity"].get<double>(), 5);
    test::await(repo()->removeTransferItem(r[0]["id"].get<qint64>()));
    EXPECT_TRUE(test::await(repo()->getTransferItems(draft.id)).isEmpty());
}

TEST_F(Transfers, SubmittingGivesTheStoredTransfer) {
    const StockTransferModel draft = test::await(repo()->startTransfer(1, std::nullopt, 2));
    EXPECT_EQ(test::await(repo()->submitTransfer(draft)).status, "submitted");
    EXPECT_EQ(test::await(repo()->getTransfersPaginated(1, {})).pagination.items.size(), 1);
    // Without its row the draft cannot be submitted, although the model in hand is still complete.
    sql("DELETE FROM stock_transfers");
    EXPECT_EQ(failureOf(repo()->submitTransfer(draft)), "Failed to submit transfer request");
}

}  // namespace
