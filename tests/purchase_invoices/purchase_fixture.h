/*
 * Sets up the data and helpers that the purchase invoice tests share. SetUp fills a fresh database
 * with suppliers, products and their variables by branch, and sends the toasts to a list that
 * tests compare. From there a test builds a draft through form() or readyDraft(), or writes
 * finished invoices with stored() for the list to load. DatabaseHold stalls the database worker
 * for tests about overlapping queries; nothing that waits for the database may be awaited while it
 * holds.
 */
#pragma once

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QStringList>
#include <memory>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/models/local_setting_model.h"
#include "app/presentation/purchase_invoices/controller/purchase_invoices_cubit.h"
#include "app/service_registry.h"
#include "app/services/local/purchase_invoice_local_service.h"
#include "helper/async.h"
#include "purchase_invoices/qstring_print.h"
#include "repositories/repo_fixture.h"

namespace purchasetest {

// One variable of a product: id, English name, purchase and minimum sale
// price, branch.
struct Variable {
    qint64 id;
    const char* name;
    double purchase;
    double minSale;
    // Most entries leave this out and land in branch 1, the branch a new form starts with.
    qint64 branch = 1;
};

// Holds the database's one worker until released, so that queries queue.
class DatabaseHold {
public:
    // The job blocks on a semaphore that starts at 0. It is detached because awaiting it here
    // would never return, and it holds its own share of the semaphore, which therefore outlives
    // this object if the worker is still leaving acquire().
    explicit DatabaseHold(const std::shared_ptr<Database>& db) : gate_(std::make_shared<QSemaphore>(0)) {
        auto gate = gate_;
        detach(db->run([gate](Tx&) { gate->acquire(); }), QStringLiteral("test"));
    }
    // Releases on leaving the scope, so a test that stops early at a failed ASSERT does not leave
    // the worker blocked.
    ~DatabaseHold() { release(); }
    void release() {
        // The gate is dropped after the first release, so calling release() by hand and then
        // destroying the object frees the worker once and not twice.
        if (gate_) gate_->release();
        gate_.reset();
    }

private:
    std::shared_ptr<QSemaphore> gate_;
};

// The registry's real services on a fresh database file (device "7",
// employee 1 signed in with branches 1 "Main" and 2 "North", open session 3
// of branch 1, the clock at 2025-03-05 12:00), two suppliers and three
// purchasable products; every toast is recorded.
class PurchaseTest : public repotest::RepoTest {
protected:
    void SetUp() override {
        // Has to run first: the settings and rows below go through config and db, which the base
        // fixture provides.
        RepoTest::SetUp();
        // The tests compare toasts as English text, so the language is fixed.
        test::await(LocaleSettings::setLocale(AppLocale::en));
        // The sink keeps a pointer to this test and must be taken away again in TearDown.
        setToastSink([this](ToastKind, const QString& text) { toasts << text; });
        LocalSettingModel::Changes off;
        // With automatic upload off, a saved invoice stays a local row with remote id 0, as the
        // tests expect.
        off.autoUploadToApi = false;
        test::await(config->updateSetting(off));
        supplier(1, "Coffee House", "0510000001");
        supplier(2, "Sweet Co", std::nullopt);
        // Tea has two variables in one branch, for choosing between them, while Salt has one in
        // each branch, for searches that depend on the branch.
        purchasable(1, "Tea", "B-TEA", {{11, "Tea small", 4, 6}, {12, "Tea large", 10, 13}});
        purchasable(2, "Cake", "B-CAKE", {{21, "Cake", 2.5, 4}});
        purchasable(3, "Salt", "", {{31, "Salt", 1, 1.5}, {32, "Salt", 1, 1.5, 2}});
    }
    void TearDown() override {
        // Done before the base is torn down, so that a toast raised during the teardown is not
        // appended to a test that is going away.
        setToastSink({});
        RepoTest::TearDown();
    }

public:
    void supplier(qint64 id, const char* name, std::optional<const char*> phone) {
        Json row{{"id", id}, {"name", name}};
        // Without a phone the column is left out of the row, and no empty text is stored in its
        // place.
        if (phone) row["phone"] = *phone;
        test::await(db->insert(QStringLiteral("suppliers"), row));
    }
    // Both languages get the same name, so a lookup by name does not depend on the language. The
    // variables are counted across branches, which makes Salt multivariate although each branch
    // sees one.
    void purchasable(qint64 id, const char* name, const char* barcode, const QList<Variable>& vars) {
        test::await(db->insert(QStringLiteral("products"),
                               Json{{"id", id},
                                    {"name_ar", name},
                                    {"name_en", name},
                                    {"sku", QStringLiteral("SKU-%1").arg(id)},
                                    {"barcode", barcode},
                                    {"is_available_for_purchase", 1},
                                    {"is_multivariate", vars.size() > 1 ? 1 : 0},
                                    {"category_id", 1},
                                    {"unit_measure_id", 1}}));
        for (const Variable& v : vars) {
            test::await(db->insert(QStringLiteral("product_variables"),
                                   Json{{"id", v.id},
                                        {"product_id", id},
                                        {"branch_id", v.branch},
                                        {"name_ar", v.name},
                                        {"name_en", v.name},
                                        {"stock_quantity", 0},
                                        {"purchase_price", v.purchase},
                                        {"min_sale_price", v.minSale},
                                        {"price_details", "[]"}}));
        }
    }
    // The product as the form's search finds it in branch 1.
    ProductModel product(const QString& name) {
        // Searches on a controller of its own. Tests call this in the middle of building a draft,
        // and initialize would empty that draft if it ran on the same controller.
        auto cubit = form();
        const QList<ProductModel> found = test::await(cubit->searchProducts(name));
        // The search also matches other texts, so the exact English name decides among the
        // results.
        for (const ProductModel& p : found)
            if (p.nameEn == name) return p;
        // ADD_FAILURE marks the test as failed without returning, as ASSERT cannot be used in a
        // function with a result; the test goes on with an empty product.
        ADD_FAILURE() << "no product " << name.toStdString();
        return {};
    }
    SupplierModel supplierNamed(const QString& name) {
        // Not initialized, because the supplier search needs no branch; it therefore also works
        // with nobody signed in.
        auto cubit = ::find<PurchaseInvoicesCubit>();
        const QList<SupplierModel> found = test::await(cubit->searchSuppliers(name));
        if (found.isEmpty()) {
            ADD_FAILURE() << "no supplier " << name.toStdString();
            return {};
        }
        // Part of a name is enough, "Coffee" for "Coffee House"; of several matches the first is
        // taken.
        return found.front();
    }
    // A controller after initialize, as the form screen makes it.
    std::shared_ptr<PurchaseInvoicesCubit> form() {
        auto cubit = ::find<PurchaseInvoicesCubit>();
        test::await(cubit->initialize());
        return cubit;
    }
    // A draft that passes every check: supplier 1, number "INV-7", one tea
    // line, delivery today.
    std::shared_ptr<PurchaseInvoicesCubit> readyDraft() {
        auto cubit = form();
        cubit->selectedSupplier = supplierNamed(QStringLiteral("Coffee"));
        cubit->supplierInvoiceNumber = QStringLiteral("INV-7");
        // Variable 11 at quantity 1 gives a total of 4, and the paid amount follows it to 4.
        cubit->addProduct(product(QStringLiteral("Tea")));
        cubit->productDeliveryDate = Clock::now();
        // Last, so that a test starts with no toasts from the preparation.
        toasts.clear();
        return cubit;
    }
    // A stored invoice as another save would have stored it.
    PurchaseInvoiceModel stored(const QString& number, qint64 supplierId = 1, qint64 branchId = 1,
                                QDateTime created = test::local(2025, 3, 5, 9),
                                double total = 10, qint64 remoteId = 0) {
        // Goes straight to the service and so skips the checks of the controller, which lets a
        // test choose the creation time and branch freely.
        PurchaseInvoiceModel invoice;
        invoice.supplierInvoiceNumber = number;
        invoice.supplier.id = supplierId;
        invoice.supplier.name = supplierId == 1 ? QStringLiteral("Coffee House")
                                                : QStringLiteral("Sweet Co");
        // The list search reads the supplier as stored in the invoice and not the suppliers table,
        // so the phone has to be copied in here.
        if (supplierId == 1) invoice.supplier.phone = QStringLiteral("0510000001");
        invoice.branch.id = branchId;
        invoice.branch.name = branchId == 1 ? QStringLiteral("Main") : QStringLiteral("North");
        invoice.creationDate = created;
        invoice.totalAmount = Num(total);
        invoice.paymentDetails.paidAmount = Num(total);
        invoice.remoteId = remoteId;
        PurchaseItemDto line;
        line.product.id = 1;
        line.product.nameEn = line.product.nameAr = QStringLiteral("Tea");
        line.product.sku = QStringLiteral("SKU-1");
        line.variable.id = 11;
        line.variable.nameEn = line.variable.nameAr = QStringLiteral("Tea small");
        // Quantity equal to the total at price 1 keeps the figures in step: 10 × 1 = 10 for any
        // total passed in.
        line.quantity = Num(total);
        line.purchasePrice = Num(1);
        invoice.items = {line};
        PurchaseInvoiceModel saved =
            test::await(get<PurchaseInvoiceLocalService>()->addPurchaseInvoice(invoice));
        // The remote id is written in a second step after the insert, which supplies the row id it
        // needs.
        if (remoteId > 0) test::await(get<PurchaseInvoiceLocalService>()->setRemoteId(saved.id, remoteId));
        // Brings the returned copy in line with the row, which was changed after the copy was
        // made.
        saved.remoteId = remoteId;
        return saved;
    }

    // Toasts in the order they were shown since the last clear(); nothing empties the list between
    // two steps of a test.
    QStringList toasts;
};

// Keeps the order of the invoices, so comparing the result checks the sorting as well as the
// selection.
inline QStringList numbersOf(const QList<PurchaseInvoiceModel>& invoices) {
    QStringList out;
    for (const PurchaseInvoiceModel& i : invoices) out << i.supplierInvoiceNumber;
    return out;
}

}  // namespace purchasetest
