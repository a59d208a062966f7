/*
 * Serves the product form: reads its lists, defaults and single products, saves a product, and
 * asks the cloud for a barcode or SKU. The reads share one helper that throws on a refused status,
 * the two generators another that answers it with no value. Create and update post directly and
 * check the status themselves.
 */
#include "app/services/api/product_api_service.h"

#include "app/data/api/dio_client.h"
#include "app/data/api/exceptions.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

namespace {
// Without an id the query carries no exclude_id at all; an id of 42 gives exclude_id=42.
QueryParams excluding(std::optional<qint64> excludeId) {
    if (!excludeId) return {};
    return {{QStringLiteral("exclude_id"), QString::number(*excludeId)}};
}
}  // namespace

ProductApiService::ProductApiService(std::shared_ptr<DioClient> client)
    : client_(std::move(client)) {}

QCoro::Task<Json> ProductApiService::read(QString path, std::optional<qint64> excludeId,
                                          QString fallback) {
    const ApiResponse response = co_await client_->get(path, excluding(excludeId));
    if (response.statusCode != 200) throw refusedAnswer(response, fallback);
    co_return responseDataObject(response);
}

QCoro::Task<Json> ProductApiService::fetchLists() {
    co_return co_await read(QStringLiteral("/mobile/product/lists"), std::nullopt,
                            QStringLiteral("Failed to fetch lists"));
}

QCoro::Task<Json> ProductApiService::fetchDefaults(std::optional<qint64> excludeId) {
    co_return co_await read(QStringLiteral("/mobile/product/defaults"), excludeId,
                            QStringLiteral("Failed to fetch defaults"));
}

QCoro::Task<Json> ProductApiService::fetchProduct(qint64 productId) {
    co_return co_await read(QStringLiteral("/mobile/product/get/%1").arg(productId), std::nullopt,
                            QStringLiteral("Failed to fetch product"));
}

QCoro::Task<> ProductApiService::updateProduct(qint64 productId, Json form) {
    const ApiResponse response =
        co_await client_->post(QStringLiteral("/mobile/product/update/%1").arg(productId), form);
    if (response.statusCode != 200) {
        throw refusedAnswer(response, QStringLiteral("Failed to update product"));
    }
}

QCoro::Task<qint64> ProductApiService::createProduct(Json form) {
    const ApiResponse response =
        co_await client_->post(QStringLiteral("/mobile/product/create"), form);
    if (response.statusCode != 200) {
        throw refusedAnswer(response, QStringLiteral("Failed to create product"));
    }
    // A 0 here does not mean a refusal, which has thrown above: the cloud accepted the product but
    // its id is not known.
    co_return Parse::toIntOrZero(Parse::member(responseDataObject(response), "id"));
}

QCoro::Task<std::optional<QString>> ProductApiService::generate(QString path, const char* key,
                                                                std::optional<qint64> excludeId) {
    const ApiResponse response = co_await client_->get(path, excluding(excludeId));
    if (response.statusCode != 200) co_return std::nullopt;
    const Json data = responseDataObject(response);
    const auto it = data.find(key);
    // A key sent as null counts as missing; otherwise the last line would hand the form the text
    // "null".
    if (it == data.end() || it->is_null()) co_return std::nullopt;
    if (it->is_string()) co_return QString::fromStdString(it->get<std::string>());
    // Integers are tested before numbers in general, because is_number also holds for them: 123
    // becomes "123" here, and only fractions reach realText. What is left, such as a boolean or an
    // object, is given as its JSON text.
    if (it->is_number_integer()) co_return QString::number(it->get<qint64>());
    if (it->is_number()) co_return realText(it->get<double>());
    co_return QString::fromStdString(dumpJson(*it));
}

QCoro::Task<std::optional<QString>> ProductApiService::generateBarcode(
    std::optional<qint64> excludeId) {
    co_return co_await generate(QStringLiteral("/mobile/product/generate-barcode"), "barcode",
                                excludeId);
}

QCoro::Task<std::optional<QString>> ProductApiService::generateSku(
    std::optional<qint64> excludeId) {
    co_return co_await generate(QStringLiteral("/mobile/product/generate-sku"), "sku", excludeId);
}
