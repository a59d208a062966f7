/*
 * Stores a cart as a numbered order of the signed-in employee's current session and reads the
 * lists offered at checkout. A save waits for its turn in a serial queue, finds the employee and
 * session, picks the number, then hands the row and its effect on the session totals to the order
 * service in one call. Only a stored order leads on to marking its table paid. A failing save is
 * logged and rethrown, while the list reads log a failure and give an empty list.
 */
#include "app/repository/checkout_repository.h"

#include <algorithm>

#include "app/core/enums/enums.h"
#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/models/local_setting_model.h"
#include "app/repository/config_repository.h"
#include "app/repository/repository_support.h"
#include "app/repository/tables_repository.h"
#include "app/services/local/client_local_service.h"
#include "app/services/local/employee_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/order_type_local_service.h"
#include "app/services/local/payment_method_local_service.h"
#include "app/services/local/session_totals_delta.h"
#include "app/services/local/sessions_local_service.h"
#include "helper/clock.h"
#include "helper/dates.h"
#include "helper/json.h"
#include "helper/logging.h"
#include "helper/parse.h"

namespace {

// Shared by saveOrder and storeOrder, so a failed store and a failed table step are logged under
// the same source.
const QString kSaveSource = QStringLiteral("CheckoutRepository.saveOrder");

}  // namespace

// Follows the selected methods, not the amounts, so the list keeps the selection order and an
// amount without a selected method is dropped. With methods 1 and 2 and the amounts 1: " 50 " and
// 3: "20", the result holds 50 for method 1 and 0 for method 2.
Json checkoutPaymentList(const QList<PaymentMethodModel>& methods,
                         const QHash<qint64, QString>& amounts) {
    Json list = Json::array();
    for (const PaymentMethodModel& method : methods) {
        const QString text = amounts.value(method.id, QStringLiteral("0"));
        // The parser takes a Json value, so the entry is wrapped as a JSON string after the spaces
        // around it are cut.
        const Num amount = Parse::toNumOrZero(Json(text.trimmed().toStdString()));
        list.push_back(SelectedPaymentMethod{method, amount}.toJson());
    }
    return list;
}

CheckoutRepository::CheckoutRepository(std::shared_ptr<SessionsLocalService> sessions,
                                       std::shared_ptr<PaymentMethodLocalService> paymentMethods,
                                       std::shared_ptr<EmployeeLocalService> employees,
                                       std::shared_ptr<ClientLocalService> clients,
                                       std::shared_ptr<OrderTypeLocalService> orderTypes,
                                       std::shared_ptr<OrderLocalService> orders,
                                       std::shared_ptr<TablesRepository> tables,
                                       std::shared_ptr<ConfigRepository> config)
    : sessions_(std::move(sessions)),
      paymentMethods_(std::move(paymentMethods)),
      employees_(std::move(employees)),
      clients_(std::move(clients)),
      orderTypes_(std::move(orderTypes)),
      orders_(std::move(orders)),
      tables_(std::move(tables)),
      config_(std::move(config)) {}

