#include "app/presentation/purchase_returns/controller/purchase_return_cubit.h"
#include "app/repository/purchase_return_invoice_repository.h"
#include "sync/upload_fixture.h"

namespace {

class PurchaseReturnUploadTest : public upload::UploadTest {};

// A return saved on the return screen before its invoice reached the cloud
// keeps order_remote_id 0; the upload run sends it right after the invoice,
// naming the invoice's new cloud id and the returned lines' local ids.
TEST_F(PurchaseReturnUploadTest, AReturnMadeBeforeItsInvoiceWasUploadedFollowsIt) {
    signIn(9);
    docs->session(false);
    const qint64 invoiceId = docs->purchaseInvoice("INV-7");
    const PurchaseInvoiceModel inv =
        test::await(docs->s.purchaseInvoices->getAllPurchaseInvoices()).first();
    ASSERT_EQ(inv.id, invoiceId);
    auto repository = std::make_shared<PurchaseReturnInvoiceRepository>(
        docs->s.purchaseReturns, docs->s.sessions, configRepository);
    auto cubit = std::make_shared<PurchaseReturnCubit>(repository);
    test::await(cubit->initialize(inv, true));
    ASSERT_TRUE(test::await(cubit->saveReturnInvoice("INV-7")));
    const Json ret = docs->row("purchase_return_invoices", 1);
    EXPECT_EQ(ret["order_remote_id"], 0);

    const upload::RunResult result = upload();

    EXPECT_TRUE(result.failures.isEmpty());
    const Json remote = remoteIdOf("purchase_invoices", invoiceId, "remoteId");
    ASSERT_TRUE(remote.is_number_integer());
    const auto sent = server.requestsTo("POST", "/mobile/purchase-return-invoice/create");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].json);
    const Json& body = *sent[0].json;
    EXPECT_EQ(body["supplier_invoice_id"], remote);
    ASSERT_EQ(body["items"].size(), 1u);
    EXPECT_EQ(body["items"][0]["local_id"], 1);
    EXPECT_EQ(body["items"][0]["quantity_returned"], 2);
    EXPECT_TRUE(remoteIdOf("purchase_return_invoices", 1).is_number_integer());
}

}  // namespace
