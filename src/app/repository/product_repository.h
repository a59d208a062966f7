#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/product_list_item_model.h"
#include "app/models/product_model.h"
#include "app/repository/product_form_transform.h"
#include "helper/json.h"

class BranchesLocalService;
class MasterDataDownload;
class ProductApiService;
class ProductLocalService;

// What the product screens call: browsing reads the local tables, the form
// works online and reloads the products once a save went through.
class ProductRepository {
public:
    ProductRepository(std::shared_ptr<ProductLocalService> products,
                      std::shared_ptr<ProductApiService> api,
                      std::shared_ptr<BranchesLocalService> branches,
                      std::shared_ptr<MasterDataDownload> download);

    virtual ~ProductRepository() = default;

    // Virtual so that tests can hold an answer back.
    virtual QCoro::Task<QList<ProductListItemModel>> getProducts(int page, QString search);
    virtual QCoro::Task<qint64> getProductsCount(QString search);
    virtual QCoro::Task<std::optional<ProductModel>> getProductLocally(qint64 productId);
    // Makes the products' search copy aside, so that the list's first search
    // does not wait for it; a failure is logged.
    QCoro::Task<> prepareSearch();

    // The lists of the cloud plus the signed-in employee's active branches
    // (none with nobody signed in).
    QCoro::Task<ProductFormLists> fetchFormLists();
    QCoro::Task<Json> fetchDefaults(std::optional<qint64> excludeId = std::nullopt);
    QCoro::Task<Json> fetchProductForEdit(qint64 productId);
    QCoro::Task<std::optional<QString>> generateBarcode(
        std::optional<qint64> excludeId = std::nullopt);
    QCoro::Task<std::optional<QString>> generateSku(std::optional<qint64> excludeId = std::nullopt);

    // Both complete as soon as the cloud accepted the product, without the
    // download that should follow: a failed download must not make a kept
    // product look unsaved, or the next try would create it twice.
    // createProduct gives the cloud's id of the product (0 when it sent none).
    // The form goes as formatProductDataForSubmit writes it.
    QCoro::Task<qint64> createProduct(ProductFormData form);
    QCoro::Task<> updateProduct(qint64 productId, ProductFormData form);
    // Downloads the products and their variables again.
    QCoro::Task<> syncProductsAfterSave();

private:
    std::shared_ptr<ProductLocalService> products_;
    std::shared_ptr<ProductApiService> api_;
    std::shared_ptr<BranchesLocalService> branches_;
    std::shared_ptr<MasterDataDownload> download_;
};
