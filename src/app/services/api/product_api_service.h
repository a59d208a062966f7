#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "helper/json.h"

class DioClient;

// The product form's cloud endpoints. Reads give the answer's data object;
// refusals fail with the answer's message or a fixed English text.
class ProductApiService {
public:
    explicit ProductApiService(std::shared_ptr<DioClient> client);

    QCoro::Task<Json> fetchLists();
    QCoro::Task<Json> fetchDefaults(std::optional<qint64> excludeId = std::nullopt);
    QCoro::Task<Json> fetchProduct(qint64 productId);
    QCoro::Task<> updateProduct(qint64 productId, Json form);
    // The id the cloud gave the product ("data"."id"); 0 when it sent none.
    QCoro::Task<qint64> createProduct(Json form);
    // None on a refused answer or a missing value; the client's own failures
    // (401, 500, empty body, transport) still reach the caller.
    QCoro::Task<std::optional<QString>> generateBarcode(
        std::optional<qint64> excludeId = std::nullopt);
    QCoro::Task<std::optional<QString>> generateSku(std::optional<qint64> excludeId = std::nullopt);

private:
    QCoro::Task<Json> read(QString path, std::optional<qint64> excludeId, QString fallback);
    QCoro::Task<std::optional<QString>> generate(QString path, const char* key,
                                                 std::optional<qint64> excludeId);

    std::shared_ptr<DioClient> client_;
};
