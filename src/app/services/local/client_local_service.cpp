/*
 * Reads and writes the clients table, one statement per call, through a database shared with the
 * caller. Edits and deletes first turn their row key into a WHERE text and one bound value; the
 * text fills a statement template, the value goes in as a parameter. Adding, editing, deleting and
 * listing log a failure and rethrow it, so the caller still has to handle it.
 */
#include "app/services/local/client_local_service.h"

#include <QStringList>
#include <exception>

#include "app/services/local/local_service_helpers.h"
#include "helper/logging.h"

namespace {

const QString kClientsTable = QStringLiteral("clients");
const QString kClientsAllSql = QStringLiteral("SELECT * FROM clients LIMIT 10");
const QString kSearchSql =
    QStringLiteral("SELECT * FROM clients WHERE name LIKE ? OR phone LIKE ? LIMIT 10");
const QString kUpdateSql = QStringLiteral("UPDATE clients SET %1 WHERE %2");
const QString kDeleteSql = QStringLiteral("DELETE FROM clients WHERE %1");
const QString kByPhone = QStringLiteral("phone = ?");
const QString kNoPhoneById = QStringLiteral("phone IS NULL AND id = ?");
const QString kPhoneSql = QStringLiteral("SELECT 1 AS taken FROM clients WHERE phone = ? LIMIT 1");

void logFailure(const QString& what, const std::exception& e) {
    qCWarning(logFor(QStringLiteral("ClientLocalService"))).noquote() << what + e.what();
}

// The WHERE text of the key and its one bound value.
std::pair<QString, Json> keyCondition(const ClientRowKey& key) {
    // A phone wins over the id: phone "555" with id -1 gives "phone = ?" bound to "555", and the
    // id is not used at all.
    if (key.phone) return {kByPhone, *key.phone};
    // The NULL test keeps this branch off a row that has a phone, even if its id is the same.
    return {kNoPhoneById, key.id};
}

}  // namespace

ClientLocalService::ClientLocalService(std::shared_ptr<Database> database)
    : db_(std::move(database)) {}

QCoro::Task<> ClientLocalService::addCustomer(ClientModel client) {
    try {
        co_await db_->insert(kClientsTable, client.toJson());
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("Error adding customer: "), e);
        throw;
    }
}

QCoro::Task<bool> ClientLocalService::hasPhone(QString phone) {
    Params params{phone.toStdString()};
    const Rows rows = co_await db_->query(kPhoneSql, std::move(params));
    co_return !rows.empty();
}

QCoro::Task<> ClientLocalService::updateCustomer(ClientRowKey key, ClientModel edited) {
    try {
        // The column names are the record's own keys, never outside text.
        const Json row = edited.toJson();
        QStringList sets;
        Params params;
        // Markers and values grow in the same pass, so the nth "?" of the SET list belongs to the
        // nth value.
        for (const auto& [column, value] : row.items()) {
            sets.append(quoteIdentifier(QString::fromStdString(column)) + QStringLiteral(" = ?"));
            params.push_back(value);
        }
        auto [where, keyValue] = keyCondition(key);
        // The key's value goes last because WHERE follows SET. It is the phone before the edit, so
        // a changed phone still finds its row.
        params.push_back(std::move(keyValue));
        // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside the SET
        // text would not be replaced again.
        co_await db_->execute(kUpdateSql.arg(sets.join(QStringLiteral(", ")), where),
                              std::move(params));
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("Error updating customer: "), e);
        throw;
    }
}

QCoro::Task<> ClientLocalService::deleteCustomer(ClientRowKey key) {
    try {
        auto [where, keyValue] = keyCondition(key);
        Params params{std::move(keyValue)};
        co_await db_->execute(kDeleteSql.arg(where), std::move(params));
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("Error deleting customer: "), e);
        throw;
    }
}

QCoro::Task<QList<ClientModel>> ClientLocalService::getCustomers(std::optional<QString> keyword) {
    try {
        // A missing keyword and an empty one both lead to the unfiltered list. The task is awaited
        // inside the try, since one returned unawaited would fail outside this catch.
        if (keyword && !keyword->isEmpty())
            co_return co_await queryList<ClientModel>(db_, kSearchSql, likeParams(*keyword, 2),
                                                      ClientModel::fromJson);
        co_return co_await queryList<ClientModel>(db_, kClientsAllSql, Params(), ClientModel::fromJson);
    } catch (const std::exception& e) {
        logFailure(QStringLiteral("Error getting all customers: "), e);
        throw;
    }
}
