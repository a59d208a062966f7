#include "app/services/sync/upload_runner.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "app/core/i18n/locale_settings.h"
#include "sync/upload_fixture.h"

namespace upload {
namespace {

// What a runner told, in order, with whether the gate was held at the time.
struct RunnerLog {
    RunnerLog(UploadRunner& runner, const UploadGate& gate) {
        QObject::connect(&runner, &UploadRunner::started, [this, &gate] {
            events << QStringLiteral("started");
            heldAtStart = gate.isHeld();
        });
        QObject::connect(&runner, &UploadRunner::progress,
                         [this](int done, int total) { progress.emplace_back(done, total); });
        QObject::connect(&runner, &UploadRunner::finished,
                         [this, &gate](const QList<SyncFailure>& list) {
                             events << QStringLiteral("finished");
                             failures = list;
                             heldAtEnd = gate.isHeld();
                         });
        QObject::connect(&runner, &UploadRunner::failed, [this, &gate](const QString& why) {
            events << QStringLiteral("failed");
            reason = why;
            heldAtEnd = gate.isHeld();
        });
    }
    QStringList events;
    std::vector<std::pair<int, int>> progress;
    QList<SyncFailure> failures;
    QString reason;
    bool heldAtStart = false;
    bool heldAtEnd = true;
};

class UploadRunnerTest : public UploadTest {
protected:
    void SetUp() override {
        UploadTest::SetUp();
        test::useLocale(AppLocale::en);
        runner = std::make_shared<UploadRunner>(repository, sharedGate);
    }
    std::shared_ptr<UploadGate> sharedGate = std::make_shared<UploadGate>();
    std::shared_ptr<UploadRunner> runner;
};

// Started with the gate held, progress rising to its total, then finished
// with the refused documents once the gate is free; the outcome says the same.
TEST_F(UploadRunnerTest, RunTellsStartProgressAndFinishWithTheRefusedDocuments) {
    const qint64 session = docs->session(true);
    docs->order(session, "1");
    docs->order(session, "2");
    docs->salesInvoice("41");
    docs->quotation("Q-1");
    server.addFault(FaultRule::answer("POST", QStringLiteral("/mobile/sales-invoice/create"), 422,
                                      R"({"message":"Rejected"})", "application/json", 1));
    RunnerLog log(*runner, *sharedGate);

    const std::optional<UploadOutcome> outcome = test::await(runner->run());

    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(log.events, (QStringList{"started", "finished"}));
    EXPECT_TRUE(log.heldAtStart);
    EXPECT_FALSE(log.heldAtEnd);
    ASSERT_EQ(log.failures.size(), 1);
    EXPECT_EQ(log.failures.front().error, QStringLiteral("Rejected"));
    EXPECT_EQ(log.failures, outcome->failures);
    ASSERT_FALSE(log.progress.empty());
    for (std::size_t i = 1; i < log.progress.size(); ++i)
        EXPECT_GE(log.progress[i].first, log.progress[i - 1].first);
    // The refused invoice is no step done: the last report stops one short.
    const auto [done, total] = log.progress.back();
    EXPECT_EQ(total, 6);
    EXPECT_EQ(done, total - 1);
    EXPECT_FALSE(sharedGate->isHeld());
}

// A run that stops as a whole tells failed (not finished) with the error's
// text, frees the gate, and hands the error back.
TEST_F(UploadRunnerTest, RunStoppedAsAWholeTellsFailedAndFreesTheGate) {
    test::await(db->execute(QStringLiteral("DROP TABLE purchase_invoices")));
    RunnerLog log(*runner, *sharedGate);

    const std::optional<UploadOutcome> outcome = test::await(runner->run());

    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->error);
    EXPECT_EQ(log.events, (QStringList{"started", "failed"}));
    EXPECT_TRUE(log.reason.contains(QStringLiteral("purchase_invoices")))
        << log.reason.toStdString();
    EXPECT_FALSE(log.heldAtEnd);
    EXPECT_FALSE(sharedGate->isHeld());
}

// Another sender at work: no run, no signal, no request; a destroyed
// runner's run still ends and frees the gate, telling no one.
TEST_F(UploadRunnerTest, HeldGateRunsNothingAndADestroyedRunnerStillFreesIt) {
    const qint64 session = docs->session(true);
    docs->order(session, "1");
    {
        auto held = sharedGate->tryEnter();
        ASSERT_TRUE(held);
        RunnerLog log(*runner, *sharedGate);
        EXPECT_FALSE(test::await(runner->run()));
        EXPECT_TRUE(log.events.isEmpty());
        EXPECT_TRUE(server.requests().empty());
    }

    server.addFault(FaultRule::delay("POST", QStringLiteral("/mobile/session/create"), 200, 1));
    std::optional<QCoro::Task<std::optional<UploadOutcome>>> run;
    {
        auto doomed = std::make_shared<UploadRunner>(repository, sharedGate);
        run.emplace(doomed->run());
        EXPECT_TRUE(sharedGate->isHeld());
    }
    const std::optional<UploadOutcome> outcome = test::await(std::move(*run));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->failures.isEmpty());
    EXPECT_FALSE(sharedGate->isHeld());
    EXPECT_EQ(stored(QStringLiteral("cashier_invoices")).size(), 1u);
}

