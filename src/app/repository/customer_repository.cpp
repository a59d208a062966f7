/*
 * Each method is a coroutine that takes its arguments by value, so they live in its frame, and
 * moves them into one call of the shared client service. Nothing is cached or checked here, so
 * callers see the store as it is.
 */
#include "app/repository/customer_repository.h"

CustomerRepository::CustomerRepository(std::shared_ptr<ClientLocalService> clients)
    : clients_(std::move(clients)) {}

QCoro::Task<> CustomerRepository::addCustomer(ClientModel client) {
    co_await clients_->addCustomer(std::move(client));
}

QCoro::Task<bool> CustomerRepository::isPhoneTaken(QString phone) {
    co_return co_await clients_->hasPhone(std::move(phone));
}

QCoro::Task<QList<ClientModel>> CustomerRepository::getAllCustomers() {
    co_return co_await clients_->getCustomers();
}

QCoro::Task<> CustomerRepository::updateCustomer(ClientRowKey key, ClientModel edited) {
    co_await clients_->updateCustomer(std::move(key), std::move(edited));
}

QCoro::Task<> CustomerRepository::deleteCustomer(ClientRowKey key) {
    co_await clients_->deleteCustomer(std::move(key));
}
