/*
 * Runs the product repository against the fake cloud and a real local database, from loading the
 * form's lists to saving a product and reloading the tables. Saving and reloading are separate
 * calls: `createProduct` and `updateProduct` start no download, and the caller then uses
 * `syncProductsAfterSave` to fetch the two product tables. `FakeDownload` takes the place of the
 * real download and keeps count, which lets the tests tell a reload that was requested from one
 * that finished.
 */
#include "app/repository/product_repository.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTimer>

#include "app/data/api/exceptions.h"
#include "app/repository/master_data_download.h"
#include "app/services/api/product_api_service.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/product_local_service.h"
#include "repository_fixture.h"

namespace {

using fake_cloud::FaultRule;

// Stands in for the sync repository's download: takes a while, records what
// it was asked for, and can fail.
class FakeDownload : public MasterDataDownload {
public:
    QCoro::Task<> syncAllTables(QStringList tables, OnProgress onProgress) override {
        // Recorded before the wait and the possible failure, so a failed download is still seen in
        // `requests`, while `finished` counts just those that got to the end.
        requests.push_back(tables);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(30);
        // The wait makes the task really suspend: a caller that did not await it would find
        // `finished` still at 0.
        co_await timer;
        if (onProgress) onProgress(0);
        if (fails) throw std::runtime_error("download failed");
        ++finished;
    }
    std::vector<QStringList> requests;
    int finished = 0;
    bool fails = false;
};

class ProductRepositoryTest : public test::RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        configRepo = makeConfig();
        // Requests carry the enrolled device of the fixture's configuration.
        getIt().replaceInstance<DeviceConfigSource>(config);
        enrolDevice();
        repo = std::make_shared<ProductRepository>(
            std::make_shared<ProductLocalService>(db),
            std::make_shared<ProductApiService>(std::make_shared<DioClient>()),
            std::make_shared<BranchesLocalService>(db), download);
    }
    size_t productsInCloud() { return server.tenant().products.size(); }

    std::shared_ptr<ConfigRepository> configRepo;
    std::shared_ptr<FakeDownload> download = std::make_shared<FakeDownload>();
    std::shared_ptr<ProductRepository> repo;
    const ProductFormData form = [] {
        ProductFormData data;
        data.nameAr = QStringLiteral("شاي");
        data.nameEn = QStringLiteral("Tea");
        return data;
    }();
};

TEST_F(ProductRepositoryTest, FormListsHoldTheSignedInEmployeesActiveBranches) {
    // The cloud's answer now lacks this list; brands must come back empty without spoiling the
    // other lists.
    server.tenant().productLists.erase("brands");
    // Only branch 1 passes both conditions for employee 4: branch 2 is theirs but inactive, and
    // branch 3 is active but belongs to employee 5.
    sql(
        QStringLiteral("INSERT INTO branches (id, name, active) VALUES (1, 'Main', 1), "
                       "(2, 'Closed', 0), (3, 'Other employee', 1)"));
    sql(
        QStringLiteral("INSERT INTO branch_employees (branch_id, employee_id) VALUES "
                       "(1, 4), (2, 4), (3, 5)"));

    // Nobody signed in: no branches, but the lists load.
    ProductFormLists lists = test::await(repo->fetchFormLists());
    EXPECT_TRUE(lists.branches.isEmpty());
    EXPECT_EQ(lists.categories.size(), 3);
    EXPECT_TRUE(lists.brands.isEmpty());
    EXPECT_EQ(lists.unitMeasures.size(), 2);

    // The same repository is asked again, so the signed-in employee has to be read at each fetch
    // and not once at construction.
    test::await(configRepo->update({.userLoggedInId = 4}));
    lists = test::await(repo->fetchFormLists());
    EXPECT_EQ(lists.branches, (QList<LabelValue>{{QStringLiteral("Main"), 1}}));
}

