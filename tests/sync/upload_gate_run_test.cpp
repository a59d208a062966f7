/*
 * Checks that a run of the upload and an expense push share one gate without sending a document
 * twice, and that a request without an answer does not hold the gate for good. The push waits in
 * enter() until the run's guard goes, then reads its own list. Both tests take the guard by hand
 * instead of through upload(), to choose when it is released.
 */
#include <gtest/gtest.h>

#include "app/core/i18n/locale_settings.h"
#include "app/data/api/exceptions.h"
#include "sync/upload_fixture.h"

namespace upload {
namespace {

// What the expense push does: wait for the gate, then read what is still
// pending and send it.
QCoro::Task<> standInPush(UploadGate* gate, std::shared_ptr<ExpenseInvoiceLocalService> expenses,
                          std::shared_ptr<SyncApiService> api) {
    UploadGate::Guard guard = co_await gate->enter();
    // Read after the gate opens: a list read earlier would still hold what the run has sent
    // meanwhile, and it would go twice.
    const QList<ExpenseInvoiceModel> pending = co_await expenses->getAllNotUploaded();
    for (const ExpenseInvoiceModel& invoice : pending) {
        const qint64 id = co_await api->createExpenseInvoice(invoice);
        // An id of 0 is no cloud id, so the invoice stays pending.
        if (id != 0) co_await expenses->markSynced(invoice.id, id);
    }
}

class UploadGateRunTest : public UploadTest {
protected:
    void SetUp() override {
        UploadTest::SetUp();
        test::useLocale(AppLocale::en);
    }
};

TEST_F(UploadGateRunTest, PushStartedDuringARunSendsOnlyWhatIsStillPending) {
    // Every delivery is stored: a document sent by both would show twice.
    server.setDedupByCode(false);
    const qint64 session = docs->session(true);
    docs->order(session, "1");
    const qint64 before = docs->expense();
    // The late answer keeps the run inside its first request while the handler below starts the
    // save and the push.
    server.addFault(FaultRule::delay("POST", "/mobile/session/create", 100, 1));
    auto api = std::make_shared<SyncApiService>(client);
    std::optional<QCoro::Task<ExpenseInvoiceModel>> saved;
    std::optional<QCoro::Task<>> push;
    QObject::connect(
        &server, &fake_cloud::FakeCloudServer::requestReceived,
        [&](const QByteArray&, const QString& path) {
            // Acts on the first session create alone; a second emplace would replace the running
            // push.
            if (path != QLatin1String("/mobile/session/create") || push) return;
            saved.emplace(docs->s.expenses->addExpenseInvoice(docservices::expense({}, 1)));
            push.emplace(standInPush(&gate, docs->s.expenses, api));
        });

    std::optional<UploadGate::Guard> guard = gate.tryEnter();
    ASSERT_TRUE(guard.has_value());
    const QList<SyncFailure> failures = test::await(repository->uploadCasherData(*guard, {}));
    ASSERT_TRUE(push.has_value());
    // The push has sent nothing while the run held the gate.
    EXPECT_EQ(stored("expenses").size(), 1u);
    // The push is waiting for this guard, so awaiting it before the release would not end.
    guard.reset();
    test::await(std::move(*push));
    const qint64 during = test::await(std::move(*saved)).id;

    EXPECT_TRUE(failures.isEmpty());
    const auto& expenses = stored("expenses");
    ASSERT_EQ(expenses.size(), 2u);
    const auto codeOf = [this](qint64 id) {
        return docs->row("expense_invoices", id)["code"].get<QString>();
    };
    // The run sent the expense made before it; the one saved meanwhile went with the push.
    EXPECT_EQ(expenses[0].code, codeOf(before));
    EXPECT_EQ(expenses[1].code, codeOf(during));
    EXPECT_EQ(docs->count("expense_invoices", "remoteId IS NULL OR remoteId = 0"), 0);
    EXPECT_FALSE(gate.isHeld());
}

TEST_F(UploadGateRunTest, CreateThatNeverAnswersEndsTheRunAfterTheTimeOut) {
    const qint64 session = docs->session(true);
    const qint64 order = docs->order(session, "1");
    // Covers one request, so the second run below gets its answer.
    server.addFault(FaultRule::never("POST", "/mobile/session/create", 1));
    const QString code = docs->row("sessions", session)["code"].get<QString>();

    {
        std::optional<UploadGate::Guard> guard = gate.tryEnter();
        const QList<SyncFailure> failures = test::await(repository->uploadCasherData(*guard, {}));
        // No answer ends the run: one failure stands for the session and its
        // order, both still pending.
        EXPECT_EQ(failures, (QList<SyncFailure>{{"Cashier Sessions", code, t.cloudUnreachable}}));
        // The order needs the cloud id of its session, so it is not tried.
        EXPECT_EQ(server.requestsTo("POST", "/mobile/cashier-invoice/create").size(), 0u);
    }
    EXPECT_FALSE(gate.isHeld());
    EXPECT_TRUE(docs->row("sessions", session)["remote_id"].is_null());

    std::optional<UploadGate::Guard> guard = gate.tryEnter();
    ASSERT_TRUE(guard.has_value());
    EXPECT_TRUE(test::await(repository->uploadCasherData(*guard, {})).isEmpty());

    ASSERT_EQ(stored("sessions").size(), 1u);
    EXPECT_EQ(docs->row("sessions", session)["remote_id"], stored("sessions")[0].id);
    EXPECT_EQ(docs->row("cashier_invoices", order)["remote_id"], stored("cashier_invoices")[0].id);
    EXPECT_TRUE(stored("sessions")[0].close.has_value());
}

}  // namespace
}  // namespace upload
