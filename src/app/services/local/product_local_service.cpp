#include "app/services/local/product_local_service.h"

#include <QHash>
#include <QStringList>
#include <string>
#include <vector>

#include "app/data/database/database.h"
#include "app/services/local/local_service_helpers.h"
#include "app/services/local/product_search_index.h"
#include "helper/parse.h"

namespace {

const QString kSalePageSql = QStringLiteral(
    "SELECT p.* FROM products p "
    "WHERE (p.name_ar LIKE ? OR p.name_en LIKE ? OR barcode = ?) "
    "AND p.is_available_for_purchase = true "
    "AND (p.category_id = ? OR ? = -1)");
// Whether the product has a variable in the branch, looked up through the
// index on product_variables(product_id) only for the rows that matched the
// text: reading every product id of the branch first cost more than the
// whole text match.
const QString kBranchCondition = QStringLiteral(
    " AND EXISTS (SELECT 1 FROM product_variables pv WHERE pv.product_id = p.id AND pv.branch_id = ?)");
const QString kSalePageOrder = QStringLiteral(" ORDER BY p.id ASC LIMIT ? OFFSET ?");
// The page of a branch with no text to match: driven from the branch's
// variables in product order (idx_product_variables_product_branch alone,
// one entry per variable), each product read by its id, so a branch that
// sells few of a big catalogue's products is not found by reading every
// product. The same products in the same order as the text query with the
// branch condition: the join's equality is the condition's, and a product
// with several variables in the branch is one group.
const QString kBranchPageSql = QStringLiteral(
    "SELECT p.* FROM product_variables pv CROSS JOIN products p ON p.id = pv.product_id "
    "WHERE pv.branch_id = ? AND p.is_available_for_purchase = true "
    "AND (p.category_id = ? OR ? = -1) "
    "GROUP BY pv.product_id ORDER BY pv.product_id ASC LIMIT ? OFFSET ?");

const QString kVarsSql =
    QStringLiteral("SELECT * FROM product_variables pv WHERE pv.product_id = ?");
const QString kVarsOfManySql =
    QStringLiteral("SELECT * FROM product_variables pv WHERE pv.product_id IN (%1)");
const QString kVarsBranchCondition = QStringLiteral(" AND pv.branch_id = ?");

const QString kProductByIdSql = QStringLiteral("SELECT * FROM products WHERE id = ?");

const QString kListCondition =
    QStringLiteral("(p.name_ar LIKE ? OR p.name_en LIKE ? OR p.sku LIKE ? OR p.barcode LIKE ?)");
const QString kListSql =
    QStringLiteral(
        "SELECT p.*, c.name_ar AS category_name_ar, c.name_en AS category_name_en, "
        "u.name_ar AS unit_name_ar, u.name_en AS unit_name_en FROM products p "
        "LEFT JOIN categories c ON c.id = p.category_id "
        "LEFT JOIN unit_measures u ON u.id = p.unit_measure_id "
        "WHERE %1 ORDER BY p.id DESC LIMIT ? OFFSET ?")
        .arg(kListCondition);
const QString kCountSql =
    QStringLiteral("SELECT COUNT(*) AS count FROM products p WHERE %1").arg(kListCondition);

// With the search index in memory, the engine reads only what the index
// cannot hold: the products whose barcode is the text itself, through
// idx_products_barcode, and the rows of the page, by id.
const QString kSaleBarcodeSql = QStringLiteral(
    "SELECT p.id FROM products p WHERE p.barcode = ? AND p.is_available_for_purchase = true "
    "AND (p.category_id = ? OR ? = -1)");
const QString kSaleBarcodeOrder = QStringLiteral(" ORDER BY p.id ASC");
// A scan: the sale page's barcode match alone, in every category.
const QString kScannedSql = QStringLiteral(
    "SELECT p.* FROM products p WHERE p.barcode = ? AND p.is_available_for_purchase = true");
const QString kScannedOrder = QStringLiteral(" ORDER BY p.id ASC LIMIT 1");
const QString kSaleRowsSql = QStringLiteral(
    "SELECT p.* FROM products p WHERE p.id IN (SELECT value FROM json_each(?)) "
    "ORDER BY p.id ASC");
const QString kListRowsSql =
    QStringLiteral(
        "SELECT p.*, c.name_ar AS category_name_ar, c.name_en AS category_name_en, "
        "u.name_ar AS unit_name_ar, u.name_en AS unit_name_en FROM products p "
        "LEFT JOIN categories c ON c.id = p.category_id "
        "LEFT JOIN unit_measures u ON u.id = p.unit_measure_id "
        "WHERE p.id IN (SELECT value FROM json_each(?)) ORDER BY p.id DESC");

Rows productRowsByIds(Tx& tx, const QString& sql, const std::vector<qint64>& ids) {
    if (ids.empty()) return {};
    Json list = Json::array();
    for (qint64 id : ids) list.push_back(id);
    return tx.query(sql, {list});
}

Json optionalId(std::optional<qint64> id) {
    return id ? Json(*id) : Json(nullptr);
}

// The variables of every product of one page in a single statement: the table
// has no index on product_id, so one query per product would scan it once per
// product. Variables keep the engine's order within each product.
QHash<qint64, QList<ProductVariableModel>> varsOfProducts(Tx& tx, const Rows& products,
                                                          std::optional<qint64> branchId) {
    QHash<qint64, QList<ProductVariableModel>> byProduct;
    if (products.empty()) return byProduct;
    QStringList marks;
    Params params;
    for (const Json& row : products) {
        marks.append(QStringLiteral("?"));
        params.push_back(Parse::member(row, "id"));
    }
    QString sql = kVarsOfManySql.arg(marks.join(QLatin1Char(',')));
    if (branchId) {
        sql += kVarsBranchCondition;
        params.push_back(*branchId);
    }
    for (const Json& row : tx.query(sql, params)) {
        ProductVariableModel var = ProductVariableModel::fromJson(row);
        byProduct[var.productId].append(std::move(var));
    }
    return byProduct;
}

// The index when it is made, or when the search needs it. An empty search
// matches every product: the engine answers its page by walking the ids and
// stops at the page's end, so the screen's first page does not hold the
// worker while the whole catalogue is indexed (the screen has that done
// aside, see prepareSearch).
const ProductSearchIndex* searchIndexFor(Tx& tx, const QString& search) {
    if (search.isEmpty()) return ProductSearchIndex::currentUnbuilt(tx);
    return ProductSearchIndex::current(tx);
}

Rows varRows(Tx& tx, qint64 productId, std::optional<qint64> branchId) {
    QString sql = kVarsSql;
    Params params{productId};
    if (branchId) {
        sql += kVarsBranchCondition;
        params.push_back(*branchId);
    }
    return tx.query(sql, params);
}

}  // namespace

