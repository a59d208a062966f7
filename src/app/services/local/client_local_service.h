#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/client_model.h"

class Database;

// Singles out one stored customer. Customers added on the device all carry
// the id -1, so the stored phone (the table's key) names the row; a
// downloaded client without a phone is named by its id among those without.
struct ClientRowKey {
    std::optional<QString> phone{};
    qint64 id = 0;

    // The key of a record as it was listed.
    static ClientRowKey of(const ClientModel& client) { return {client.phone, client.id}; }
};

// Customers: the downloaded clients and those added on the device. Every
// failure is logged and passed on to the caller.
class ClientLocalService {
public:
    explicit ClientLocalService(std::shared_ptr<Database> database);

    // Fails with the engine's constraint error when the phone is stored.
    QCoro::Task<> addCustomer(ClientModel client);
    // Whether a stored customer has exactly this phone (the table's key).
    QCoro::Task<bool> hasPhone(QString phone);
    // Writes the edited record over the row the key names; the phone may change.
    QCoro::Task<> updateCustomer(ClientRowKey key, ClientModel edited);
    QCoro::Task<> deleteCustomer(ClientRowKey key);
    // At most 10; a keyword looks into name and phone.
    QCoro::Task<QList<ClientModel>> getCustomers(std::optional<QString> keyword = std::nullopt);

private:
    std::shared_ptr<Database> db_;
};
