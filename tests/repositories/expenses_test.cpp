/*
 * Checks how an expense is stored locally and then sent to the cloud, with a scripted uploader in
 * place of the network. A save returns once its row is inserted, and the push that sends pending
 * rows runs after it, holding the upload gate while it calls the uploader. Tests therefore save,
 * wait with pushed(), and only then read the uploader's log or the remoteId and sync_error
 * columns. A test that takes the gate itself keeps the push waiting and can change the database
 * between insert and upload.
 */
#include "app/repository/expense_invoice_repository.h"
#include "app/services/local/expense_invoice_local_service.h"
#include "app/services/sync/upload_gate.h"
#include "repo_fixture.h"

namespace {

using repotest::failureOf;
using Uploader = repotest::ScriptedUploader;

ExpenseInvoiceModel expense(const QString& code = {}) {
    ExpenseInvoiceModel e;
    e.code = code;
    e.payee = QStringLiteral("Electricity");
    e.expenseDate = test::local(2025, 3, 5);
    e.totalPrice = 999;  // not what the lines give
    ExpenseInvoiceItemDto a;
    a.name = QStringLiteral("cable");
    a.expenseType.id = 3;
    a.quantity = 2;
    a.unitPrice = 10.5;
    ExpenseInvoiceItemDto b = a;
    b.quantity = 1;
    b.unitPrice = 4;
    e.items = {a, b};
    return e;
}

class Expenses : public repotest::RepoTest {
protected:
    std::shared_ptr<ExpenseInvoiceRepository> repo() { return get<ExpenseInvoiceRepository>(); }
    std::shared_ptr<UploadGate> gate() { return get<UploadGate>(); }

