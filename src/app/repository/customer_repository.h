#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "app/models/client_model.h"
#include "app/services/local/client_local_service.h"

// The one door to the stored customers for the screens and the sales forms.
// Failures of the data service (logged there) reach the caller unchanged.
class CustomerRepository {
public:
    explicit CustomerRepository(std::shared_ptr<ClientLocalService> clients);
    virtual ~CustomerRepository() = default;

    // Refused when the phone is already stored.
    virtual QCoro::Task<> addCustomer(ClientModel client);
    // Whether the phone is already a stored customer's, so that a form can
    // name the field before it hands over a customer the store refuses.
    virtual QCoro::Task<bool> isPhoneTaken(QString phone);
    // At most 10, in stored order.
    virtual QCoro::Task<QList<ClientModel>> getAllCustomers();
    // The key names the row as it was listed: every customer made on the
    // device has the id -1, and the edit may change the phone.
    virtual QCoro::Task<> updateCustomer(ClientRowKey key, ClientModel edited);
    virtual QCoro::Task<> deleteCustomer(ClientRowKey key);

private:
    std::shared_ptr<ClientLocalService> clients_;
};
