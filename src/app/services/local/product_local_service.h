#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/product_list_item_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"

class Database;

// Reads the downloaded products and their variables; never writes. Text
// searches are answered from the connection's ProductSearchIndex, with the
// same rows in the same order as the LIKE statements they stand for.
class ProductLocalService {
public:
    static constexpr int kListPageSize = 20;

    explicit ProductLocalService(std::shared_ptr<Database> database);

    // Makes the products' search index away from the worker, so the first
    // name search or scan does not wait for it; see ProductSearchIndex::prepare.
    QCoro::Task<bool> prepareSearch();

    // Products offered for sale, by id, a page at a time. Category -1 means
    // every category; no category gives no product. The search matches either
    // name anywhere or the whole barcode. With a branch, only products that
    // have a variable there, each carrying that branch's variables only.
    QCoro::Task<QList<ProductModel>> getProductsByCategoryId(
        std::optional<qint64> categoryId, QString search,
        std::optional<qint64> branchId = std::nullopt, int page = 1, int pageSize = 50);
    // The product a scanned code stands for: the first by id for sale whose
    // barcode is the code, in any category, with the branch's variables (and
    // only one that has a variable there). Read through idx_products_barcode
    // alone, so it never waits for the search index.
    QCoro::Task<std::optional<ProductModel>> getProductByBarcode(
        QString barcode, std::optional<qint64> branchId = std::nullopt);
    QCoro::Task<QList<ProductVariableModel>> getProductVars(
        qint64 productId, std::optional<qint64> branchId = std::nullopt);
    QCoro::Task<std::optional<ProductModel>> getProductWithVars(
        qint64 productId, std::optional<qint64> branchId = std::nullopt);
    // The products list, newest first, 20 a page; the search looks into the
    // names, SKU and barcode. Every product comes with all its variables.
    QCoro::Task<QList<ProductListItemModel>> getAllProducts(int page, QString search);
    QCoro::Task<qint64> getProductsCount(QString search);

private:
    std::shared_ptr<Database> db_;
};
