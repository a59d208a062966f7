/*
 * Covers CheckoutRepository::saveOrder and the lookups around it. A save takes a cart, payment
 * methods and typed amounts, gives the invoice a number within its session, stores it, adds it to
 * the session's totals and, for a table's cart, marks the table order paid. The tests look at both
 * the returned SavedOrder and the stored rows, because the invoice and the totals must succeed or
 * fail together. Numbering follows the counter settings, so tests that depend on numbers set them
 * before the first save. The last group also makes cashier and sales returns, to compare how they
 * touch the session's totals.
 */
#include <QHash>

#include "app/core/i18n/locale_settings.h"
#include "app/models/payment_method_model.h"
#include "app/repository/cashier_return_invoice_repository.h"
#include "app/repository/checkout_repository.h"
#include "app/repository/sales_invoice_repository.h"
#include "helper/dates.h"
#include "repo_fixture.h"

namespace {

using repotest::failureOf;

// Both names are filled from the key. The key decides which session total a payment goes to, and
// the id links it to its typed amount.
PaymentMethodModel method(qint64 id, const char* key) {
    PaymentMethodModel m;
    m.id = id;
    m.nameAr = QString::fromLatin1(key);
    m.nameEn = QString::fromLatin1(key);
    m.key = QString::fromLatin1(key);
    return m;
}

// Two units at 100: a total of 200.
CashierCartModel cart200() {
    CashierCartModel cart;
    cart.openAt = test::local(2025, 3, 5, 11, 30);
    cart.items = {localtest::cartLine(12, 100, 2)};
    return cart;
}

class Checkout : public repotest::RepoTest {
protected:
    std::shared_ptr<CheckoutRepository> repo() { return get<CheckoutRepository>(); }