TEST_F(ProductRepositoryTest, ReadsPassTheCloudsAnswersOn) {
    test::await(repo->fetchDefaults());
    test::await(repo->fetchDefaults(5));
    const auto sent = server.requestsTo("GET", QStringLiteral("/mobile/product/defaults"));
    ASSERT_EQ(sent.size(), 2u);
    // Without an id the parameter is left out altogether, not sent empty.
    EXPECT_TRUE(sent[0].query.isEmpty());
    EXPECT_EQ(sent[1].queryValue(QStringLiteral("exclude_id")), QStringLiteral("5"));

    const Json product = test::await(repo->fetchProductForEdit(1));
    EXPECT_EQ(product["name_en"], "Coffee");
    const auto barcode = test::await(repo->generateBarcode(1));
    ASSERT_TRUE(barcode);
    EXPECT_LE(barcode->size(), 9);
    EXPECT_TRUE(test::await(repo->generateSku()));

    // The local side reads the empty tables.
    EXPECT_EQ(test::await(repo->getProductsCount(QString())), 0);
    EXPECT_TRUE(test::await(repo->getProducts(1, QString())).isEmpty());
    // A product that is not stored locally is nullopt, not an error.
    EXPECT_EQ(test::await(repo->getProductLocally(1)), std::nullopt);
}

TEST_F(ProductRepositoryTest, SavesCompleteWhenTheCloudAcceptedAndTheReloadIsItsOwnStep) {
    const qint64 id = test::await(repo->createProduct(form));
    // The tenant starts with one product, so a count of two means that the cloud stored the new
    // one.
    EXPECT_EQ(productsInCloud(), 2u);
    // The products are ordered by id, so the last key is the newest product.
    EXPECT_EQ(id, server.tenant().products.rbegin()->first);

    test::await(repo->updateProduct(1, form));
    EXPECT_EQ(server.tenant().products[1]["name_en"], "Tea");
    // Neither save may start a download by itself.
    EXPECT_TRUE(download->requests.empty());

    test::await(repo->syncProductsAfterSave());
    EXPECT_EQ(download->finished, 1);
    // One request names both tables, and the comparison also fixes their order: products before
    // their variables.
    for (const QStringList& tables : download->requests) {
        EXPECT_EQ(tables,
                  (QStringList{QStringLiteral("products"), QStringLiteral("product_variables")}));
    }
}

TEST_F(ProductRepositoryTest, ACreateAnswerWithoutAnIdGivesZero) {
    server.addFault(FaultRule::answer("POST", QStringLiteral("/mobile/product/create"), 200,
                                      R"({"data":{"name":"x"}})"));
    // The save was accepted, so a missing id is no error. Callers must not take 0 for a failed
    // save, nor use it as a product's id.
    EXPECT_EQ(test::await(repo->createProduct(form)), 0);
}

TEST_F(ProductRepositoryTest, ARefusalDoesNotReload) {
    server.addFault(FaultRule::answer("POST", QStringLiteral("/mobile/product/create"), 422,
                                      R"({"message":"m"})"));
    // The cloud's own message has to reach the caller unchanged.
    EXPECT_EQ(test::failureText(repo->createProduct(form)), QStringLiteral("m"));
    // No fault rule applies here: the fake cloud refuses 42 because it has no such product.
    EXPECT_EQ(test::failureText(repo->updateProduct(42, form)),
              QStringLiteral("Product not found"));
    EXPECT_TRUE(download->requests.empty());
}

TEST_F(ProductRepositoryTest, AFailedReloadLeavesTheAcceptedSaveDone) {
    download->fails = true;
    // The download is set to fail, yet the save succeeds because it never touches the download.
    EXPECT_NO_THROW(test::await(repo->createProduct(form)));
    EXPECT_EQ(productsInCloud(), 2u);
    // The reload's error goes to the caller, who can then report it apart from the save.
    EXPECT_THROW(test::await(repo->syncProductsAfterSave()), std::runtime_error);
    // One request in all: the create asked for none, and the failed reload was not tried again.
    EXPECT_EQ(download->requests.size(), 1u);
}

}  // namespace
