/*
 * Drives the product form and product list cubits against a fake cloud server and a local
 * database, and checks their states, toasts, stored rows and sent requests. A form test loads a
 * form, edits a copy of its data, hands that back with updateForm and submits it; the outcome is
 * then read from the server's recorded requests and tenant data. List tests seed the local
 * catalogue and page or search through a repository whose reads can be held or made to fail.
 * Server faults have to be in place before the call they should answer, and a signal spy counts
 * only the changes made after it is created. The last fixture swaps the counted download for a
 * real sync repository, so a save runs through to the local tables.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/data/api/exceptions.h"
#include "app/presentation/products/controller/product_form_cubit.h"
#include "app/presentation/products/controller/products_cubit.h"
#include "app/repository/sync_repository.h"
#include "app/services/api/sync_api_service.h"
#include "app/services/local/price_type_local_service.h"
#include "app/services/local/product_search_index.h"
#include "app/services/sync/post_sync_operations.h"
#include "products_fixture.h"

namespace products_test {
namespace {

// The lambda is itself a coroutine, so its capture lives in the closure and not in the coroutine
// frame. The value is read before any suspension, so the task does not need the closure after it
// has started.
ReachabilityProbe probeSaying(bool online) {
    return [online]() -> QCoro::Task<bool> { co_return online; };
}

// A form the cloud accepts: names, codes, category, unit and one priced row
// in branches 1 and 2.
ProductFormData completed(ProductFormData form) {
    form.nameAr = QStringLiteral("شاي أخضر");
    form.nameEn = QStringLiteral("Green tea");
    form.sku = QStringLiteral("SKU-777");
    form.barcode = QStringLiteral("123456789");
    form.category = LabelValue{QStringLiteral("Drinks"), 1};
    form.unit = LabelValue{QStringLiteral("Piece"), 1};
    // Only the first row of the first variant is filled, so the form passed in must already have
    // one, as it does after initForCreate. The branches are not set here either: they stay as the
    // load put them. The parameter is a copy, so nothing changes in a cubit until the result goes
    // to updateForm.
    ProductFormQuantity& row = form.variants[0].quantities[0];
    row.stockQuantity = QStringLiteral("12");
    // Prices are keyed by the price type's id as decimal text, so types 1 and 2 give the keys "1"
    // and "2". Each type the tenant has gets a price, which keeps the form valid if the tenant's
    // types change.
    for (const TenantPriceTypeItem& type : form.tenantPriceTypes) {
        row.prices.insert(QString::number(type.id), Num(10));
    }
    return form;
}

class ProductFormTest : public ProductsTest {
protected:
    std::shared_ptr<ProductFormCubit> newForm() { return std::make_shared<ProductFormCubit>(repo); }
    // Picks saves out of the recorded traffic by method and path prefix, which covers both create
    // and update/{id}. The method check matters because the defaults, lists and code generation
    // calls share the prefix but are GETs. The result counts from the last clearRequests, so a
    // test with several saves has to clear in between.
    std::vector<fake_cloud::Request> saves() const {
        std::vector<fake_cloud::Request> out;
        for (const auto& request : server.requests()) {
            if (request.method == "POST" &&
                request.path.startsWith(QStringLiteral("/mobile/product/")))
                out.push_back(request);
        }
        return out;
    }
    ToastLog toasts;
};

TEST_F(ProductFormTest, ANewProductStartsInTheEmployeesActiveBranchesWithoutExcludeId) {
    auto form = newForm();
    test::await(form->initForCreate());
    ASSERT_TRUE(form->is<ProductFormReady>());
    EXPECT_EQ(form->productId(), std::nullopt);
    // Both active branches sit in one variant. A save later splits them into one variable per
    // branch.
    EXPECT_EQ(form->formData().variants[0].branches,
              (QList<LabelValue>{{QStringLiteral("Main"), 1}, {QStringLiteral("North"), 2}}));
    EXPECT_TRUE(form->productTaxEnabled());
    EXPECT_FALSE(form->tobaccoTaxEnabled());
    EXPECT_EQ(form->lists().categories.size(), 3);
    EXPECT_FALSE(form->formData().tenantPriceTypes.isEmpty());
    const auto defaults = server.requestsTo("GET", QStringLiteral("/mobile/product/defaults"));
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_TRUE(defaults[0].query.isEmpty());
    test::await(form->generateSku());
    // The last recorded request is the SKU call just awaited. Its empty query shows that a product
    // without an id sends no exclude_id, neither here nor for the defaults above.
    EXPECT_TRUE(server.requests().back().query.isEmpty());
}

TEST_F(ProductFormTest, EditingAsksForTheProductAndExcludesItFromCodes) {
    server.tenant().products[42] = Json::parse(R"({"id":42,"name_ar":"قهوة","name_en":"Coffee",
        "is_taxable":true,"tax":15,"category":{"id":2,"name_en":"Sweets"},
        "variables":[{"branch_id":1,"stock_quantity":3},{"branch_id":2,"stock_quantity":4}]})");
    // This has to be set before initForEdit, because the form reads the defaults while loading.
    // The product itself arrives taxable at 15, so the false and 0 expected below can only come
    // from the tenant's setting.
    server.tenant().productDefaults["enable_product_tax"] = false;
    auto form = newForm();
    test::await(form->initForEdit(42));
    ASSERT_TRUE(form->is<ProductFormReady>());
    EXPECT_EQ(form->productId(), 42);
    EXPECT_EQ(form->formData().nameEn, QStringLiteral("Coffee"));
    EXPECT_EQ(form->formData().variants.size(), 2);
    // Product tax is off for the tenant: the next save sends it cleared.
    EXPECT_FALSE(form->formData().isTaxable);
    EXPECT_EQ(form->formData().tax, Num(0));

    test::await(form->generateSku());
    test::await(form->generateBarcode());
    // Still one fetch after two generated codes: generating a code does not load the product
    // again, which could overwrite unsaved edits.
    EXPECT_EQ(server.requestsTo("GET", QStringLiteral("/mobile/product/get/42")).size(), 1u);
    for (const QString& path : {QStringLiteral("/mobile/product/defaults"),
                                QStringLiteral("/mobile/product/generate-sku"),
                                QStringLiteral("/mobile/product/generate-barcode")}) {
        const auto sent = server.requestsTo("GET", path);
        ASSERT_EQ(sent.size(), 1u) << path.toStdString();
        EXPECT_EQ(sent[0].queryValue(QStringLiteral("exclude_id")), QStringLiteral("42"));
    }
}

// Every product the cloud's download lists, seeded ones too, opens in the
// form; an edit saved there is what the next opening shows.
TEST_F(ProductFormTest, EveryListedProductOpensAndAnEditRoundTrips) {
    server.tenant().seedProducts(2);
    // The ids are collected before the first save, so the loop does not walk the tenant's table
    // while submits may be changing it.
    std::vector<qint64> ids;
    for (const Json& row : server.tenant().masterTables["products"])
        ids.push_back(row["id"].get<qint64>());
    ASSERT_GE(ids.size(), 24u);
    for (const qint64 id : ids) {
        SCOPED_TRACE(id);
        auto form = newForm();
        test::await(form->initForEdit(id));
        // Reading the error state first puts the load's own message in the test output. The plain
        // state check below would only say that the form is not ready.
        if (const auto* error = std::get_if<ProductFormError>(&form->state()))
            FAIL() << error->message.toStdString();
        ASSERT_TRUE(form->is<ProductFormReady>());
        ProductFormData data = form->formData();
        EXPECT_FALSE(data.nameAr.isEmpty());
        // What a user completes before saving where the product lacks it: a
        // barcode, and a branch, a stock and prices for a product without
        // variables.
        data.nameEn = QStringLiteral("Edited %1").arg(id);
        // The barcode is built from the id so that no two products share one: id 42 gets "7742".
        if (data.barcode.isEmpty()) data.barcode = QStringLiteral("77%1").arg(id);
        for (ProductFormVariant& variant : data.variants) {
            if (variant.branches.isEmpty()) variant.branches = {{QStringLiteral("Main"), 1}};
            for (ProductFormQuantity& row : variant.quantities) {
                if (row.stockQuantity.isEmpty()) row.stockQuantity = QStringLiteral("0");
                // Only missing prices are filled in. Those the cloud sent stay as they were, so
                // the save also exercises a product's real prices.
                for (const TenantPriceTypeItem& type : data.tenantPriceTypes)
                    if (!row.prices.contains(QString::number(type.id)))
                        row.prices.insert(QString::number(type.id), Num(5));
            }
        }
        form->updateForm(data);
        ASSERT_TRUE(test::await(form->submit()))
            << (toasts.shown.empty() ? std::string() : toasts.shown.back().second.toStdString());

        // A new cubit has none of the edited data in memory, so the values compared below must
        // have come back from the cloud.
        auto again = newForm();
        test::await(again->initForEdit(id));
        ASSERT_TRUE(again->is<ProductFormReady>());
        EXPECT_EQ(again->formData().nameEn, QStringLiteral("Edited %1").arg(id));
        EXPECT_EQ(again->formData().nameAr, data.nameAr);
        EXPECT_EQ(again->formData().variants.size(), data.variants.size());
    }
}

TEST_F(ProductFormTest, ALoadFailureEndsInAnErrorWithItsText) {
    // The path is a template, so it answers the request for product 5. The body carries no
    // message, which is why the form falls back to its own text.
    server.addFault(FaultRule::answer("GET", QStringLiteral("/mobile/product/get/{id}"), 404,
                                      R"({"nothing":1})"));
    auto form = newForm();
    test::await(form->initForEdit(5));
    ASSERT_TRUE(form->is<ProductFormError>());
    EXPECT_EQ(std::get<ProductFormError>(form->state()).message,
              QStringLiteral("Failed to fetch product"));
}

TEST_F(ProductFormTest, AGeneratedCodeLandsInTheCurrentFormAndIsKeptWhole) {
    auto form = newForm();
    test::await(form->initForCreate());
    server.addFault(FaultRule::answer("GET", QStringLiteral("/mobile/product/generate-barcode"),
                                      200, R"({"data":{"barcode":"6291041500213"}})"));
    // The request is started but not awaited, so the name is edited while the answer is still on
    // its way. The barcode must go into the form as it is then; writing back a copy taken at the
    // start would lose the new name. The code 6291041500213 is also too large for 32 bits, so a
    // narrow conversion would show here.
    auto pending = form->generateBarcode();
    ProductFormData edited = form->formData();
    edited.nameAr = QStringLiteral("قهوة");
    form->updateForm(edited);
    test::await(std::move(pending));
    EXPECT_EQ(form->formData().barcode, QStringLiteral("6291041500213"));
    EXPECT_EQ(form->formData().nameAr, QStringLiteral("قهوة"));
}

TEST_F(ProductFormTest, AGenerateRefusalShowsItsMessageAndChangesNothing) {
    auto form = newForm();
    test::await(form->initForCreate());
    const ProductFormData before = form->formData();
    // Created after the load, so the load's own changes are not counted. Zero at the end means
    // that a refusal does not even announce an unchanged form.
    QSignalSpy changed(form.get(), &Cubit::changed);
    server.addFault(
        FaultRule::answer("GET", QStringLiteral("/mobile/product/generate-sku"), 500, R"({})"));
    // This refusal carries a message, yet the toast expected below is the fixed text: code
    // generation does not show the cloud's wording, while a refused create does.
    server.addFault(FaultRule::answer("GET", QStringLiteral("/mobile/product/generate-barcode"),
                                      422, R"({"message":"no"})"));
    test::await(form->generateSku());
    test::await(form->generateBarcode());
    ASSERT_EQ(toasts.shown.size(), 2u);
    EXPECT_EQ(toasts.shown[0].second, QStringLiteral("Could not generate SKU"));
    EXPECT_EQ(toasts.shown[1].second, QStringLiteral("Could not generate barcode"));
    EXPECT_EQ(form->formData(), before);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ProductFormTest, AnInvalidFormShowsOnlyTheFirstMessageAndSendsNothing) {
    auto form = newForm();
    test::await(form->initForCreate());
    // The new form lacks more than its Arabic name, but a single toast is expected, for the first
    // failed check. The state stays ready, so the user can go on editing.
    EXPECT_FALSE(test::await(form->submit()));
    ASSERT_EQ(toasts.shown.size(), 1u);
    EXPECT_EQ(toasts.shown[0],
              std::make_pair(ToastKind::error, QStringLiteral("Arabic product name is required")));
    EXPECT_TRUE(saves().empty());
    EXPECT_TRUE(form->is<ProductFormReady>());
}

// A price or a stock quantity below 0 names its variant and row and sends
// nothing; 0 goes through.
TEST_F(ProductFormTest, APriceOrStockBelowZeroIsRefusedWithItsRow) {
    const QString refused =
        QStringLiteral("Prices and stock quantity cannot be below 0 (Variant 1, Quantity 1)");
    // Each case spoils one value of a form that is otherwise complete, so the refusal can only
    // come from that value. -0.01 checks that a small negative is not rounded to 0 before the
    // comparison.
    const struct {
        const char* what;
        std::function<void(ProductFormQuantity&)> set;
    } cases[] = {
        {"purchase price -5", [](ProductFormQuantity& r) { r.purchasePrice = Num(-5); }},
        {"min sale price -1", [](ProductFormQuantity& r) { r.minSalePrice = Num(-1.0); }},
        {"a price type's -0.01",
         [](ProductFormQuantity& r) {
             // The guard avoids calling first() on an empty map, but it would also leave the form
             // valid. The assertion that prices is not empty, made before the case runs, keeps
             // this case from testing nothing.
             if (!r.prices.isEmpty()) r.prices.first() = Num(-0.01);
         }},
        {"stock -3", [](ProductFormQuantity& r) { r.stockQuantity = QStringLiteral("-3"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The toast log lives as long as the test, so it is emptied for each case. The requests
        // need no clearing, since none of these cases may send a save.
        toasts.shown.clear();
        auto form = newForm();
        test::await(form->initForCreate());
        ProductFormData data = completed(form->formData());
        ASSERT_FALSE(data.variants[0].quantities[0].prices.isEmpty());
        c.set(data.variants[0].quantities[0]);
        form->updateForm(data);
        EXPECT_FALSE(test::await(form->submit()));
        ASSERT_EQ(toasts.shown.size(), 1u);
        EXPECT_EQ(toasts.shown[0], std::make_pair(ToastKind::error, refused));
        EXPECT_TRUE(saves().empty());
    }
    auto form = newForm();
    test::await(form->initForCreate());
    ProductFormData data = completed(form->formData());
    ProductFormQuantity& row = data.variants[0].quantities[0];
    row.purchasePrice = Num(0);
    row.minSalePrice = Num(0);
    row.stockQuantity = QStringLiteral("0");
    // Iterating the map yields its values by reference, so this sets the price of each type in
    // place. Together with the fields above, the row sits exactly on the limit, where a check
    // written as "0 or below" would fail.
    for (Num& price : row.prices) price = Num(0);
    form->updateForm(data);
    EXPECT_TRUE(test::await(form->submit()));
    ASSERT_EQ(saves().size(), 1u);
}

// A product sold past its stock comes with a stock below 0. Left as the cloud
// gave it, the stock goes back as it was; what the user types below 0 (a
// price, another stock, a new row's stock) is still refused.
TEST_F(ProductFormTest, AStockBelowZeroFromTheCloudSavesWhileATypedOneIsRefused) {
    const Json soldPastItsStock = Json::parse(R"({"id":42,"name_ar":"قهوة","name_en":"Coffee",
        "sku":"SKU-42","barcode":"420042","category":{"id":1,"name_en":"Drinks"},
        "unit_measure":{"id":1,"name_en":"Piece"},
        "variables":[{"branch_id":1,"stock_quantity":-3,"purchase_price":4,
                      "prices":[{"tenant_price_type_id":1,"price":10}]}]})");
    const QString refused =
        QStringLiteral("Prices and stock quantity cannot be below 0 (Variant 1, Quantity 1)");
    const struct {
        const char* what;
        std::function<void(ProductFormData&)> edit;
        // Holds the expected number as JSON text, because -3 and -3.0 compare equal as JSON
        // numbers. The text shows that a stock typed again as -3.0 counts as unchanged but is sent
        // as typed.
        const char* sentStock;  // nullptr: refused
    } cases[] = {
        {"renamed", [](ProductFormData& d) { d.nameEn = QStringLiteral("Dark coffee"); }, "-3"},
        {"stock typed again as -3.0",
         [](ProductFormData& d) {
             d.variants[0].quantities[0].stockQuantity = QStringLiteral("-3.0");
         },
         "-3.0"},
        {"purchase price typed -5",
         [](ProductFormData& d) { d.variants[0].quantities[0].purchasePrice = Num(-5); }, nullptr},
        {"stock typed -4",
         [](ProductFormData& d) {
             d.variants[0].quantities[0].stockQuantity = QStringLiteral("-4");
         },
         nullptr},
        {"the row copied with its -3",
         [](ProductFormData& d) {
             // The copy differs from the loaded row only in its ids and still holds -3. Its
             // refusal shows that the exemption belongs to the row the cloud sent and not to the
             // value, so a duplicated row gets no negative stock of its own.
             ProductFormVariant copy = d.variants[0];
             copy.id = newFormId();
             copy.quantities[0].id = newFormId();
             d.variants = {copy};
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        toasts.shown.clear();
        // An accepted case changes the stored product, so it is put back before each load. The
        // requests are cleared as well, so that saves() holds only what this case sent.
        server.tenant().products[42] = soldPastItsStock;
        server.clearRequests();
        auto form = newForm();
        test::await(form->initForEdit(42));
        ASSERT_TRUE(form->is<ProductFormReady>());
        ASSERT_EQ(form->formData().variants[0].quantities[0].stockQuantity, QStringLiteral("-3"));
        ProductFormData data = form->formData();
        c.edit(data);
        form->updateForm(data);
        EXPECT_EQ(test::await(form->submit()), c.sentStock != nullptr);
        if (!c.sentStock) {
            ASSERT_EQ(toasts.shown.size(), 1u);
            EXPECT_EQ(toasts.shown[0], std::make_pair(ToastKind::error, refused));
            EXPECT_TRUE(saves().empty());
            continue;
        }
        const auto sent = saves();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].path, QStringLiteral("/mobile/product/update/42"));
        ASSERT_TRUE(sent[0].json);
        const Json& variables = (*sent[0].json)["variables"];
        ASSERT_EQ(variables.size(), 1u);
        EXPECT_EQ(variables[0]["stock_quantity"].dump(), c.sentStock);
        EXPECT_TRUE(form->is<ProductFormSuccess>());
    }
}

TEST_F(ProductFormTest, ARefusedCreateKeepsEveryValue) {
    auto form = newForm();
    test::await(form->initForCreate());
    form->updateForm(completed(form->formData()));
    const ProductFormData before = form->formData();
    // Each fault answers once, in the order added: the first submit gets an id without a message,
    // the second a message without data. Both come with status 201 and are still refused, so the
    // status alone does not make a save succeed. Only the second toast has the cloud's text to
    // show.
    server.addFault(FaultRule::answer("POST", QStringLiteral("/mobile/product/create"), 201,
                                      R"({"data":{"id":9}})", "application/json", 1));
    server.addFault(FaultRule::answer("POST", QStringLiteral("/mobile/product/create"), 201,
                                      R"({"message":"SKU taken"})", "application/json", 1));
    EXPECT_FALSE(test::await(form->submit()));
    EXPECT_FALSE(test::await(form->submit()));
    ASSERT_EQ(toasts.shown.size(), 2u);
    EXPECT_EQ(toasts.shown[0].second, QStringLiteral("Failed to create product"));
    EXPECT_EQ(toasts.shown[1].second, QStringLiteral("SKU taken"));
    EXPECT_TRUE(form->is<ProductFormReady>());
    EXPECT_EQ(form->formData(), before);
    // A refused save must not start a download, and the tenant still holds just the one product it
    // began with.
    EXPECT_EQ(download->calls, 0);
    EXPECT_EQ(server.tenant().products.size(), 1u);
}

TEST_F(ProductFormTest, ASaveTheCloudKeptIsDoneEvenWhenTheDownloadFails) {
    auto form = newForm();
    test::await(form->initForCreate());
    form->updateForm(completed(form->formData()));
    // Makes the next download fail, after the cloud has already accepted the product. The save
    // must still count as done: reporting a failure would invite the user to send the product a
    // second time.
    download->failures = 1;
    // The task is kept and not awaited, so the submitting state can be seen and a second submit
    // tried while the first runs. That second submit returns false without a toast: the two toasts
    // below both belong to the first.
    auto saving = form->submit();
    EXPECT_TRUE(form->is<ProductFormSubmitting>());
    // A second press while the first runs is refused.
    EXPECT_FALSE(test::await(form->submit()));
    EXPECT_TRUE(test::await(std::move(saving)));

    ASSERT_EQ(toasts.shown.size(), 2u);
    EXPECT_EQ(toasts.shown[0],
              std::make_pair(ToastKind::success, QStringLiteral("Product saved successfully")));
    EXPECT_EQ(toasts.shown[1],
              std::make_pair(ToastKind::warning,
                             QStringLiteral("Failed to update. Please try again later.")));
    EXPECT_TRUE(form->is<ProductFormSuccess>());
    ASSERT_EQ(saves().size(), 1u);
    ASSERT_EQ(server.tenant().products.size(), 2u);
    // The map is ordered by id, so its last entry is the product just created and not the one the
    // tenant started with.
    const qint64 created = server.tenant().products.rbegin()->first;

    // The next download brings the product.
    test::await(repo->syncProductsAfterSave());
    const Rows rows = test::await(db->query(
        QStringLiteral("SELECT id, name_ar, sku FROM products ORDER BY id DESC LIMIT 1")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], created);
    EXPECT_EQ(rows[0]["name_ar"], "شاي أخضر");
    EXPECT_EQ(rows[0]["sku"], "SKU-777");
}

TEST_F(ProductFormTest, TheSavedBodyCarriesTheFormsVariablesAndPriceTypesInOrder) {
    auto form = newForm();
    test::await(form->initForCreate());
    form->updateForm(completed(form->formData()));
    EXPECT_TRUE(test::await(form->submit()));
    EXPECT_EQ(download->calls, 1);
    const auto sent = saves();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].json);
    const Json& body = *sent[0].json;
    EXPECT_EQ(body.begin().key(), "name_ar");
    // One variant in branches 1 and 2 becomes two variables, one for each branch.
    EXPECT_EQ(body["variables"].size(), 2u);
    Json typeIds = Json::array();
    for (const Json& price : body["variables"][0]["prices"]) {
        typeIds.push_back(price["tenant_price_type_id"]);
    }
    // Comparing the dumped text checks order and type at once: the price type ids go out as
    // strings, in the order of the form's types. The stock goes the other way, from the text "12"
    // to the number 12.
    EXPECT_EQ(typeIds.dump(), R"(["1","2"])");
    EXPECT_EQ(body["variables"][0]["stock_quantity"], 12);
}

TEST_F(ProductFormTest, AClosedFormDropsLateAnswers) {
    // The delay keeps the load unfinished while the form is closed. The spy exists before the load
    // starts, so its count of 1 is the change to loading; the late answer must not add another.
    server.addFault(FaultRule::delay("GET", QStringLiteral("/mobile/product/lists"), 50));
    auto form = newForm();
    QSignalSpy changed(form.get(), &Cubit::changed);
    auto loading = form->initForCreate();
    EXPECT_EQ(changed.count(), 1);
    form->close();
    test::await(std::move(loading));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(form->is<ProductFormLoading>());
}

class ProductsListTest : public ProductsTest {
protected:
    std::shared_ptr<ProductsCubit> newList(bool online = true) {
        return std::make_shared<ProductsCubit>(repo, probeSaying(online));
    }
    ToastLog toasts;
};

// The 45 products load as 20, 20 and 5. A fourth call finds nothing more and must neither announce
// a change nor raise the page above 3.
TEST_F(ProductsListTest, PagesOfTwentyNewestFirstUntilAllAreLoaded) {
    seedCatalogue(45);
    auto list = newList();
    test::await(list->init());
    EXPECT_TRUE(list->is<ProductsLoaded>());
    EXPECT_EQ(list->items().size(), 20);
    EXPECT_EQ(list->total(), 45);
    EXPECT_TRUE(list->hasMore());
    EXPECT_GT(list->items()[0].product.id, list->items()[19].product.id);
    test::await(list->loadNextPage());
    EXPECT_EQ(list->items().size(), 40);
    test::await(list->loadNextPage());
    EXPECT_EQ(list->items().size(), 45);
    EXPECT_FALSE(list->hasMore());
    QSignalSpy changed(list.get(), &Cubit::changed);
    test::await(list->loadNextPage());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(list->page(), 3);
}

// The list's first search finds the search index made: opening the list
// makes it in the background after the first page.
TEST_F(ProductsListTest, OpeningTheListMakesTheSearchIndexBeforeAnySearch) {
    seedCatalogue(5);
    // Asks the database afresh on each poll. The index is made in the background, so it may not be
    // ready when init returns, and a single check would depend on timing.
    const auto indexed = [this] {
        return test::await(db->run([](Tx& tx) { return ProductSearchIndex::isCurrent(tx); }));
    };
    auto list = newList();
    test::await(list->init());
    EXPECT_TRUE(list->is<ProductsLoaded>());
    EXPECT_TRUE(test::waitUntil(indexed));
}

TEST_F(ProductsListTest, ASearchReloadsFromTheFirstPageAndStaleAnswersAreDropped) {
    seedCatalogue(30);
    auto list = newList();
    test::await(list->init());
    test::await(list->loadNextPage());
    // Two pages are loaded before this search, so page 1 afterwards shows that paging was reset.
    // The spaces around the text are dropped before it is stored and matched.
    test::await(list->search(QStringLiteral("  Product 2  ")));
    EXPECT_EQ(list->query(), QStringLiteral("Product 2"));
    EXPECT_EQ(list->page(), 1);
    EXPECT_EQ(list->total(), 11);  // 2 and 20..29

    // A read for this text waits at the gate while others pass, so the older search can be made to
    // answer after the newer one. Its answer must then be dropped: taking it would show products
    // for "Product 1" under the query "Product 3".
    repo->heldSearch = QStringLiteral("Product 1");
    auto older = list->search(QStringLiteral("Product 1"));
    test::await(list->search(QStringLiteral("Product 3")));
    ASSERT_EQ(list->items().size(), 3);  // 3, 30 and 31: ids start after the form product
    QSignalSpy changed(list.get(), &Cubit::changed);
    repo->gate.finish();
    test::await(std::move(older));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(list->query(), QStringLiteral("Product 3"));
    for (const auto& item : list->items()) {
        EXPECT_TRUE(item.product.nameEn.startsWith(QStringLiteral("Product 3")));
    }
    test::await(list->search(QString()));
    EXPECT_EQ(list->total(), 30);
}

TEST_F(ProductsListTest, NoNextPageWhileAResetLoadRuns) {
    seedCatalogue(25);
    auto list = newList();
    test::await(list->init());
    // Holds the read of the list without a search, so the second init stays in its loading state.
    // With 25 products a second page does exist, so loadNextPage does nothing because of the
    // running reset and not for lack of rows. Otherwise the second page could be added to a list
    // about to be replaced.
    repo->heldSearch = QString();
    auto reset = list->init();
    EXPECT_TRUE(list->is<ProductsLoading>());
    test::await(list->loadNextPage());
    EXPECT_TRUE(list->is<ProductsLoading>());
    repo->gate.finish();
    test::await(std::move(reset));
    EXPECT_EQ(list->items().size(), 20);
    EXPECT_EQ(list->page(), 1);
}

TEST_F(ProductsListTest, AFailedReadIsAnErrorWithoutAToastAndKeepsTheItems) {
    seedCatalogue(25);
    auto list = newList();
    test::await(list->init());
    repo->failReads = true;
    test::await(list->loadNextPage());
    EXPECT_TRUE(list->is<ProductsError>());
    EXPECT_EQ(list->items().size(), 20);
    EXPECT_TRUE(toasts.shown.empty());
    repo->failReads = false;
    // The retry brings the missing 5 products, 20 + 5 = 25. The failed read therefore did not
    // advance the page, or these rows would have been skipped.
    test::await(list->loadNextPage());
    EXPECT_EQ(list->items().size(), 25);
}

TEST_F(ProductsListTest, OpeningTheFormOfflineShowsTheToast) {
    // The temporary cubit lives until the end of the full expression, which includes the await, so
    // it outlasts its own task.
    EXPECT_TRUE(test::await(newList(true)->ensureOnlineForEdit()));
    EXPECT_TRUE(toasts.shown.empty());
    EXPECT_FALSE(test::await(newList(false)->ensureOnlineForEdit()));
    ASSERT_EQ(toasts.shown.size(), 1u);
    EXPECT_EQ(toasts.shown[0],
              std::make_pair(ToastKind::error, QStringLiteral("No internet connection")));
}

TEST_F(ProductsListTest, AClosedListDropsItsAnswer) {
    seedCatalogue(3);
    auto list = newList();
    repo->heldSearch = QString();
    auto loading = list->init();
    // The spy is created after init has begun, so the change to loading is not counted. The held
    // answer, released after close, must leave both the count and the items at zero.
    QSignalSpy changed(list.get(), &Cubit::changed);
    list->close();
    repo->gate.finish();
    test::await(std::move(loading));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(list->items().isEmpty());
}

}  // namespace
}  // namespace products_test

namespace products_test {
namespace {

// The same save with the program's own download behind the repository.
class ProductFormWithDownloadTest : public ProductsTest {
protected:
    void SetUp() override {
        // The base goes first because the lines below use its database and configuration. The
        // repository it made is then replaced by one that shares that database but downloads
        // through a real SyncRepository.
        ProductsTest::SetUp();
        SyncRepository::Services services;
        services.db = db;
        services.api = std::make_shared<SyncApiService>(std::make_shared<DioClient>(fastOptions()));
        services.config = configRepo;
        services.postSync = std::make_shared<PostSyncOperations>(configRepo);
        sync = std::make_shared<SyncRepository>(std::move(services));
        repo = std::make_shared<GatedProductRepository>(
            std::make_shared<ProductLocalService>(db),
            std::make_shared<ProductApiService>(std::make_shared<DioClient>()),
            std::make_shared<BranchesLocalService>(db), sync);
    }
    void TearDown() override {
        // The repository holds the sync object, so it is released first. Both go before the base
        // teardown because they share the fixture's database.
        repo.reset();
        sync.reset();
        ProductsTest::TearDown();
    }
    std::shared_ptr<SyncRepository> sync;
    ToastLog toasts;
};

TEST_F(ProductFormWithDownloadTest, AFailedDownloadAfterAnAcceptedCreateIsOnlyAWarning) {
    auto form = std::make_shared<ProductFormCubit>(repo);
    test::await(form->initForCreate());
    form->updateForm(completed(form->formData()));
    // Added after the form has loaded, so only the download that follows the save meets it. It
    // stays active until clearFaults, which is why the faults are cleared before the second
    // download.
    server.addFault(FaultRule::answer("GET", QStringLiteral("/mobile/get-pagination"), 500, "{}"));
    EXPECT_TRUE(test::await(form->submit()));
    ASSERT_EQ(toasts.shown.size(), 2u);
    EXPECT_EQ(toasts.shown[0].first, ToastKind::success);
    EXPECT_EQ(toasts.shown[1],
              std::make_pair(ToastKind::warning,
                             QStringLiteral("Failed to update. Please try again later.")));
    EXPECT_TRUE(form->is<ProductFormSuccess>());
    EXPECT_EQ(server.tenant().products.size(), 2u);
    EXPECT_FALSE(test::await(form->submit())) << "a closed save is not sent again";

    server.clearFaults();
    test::await(repo->syncProductsAfterSave());
    // The newest row is read from the local table, which shows that the later download stored the
    // product although the first one failed.
    const Rows rows = test::await(
        db->query(QStringLiteral("SELECT name_ar, sku FROM products ORDER BY id DESC LIMIT 1")));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name_ar"], "شاي أخضر");
    EXPECT_EQ(rows[0]["sku"], "SKU-777");
}

}  // namespace
}  // namespace products_test
