/*
 * Holds the customer list and keeps it in step with the repository. Adding, updating and deleting
 * each wait for the repository and then run the same full load, so the list is never patched in
 * place.
 */
#include "app/presentation/customers/controller/customers_cubit.h"

#include <QPointer>

#include "app/repository/customer_repository.h"
#include "helper/logging.h"

namespace {
const QLoggingCategory& customersCubitLog() { return logFor(QStringLiteral("CustomersCubit")); }
}  // namespace

CustomersCubit::CustomersCubit(std::shared_ptr<CustomerRepository> repository)
    : repository_(std::move(repository)) {}

QCoro::Task<> CustomersCubit::init() { co_await loadCustomers(); }

QCoro::Task<> CustomersCubit::loadCustomers() {
    QPointer<CustomersCubit> self(this);
    // Numbers this load. If loads 1 and 2 overlap and the answer to 1 comes last, it finds
    // generation_ at 2 and is dropped.
    const quint64 generation = ++generation_;
    emitState(CustomersLoading{});
    QList<ClientModel> loaded;
    try {
        auto read = repository_->getAllCustomers();
        loaded = co_await std::move(read);
    } catch (const std::exception& e) {
        qCWarning(customersCubitLog()).noquote() << QStringLiteral("Error loading customers: ") + QString::fromUtf8(e.what());
        co_return;
    }
    qCInfo(customersCubitLog()).noquote() << QStringLiteral("Loaded %1 customers").arg(loaded.size());
    // The self check must come first, as the other two read members of this object.
    if (!self || isClosed() || generation != generation_) co_return;
    customers_ = std::move(loaded);
    emitState(CustomerCustomerUpdate{});
}

QCoro::Task<> CustomersCubit::addCustomer(ClientModel client) {
    QPointer<CustomersCubit> self(this);
    // The local copy keeps the repository alive through the wait even if this object is destroyed
    // meanwhile. An exception from the change leaves before the reload.
    auto repository = repository_;
    co_await repository->addCustomer(std::move(client));
    if (!self) co_return;
    co_await loadCustomers();
}

QCoro::Task<> CustomersCubit::updateCustomer(ClientModel listed, ClientModel edited) {
    QPointer<CustomersCubit> self(this);
    auto repository = repository_;
    co_await repository->updateCustomer(ClientRowKey::of(listed), std::move(edited));
    if (!self) co_return;
    co_await loadCustomers();
}

QCoro::Task<> CustomersCubit::deleteCustomer(ClientModel listed) {
    QPointer<CustomersCubit> self(this);
    auto repository = repository_;
    co_await repository->deleteCustomer(ClientRowKey::of(listed));
    if (!self) co_return;
    co_await loadCustomers();
}