QCoro::Task<SavedOrder> CheckoutRepository::saveOrder(QList<PaymentMethodModel> selectedMethods,
                                                      QHash<qint64, QString> amounts,
                                                      CashierCartModel cart) {
    // Copied out first, because the cart is moved into storeOrder and must not be read after that.
    const std::optional<qint64> tableId = cart.tableId;
    SavedOrder saved =
        co_await storeOrder(std::move(selectedMethods), std::move(amounts), std::move(cart));
    if (tableId) {
        // The sale is stored and counted: a failure here must not make the
        // checkout look failed, or a retry would store the sale twice.
        std::exception_ptr failure;
        try {
            co_await tables_->markTablePaid(*tableId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            repo::logFailure(kSaveSource,
                             QStringLiteral("Failed to mark table %1 paid: ").arg(*tableId),
                             failure);
    }
    co_return saved;
}

// The turn is a local of this coroutine, so it is held across the number lookup and the insert.
// Letting it go between the two would let a second save read the same highest number.
QCoro::Task<SavedOrder> CheckoutRepository::storeOrder(QList<PaymentMethodModel> selectedMethods,
                                                       QHash<qint64, QString> amounts,
                                                       CashierCartModel cart) {
    // Taken before anything is read: the number read below stays the
    // largest until this order is stored.
    SerialQueue::Turn turn = co_await saves_.next();
    try {
        // Both lookups sit inside the try, so a failure here is logged and passed on just like a
        // failed insert.
        const qint64 employeeId = repo::requireSignedIn(*config_);
        const SessionModel session = co_await repo::requireCurrentSession(sessions_, employeeId);

        // The time and the line ids have to be set before cart.toJson() below, since the row is
        // built from what the cart holds then. The cart is this call's own copy.
        cart.createdAt = Clock::now();
        cart.assignItemLocalIds();
        const Json payments = checkoutPaymentList(selectedMethods, amounts);
        const qint64 number = co_await _getNextOrderNumber(session.branch.id, session.id);

        Json row = cart.toJson();
        // cashier_invoices has no such column; the table's link to its sale
        // is the table order closed below.
        row.erase("table_id");
        row["invoice_number"] = number;
        // The payments go into a single column, so the list is stored as JSON text rather than as
        // a nested array.
        row["payment_methods"] = dumpJsonText(payments);
        row["creator_employee_id"] = employeeId;
        row["branch_id"] = session.branch.id;
        row["session_id"] = session.id;

        // The order as its row will read back, for the session's totals.
        Json asStored = row;
        // There is no id before the insert, so this copy gets 0. It serves only to work out the
        // totals; the row that is stored stays as it was.
        asStored["id"] = 0;
        // The row carries the number as an integer, while the model is given it as text here: 7
        // becomes "7".
        asStored["invoice_number"] = QString::number(number);
        const SessionTotalsDelta delta =
            SessionTotalsDelta::forOrder(CashierInvoiceModel::fromJson(asStored));

        // The totals change travels with the row in the same call, so the order and the session
        // totals are not written by separate steps here.
        CashierInvoiceModel invoice = co_await orders_->createNewOrder(std::move(row), delta);
        co_return SavedOrder{session.branch, std::move(invoice)};
    } catch (...) {
        // Rethrown after logging, so the caller sees the failure and saveOrder does not reach its
        // table step.
        repo::logFailure(kSaveSource, QStringLiteral("Failed to save order: "),
                         std::current_exception());
        throw;
    }
}

// Gives the start number to the first order of the branch and session, and the highest number plus
// a step to later ones. The result stays unused by others only while the caller holds its save
// turn.
QCoro::Task<qint64> CheckoutRepository::_getNextOrderNumber(qint64 branchId, qint64 sessionId) {
    const LocalSettingModel settings =
        config_->localInstance().localeSettings.value_or(LocalSettingModel{});
    // Only a session's first order takes the start number: counting from the
    // highest number instead would give every order 0 under a start of 0.
    const bool anyOrder = co_await orders_->hasOrders(branchId, sessionId);
    // A start below 1 is raised to 1: a setting of 0 gives order 1, a setting of 5 gives order 5.
    if (!anyOrder) co_return std::max<qint64>(settings.startNumberCount, 1);
    const Num max = co_await orders_->getMaxOrderNumber(branchId, sessionId);
    // A step of 2 keeps the numbers odd or even like the highest one so far: after 5 comes 7, then
    // 9. With `both` the order after 5 is 6.
    const qint64 step = settings.counterNumberType == CounterNumberType::both ? 1 : 2;
    co_return max.toInt() + step;
}

// Catches nothing itself: an error from the session lookup reaches the try block of the calling
// list method, which logs it under its own source.
QCoro::Task<std::optional<qint64>> CheckoutRepository::sessionBranchId(QString source,
                                                                       bool logSession) {
    const std::optional<qint64> employeeId = repo::signedInId(*config_);
    if (!employeeId) {
        // The exception is built only to be logged, not thrown, so callers see a plain empty
        // result.
        repo::logFailure(source, {},
                         std::make_exception_ptr(MyException(t.unauthenticatedDescription)));
        co_return std::nullopt;
    }
    const std::optional<SessionModel> session = co_await sessions_->getCurrentSession(*employeeId);
    // Having no open session is treated as an ordinary state and gives no log line.
    if (!session) co_return std::nullopt;
    if (logSession)
        qCDebug(logFor(source)).noquote() << QStringLiteral("Current session: %1, branchId: %2")
                                                 .arg(session->id)
                                                 .arg(session->branch.id);
    co_return session->branch.id;
}

QCoro::Task<QList<PaymentMethodModel>> CheckoutRepository::getPaymentMethods() {
    const QString source = QStringLiteral("CheckoutRepository.getPaymentMethods");
    try {
        // Read here only for the debug line; sessionBranchId looks the employee up again and
        // decides whether there is a branch.
        const std::optional<qint64> id = repo::signedInId(*config_);
        qCDebug(logFor(source)).noquote()
            << QStringLiteral("Fetching payment methods : userLoggedInId=") +
                   (id ? QString::number(*id) : QStringLiteral("null"));
        const std::optional<qint64> branchId = co_await sessionBranchId(source, true);
        if (!branchId) co_return QList<PaymentMethodModel>{};
        co_return co_await paymentMethods_->getActivePaymentMethodsByBranch(*branchId);
    } catch (...) {
        repo::logFailure(source, {}, std::current_exception());
    }
    co_return QList<PaymentMethodModel>{};
}

// Takes the branch from the current session, without logging that session. A missing keyword is
// passed to the service as an empty QString.
QCoro::Task<QList<OrderTypeModel>> CheckoutRepository::getOrderTypes(
    std::optional<QString> keyword) {
    const QString source = QStringLiteral("CheckoutRepository.getOrderTypes");
    try {
        const std::optional<qint64> branchId = co_await sessionBranchId(source, false);
        if (!branchId) co_return QList<OrderTypeModel>{};
        co_return co_await orderTypes_->getOrderTypesByBranch(*branchId,
                                                              keyword.value_or(QString()));
    } catch (...) {
        repo::logFailure(source, {}, std::current_exception());
    }
    co_return QList<OrderTypeModel>{};
}

// Asks for no session or branch. The optional keyword is handed on as it is, so the service can
// tell a missing one from an empty one.
QCoro::Task<QList<ClientModel>> CheckoutRepository::getCustomers(std::optional<QString> keyword) {
    try {
        co_return co_await clients_->getCustomers(std::move(keyword));
    } catch (...) {
        repo::logFailure(QStringLiteral("CheckoutRepository.getCustomers"), {},
                         std::current_exception());
    }
    co_return QList<ClientModel>{};
}

// Like getCustomers, but a missing keyword becomes an empty QString before it reaches the service.
QCoro::Task<QList<EmployeeModel>> CheckoutRepository::getEmployees(std::optional<QString> keyword) {
    try {
        co_return co_await employees_->getEmployees(keyword.value_or(QString()));
    } catch (...) {
        repo::logFailure(QStringLiteral("CheckoutRepository.getEmployees"), {},
                         std::current_exception());
    }
    co_return QList<EmployeeModel>{};
}