ProductLocalService::ProductLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<bool> ProductLocalService::prepareSearch() {
    return ProductSearchIndex::prepare(db_);
}

QCoro::Task<QList<ProductModel>> ProductLocalService::getProductsByCategoryId(
    std::optional<qint64> categoryId, QString search, std::optional<qint64> branchId, int page,
    int pageSize) {
    QString sql = kSalePageSql;
    const QString pattern = likeAnywhere(search);
    Params params{pattern, pattern, search, optionalId(categoryId), optionalId(categoryId)};
    const qint64 offset = static_cast<qint64>(pageSize) * (page - 1);
    if (branchId && search.isEmpty()) {
        sql = kBranchPageSql;
        params = {*branchId, optionalId(categoryId), optionalId(categoryId), pageSize, offset};
    } else {
        if (branchId) {
            sql += kBranchCondition;
            params.push_back(*branchId);
        }
        sql += kSalePageOrder;
        params.push_back(pageSize);
        params.push_back(offset);
    }
    const std::string likeText = pattern.toStdString();

    // A search typed while the screen's warm-up reads the products waits
    // for it rather than making the same index on the worker.
    // The wait outlasts a screen that left meanwhile: the call holds its own
    // handle of the database and reads nothing of the service after it.
    const std::shared_ptr<Database> db = db_;
    if (!search.isEmpty()) co_await ProductSearchIndex::warmedUp(db.get());
    // The page and its variables in one job, so they come from one state of
    // the tables.
    auto job = [sql, params, branchId, categoryId, search, likeText, pageSize, offset](Tx& tx) {
        Rows rows;
        const ProductSearchIndex* index = searchIndexFor(tx, search);
        if (index && index->answers(likeText)) {
            QString barcodeSql = kSaleBarcodeSql;
            Params barcodeParams{search, optionalId(categoryId), optionalId(categoryId)};
            if (branchId) {
                barcodeSql += kBranchCondition;
                barcodeParams.push_back(*branchId);
            }
            std::vector<qint64> byBarcode;
            for (const Json& row : tx.query(barcodeSql + kSaleBarcodeOrder, barcodeParams))
                byBarcode.push_back(Parse::toIntOrZero(Parse::member(row, "id")));
            rows = productRowsByIds(
                tx, kSaleRowsSql,
                index->salePage(likeText, byBarcode, categoryId, branchId, pageSize, offset));
        } else {
            rows = tx.query(sql, params);
        }
        auto vars = varsOfProducts(tx, rows, branchId);
        QList<ProductModel> products;
        products.reserve(static_cast<qsizetype>(rows.size()));
        for (const Json& row : rows) {
            const qint64 id = Parse::toIntOrZero(Parse::member(row, "id"));
            products.append(ProductModel::fromJson(row, vars.value(id)));
        }
        return products;
    };
    co_return co_await db->run(std::move(job));
}