class PendingCountsTest : public UploadTest {
protected:
    // Each kind's count as its own call reads it.
    SyncRepository::PendingCounts oneByOne() {
        SyncRepository::PendingCounts c;
        c.cashier = test::await(repository->getNotUploadedInvoicesCount(
            {"sessions", "cashier_invoices", "cashier_invoice_returns"}));
        c.purchaseInvoices = test::await(repository->getNotUploadedPurchaseInvoicesCount());
        c.purchaseReturns = test::await(repository->getNotUploadedPurchaseReturnsCount());
        c.salesInvoices = test::await(repository->getNotUploadedSalesInvoicesCount());
        c.offersInvoices = test::await(repository->getNotUploadedOffersInvoicesCount());
        c.expenseInvoices = test::await(repository->getNotUploadedExpenseInvoicesCount());
        c.inventorySessions = test::await(repository->getNotUploadedInventorySessionsCount());
        c.stockTransfers = test::await(repository->getNotUploadedStockTransfersCount());
        return c;
    }
    SyncRepository::PendingCounts inOneStatement() {
        const qint64 before = db->jobsRun();
        const SyncRepository::PendingCounts counts = test::await(repository->getPendingCounts());
        EXPECT_EQ(db->jobsRun() - before, 1);
        return counts;
    }
};

// Rows of every kind, some pending, some sent, some never to be sent (a
// draft transfer, a sales return), before and after a run that leaves a few
// refused: the one statement reads what the ten calls read.
TEST_F(PendingCountsTest, OneStatementGivesTheCountsOfTheCallsPerKind) {
    docs->purchaseInvoice("SUP-1");
    docs->purchaseInvoice("SUP-2");
    docs->purchaseReturn("SUP-1");
    docs->salesInvoice("41");
    docs->salesInvoice("42");
    docs->quotation("Q-1");
    docs->quotation("Q-2");
    docs->quotation("Q-3");
    docs->expense();
    docs->inventoryCount(2, true);
    docs->inventoryCount(1, false);
    docs->transfer(1, true);
    docs->transfer(1, false);
    const qint64 closed = docs->session(true);
    docs->order(closed, "2");
    const qint64 zeroId = docs->order(closed, "3");
    const qint64 open = docs->session(false);
    docs->order(open, "1");
    docs->cashierReturn(open, "CI-7-1");
    docs->salesReturn(open);
    // A 0 counts as sent on the screen, unlike NULL or empty text.
    test::await(db->execute(
        QStringLiteral("UPDATE cashier_invoices SET remote_id = 0 WHERE id = ?"), {zeroId}));
    test::await(
        db->execute(QStringLiteral("UPDATE sessions SET remote_id = '' WHERE id = ?"), {closed}));

    SyncRepository::PendingCounts expected = oneByOne();
    EXPECT_EQ(expected.cashier, (QList<qint64>{2, 2, 1}));
    EXPECT_EQ(expected.offersInvoices, 3);
    EXPECT_EQ(inOneStatement(), expected);

    server.addFault(FaultRule::answer("POST", QStringLiteral("/mobile/sales-invoice/create"), 422,
                                      R"({"message":"Rejected"})", "application/json", 1));
    server.addFault(FaultRule::answer("POST", QStringLiteral("/mobile/offer-invoice/create"), 422,
                                      R"({"message":"Rejected"})", "application/json", 2));
    upload();

    expected = oneByOne();
    EXPECT_EQ(expected.salesInvoices, 1);
    EXPECT_EQ(inOneStatement(), expected);

    // The database-only object reads them too.
    SyncRepository bare(db);
    EXPECT_EQ(test::await(bare.getPendingCounts()), expected);
}

}  // namespace
}  // namespace upload