    // amounts maps a payment method's id to the text typed for it. The defaults save a 200 sale
    // without any payment.
    SavedOrder save(CashierCartModel cart = cart200(), QList<PaymentMethodModel> methods = {},
                    QHash<qint64, QString> amounts = {}) {
        return test::await(
            repo()->saveOrder(std::move(methods), std::move(amounts), std::move(cart)));
    }
    // Must run before the saves it is meant for, as it writes the counter settings into the
    // configuration.
    void settings(CounterNumberType type, qint64 start) {
        LocalSettingModel::Changes c;
        c.counterNumberType = type;
        c.startNumberCount = start;
        test::await(config->updateSetting(c));
    }
    // Sorted by row id, which is the order of saving, so the lists show how the counter moved.
    QStringList numbers() {
        QStringList out;
        for (const Json& r : rows("SELECT invoice_number FROM cashier_invoices ORDER BY id"))
            out << QString::fromStdString(r["invoice_number"].get<std::string>());
        return out;
    }
};

// One counter setup: the start number and counting type, how many orders to save, and the numbers
// they must get. name becomes the suffix of the test's name.
struct NumberingCase {
    const char* name;
    qint64 start;
    CounterNumberType type;
    int saved;
    QStringList expected;
};

class CheckoutNumbering : public Checkout, public ::testing::WithParamInterface<NumberingCase> {};

TEST_P(CheckoutNumbering, OrdersOfOneSessionAreNumberedByTheCounterSettings) {
    const NumberingCase& c = GetParam();
    settings(c.type, c.start);
    for (int i = 0; i < c.saved; ++i) save();
    EXPECT_EQ(numbers(), c.expected);
}

// Odd and even counting move in steps of two, as in 1, 3, 5. A start of 0 or -5 is not used as it
// is: both cases begin at 1.
INSTANTIATE_TEST_SUITE_P(
    Counters, CheckoutNumbering,
    ::testing::Values(NumberingCase{"both", 1, CounterNumberType::both, 3, {"1", "2", "3"}},
                      NumberingCase{"odd", 1, CounterNumberType::odd, 3, {"1", "3", "5"}},
                      NumberingCase{"even", 2, CounterNumberType::even, 3, {"2", "4", "6"}},
                      // A start of 0 would otherwise number every order 0.
                      NumberingCase{"zeroStart", 0, CounterNumberType::both, 2, {"1", "2"}},
                      NumberingCase{"negativeStart", -5, CounterNumberType::odd, 2, {"1", "3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Checkout, NumbersThatDoNotStartWithADigitAreIgnoredAndNumericTextCounts) {
    settings(CounterNumberType::both, 1);
    sql("INSERT INTO cashier_invoices (invoice_number, open_at, created_at, payment_methods, "
        "items, creator_employee_id, branch_id, session_id, code) VALUES "
        "('A12', '2025-03-05T10:00:00.000', '2025-03-05T10:00:00.000', '[]', '[]', 1, 1, 3, 'X1')");
    // A12 gives no number to count on from, so this order is the first and gets 1.
    EXPECT_EQ(save().invoice.invoiceNumber, "1");

    sql("INSERT INTO cashier_invoices (invoice_number, open_at, created_at, payment_methods, "
        "items, creator_employee_id, branch_id, session_id, code) VALUES "
        "('12A', '2025-03-05T10:00:00.000', '2025-03-05T10:00:00.000', '[]', '[]', 1, 1, 3, 'X2'),"
        "('0012', '2025-03-05T10:00:00.000', '2025-03-05T10:00:00.000', '[]', '[]', 1, 1, 3, "
        "'X3')");
    // The highest number is now 12, whether read from 12A or 0012, so the next is 13. Going on
    // from the 1 saved above would give 2.
    EXPECT_EQ(save().invoice.invoiceNumber, "13");
}

TEST_F(Checkout, ANewSessionStartsAgainAtTheStartNumber) {
    settings(CounterNumberType::both, 1);
    save();
    save();
    // The open session has to be closed first, so that the next save goes to session 4 and counts
    // from the start again.
    closeSession(3);
    session(4, 1, 1);
    const SavedOrder third = save();
    EXPECT_EQ(third.invoice.sessionId, 4);
    EXPECT_EQ(numbers(), (QStringList{"1", "2", "1"}));
}

TEST_F(Checkout, OverlappingSavesGetDistinctNumbersAndBothCount) {
    settings(CounterNumberType::both, 1);
    // Both saves are started before either is awaited. If the second looked for the last number
    // before the first had stored its row, both would get 1, and one addition to the session's
    // totals could overwrite the other.
    auto first = repo()->saveOrder({}, {}, cart200());
    auto second = repo()->saveOrder({}, {}, cart200());
    const SavedOrder a = test::await(std::move(first));
    const SavedOrder b = test::await(std::move(second));
    EXPECT_EQ(a.invoice.invoiceNumber, "1");
    EXPECT_EQ(b.invoice.invoiceNumber, "2");
    EXPECT_EQ(session3().info.numberOfInvoices, 2);
}

TEST_F(Checkout, StoredOrderCarriesStampCodeBranchAndItsTotalsAtOnce) {
    CashierCartModel cart = cart200();
    cart.discountType = DiscountType::percentage;
    // 10 percent of 200 is 20. The sale still counts with its full 200 and the discount is kept in
    // a total of its own.
    cart.discountValue = Num(10);
    const SavedOrder saved = save(cart, {method(1, "cash"), method(2, "card")},
                                  {{1, QStringLiteral("30")}, {2, QStringLiteral("20")}});
    EXPECT_EQ(toIsoString(saved.invoice.createdAt), "2025-03-05T12:00:00.000");
    // The code ends in the row's id, so the returned invoice has to carry the id it got in the
    // database.
    EXPECT_EQ(saved.invoice.code, QStringLiteral("CI-7-%1").arg(saved.invoice.id));
    EXPECT_EQ(saved.branch.id, 1);
    EXPECT_EQ(saved.branch.name, "Main");
    // Read right after the call, with nothing else awaited in between.
    const InformationSession info = session3().info;
    EXPECT_EQ(info.totalSales, Num(200));
    EXPECT_EQ(info.totalDiscounts, Num(20));
    EXPECT_EQ(info.totalPaymentCash, Num(30));
    EXPECT_EQ(info.totalVisaPayment, Num(20));
    EXPECT_EQ(info.numberOfInvoices, 1);

    // Reads the stored JSON itself, not the model made from it. The comparison is done in SQL,
    // where 200 and 200.0 are equal, so the way the number is written does not matter.
    const Rows totals = rows(
        "SELECT json_extract(information_session,'$.totalSales') = 200 AS a, "
        "json_extract(information_session,'$.totalDiscounts') = 20 AS b, "
        "json_extract(information_session,'$.numberOfInvoices') AS c FROM sessions WHERE id = 3");
    EXPECT_EQ(totals.front()["a"], 1);
    EXPECT_EQ(totals.front()["b"], 1);
    EXPECT_EQ(totals.front()["c"], 1);
    const Rows payment = rows(
        "SELECT json_extract(payment_methods,'$[0].amount') AS amount, "
        "json_type(payment_methods,'$[0].model') AS type FROM cashier_invoices WHERE id = 1");
    EXPECT_EQ(payment.front()["amount"], 30);
    // The payment method is stored as a JSON string inside the list and not as a nested object;
    // readers of this column depend on that.
    EXPECT_EQ(payment.front()["type"], "text");
    // The invoice row keeps a copy of the employee, which must not contain a password field.
    EXPECT_EQ(value("SELECT count(*) FROM cashier_invoices WHERE employee LIKE '%\"password\"%'"),
              0);
}

TEST_F(Checkout, AmountDiscountIsCountedUpToTheTotal) {
    CashierCartModel cart = cart200();
    cart.discountType = DiscountType::amount;
    cart.discountValue = Num(250);
    save(cart);
    // The discount of 250 is more than the sale, so only 200 of it is counted.
    EXPECT_EQ(session3().info.totalDiscounts, Num(200));
}

// One set of payments with its typed amounts. stored lists the expected amounts in the order of
// methods; cash and card are the session totals after the save.
struct PaymentCase {
    const char* name;
    QList<PaymentMethodModel> methods;
    QHash<qint64, QString> amounts;
    QList<Num> stored;
    Num cash;
    Num card;
};

class CheckoutPayments : public Checkout, public ::testing::WithParamInterface<PaymentCase> {};

TEST_P(CheckoutPayments, AmountsAreReadFromTheEntriesAndCountedByKey) {
    const PaymentCase& c = GetParam();
    const SavedOrder saved = save(cart200(), c.methods, c.amounts);
    QList<Num> stored;
    for (const auto& p : saved.invoice.paymentMethods) stored << p.amount;
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(session3().info.totalPaymentCash, c.cash);
    EXPECT_EQ(session3().info.totalVisaPayment, c.card);
}

// Text that is no number and a method without an entry both count as 0. The voucher's 50 is stored
// with the invoice but goes into neither the cash nor the card total, because its key is neither
// of the two.
INSTANTIATE_TEST_SUITE_P(
    Entries, CheckoutPayments,
    ::testing::Values(
        PaymentCase{"notANumber", {method(1, "cash")}, {{1, "abc"}}, {Num(0)}, Num(0), Num(0)},
        PaymentCase{"realAndMissing",
                    {method(1, "cash"), method(2, "card")},
                    {{1, "12.50"}},
                    {Num(12.5), Num(0)},
                    Num(12.5),
                    Num(0)},
        PaymentCase{"integerText", {method(1, "cash")}, {{1, "30"}}, {Num(30)}, Num(30), Num(0)},
        PaymentCase{"otherKey", {method(3, "voucher")}, {{3, "50"}}, {Num(50)}, Num(0), Num(0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Checkout, IntegerEntryStaysAnIntegerInTheStoredList) {
    save(cart200(), {method(1, "cash")}, {{1, "30"}});
    // json_type tells 30 from 30.0, so turning the entry into a floating-point number on the way
    // would show up here as real.
    EXPECT_EQ(value("SELECT json_type(payment_methods,'$[0].amount') FROM cashier_invoices"),
              "integer");
}

TEST_F(Checkout, LinesAreRenumberedFromOne) {
    CashierCartModel cart = cart200();
    cart.items = {localtest::cartLine(1, 10, 1), localtest::cartLine(2, 10, 1),
                  localtest::cartLine(3, 10, 1)};
    // A repeated 7 and a 0 show that the ids in the cart are ignored: the lines get 1, 2 and 3 by
    // position, both in the result and in the stored items.
    cart.items[0].localId = 7;
    cart.items[1].localId = 0;
    cart.items[2].localId = 7;
    const SavedOrder saved = save(cart);
    QList<qint64> ids;
    for (const auto& item : saved.invoice.items) ids << item.localId;
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(value("SELECT json_extract(items,'$[2].localId') FROM cashier_invoices"), 3);
}

TEST_F(Checkout, OddCountingWritesIntegerNumbersIntoTheTextColumn) {
    settings(CounterNumberType::odd, 1);
    for (int i = 0; i < 3; ++i) save();
    QStringList out;
    for (const Json& r : rows("SELECT invoice_number, typeof(invoice_number) AS t, code "
                              "FROM cashier_invoices ORDER BY id"))
        out << QString::fromStdString(r["invoice_number"].get<std::string>() + "|" +
                                      r["t"].get<std::string>() + "|" +
                                      r["code"].get<std::string>());
    // The invoice numbers go up by two while the codes follow the row ids 1, 2, 3, so the two must
    // not be mixed up. typeof shows that the number is held as text.
    EXPECT_EQ(out, (QStringList{"1|text|CI-7-1", "3|text|CI-7-2", "5|text|CI-7-3"}));
}

// A situation in which a save must be refused. arrange brings it about, text is the expected
// error, and listsEmpty tells whether the lookups come back empty as well.
struct FailureCase {
    const char* name;
    void (*arrange)(repotest::RepoTest&);
    const char* text;
    bool listsEmpty;
};

class CheckoutRefused : public Checkout, public ::testing::WithParamInterface<FailureCase> {
public:
    // These take the base type because FailureCase is declared before this class. The cast is
    // valid since the test passes itself, and its class derives from CheckoutRefused. They are
    // public so that the case list outside the class can take their addresses.
    static void noSignIn(repotest::RepoTest& t) { static_cast<CheckoutRefused&>(t).signOut(); }
    static void closed(repotest::RepoTest& t) { static_cast<CheckoutRefused&>(t).closeSession(3); }
    static void noDevice(repotest::RepoTest& t) {
        static_cast<CheckoutRefused&>(t).setDeviceId(std::nullopt);
    }
};

TEST_P(CheckoutRefused, WritesNothingAndTheLookupsGiveEmptyLists) {
    const FailureCase& c = GetParam();
    // Added before the situation is arranged, so that there is an order type to find. Without it
    // the list would be empty in the noDeviceId case too, which expects entries.
    test::await(
        db->insert("order_types", Json{{"id", 1}, {"name_ar", "سفري"}, {"name_en", "Away"}}));
    test::await(db->insert("order_type_branches", Json{{"order_type_id", 1}, {"branch_id", 1}}));
    c.arrange(*this);
    EXPECT_EQ(failureOf(repo()->saveOrder({method(1, "cash")}, {{1, "30"}}, cart200())),
              QString::fromUtf8(c.text));
    EXPECT_EQ(count("cashier_invoices"), 0);
    EXPECT_EQ(session3().info.numberOfInvoices, 0);
    EXPECT_EQ(session3().info.totalSales, Num(0));
    EXPECT_EQ(test::await(repo()->getPaymentMethods()).isEmpty(), c.listsEmpty);
    EXPECT_EQ(test::await(repo()->getOrderTypes()).isEmpty(), c.listsEmpty);
}

// A missing device id stops only the save, so the lookups still return entries. Without a
// signed-in employee or an open session they have no branch to look in and give empty lists.
INSTANTIATE_TEST_SUITE_P(
    Situations, CheckoutRefused,
    ::testing::Values(
        FailureCase{"nobodySignedIn", &CheckoutRefused::noSignIn,
                    "It seems you haven't logged in yet. Please log in to start using Tovan.",
                    true},
        FailureCase{"onlyAClosedSession", &CheckoutRefused::closed, "Session not found", true},
        FailureCase{"noDeviceId", &CheckoutRefused::noDevice, "Device ID is not registered",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Checkout, SessionNotFoundFollowsTheInterfaceLanguage) {
    closeSession(3);
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    const QString text = failureOf(repo()->saveOrder({}, {}, cart200()));
    // The language is set through a static call and not through this fixture, so English is put
    // back for tests that compare English messages. The text was taken before that.
    test::await(LocaleSettings::setLocale(AppLocale::en));
    EXPECT_EQ(text, QStringLiteral("لم يتم العثور على الجلسة"));
}

TEST_F(Checkout, LookupsLogTheSignedInIdAndSessionAndCustomersNeedNobody) {
    test::LogCapture log;
    EXPECT_EQ(test::await(repo()->getPaymentMethods()).size(), 3);
    EXPECT_TRUE(log.has("CheckoutRepository.getPaymentMethods: Current session: 3, branchId: 1"));
    test::await(db->insert("clients", Json{{"id", 5}, {"name", "Omar"}, {"phone", "0500"}}));
    // From here on payment methods come back empty, while customers and employees are still
    // listed.
    signOut();
    EXPECT_TRUE(test::await(repo()->getPaymentMethods()).isEmpty());
    EXPECT_TRUE(log.has(
        "CheckoutRepository.getPaymentMethods: Fetching payment methods : userLoggedInId=null"));
    EXPECT_EQ(test::await(repo()->getCustomers()).size(), 1);
    EXPECT_EQ(test::await(repo()->getEmployees()).size(), 1);
}

// Adds table 4 in branch 1. Its order is opened separately by openOrder, so tests can also sell to
// a table that has none.
class CheckoutTables : public Checkout {
protected:
    void SetUp() override {
        Checkout::SetUp();
        test::await(db->insert(
            "tables", Json{{"id", 4}, {"name_ar", "4"}, {"name_en", "4"}, {"branch_id", 1}}));
    }
    // Order 11 is open on table 4 in session 3, the session the sale is saved in.
    void openOrder() {
        test::await(db->insert("table_orders", Json{{"id", 11},
                                                    {"table_id", 4},
                                                    {"session_id", 3},
                                                    {"branch_id", 1},
                                                    {"waiter_employee_id", 1},
                                                    {"items", "[]"},
                                                    {"status", "open"},
                                                    {"created_at", "2025-03-05T11:00:00.000"},
                                                    {"updated_at", "2025-03-05T11:00:00.000"}}));
    }
    static CashierCartModel tableCart() {
        CashierCartModel cart = cart200();
        cart.tableId = 4;
        return cart;
    }
};

TEST_F(CheckoutTables, PaidSaleClosesTheTableOrderAndTellsTheWaiters) {
    openOrder();
    save(tableCart());
    EXPECT_EQ(count("cashier_invoices"), 1);
    EXPECT_EQ(value("SELECT status FROM table_orders WHERE id = 11"), "paid");
    // Comparing the whole list checks the order too: the paid order is announced before its table,
    // and nothing else is sent.
    EXPECT_EQ(notifier->events, (QStringList{"order.updated 11 4 paid", "table.updated 4 1"}));
    // The table id serves only to find the order to close; the invoice table has no column for it.
    EXPECT_EQ(value("SELECT count(*) FROM pragma_table_info('cashier_invoices') "
                    "WHERE name = 'table_id'"),
              0);
}

TEST_F(CheckoutTables, TableWithoutActiveOrderKeepsTheStoredSale) {
    test::LogCapture log;
    const SavedOrder saved = save(tableCart());
    EXPECT_EQ(saved.invoice.invoiceNumber, "1");
    EXPECT_EQ(count("cashier_invoices"), 1);
    EXPECT_EQ(session3().info.numberOfInvoices, 1);
    // Marking the table paid fails here, but the error is only logged. Passing it on would report
    // a failed sale although the invoice and its totals are already stored.
    EXPECT_TRUE(log.has(
        "CheckoutRepository.saveOrder: Failed to mark table 4 paid: No active order for table 4"));
    EXPECT_TRUE(notifier->events.isEmpty());
}

TEST_F(CheckoutTables, CartWithoutTableRaisesNoEvent) {
    // An open order exists on purpose, so the test shows that a cart without a table id leaves it
    // alone.
    openOrder();
    save();
    EXPECT_TRUE(notifier->events.isEmpty());
    EXPECT_EQ(value("SELECT status FROM table_orders WHERE id = 11"), "open");
}

}  // namespace

namespace {

// Checks that documents and session totals are written together, and that a totals write touches
// nothing else in the session row.
class SessionTotals : public repotest::RepoTest {};

TEST_F(SessionTotals, ARefusedTotalsWriteLeavesNeitherTheDocumentNorTheTotals) {
    // The totals write is refused inside each save's own transaction.
    sql("CREATE TRIGGER refuse_totals BEFORE UPDATE OF information_session ON sessions "
        "BEGIN SELECT RAISE(ABORT, 'totals refused'); END");
    CashierCartModel cart;
    cart.items = {localtest::cartLine(1, 100, 2)};
    EXPECT_EQ(failureOf(get<CheckoutRepository>()->saveOrder({}, {}, cart)), "totals refused");
    // In SQLite, ABORT undoes only the refused statement. An invoice inserted before it disappears
    // only if the save rolls back its whole transaction.
    EXPECT_EQ(count("cashier_invoices"), 0);
    // No sale was stored above, so the order to return from is put together by hand, with the code
    // and lines a return needs.
    CashierInvoiceModel order;
    order.code = QStringLiteral("CI-7-1");
    order.items = cart.items;
    EXPECT_EQ(failureOf(get<CashierReturnInvoiceRepository>()->createReturnInvoice(
                  order, {localtest::cartLine(1, 100, 1)})),
              "totals refused");
    EXPECT_EQ(count("cashier_invoice_returns"), 0);
    // A sales return writes no totals, so it is stored.
    test::await(get<SalesInvoiceRepository>()->createReturnInvoice(1, "S-1", {}, 10, 0));
    EXPECT_EQ(count("sales_return_invoices"), 1);
    EXPECT_EQ(session3().info.totalSales, Num(0));
}

TEST_F(SessionTotals, AnUploadMarkSetMeanwhileIsNotUndone) {
    // As if the upload run gave session 3 its cloud id between the reads and
    // the writes of the saves below.
    sql("UPDATE sessions SET remote_id = 77 WHERE id = 3");
    CashierCartModel cart;
    cart.items = {localtest::cartLine(1, 100, 2)};
    test::await(get<CheckoutRepository>()->saveOrder({}, {}, cart));
    CashierInvoiceModel order;
    order.code = QStringLiteral("CI-7-1");
    order.items = cart.items;
    test::await(get<CashierReturnInvoiceRepository>()->createReturnInvoice(
        order, {localtest::cartLine(1, 100, 1)}));
    test::await(get<SalesInvoiceRepository>()->createReturnInvoice(1, "S-1", {}, 5, 0));
    // Writing back a whole session row read earlier would replace the 77 with the old value, so a
    // totals write may change only the totals.
    EXPECT_EQ(value("SELECT remote_id FROM sessions WHERE id = 3"), 77);
    const InformationSession info = session3().info;
    // Two units at 100 make 200 in sales, and returning one unit makes 100 in returns.
    EXPECT_EQ(info.totalSales, Num(200));
    // The sales return leaves the drawer's totals.
    EXPECT_EQ(info.totalReturns, Num(100));
    // Two returns were made, but only the cashier return is counted.
    EXPECT_EQ(info.numberOfReturnInvoices, 1);
}

}  // namespace
