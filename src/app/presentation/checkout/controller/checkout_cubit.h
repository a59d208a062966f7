#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/enums/enums.h"
#include "app/core/utils/cubit.h"
#include "app/core/utils/text_controller.h"
#include "app/models/cashier_cart_model.h"
#include "app/models/client_model.h"
#include "app/models/employee_model.h"
#include "app/models/order_type_model.h"
#include "app/models/payment_method_model.h"
#include "app/repository/checkout_repository.h"

struct CheckoutInitial {};
struct CheckoutUpdate {};
struct CheckoutOrderSaved {};
using CheckoutState = std::variant<CheckoutInitial, CheckoutUpdate, CheckoutOrderSaved>;

// The payment of one open cart: up to two payment methods with their
// amounts, the customer, employee, order type and discount written into the
// cashier's own cart, then the stored, printed and uploaded order.
class CheckoutCubit : public StateCubit<CheckoutState>,
                      public std::enable_shared_from_this<CheckoutCubit> {
    Q_OBJECT
public:
    static constexpr int kMaxPaymentMethods = 2;
    // Stores a new customer; fails by throwing.
    using AddCustomer = std::function<QCoro::Task<>(ClientModel)>;

    CheckoutCubit(std::shared_ptr<CheckoutRepository> repository, AddCustomer addCustomer);

    // The cart is the cashier's own object: what is chosen here stays on it
    // when the checkout closes without saving.
    QCoro::Task<> init(std::shared_ptr<CashierCartModel> cart);
    QCoro::Task<> loadPaymentMethods();

    void setNewSelectedPaymentMethods(const QList<PaymentMethodModel>& methods);
    void setPaymentAmount(qint64 methodId, const QString& text);
    // The amount of the method as it is taken once typed: in whole cents
    // (4.005 becomes 4.01), its entry rewritten to show it.
    void commitPaymentAmount(qint64 methodId);
    void clearSelectedPaymentMethods();
    bool isHaveOverPayment() const;
    bool validation() const;

    // Told of the stored order before its tickets print.
    using OnStored = std::function<void(const SavedOrder&)>;
    // Validates, stores, then prints and starts the automatic upload; the
    // printing goes on after the screen closed. Gives the stored order, or
    // none when nothing was stored (also while another save still runs).
    QCoro::Task<std::optional<SavedOrder>> saveOrder(OnStored onStored = {});
    // Saves still running anywhere, printing and the upload trigger included:
    // they outlive their screen, so whoever tears the services down waits
    // for none to be left.
    static int savesInFlight();
    bool isSaving() const { return saving_; }

    void makeDiscount(const Num& value);
    void setNewDiscountType(DiscountType type);
    void setNewCustomer(std::optional<ClientModel> customer);
    void setNewEmployee(std::optional<EmployeeModel> employee);
    void setNewOrderType(std::optional<OrderTypeModel> orderType);

    QCoro::Task<QList<ClientModel>> searchCustomers(QString text);
    QCoro::Task<QList<EmployeeModel>> searchEmployees(QString text);
    QCoro::Task<QList<OrderTypeModel>> searchOrderTypes(QString text);
    QCoro::Task<> addCustomer(ClientModel customer);

    const CashierCartModel& cart() const { return *cart_; }
    const QList<PaymentMethodModel>& allPaymentMethods() const { return allPaymentMethods_; }
    const QList<PaymentMethodModel>& selectedPaymentMethods() const { return selected_; }
    // The amount entry of a selected method; null for any other id.
    std::shared_ptr<TextController> amountController(qint64 methodId) const {
        return amounts_.value(methodId);
    }
    // Every entry's text by method id, as the order stores them.
    QHash<qint64, QString> amountTexts() const;

    // An amount entry's text as a number: anything but a number reads 0.
    static double readAmount(const QString& text);
    // The same as the payment it stands for: in whole cents.
    static double paymentOf(const QString& text);

private:
    void selectFirst(const QList<PaymentMethodModel>& methods);
    void releaseAmounts();
    // Printing and the upload start after a stored order; nothing here
    // touches the screen, which may be gone.
    static QCoro::Task<> afterSave(SavedOrder saved);

    std::shared_ptr<CheckoutRepository> repository_;
    AddCustomer addCustomer_;
    std::shared_ptr<CashierCartModel> cart_ = std::make_shared<CashierCartModel>();
    QList<PaymentMethodModel> allPaymentMethods_;
    QList<PaymentMethodModel> selected_;
    QHash<qint64, std::shared_ptr<TextController>> amounts_;
    bool saving_ = false;
};
