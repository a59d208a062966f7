#include "app/app_settings.h"
#include "app/data/api/dio_client.h"
#include "app/models/offers_invoice_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/repository/expense_invoice_repository.h"
#include "app/repository/offers_invoice_repository.h"
#include "app/repository/purchase_invoice_repository.h"
#include "app/repository/sales_invoice_repository.h"
#include "app/services/api/sync_api_service.h"
#include "app/services/local/expense_invoice_local_service.h"
#include "app/services/sync/sync_triggers.h"
#include "app/services/sync/upload_gate.h"
#include "fake_cloud/fake_cloud_server.h"
#include "repo_fixture.h"

namespace {

// The registry's cloud client against the fake cloud on loopback, which
// keeps one upload per expense code and counts repeated deliveries.
class ExpensesOnline : public repotest::RepoTest {
protected:
    void SetUp() override {
        RepoTest::SetUp();
        DioClient::resetTransport();
        ASSERT_NE(server.start(), 0);
        AppSettings::Values values = AppSettings::defaults();
        values.apiBaseUrl = server.baseUrl();
        getIt().replaceInstance(std::make_shared<AppSettings>(values));
        fake_cloud::FakeDevice device;
        device.guid = QStringLiteral("{DEVICE-7}");
        device.id = 7;
        server.tenant().connect(device);
        server.tenant().devices.push_back(device);
        ConfigModel::Changes c;
        c.subdomain = server.tenant().subdomain;
        c.deviceToken = device.token;
        test::await(config->update(c));
        getIt().replaceSingleton<ExpenseInvoiceUploader>(
            [] { return getIt().get<SyncApiService>(); });
    }
    void TearDown() override {
        RepoTest::TearDown();
        DioClient::resetTransport();
    }

    ExpenseInvoiceModel save() {
        ExpenseInvoiceModel e;
        e.payee = QStringLiteral("Water");
        e.expenseDate = test::local(2025, 3, 5);
        ExpenseInvoiceItemDto line;
        line.name = QStringLiteral("bottle");
        line.expenseType.id = 1;
        line.quantity = 1;
        line.unitPrice = 3;
        e.items = {line};
        return test::await(get<ExpenseInvoiceRepository>()->saveExpenseInvoice(e));
    }
    bool synced(qint64 id) {
        return !value("SELECT remoteId FROM expense_invoices WHERE id = ?", {id}).is_null();
    }
    const std::vector<fake_cloud::StoredUpload>& expenses() {
        static const std::vector<fake_cloud::StoredUpload> none;
        const auto it = server.uploads().find(QStringLiteral("expenses"));
        return it == server.uploads().end() ? none : it->second;
    }

    fake_cloud::FakeCloudServer server;
};

TEST_F(ExpensesOnline, ASavedExpenseIsStoredAtTheCloudOnceWithItsId) {
    const ExpenseInvoiceModel stored = save();
    ASSERT_TRUE(
        test::waitUntil([&] { return synced(stored.id) && !get<UploadGate>()->isHeld(); }, 10000));
    ASSERT_EQ(expenses().size(), 1u);
    EXPECT_EQ(expenses()[0].code, stored.code);
    EXPECT_EQ(expenses()[0].deliveries, 1);
    EXPECT_EQ(value("SELECT remoteId FROM expense_invoices WHERE id = ?", {stored.id}),
              expenses()[0].id);
}

TEST_F(ExpensesOnline, ASaveWhileAnUploadHoldsTheGateWaitsAndEachExpenseGoesUpOnce) {
    const ExpenseInvoiceModel first = save();
    ASSERT_TRUE(
        test::waitUntil([&] { return synced(first.id) && !get<UploadGate>()->isHeld(); }, 10000));

    std::optional<UploadGate::Guard> run = get<UploadGate>()->tryEnter();
    ASSERT_TRUE(run.has_value());
    const ExpenseInvoiceModel second = save();
    // What the upload run's expense step does while it holds the gate.
    auto local = get<ExpenseInvoiceLocalService>();
    for (const ExpenseInvoiceModel& pending : test::await(local->getAllNotUploaded())) {
        const qint64 remoteId = test::await(get<SyncApiService>()->createExpenseInvoice(pending));
        test::await(local->markSynced(pending.id, remoteId));
    }
    run.reset();
    ASSERT_TRUE(
        test::waitUntil([&] { return synced(second.id) && !get<UploadGate>()->isHeld(); }, 10000));
    // Let the push that waited at the gate finish its (now empty) round.
    QCoreApplication::processEvents();

    ASSERT_EQ(expenses().size(), 2u);
    for (const auto& upload : expenses())
        EXPECT_EQ(upload.deliveries, 1) << upload.code.toStdString();
}

// With automatic upload off nothing goes to the cloud by itself but the
// expense, which is pushed right after its own save whatever the switch says:
// not the saves of the other back-office documents, not the runs the cashier
// order, the session's start and close, the count's close and the transfer's
// submission ask for.
TEST_F(ExpensesOnline, WithAutomaticUploadOffOnlyTheExpenseGoesUp) {
    LocalSettingModel::Changes off;
    off.autoUploadToApi = false;
    test::await(config->updateSetting(off));
    server.clearRequests();

    const ExpenseInvoiceModel expense = save();
    ASSERT_TRUE(
        test::waitUntil([&] { return synced(expense.id) && !get<UploadGate>()->isHeld(); }, 10000));
    QStringList expensePushes;
    for (const auto& request : server.requests())
        expensePushes << QString::fromLatin1(request.method) + u' ' + request.path;
    ASSERT_FALSE(expensePushes.isEmpty());

    SalesInvoiceModel sales;
    sales.invoiceNumber = QStringLiteral("S-1");
    sales.creationDate = test::local(2025, 3, 5, 9);
    sales.dueDate = test::local(2025, 3, 20);
    test::await(get<SalesInvoiceRepository>()->addSalesInvoice(sales));
    OffersInvoiceModel quotation;
    quotation.invoiceNumber = QStringLiteral("QUO-1");
    quotation.releaseDate = test::local(2025, 3, 5);
    quotation.expiryDate = test::local(2025, 3, 20);
    test::await(get<OffersInvoiceRepository>()->addOffersInvoice(quotation));
    PurchaseInvoiceModel purchase;
    purchase.supplierInvoiceNumber = QStringLiteral("P-1");
    purchase.supplier.id = 1;
    purchase.branch.id = 1;
    purchase.creationDate = test::local(2025, 3, 5, 9);
    test::await(get<PurchaseInvoiceRepository>()->addPurchaseInvoice(purchase));
    // What the cashier order, the session's start and close (without
    // waiting), the count's close and the transfer's submission (waiting) ask.
    SyncTriggers::uploadIfAutomatic();
    test::await(SyncTriggers::uploadIfAutomaticAndWait());
    // A run started by a save or a trigger would have reached the cloud by now.
    test::waitUntil([] { return false; }, 300);

    EXPECT_FALSE(get<UploadGate>()->isHeld());
    QStringList asked;
    for (const auto& request : server.requests())
        asked << QString::fromLatin1(request.method) + u' ' + request.path;
    EXPECT_EQ(asked, expensePushes);
    ASSERT_EQ(expenses().size(), 1u);
    EXPECT_EQ(expenses()[0].code, expense.code);
}

}  // namespace
