#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/client_model.h"

class CustomerRepository;

struct CustomersCubitInitial {};
struct CustomersLoading {};
struct CustomerCustomerUpdate {};
using CustomersState = std::variant<CustomersCubitInitial, CustomersLoading, CustomerCustomerUpdate>;

// The customers screen's list; every change is followed by a reload.
class CustomersCubit : public StateCubit<CustomersState> {
    Q_OBJECT
public:
    explicit CustomersCubit(std::shared_ptr<CustomerRepository> repository);

    QCoro::Task<> init();
    // A failed read keeps the list as it was and emits nothing more.
    QCoro::Task<> loadCustomers();
    // A refused change fails the call and skips the reload.
    QCoro::Task<> addCustomer(ClientModel client);
    // `listed` is the customer as the list shows it; it names the row.
    QCoro::Task<> updateCustomer(ClientModel listed, ClientModel edited);
    QCoro::Task<> deleteCustomer(ClientModel listed);

    const QList<ClientModel>& customers() const { return customers_; }

private:
    std::shared_ptr<CustomerRepository> repository_;
    QList<ClientModel> customers_;
    // Two quick changes each reload; an older answer arriving last must not
    // bring back a list without the newer change.
    quint64 generation_ = 0;
};
