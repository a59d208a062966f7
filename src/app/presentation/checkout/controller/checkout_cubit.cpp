/*
 * Carries one cart from payment entry to a stored order. The chosen methods and their amount
 * entries live side by side, joined by method id; new selections and discounts replace the
 * entries, and the controller emits a state so the screen can follow. Saving first takes the typed
 * amounts in cents, then validates, stores, emits the saved state, tells the caller, prints and
 * triggers the upload, in that order. The controller must be owned by a shared_ptr, since a
 * running save holds a share of it.
 */
#include "app/presentation/checkout/controller/checkout_cubit.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/keypad_input.h"
#include "app/core/utils/toasts.h"
#include "app/models/figure_rules.h"
#include "app/printing/services/print_services.h"
#include "app/services/sync/sync_triggers.h"
#include "helper/async.h"
#include "helper/logging.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

namespace {

const QString kCheckoutSource = QStringLiteral("CheckoutCubit");

// A search text of spaces only lists like an empty one.
std::optional<QString> keywordOf(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

CheckoutCubit::CheckoutCubit(std::shared_ptr<CheckoutRepository> repository,
                             AddCustomer addCustomer)
    : repository_(std::move(repository)), addCustomer_(std::move(addCustomer)) {}

double CheckoutCubit::readAmount(const QString& text) {
    const double value =
        Parse::toNumOrZero(Json(text.trimmed().toStdString())).toDouble();
    // An infinite or NaN reading becomes 0 here, so it cannot spread into the sums built from
    // these amounts.
    return std::isfinite(value) ? value : 0.0;
}

double CheckoutCubit::paymentOf(const QString& text) {
    return figure_rules::enteredMoney(readAmount(text));
}

QHash<qint64, QString> CheckoutCubit::amountTexts() const {
    QHash<qint64, QString> texts;
    for (auto it = amounts_.cbegin(); it != amounts_.cend(); ++it)
        texts.insert(it.key(), it.value()->text());
    return texts;
}

QCoro::Task<> CheckoutCubit::init(std::shared_ptr<CashierCartModel> cart) {
    // A null cart leaves the present one in place. The member starts as an empty cart, so the rest
    // of the class can use it without a null check.
    if (cart) cart_ = std::move(cart);
    co_await loadPaymentMethods();
}

QCoro::Task<> CheckoutCubit::loadPaymentMethods() {
    // The controller may be destroyed while the repository answers, so no member is touched after
    // the wait until this pointer was checked. An empty answer leaves the present methods and
    // selection as they are.
    QPointer<CheckoutCubit> self(this);
    const QList<PaymentMethodModel> methods = co_await repository_->getPaymentMethods();
    if (!self || methods.isEmpty()) co_return;
    allPaymentMethods_ = methods;
    selectFirst(methods);
    emitState(CheckoutUpdate{});
}

void CheckoutCubit::releaseAmounts() {
    amounts_.clear();
}

// Goes back to a single method that pays the whole discounted total. The entry is a new object
// even when the method is the same one, which is how the screen notices that its field must be
// rebuilt. No state is emitted here; the callers do that.
void CheckoutCubit::selectFirst(const QList<PaymentMethodModel>& methods) {
    releaseAmounts();
    selected_.clear();
    if (methods.isEmpty()) return;
    amounts_.insert(methods.front().id,
                    std::make_shared<TextController>(toPrice(cart_->totalAfterDiscount())));
    selected_ = {methods.front()};
}

void CheckoutCubit::setNewSelectedPaymentMethods(const QList<PaymentMethodModel>& methods) {
    releaseAmounts();
    selected_.clear();
    // Methods past the second are dropped. The first takes the whole total and a second starts at
    // 0.
    const QList<PaymentMethodModel> chosen = methods.mid(0, kMaxPaymentMethods);
    if (!chosen.isEmpty()) {
        amounts_.insert(chosen.front().id,
                        std::make_shared<TextController>(toPrice(cart_->totalAfterDiscount())));
        // The same id twice gets one entry, as a second insert would overwrite the total with 0.
        if (chosen.size() == 2 && chosen[1].id != chosen[0].id)
            amounts_.insert(chosen[1].id, std::make_shared<TextController>(QStringLiteral("0")));
        selected_ = chosen;
    }
    emitState(CheckoutUpdate{});
}

// With two entries, the other one is rewritten with the rest: of a total of 100, typing 30 gives
// it 70, and typing 120 gives it 0, not -20. The typed entry is left alone, so the caller must
// already have put the text into it. With one method there is nothing to balance.
void CheckoutCubit::setPaymentAmount(qint64 methodId, const QString& text) {
    if (selected_.size() == 2 && amounts_.size() == 2) {
        for (auto it = amounts_.cbegin(); it != amounts_.cend(); ++it) {
            if (it.key() == methodId) continue;
            // The other method takes what is left of the total in cents, so
            // the two add up to the pre-filled amount.
            const double total = toCents(cart_->totalAfterDiscount());
            const double other =
                std::clamp(centsLeftToPay(total, paymentOf(text)), 0.0, std::max(total, 0.0));
            const QString written = toPrice(other);
            it.value()->setValue(written, int(written.size()));
        }
    }
    emitState(CheckoutUpdate{});
}

// Rewrites the entry in whole cents and balances the other method again from the rounded amount:
// with a total of 10, an entry of 4.005 becomes 4.01 and the other method 5.99. An id without an
// entry is ignored.
void CheckoutCubit::commitPaymentAmount(qint64 methodId) {
    const auto entry = amounts_.value(methodId);
    if (!entry) return;
    const QString taken = figure_rules::enteredMoneyText(entry->text());
    // Unchanged, nothing is told: a field left while its screen rebuilds
    // must not start another rebuild.
    if (taken == entry->text()) return;
    entry->setValue(taken, int(taken.size()));
    setPaymentAmount(methodId, taken);
}

// Drops the amount entries and emits nothing. The chosen methods stay listed, but without an entry
// their amounts count as 0, which validation() refuses.
void CheckoutCubit::clearSelectedPaymentMethods() { releaseAmounts(); }

bool CheckoutCubit::isHaveOverPayment() const {
    double sum = 0;
    // Added up in cents step by step, so binary fractions of the single amounts do not pile up
    // into a false difference.
    for (const auto& entry : amounts_) sum = plusCents(sum, paymentOf(entry->text()));
    // The pre-filled 44.28 of a 44.275 total is no over-payment.
    return centsLeftToPay(cart_->getTotal(), sum) < 0;
}

// The checks stop at the first failure, going from the cart to the methods, the lines and then the
// amounts. Entries are read as they stand, so saveOrder() commits them beforehand.
bool CheckoutCubit::validation() const {
    if (cart_->items.isEmpty()) {
        setWarningMassage(t.pleaseAddProductsToTheCartBeforeProceedingToCheckout);
        return false;
    }
    if (selected_.isEmpty()) {
        setWarningMassage(t.pleaseSelectPaymentMethod);
        return false;
    }
    // A cart read back from its file was never judged line by line.
    if (!figure_rules::acceptLines(cart_->items,
                                   [](const CashierCartItem& line) { return line.cents(); }))
        return false;
    double sum = 0;
    for (const PaymentMethodModel& method : selected_) {
        const auto entry = amounts_.value(method.id);
        if (entry && !acceptNumberDigits(entry->text())) return false;
        const double amount = entry ? paymentOf(entry->text()) : 0.0;
        // "1e20" has few digits but is no amount a cashier typed; the
        // payments and the change they leave are figures like the lines'.
        if (!acceptNumberDigits(Num(amount)) || !figure_rules::accept(amount)) return false;
        // A second method starts at 0, so choosing two and saving at once stops here until an
        // amount is entered for it.
        if (!(amount > 0)) {
            setWarningMassage(t.paymentAmountMustBeGreaterThanZero);
            return false;
        }
        sum = plusCents(sum, amount);
        if (!figure_rules::accept(sum)) return false;
    }
    // Payments of 60 and 30 on a total of 100 leave 10 and are refused; 60 and 40 leave 0 and
    // pass.
    if (centsLeftToPay(cart_->totalAfterDiscount(), sum) > 0) {
        setWarningMassage(t.totalPaidIsLessThanTotalAmount);
        return false;
    }
    return true;
}

namespace {
// Shared by the controllers and changed without a lock, so saves must run on one thread.
int gSavesInFlight = 0;
// Counts by lifetime: as a local of the coroutine it is released on each way out, early returns
// and exceptions included. Copying is forbidden because a copy would lower the count without
// having raised it.
struct SaveInFlight {
    SaveInFlight() { ++gSavesInFlight; }
    ~SaveInFlight() { --gSavesInFlight; }
    SaveInFlight(const SaveInFlight&) = delete;
    SaveInFlight& operator=(const SaveInFlight&) = delete;
};
}  // namespace

int CheckoutCubit::savesInFlight() { return gSavesInFlight; }

QCoro::Task<std::optional<SavedOrder>> CheckoutCubit::saveOrder(OnStored onStored) {
    // Created first, so it lives until the frame ends and covers the printing and upload trigger
    // as well as the storing.
    const SaveInFlight inFlight;
    // A second tap while the first order is being stored would store,
    // print and upload the same cart twice.
    if (saving_) co_return std::nullopt;
    // What was typed last is taken as every amount is, so the screen shows
    // what the order, its ticket and its upload hold.
    for (const PaymentMethodModel& method : QList<PaymentMethodModel>(selected_))
        commitPaymentAmount(method.id);
    if (!validation()) co_return std::nullopt;
    // Nothing suspends between the check of this flag and here, so a second call made during the
    // storing finds it set.
    saving_ = true;
    emitState(CheckoutUpdate{});
    // Held by this frame, so the printing below goes on once the screen
    // that owned the controller is gone.
    const std::shared_ptr<CheckoutCubit> self = shared_from_this();
    std::optional<SavedOrder> saved;
    // A throw leaves the result empty and so takes the same failure path as a repository that
    // stored nothing.
    try {
        saved = co_await repository_->saveOrder(selected_, amountTexts(), *cart_);
    } catch (...) {
        qCWarning(logFor(kCheckoutSource)).noquote()
            << QStringLiteral("Error saving order: ") + exceptionText(std::current_exception());
    }
    // Cleared before either outcome is emitted, so listeners that ask isSaving() on that state
    // already get false.
    saving_ = false;
    if (!saved) {
        setErrorMassage(t.failedToSaveOrderPleaseTryAgain);
        emitState(CheckoutUpdate{});
        co_return std::nullopt;
    }
    setSuccessMassage(t.orderSavedSuccessfully);
    // The screen answers this state by queueing its own closing. The entries are released after it
    // without a further state, and the caller hears of the order before the slower printing
    // starts.
    emitState(CheckoutOrderSaved{});
    clearSelectedPaymentMethods();
    if (onStored) onStored(*saved);
    co_await afterSave(*saved);
    co_return saved;
}

// Takes the order by value, as the frame must own it across the waits. The upload trigger stands
// outside the try, so a failing printer does not keep it from running.
QCoro::Task<> CheckoutCubit::afterSave(SavedOrder saved) {
    try {
        const auto printer = PrintServices::sharedInstance();
        co_await printer->printCashierInvoice(saved.invoice, saved.branch);
        co_await printer->printKitchenInvoice(saved.invoice);
    } catch (...) {
        qCWarning(logFor(kCheckoutSource)).noquote()
            << QStringLiteral("Error printing cashier invoice: ") +
                   exceptionText(std::current_exception());
    }
    SyncTriggers::uploadIfAutomatic();
}

void CheckoutCubit::makeDiscount(const Num& value) {
    // A value with too many digits is refused before the cart changes; one that the cart does not
    // allow resets the discount to 0.
    if (!acceptNumberDigits(value)) return;
    if (cart_->canMakeDiscount(value)) {
        cart_->discountValue = value;
    } else {
        setWarningMassage(t.cannotApplyDiscount);
        cart_->discountValue = Num(0);
    }
    // The amounts were filled from the old total, so the selection restarts with the first method
    // on the new one. A split between two methods is given up by this.
    if (!allPaymentMethods_.isEmpty()) selectFirst(allPaymentMethods_);
    emitState(CheckoutUpdate{});
}

void CheckoutCubit::setNewDiscountType(DiscountType type) {
    qCInfo(logFor(kCheckoutSource)).noquote()
        << QStringLiteral("Setting new discount type: ") + type.toString();
    cart_->discountType = type;
    // The value stays only when it still fits the new type: a fixed 150 on a
    // cart of 200 must not turn into a 150 % discount.
    if (cart_->discountValue > Num(0) && !cart_->canMakeDiscount(cart_->discountValue)) {
        setWarningMassage(t.cannotApplyDiscount);
        cart_->discountValue = Num(0);
        if (!allPaymentMethods_.isEmpty()) selectFirst(allPaymentMethods_);
    }
    emitState(CheckoutUpdate{});
}

// An empty optional takes the customer off the cart. The employee and order type setters below
// work the same way.
void CheckoutCubit::setNewCustomer(std::optional<ClientModel> customer) {
    cart_->client = std::move(customer);
    emitState(CheckoutUpdate{});
}

void CheckoutCubit::setNewEmployee(std::optional<EmployeeModel> employee) {
    cart_->employee = std::move(employee);
    emitState(CheckoutUpdate{});
}

void CheckoutCubit::setNewOrderType(std::optional<OrderTypeModel> orderType) {
    cart_->orderType = std::move(orderType);
    emitState(CheckoutUpdate{});
}

QCoro::Task<QList<ClientModel>> CheckoutCubit::searchCustomers(QString text) {
    co_return co_await repository_->getCustomers(keywordOf(text));
}

QCoro::Task<QList<EmployeeModel>> CheckoutCubit::searchEmployees(QString text) {
    co_return co_await repository_->getEmployees(keywordOf(text));
}

QCoro::Task<QList<OrderTypeModel>> CheckoutCubit::searchOrderTypes(QString text) {
    co_return co_await repository_->getOrderTypes(keywordOf(text));
}

QCoro::Task<> CheckoutCubit::addCustomer(ClientModel customer) {
    try {
        // A failure is logged and ends here, so it does not reach the caller and the success
        // message is skipped.
        co_await addCustomer_(std::move(customer));
    } catch (...) {
        logMainError(QStringLiteral("CheckoutCubit.addCustomer"), std::current_exception());
        co_return;
    }
    setSuccessMassage(t.customerAddedSuccessfully);
}