    ExpenseInvoiceModel save(ExpenseInvoiceModel e = expense()) {
        return test::await(repo()->saveExpenseInvoice(std::move(e)));
    }
    // Until the uploader has had `calls` calls and the push has let go.
    void pushed(int calls) {
        // Calls add up over the whole test, so a push of two calls after one of a single call is
        // awaited with 3. The gate is checked too because the uploader logs a call before it
        // answers, when the row has no result yet.
        EXPECT_TRUE(
            test::waitUntil([&] { return uploader->calls.size() >= calls && !gate()->isHeld(); }));
    }
    // "remoteId|error" per row, oldest first; an empty part is NULL.
    QStringList outcomes() {
        QStringList out;
        for (const Json& r :
             rows("SELECT remoteId, sync_error FROM expense_invoices ORDER BY id")) {
            const QString id =
                r["remoteId"].is_null() ? QString() : QString::number(r["remoteId"].get<qint64>());
            const QString error = r["sync_error"].is_null()
                                      ? QString()
                                      : QString::fromStdString(r["sync_error"].get<std::string>());
            out << id + "|" + error;
        }
        return out;
    }
};

TEST_F(Expenses, StoredDeviceIdIsTheConfiguredIdReadAsAnInteger) {
    uploader->fallback = Uploader::remoteId(0);
    save();
    // An id that is no number is stored as 0 and does not stop the save.
    setDeviceId(QStringLiteral("abc"));
    save();
    setDeviceId(std::nullopt);
    // With no device id the save passes only because the expense brings its own code; without one
    // it fails below and adds no fourth row.
    save(expense(QStringLiteral("EXP-M-1")));
    QList<qint64> ids;
    for (const Json& r : rows("SELECT device_id FROM expense_invoices ORDER BY id"))
        ids << r["device_id"].get<qint64>();
    EXPECT_EQ(ids, (QList<qint64>{7, 0, 0}));

    EXPECT_EQ(failureOf(repo()->saveExpenseInvoice(expense())), "Device ID is not registered");
    EXPECT_EQ(count("expense_invoices"), 3);
}

TEST_F(Expenses, TotalComesFromTheLinesAndTheSignedInEmployeeIsFilledIn) {
    const ExpenseInvoiceModel stored = save();
    // 2 x 10.5 + 1 x 4 = 25; the 999 set on the model is ignored.
    EXPECT_EQ(stored.totalPrice, 25);
    EXPECT_EQ(value("SELECT total_price FROM expense_invoices"), 25);
    ASSERT_TRUE(stored.employee.has_value());
    EXPECT_EQ(stored.employee->id, 1);
    EXPECT_EQ(value("SELECT json_extract(employee, '$.id') FROM expense_invoices"), 1);
    // The fixture's employee has a password, so a copy of the whole record would be caught here.
    EXPECT_EQ(value("SELECT count(*) FROM expense_invoices WHERE employee LIKE '%\"password\"%'"),
              0);
    pushed(1);
    EXPECT_EQ(uploader->sent.front().employee->id, 1);
}

TEST_F(Expenses, OfflineSaveIsKeptAndTheNextOnlineSaveSendsBothOldestFirst) {
    uploader->script = {Uploader::offline()};
    test::LogCapture log;
    const ExpenseInvoiceModel first = save();
    EXPECT_EQ(first.code, QStringLiteral("EXP-7-%1").arg(first.id));
    pushed(1);
    EXPECT_EQ(outcomes(), (QStringList{"|No internet connection"}));
    EXPECT_TRUE(
        log.has(QStringLiteral("ExpenseInvoiceRepository.syncPendingExpenseInvoices: "
                               "Failed to upload expense invoice %1: No internet connection")
                    .arg(first.code)));

    uploader->script = {Uploader::remoteId(55), Uploader::remoteId(56)};
    const ExpenseInvoiceModel second = save();
    pushed(3);
    EXPECT_EQ(uploader->calls, (QStringList{first.code, first.code, second.code}));
    EXPECT_EQ(outcomes(), (QStringList{"55|", "56|"}));
    // outcomes() shows NULL and an empty text alike, so SQL is asked whether the old error is
    // really NULL.
    const Rows r =
        rows("SELECT remoteId, sync_error IS NULL AS clear FROM expense_invoices ORDER BY id");
    EXPECT_EQ(r[0]["clear"], 1);
    EXPECT_EQ(r[1]["clear"], 1);
}

TEST_F(Expenses, AnswersWithoutIdAndRefusalsAreRecordedAndStayPending) {
    uploader->script = {Uploader::remoteId(0)};
    save();
    pushed(1);
    EXPECT_EQ(outcomes(), (QStringList{"|Failed to upload expense invoice"}));
    // The first expense is still pending, so this push makes two calls, and a refusal of the first
    // does not keep the second from being sent.
    uploader->script = {Uploader::refused("m"), Uploader::refused("m")};
    save();
    pushed(3);
    EXPECT_EQ(outcomes(), (QStringList{"|m", "|m"}));
}

TEST_F(Expenses, APushWaitsForTheGateAndReadsThePendingListOnlyThen) {
    uploader->fallback = Uploader::remoteId(70);
    std::optional<UploadGate::Guard> run = gate()->tryEnter();
    ASSERT_TRUE(run.has_value());
    const ExpenseInvoiceModel a = save();
    const ExpenseInvoiceModel b = save();
    QCoreApplication::processEvents();
    EXPECT_TRUE(uploader->calls.isEmpty());
    // As the upload run would: it sent `a` while holding the gate.
    test::await(get<ExpenseInvoiceLocalService>()->markSynced(a.id, 99));

    bool runLockedOut = false;
    // Tries the gate from inside a call; it must be taken, or an upload run could send the same
    // rows at once.
    uploader->during = [&] { runLockedOut = !gate()->tryEnter().has_value(); };
    run.reset();
    pushed(1);
    QCoreApplication::processEvents();
    // `a` is missing because the list of pending rows is read after the gate opens, when
    // markSynced() has already settled it.
    EXPECT_EQ(uploader->calls, (QStringList{b.code}));
    EXPECT_TRUE(runLockedOut);
    EXPECT_EQ(outcomes(), (QStringList{"99|", "70|"}));
}

TEST_F(Expenses, APushFailingAfterTheInsertDoesNotFailTheSave) {
    // Keeps the push back until the table is dropped, so the save itself meets an intact database.
    std::optional<UploadGate::Guard> run = gate()->tryEnter();
    const ExpenseInvoiceModel stored = save();
    EXPECT_GT(stored.id, 0);
    EXPECT_EQ(count("expense_invoices"), 1);
    sql("DROP TABLE expense_invoice_items");
    test::LogCapture log;
    run.reset();
    EXPECT_TRUE(test::waitUntil([&] {
        return log.has(
            "ExpenseInvoiceRepository.syncPendingExpenseInvoices: Failed to push "
            "expense invoices: ");
    }));
    EXPECT_TRUE(uploader->calls.isEmpty());
    // Called on its own, the push passes the failure on.
    EXPECT_FALSE(failureOf(repo()->syncPendingExpenseInvoices()).isEmpty());
}

TEST_F(Expenses, ListsAndBranches) {
    // Branch 3 is linked but inactive, so only the fixture's branches 1 and 2 are counted.
    branch(3, "Closed", false);
    link(1, 3);
    EXPECT_EQ(test::await(repo()->getBranchesForEmployee()).size(), 2);
    uploader->fallback = Uploader::remoteId(5);
    save();
    pushed(1);
    EXPECT_EQ(test::await(repo()->getAllExpenseInvoices()).size(), 1);
    signOut();
    EXPECT_TRUE(test::await(repo()->getBranchesForEmployee()).isEmpty());
}

}  // namespace