QCoro::Task<std::optional<ProductModel>> ProductLocalService::getProductByBarcode(
    QString barcode, std::optional<qint64> branchId) {
    if (barcode.isEmpty()) co_return std::nullopt;
    QString sql = kScannedSql;
    Params params{barcode};
    if (branchId) {
        sql += kBranchCondition;
        params.push_back(*branchId);
    }
    sql += kScannedOrder;
    auto job = [sql, params, branchId](Tx& tx) -> std::optional<ProductModel> {
        const Rows rows = tx.query(sql, params);
        if (rows.empty()) return std::nullopt;
        const qint64 id = Parse::toIntOrZero(Parse::member(rows.front(), "id"));
        return ProductModel::fromJson(rows.front(),
                                      varsOfProducts(tx, rows, branchId).value(id));
    };
    co_return co_await db_->run(std::move(job));
}

QCoro::Task<QList<ProductVariableModel>> ProductLocalService::getProductVars(
    qint64 productId, std::optional<qint64> branchId) {
    auto job = [productId, branchId](Tx& tx) { return varRows(tx, productId, branchId); };
    const Rows rows = co_await db_->run(std::move(job));
    co_return readRows<ProductVariableModel>(rows, ProductVariableModel::fromJson);
}

QCoro::Task<std::optional<ProductModel>> ProductLocalService::getProductWithVars(
    qint64 productId, std::optional<qint64> branchId) {
    auto job = [productId, branchId](Tx& tx) -> std::optional<ProductModel> {
        const Rows rows = tx.query(kProductByIdSql, {productId});
        if (rows.empty()) return std::nullopt;
        return ProductModel::fromJson(
            rows.front(), readRows<ProductVariableModel>(varRows(tx, productId, branchId),
                                                         ProductVariableModel::fromJson));
    };
    co_return co_await db_->run(std::move(job));
}

QCoro::Task<QList<ProductListItemModel>> ProductLocalService::getAllProducts(int page,
                                                                             QString search) {
    Params params = likeParams(search, 4);
    const qint64 offset = static_cast<qint64>(page) * kListPageSize - kListPageSize;
    params.push_back(kListPageSize);
    params.push_back(offset);
    const std::string pattern = likeAnywhere(search).toStdString();
    const std::shared_ptr<Database> db = db_;
    if (!search.isEmpty()) co_await ProductSearchIndex::warmedUp(db.get());
    auto job = [params, pattern, offset, search](Tx& tx) {
        const ProductSearchIndex* index = searchIndexFor(tx, search);
        const Rows rows =
            index && index->answers(pattern)
                ? productRowsByIds(tx, kListRowsSql, index->listPage(pattern, kListPageSize, offset))
                : tx.query(kListSql, params);
        auto vars = varsOfProducts(tx, rows, std::nullopt);
        QList<ProductListItemModel> items;
        items.reserve(static_cast<qsizetype>(rows.size()));
        for (const Json& row : rows) {
            const qint64 id = Parse::toIntOrZero(Parse::member(row, "id"));
            items.append(ProductListItemModel::fromQueryRow(row, vars.value(id)));
        }
        return items;
    };
    co_return co_await db->run(std::move(job));
}

QCoro::Task<qint64> ProductLocalService::getProductsCount(QString search) {
    const std::string pattern = likeAnywhere(search).toStdString();
    const std::shared_ptr<Database> db = db_;
    if (!search.isEmpty()) co_await ProductSearchIndex::warmedUp(db.get());
    auto job = [pattern, search, params = likeParams(search, 4)](Tx& tx) -> qint64 {
        const ProductSearchIndex* index = searchIndexFor(tx, search);
        if (index && index->answers(pattern)) return index->listCount(pattern);
        const Rows rows = tx.query(kCountSql, params);
        if (rows.empty()) return 0;
        return Parse::toIntOrZero(Parse::member(rows.front(), "count"));
    };
    co_return co_await db->run(std::move(job));
}
