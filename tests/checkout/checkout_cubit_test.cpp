/*
 * Drives the checkout's controller without its screen and checks how it splits payments, validates
 * them, applies discounts, saves orders and adds customers. The tests get a controller already set
 * up with a cart, put text into its amount controllers as the fields would, and read the outcome
 * from toasts, recorded tickets and stored rows. The cart is shared with the controller, so a test
 * that keeps its pointer sees discounts and choices directly. An open session has to exist when
 * the controller is set up, or it offers no payment methods, and again when the order is saved.
 */
#include <QSignalSpy>

#include "app/core/i18n/locale_settings.h"
#include "checkout_fixture.h"
#include "helper/text_forms.h"
#include "support/log_capture.h"
#include "support/worker_hold.h"

namespace {

using checkouttest::cartOf;
using checkouttest::method;

// Adds nothing to the fixture, but gives these tests a suite name and a common base for the
// parameterised ones.
class CheckoutCubitTest : public checkouttest::CheckoutTest {};

// --- payment amounts ---

struct AmountCase {
    const char* name;
    // The edited and the other id are always the pair 1 and 2, in either order.
    qint64 editedId;
    const char* typed;
    qint64 otherId;
    const char* expected;
};

class CheckoutAmounts : public CheckoutCubitTest,
                        public ::testing::WithParamInterface<AmountCase> {};

// The text is set on the edited method's controller and then reported through setPaymentAmount,
// the call that works out the other amount. Setting the text alone would leave the other one as it
// was.
TEST_P(CheckoutAmounts, TypingOneOfTwoAmountsFillsTheOtherUpToTheTotal) {
    const AmountCase& c = GetParam();
    auto cubit = checkout(cartOf({100}));
    cubit->setNewSelectedPaymentMethods({method(1, "cash"), method(2, "card")});
    cubit->amountController(c.editedId)->setText(QString::fromUtf8(c.typed));
    cubit->setPaymentAmount(c.editedId, QString::fromUtf8(c.typed));
    EXPECT_EQ(cubit->amountController(c.otherId)->text(), QString::fromUtf8(c.expected));
    // The cursor has to end up behind the new text. Counting bytes is right here because the
    // expected texts are plain digits and a point.
    EXPECT_EQ(cubit->amountController(c.otherId)->cursor(), int(qstrlen(c.expected)));
}

// The other method gets 100 less the typed amount, never below zero: 30 leaves 70, and 150 leaves
// 0. Letters, a negative amount and 1e400, which is too large for a double, count as nothing paid
// and leave the full 100. Whole results have no decimals, others have two, as in 87.50.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckoutAmounts,
    ::testing::Values(AmountCase{"part", 1, "30", 2, "70"}, AmountCase{"above", 1, "150", 2, "0"},
                      AmountCase{"letters", 1, "abc", 2, "100"},
                      AmountCase{"fraction", 1, "12.5", 2, "87.50"},
                      AmountCase{"negative", 1, "-20", 2, "100"},
                      AmountCase{"huge", 1, "1e400", 2, "100"},
                      AmountCase{"secondEdited", 2, "30", 1, "70"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckoutCubitTest, StartsWithTheFirstMethodPayingTheTotalAndTheSecondAtZero) {
    auto cubit = checkout(cartOf({60, 40}));
    EXPECT_TRUE(cubit->is<CheckoutUpdate>());
    EXPECT_EQ(cubit->allPaymentMethods().size(), 3);
    ASSERT_EQ(cubit->selectedPaymentMethods().size(), 1);
    EXPECT_EQ(cubit->selectedPaymentMethods().front().id, 1);
    EXPECT_EQ(cubit->amountController(1)->text(), "100");

    // The order of the list decides, not the id: card comes first here and takes the whole 100,
    // while cash starts at zero.
    cubit->setNewSelectedPaymentMethods({method(2, "card"), method(1, "cash")});
    EXPECT_EQ(cubit->amountTexts(), (QHash<qint64, QString>{{2, "100"}, {1, "0"}}));
    // With one method the amount is whatever was typed.
    cubit->setNewSelectedPaymentMethods({method(3, "voucher")});
    // Reports an amount without touching the controller's text. With no second method to fill, the
    // text therefore stays at 100.
    cubit->setPaymentAmount(3, QStringLiteral("30"));
    EXPECT_EQ(cubit->amountTexts(), (QHash<qint64, QString>{{3, "100"}}));
    cubit->setNewSelectedPaymentMethods({});
    EXPECT_TRUE(cubit->selectedPaymentMethods().isEmpty());
    EXPECT_TRUE(cubit->amountTexts().isEmpty());
}

// The session is closed before the controller is set up, so the set-up finds none and stays in its
// initial state. Validation then fails for want of a payment method, although the cart has a line.
TEST_F(CheckoutCubitTest, WithoutAnOpenSessionNothingIsOfferedAndNothingEmitted) {
    closeSession(3);
    auto cubit = checkout(cartOf({100}));
    EXPECT_TRUE(cubit->is<CheckoutInitial>());
    EXPECT_TRUE(cubit->allPaymentMethods().isEmpty());
    EXPECT_FALSE(cubit->validation());
    EXPECT_EQ(toastTexts(), QStringList{t.pleaseSelectPaymentMethod});
}

// --- validation ---

struct ValidationCase {
    const char* name;
    // One cart line per price; an empty list makes an empty cart.
    std::vector<double> prices;
    // Methods chosen by id (none: keep the start), then typed amounts.
    QList<qint64> methods;
    QList<std::pair<qint64, const char*>> typed;
    const char* warning;  // nullptr: valid
};

class CheckoutValidation : public CheckoutCubitTest,
                           public ::testing::WithParamInterface<ValidationCase> {};

// Exactly one toast is expected for a failing case and none for a valid one, so validation has to
// stop at its first failure.
TEST_P(CheckoutValidation, TheFirstFailingCheckIsShown) {
    const ValidationCase& c = GetParam();
    auto cubit = checkout(cartOf(c.prices));
    // An empty method list normally keeps the method chosen at the start. The noMethod case needs
    // the empty choice itself, so it is told apart by name.
    if (!c.methods.isEmpty() || QByteArray(c.name) == "noMethod") {
        QList<PaymentMethodModel> chosen;
        for (qint64 id : c.methods) chosen << method(id, id == 1 ? "cash" : "card");
        cubit->setNewSelectedPaymentMethods(chosen);
    }
    // Goes to the controllers directly, without setPaymentAmount, so no amount is filled in for
    // the other method: 30 and 60 stay 30 and 60.
    for (const auto& [id, text] : c.typed) cubit->amountController(id)->setText(text);
    EXPECT_EQ(cubit->validation(), c.warning == nullptr);
    EXPECT_EQ(toastTexts(), c.warning ? QStringList{QString::fromUtf8(c.warning)} : QStringList{});
}

// Each chosen method needs an amount above zero, even when the first alone covers the total: 100
// and 0 fail. 30 and 60 make 90, which is below 100. For the digit rule 9999999999999.99 has 13
// digits and two decimals, just 15, while 10000000000000 needs 16 once its cents are counted. Two
// payments of 5000000000000 fit one by one, but their sum does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckoutValidation,
    ::testing::Values(
        ValidationCase{"emptyCart", {}, {}, {},
                       "Please add products to the cart before proceeding to checkout"},
        ValidationCase{"noMethod", {100}, {}, {}, "Please select a payment method"},
        ValidationCase{"freshSecondAtZero", {100}, {1, 2}, {},
                       "Payment amount must be greater than zero"},
        ValidationCase{"letters", {100}, {}, {{1, "abc"}},
                       "Payment amount must be greater than zero"},
        ValidationCase{"belowTotal", {100}, {1, 2}, {{1, "30"}, {2, "60"}},
                       "Total paid is less than total amount"},
        ValidationCase{"cashAboveTotal", {100}, {}, {{1, "150"}}, nullptr},
        ValidationCase{"split", {100}, {1, 2}, {{1, "30"}, {2, "70"}}, nullptr},
        // Payments, their sum and the change are figures: 15 digits in cents.
        ValidationCase{"largestPayment", {100}, {}, {{1, "9999999999999.99"}}, nullptr},
        ValidationCase{"paymentPastTheFigureRule", {100}, {}, {{1, "10000000000000"}},
                       "A number can have at most 15 digits"},
        ValidationCase{"paymentsSumPastTheFigureRule", {100}, {1, 2},
                       {{1, "5000000000000"}, {2, "5000000000000"}},
                       "A number can have at most 15 digits"},
        // A cart read back from its file with a line no entry could make.
        ValidationCase{"cartLinePastTheFigureRule", {1e13}, {}, {},
                       "A number can have at most 15 digits"}),
    [](const auto& info) { return std::string(info.param.name); });

// With 10 off, 90 is due. 95 is more than that but below the original 100, so it is not flagged;
// 100.5 is.
TEST_F(CheckoutCubitTest, OverPaymentIsMeasuredAgainstTheTotalBeforeDiscount) {
    auto cubit = checkout(cartOf({100}));
    cubit->makeDiscount(Num(10));
    cubit->amountController(1)->setText(QStringLiteral("95"));
    EXPECT_FALSE(cubit->isHaveOverPayment());
    cubit->amountController(1)->setText(QStringLiteral("100.5"));
    EXPECT_TRUE(cubit->isHaveOverPayment());
}

// --- discount ---

struct CheckoutDiscountCase {
    const char* name;
    double cartTotal;
    DiscountType type;
    // Read as a percentage or as money, depending on the type.
    Num value;
    bool accepted;
};

class CheckoutDiscount : public CheckoutCubitTest,
                         public ::testing::WithParamInterface<CheckoutDiscountCase> {};

// A refused value leaves the cart without a discount and shows a toast. The amount text is checked
// in both outcomes, because it has to match the cart's total either way.
TEST_P(CheckoutDiscount, ApplyAcceptsOnlyWhatTheCartAllows) {
    const CheckoutDiscountCase& c = GetParam();
    auto cart = cartOf({c.cartTotal});
    auto cubit = checkout(cart);
    cubit->setNewDiscountType(c.type);
    cubit->makeDiscount(c.value);
    EXPECT_EQ(cart->discountValue, c.accepted ? c.value : Num(0));
    EXPECT_EQ(toastTexts(), c.accepted ? QStringList{} : QStringList{t.cannotApplyDiscount});
    // The first method alone pays the new total.
    EXPECT_EQ(cubit->amountTexts(),
              (QHash<qint64, QString>{{1, toPrice(cart->totalAfterDiscount())}}));
}

// The limits themselves are allowed: 100 percent, or 100 off a cart of 100. One step above them is
// refused, and so are zero and negative values.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckoutDiscount,
    ::testing::Values(
        CheckoutDiscountCase{"fullPercent", 100, DiscountType::percentage, Num(100), true},
        CheckoutDiscountCase{"overPercent", 100, DiscountType::percentage, Num(101), false},
        CheckoutDiscountCase{"wholeAmount", 100, DiscountType::amount, Num(100), true},
        CheckoutDiscountCase{"aboveAmount", 100, DiscountType::amount, Num(100.5), false},
        CheckoutDiscountCase{"farAbove", 200, DiscountType::amount, Num(250), false},
        CheckoutDiscountCase{"zero", 200, DiscountType::amount, Num(0), false},
        CheckoutDiscountCase{"negative", 200, DiscountType::percentage, Num(-5), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Zero is refused with a toast, yet it also clears the 10 applied before, so the amount goes back
// from 90 to 100.
TEST_F(CheckoutCubitTest, ApplyingAnEmptyFieldRemovesTheDiscount) {
    auto cart = cartOf({100});
    auto cubit = checkout(cart);
    cubit->makeDiscount(Num(10));
    cubit->makeDiscount(Num(0));
    EXPECT_EQ(cart->discountValue, Num(0));
    EXPECT_EQ(toastTexts(), QStringList{t.cannotApplyDiscount});
    EXPECT_EQ(cubit->amountController(1)->text(), "100");
}

// The value stays the same number and is read under the new type: 50 off 200 leaves 150, while 50
// percent leaves 100.
TEST_F(CheckoutCubitTest, ATypeChangeKeepsAFittingValueAndDropsOneThatNoLongerFits) {
    auto cart = cartOf({200});
    auto cubit = checkout(cart);
    cubit->makeDiscount(Num(50));
    EXPECT_EQ(cubit->amountController(1)->text(), "150");
    cubit->setNewDiscountType(DiscountType::percentage);
    EXPECT_EQ(cart->discountAmount(), 100.0);
    EXPECT_EQ(cart->totalAfterDiscount(), 100.0);
    // The amount follows at the next Apply only.
    EXPECT_EQ(cubit->amountController(1)->text(), "150");
    EXPECT_TRUE(toastTexts().isEmpty());

    cubit->setNewDiscountType(DiscountType::amount);
    cubit->makeDiscount(Num(150));
    // 150 fits as an amount off 200 but not as a percentage. Dropping it also rewrites the payment
    // to 200 at once, unlike a change of type that keeps the value.
    cubit->setNewDiscountType(DiscountType::percentage);
    EXPECT_EQ(toastTexts(), QStringList{t.cannotApplyDiscount});
    EXPECT_EQ(cart->discountValue, Num(0));
    EXPECT_EQ(cubit->amountTexts(), (QHash<qint64, QString>{{1, "200"}}));
}

// Checks that the setters write to the shared cart and that each signals one change. An empty
// customer takes the earlier one off again.
TEST_F(CheckoutCubitTest, ChoicesAreWrittenIntoTheCashiersOwnCart) {
    auto cart = cartOf({100});
    auto cubit = checkout(cart);
    QSignalSpy spy(cubit.get(), &Cubit::changed);
    ClientModel client;
    client.name = QStringLiteral("Huda");
    EmployeeModel employee;
    employee.id = 1;
    OrderTypeModel orderType;
    orderType.id = 4;
    cubit->setNewCustomer(client);
    cubit->setNewEmployee(employee);
    cubit->setNewOrderType(orderType);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(cart->client->name, "Huda");
    EXPECT_EQ(cart->employee->id, 1);
    EXPECT_EQ(cart->orderType->id, 4);
    cubit->setNewCustomer(std::nullopt);
    EXPECT_FALSE(cart->client.has_value());
}

// --- saving ---

class CheckoutSave : public CheckoutCubitTest, public ::testing::WithParamInterface<bool> {};

// Runs once with automatic upload on and once with it off; the only difference allowed is whether
// an upload starts. The customer ticket has to come before the kitchen ticket, and the saved state
// has to be signalled exactly once.
TEST_P(CheckoutSave, StoresPrintsCustomerThenKitchenAndStartsTheUploadWhenAutomatic) {
    automaticUpload(GetParam());
    auto cubit = checkout(cartOf({100}));
    // More than the 100 due, to show that the stored payment keeps the full 150 and is not cut
    // down to the total.
    cubit->amountController(1)->setText(QStringLiteral("150"));
    QStringList states;
    QObject::connect(cubit.get(), &Cubit::changed, [&] {
        if (cubit->is<CheckoutOrderSaved>()) states << QStringLiteral("saved");
    });
    const auto saved = test::await(cubit->saveOrder());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(states, QStringList{"saved"});
    EXPECT_EQ(toastTexts(), QStringList{t.orderSavedSuccessfully});
    EXPECT_EQ(events, (QStringList{"customer CI-7-" + QString::number(saved->invoice.id) + " Main",
                                   "kitchen CI-7-" + QString::number(saved->invoice.id)}));
    EXPECT_EQ(uploadStarts, GetParam() ? 1 : 0);
    EXPECT_TRUE(cubit->amountTexts().isEmpty());

    const Rows stored = rows(QStringLiteral("SELECT payment_methods FROM cashier_invoices"));
    ASSERT_EQ(stored.size(), 1u);
    const Json payments = parseJson(stored.front()["payment_methods"].get<QString>());
    EXPECT_EQ(payments[0]["amount"], 150);
}

INSTANTIATE_TEST_SUITE_P(AutomaticUpload, CheckoutSave, ::testing::Bool());

// The order is stored before printing, so a ticket that cannot be built costs neither the order
// nor the successful result. The error is logged, and the kitchen ticket is not attempted.
TEST_F(CheckoutCubitTest, AFailingCustomerTicketSkipsTheKitchenAndKeepsTheOrder) {
    failCustomerTicket = true;
    test::LogCapture log;
    auto cubit = checkout(cartOf({100}));
    ASSERT_TRUE(test::await(cubit->saveOrder()).has_value());
    EXPECT_EQ(events.size(), 1);
    EXPECT_TRUE(events.front().startsWith("customer"));
    EXPECT_EQ(orderCount(), 1);
    EXPECT_TRUE(log.lines().join(QLatin1Char(10)).contains(QStringLiteral("Error printing cashier invoice: template failed")));
}

TEST_F(CheckoutCubitTest, SavingWithoutSessionKeepsEverythingForAnotherTry) {
    auto cart = cartOf({100});
    auto cubit = checkout(cart);
    // Closed only after the set-up, so the controller still has its methods and amounts and the
    // failure comes from saving itself.
    closeSession(3);
    EXPECT_FALSE(test::await(cubit->saveOrder()).has_value());
    EXPECT_EQ(toastTexts(), QStringList{t.failedToSaveOrderPleaseTryAgain});
    EXPECT_FALSE(cubit->is<CheckoutOrderSaved>());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(orderCount(), 0);
    // Amounts, cart and saving flag are as before the attempt, which lets the cashier press save
    // again.
    EXPECT_EQ(cubit->amountTexts(), (QHash<qint64, QString>{{1, "100"}}));
    EXPECT_EQ(cart->items.size(), 1);
    EXPECT_FALSE(cubit->isSaving());
}

TEST_F(CheckoutCubitTest, ASecondSaveDuringTheFirstStoresNothingMore) {
    auto cubit = checkout(cartOf({100}));
    // Holding the database worker keeps the first save unfinished, so the second call is sure to
    // meet it.
    test::WorkerHold hold(*db);
    auto first = cubit->saveOrder();
    EXPECT_TRUE(cubit->isSaving());
    auto second = cubit->saveOrder();
    // The second save has to return empty while the first is still held; if it waited for the
    // first, the test would hang here.
    EXPECT_FALSE(test::await(std::move(second)).has_value());
    // The hold has to end before the first save is awaited, since that save cannot finish without
    // the database.
    hold.release();
    EXPECT_TRUE(test::await(std::move(first)).has_value());
    EXPECT_EQ(orderCount(), 1);
    EXPECT_EQ(events.size(), 2);
    EXPECT_EQ(toastTexts(), QStringList{t.orderSavedSuccessfully});
}

// The test drops its own reference in the middle of a save. The task still has to store the order
// and print both tickets, but a closed controller may no longer signal changes.
TEST_F(CheckoutCubitTest, PrintingGoesOnWhenTheScreenLetsGoOfItsController) {
    auto cubit = checkout(cartOf({100}));
    auto saving = cubit->saveOrder();
    QSignalSpy spy(cubit.get(), &Cubit::changed);
    cubit->close();
    cubit.reset();
    EXPECT_TRUE(test::await(std::move(saving)).has_value());
    EXPECT_EQ(events.size(), 2);
    EXPECT_EQ(spy.count(), 0);
}

// The invoice keeps what was handed over, while the session books what stays in the till. For 90
// due, 100 in cash is stored as 100 but booked as 90. With 60 in cash and 40 by card, the 10 too
// much comes off the cash, which books 50 and 40.
TEST_F(CheckoutCubitTest, TheSessionBooksAsCashOnlyWhatWasDue) {
    struct Case {
        QList<std::pair<qint64, const char*>> amounts;
        double cash, card;
        const char* storedCash;
    };
    // A cart of 100 with 10 off: 90 due.
    const QList<Case> cases{{{{1, "100"}}, 90, 0, "100"},
                            {{{1, "60"}, {2, "40"}}, 50, 40, "60"}};
    // Both orders go into the same session, so the expected totals add up: cash 90, then 140; card
    // 0, then 40.
    double cash = 0, card = 0;
    for (const Case& c : cases) {
        auto cubit = checkout(cartOf({100}));
        cubit->makeDiscount(Num(10));
        QList<PaymentMethodModel> methods;
        for (const auto& [id, text] : c.amounts) methods << method(id, id == 1 ? "cash" : "card");
        cubit->setNewSelectedPaymentMethods(methods);
        for (const auto& [id, text] : c.amounts) cubit->amountController(id)->setText(text);
        const auto saved = test::await(cubit->saveOrder());
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->invoice.getCashAmount().toDouble(), QString(c.storedCash).toDouble());
        cash += c.cash;
        card += c.card;
        const InformationSession info = InformationSession::fromJsonString(
            rows(QStringLiteral("SELECT information_session FROM sessions WHERE id = 3"))
                .front()["information_session"]
                .get<QString>());
        EXPECT_DOUBLE_EQ(info.totalPaymentCash.toDouble(), cash);
        EXPECT_DOUBLE_EQ(info.totalVisaPayment.toDouble(), card);
        // The loop variable refers into the list, so its distance from the start is the case's
        // index. That gives 10 after the first order and 20 after the second.
        EXPECT_DOUBLE_EQ(info.totalDiscounts.toDouble(), 10.0 * (&c - cases.data() + 1));
    }
}

// --- customers ---

TEST_F(CheckoutCubitTest, AddedCustomerIsStoredButNotPutOnTheCart) {
    auto cart = cartOf({100});
    auto cubit = checkout(cart);
    ClientModel client;
    client.name = QStringLiteral("Nour");
    client.phone = QStringLiteral("0551234567");
    // Stores the customer only; putting one on the cart is a separate step, setNewCustomer. The
    // search below shows that the record can be found afterwards.
    test::await(cubit->addCustomer(client));
    EXPECT_EQ(toastTexts(), QStringList{t.customerAddedSuccessfully});
    EXPECT_FALSE(cart->client.has_value());
    const QList<ClientModel> found = test::await(cubit->searchCustomers(QStringLiteral("Nour")));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front().phone, "0551234567");
}

// The controller is built by hand here, so that storing a customer can be made to fail. The error
// has to end up in the log and not reach the caller.
TEST_F(CheckoutCubitTest, AFailedCustomerStoreShowsNoSuccess) {
    auto failing = std::make_shared<CheckoutCubit>(
        get<CheckoutRepository>(), [](ClientModel) -> QCoro::Task<> {
            throw std::runtime_error("disk full");
            // Never reached, but it makes the lambda a coroutine: the exception is then kept in
            // the task and raised when that is awaited, not at the call.
            co_return;
        });
    test::LogCapture log;
    test::await(failing->addCustomer(ClientModel{}));
    EXPECT_TRUE(toastTexts().isEmpty());
    EXPECT_TRUE(log.lines().join(QLatin1Char(10)).contains(QStringLiteral("disk full")));
}

}  // namespace
