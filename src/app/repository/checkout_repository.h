#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/core/utils/serial_queue.h"
#include "app/models/branch_model.h"
#include "app/models/cashier_cart_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/client_model.h"
#include "app/models/employee_model.h"
#include "app/models/order_type_model.h"
#include "app/models/payment_method_model.h"
#include "helper/json.h"

class ClientLocalService;
class ConfigRepository;
class EmployeeLocalService;
class OrderLocalService;
class OrderTypeLocalService;
class PaymentMethodLocalService;
class SessionsLocalService;
class TablesRepository;

// A stored cashier order and the branch of its session.
struct SavedOrder {
    BranchModel branch;
    CashierInvoiceModel invoice;
};

// The payments as stored with an order: each method's own JSON text and the
// number its entry text reads as; a method without an entry, or an entry
// that is no finite number, paid 0.
Json checkoutPaymentList(const QList<PaymentMethodModel>& methods,
                         const QHash<qint64, QString>& amounts);

// Turns the cart at checkout into a stored, numbered order of the current
// session, and gives the lists the checkout offers.
class CheckoutRepository {
public:
    CheckoutRepository(std::shared_ptr<SessionsLocalService> sessions,
                       std::shared_ptr<PaymentMethodLocalService> paymentMethods,
                       std::shared_ptr<EmployeeLocalService> employees,
                       std::shared_ptr<ClientLocalService> clients,
                       std::shared_ptr<OrderTypeLocalService> orderTypes,
                       std::shared_ptr<OrderLocalService> orders,
                       std::shared_ptr<TablesRepository> tables,
                       std::shared_ptr<ConfigRepository> config);

    // The amounts are the checkout's entry texts by payment method id. The
    // order, its code and the session's new totals are stored together; once
    // stored the order is final, so a failing table step is only logged.
    // Overlapping calls run one after another, so no two orders of a session
    // share a number.
    QCoro::Task<SavedOrder> saveOrder(QList<PaymentMethodModel> selectedMethods,
                                      QHash<qint64, QString> amounts, CashierCartModel cart);

    // Empty without a signed-in employee, without a session or on failure.
    QCoro::Task<QList<PaymentMethodModel>> getPaymentMethods();
    QCoro::Task<QList<OrderTypeModel>> getOrderTypes(std::optional<QString> keyword = std::nullopt);
    // Need nobody signed in; empty on failure.
    QCoro::Task<QList<ClientModel>> getCustomers(std::optional<QString> keyword = std::nullopt);
    QCoro::Task<QList<EmployeeModel>> getEmployees(std::optional<QString> keyword = std::nullopt);

private:
    QCoro::Task<SavedOrder> storeOrder(QList<PaymentMethodModel> selectedMethods,
                                       QHash<qint64, QString> amounts, CashierCartModel cart);
    QCoro::Task<qint64> _getNextOrderNumber(qint64 branchId, qint64 sessionId);
    // The current session's branch, or none without one; nobody signed in
    // is logged under the source.
    QCoro::Task<std::optional<qint64>> sessionBranchId(QString source, bool logSession);

    std::shared_ptr<SessionsLocalService> sessions_;
    std::shared_ptr<PaymentMethodLocalService> paymentMethods_;
    std::shared_ptr<EmployeeLocalService> employees_;
    std::shared_ptr<ClientLocalService> clients_;
    std::shared_ptr<OrderTypeLocalService> orderTypes_;
    std::shared_ptr<OrderLocalService> orders_;
    std::shared_ptr<TablesRepository> tables_;
    std::shared_ptr<ConfigRepository> config_;
    SerialQueue saves_;
};
