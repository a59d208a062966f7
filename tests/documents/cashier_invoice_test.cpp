/*
 * Checks that a cashier order can be read from its stored row, work out its discount, tax and
 * payments, and be written back in the same form, and that a return drops its client, employee and
 * order type in table form. The order tests start from orderRow, a valid order with a total of
 * 200, and mostly change a single key of it through with or without, so that a failure points at
 * that key. Employee, payments and items travel as JSON text inside the row, so checks that look
 * inside them parse a second time. Each call builds a fresh row, so the tests share no changed
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "app/models/cashier_invoice_model.h"
#include "document_test_helpers.h"
#include "helper/model_error.h"
#include "support/test_helpers.h"

using test::j;
using test::with;
using test::without;

namespace {

// The model is JSON text inside the entry, not an object, hence the escaped quotes. The three
// amounts add up to 100, so an order of 200 built with them is only partly paid.
const char* kCash =
    R"({"model":"{\"id\":1,\"name_ar\":\"نقدي\",\"name_en\":\"Cash\",\"key\":\"cash\",\"is_active\":true}","amount":50})";
const char* kCard =
    R"({"model":"{\"id\":2,\"name_ar\":\"بطاقة\",\"name_en\":\"Card\",\"key\":\"card\",\"is_active\":true}","amount":30})";
const char* kWallet =
    R"({"model":"{\"id\":3,\"name_ar\":\"محفظة\",\"name_en\":\"Wallet\",\"key\":\"e_wallet\",\"is_active\":true}","amount":20})";

// An order of 2 x 100 (total 200).
Json orderRow() {
    Json row = j(R"({"id":21,"code":"CI-7-21","invoice_number":"5","open_at":"2025-03-05T10:00:00.000",
        "created_at":"2025-03-05T10:05:00.000","client":null,"order_type":null,
        "discount_type":null,"discount_value":null,"selected_price_type_key":"retail",
        "creator_employee_id":9,"branch_id":2,"session_id":4,"remote_id":null})");
    row["employee"] =
        R"({"id":9,"name":"Sara","email":"s@x","job_employee_id":1,"type":"cashier"})";
    // The lists are dumped to text because the reader expects text in these columns. The model
    // inside each payment is therefore text within text and takes two parses to reach.
    row["payment_methods"] = dumpJson(Json::array({j(kCash), j(kCard), j(kWallet)}));
    // Two untaxed units at the default base price of 100 give the 200 that the expected figures
    // below are worked from.
    row["items"] = dumpJson(Json::array({test::cartLineMap(2)}));
    return row;
}

// Type and value are Json so that a case can hold null, which is how a row says that no discount
// was set.
struct DiscountCase {
    Json type;
    Json value;
    double amount;
    double after;
};

class OrderDiscount : public ::testing::TestWithParam<DiscountCase> {};

TEST_P(OrderDiscount, FollowsTheCartRule) {
    const auto& c = GetParam();
    // For the null cases with stores the key with a null value; it does not remove the key.
    auto order = CashierInvoiceModel::fromJson(
        with(with(orderRow(), "discount_type", c.type), "discount_value", c.value));
    // The expected figures only make sense against a total of 200, so the test stops here if the
    // order itself is off.
    ASSERT_DOUBLE_EQ(order.getTotal(), 200);
    EXPECT_DOUBLE_EQ(order.discountAmount(), c.amount);
    EXPECT_DOUBLE_EQ(order.totalAfterDiscount(), c.after);
}

// The discount is capped at the total: 150 % of 200 would be 300 but counts as 200, leaving 0, and
// an amount of 250 is cut the same way. A missing type or a missing value gives no discount, even
// when the other one is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderDiscount,
    ::testing::Values(DiscountCase{"percentage", 10, 20, 180}, DiscountCase{"amount", 250, 200, 0},
                      DiscountCase{"percentage", 150, 200, 0}, DiscountCase{Json(), 50, 0, 200},
                      DiscountCase{"amount", 0, 0, 200}, DiscountCase{"percentage", Json(), 0, 200},
                      // Any other text reads as an amount.
                      DiscountCase{"Percentage", 10, 10, 190}));

// The payments as they settled an order of 200: cash counts up to what the
// other methods left due, in the order the entries were made; the rest was
// change. Other methods stay as typed.
TEST(CashierInvoiceModel, AppliedPaymentsKeepOnlyTheCashThatPaid) {
    // Only the key and the amount are filled in, as the key is what tells cash from the other
    // methods. Num keeps whether the amount was written as an integer or a decimal.
    const auto paid = [](const char* key, Num amount) {
        SelectedPaymentMethod p;
        p.model.key = QString::fromLatin1(key);
        p.amount = amount;
        return p;
    };
    struct Case {
        double discount;  // a fixed amount off the 200
        QList<SelectedPaymentMethod> typed;
        QList<Num> applied;
    };
    // With 176.2 off, 23.8 is due, so 30 in cash counts as 23.8. Two cash entries of 150 and 100
    // give 150 and then the remaining 50. A card payment of 210 already covers the 200, so the
    // cash after it counts as 0. With 20 off, 180 is due and the wallet's 30.5 leaves 149.5 for
    // cash. An expected 200.0 is written as a decimal on purpose, because the integer form is
    // compared as well.
    const QList<Case> cases{
        {0, {paid("cash", 50), paid("card", 30), paid("e_wallet", 20)}, {50, 30, 20}},
        {0, {paid("cash", 250)}, {200.0}},
        {176.2, {paid("cash", 30)}, {23.8}},
        {0, {paid("cash", 150), paid("cash", 100)}, {150, 50.0}},
        {0, {paid("card", 210), paid("cash", 20)}, {210, 0.0}},
        {20, {paid("e_wallet", 30.5), paid("cash", 200)}, {30.5, 149.5}},
    };
    for (const Case& c : cases) {
        auto order = CashierInvoiceModel::fromJson(orderRow());
        // These fields replace the row's null discount and its three payments. A discount of 0
        // leaves the whole 200 due.
        order.discountType = DiscountType::amount;
        order.discountValue = c.discount;
        order.paymentMethods = c.typed;
        QList<Num> applied;
        for (const auto& p : order.appliedPayments()) applied << p.amount;
        EXPECT_EQ(applied, c.applied) << c.discount << " " << c.typed.size();
        // Within what was due, the amount keeps the form it was typed in.
        EXPECT_EQ(order.appliedPayments().front().amount.isInt(),
                  c.typed.front().amount.isInt() && c.applied.front().isInt());
        // The applied amounts are worked out on a copy; what the customer handed over must stay in
        // the order as typed.
        EXPECT_EQ(order.paymentMethods, c.typed);
    }
}

// The line is not taxable, so the tax is 0 although its product variable carries a rate of 15. The
// wallet's 20 shows up in neither the cash nor the card amount.
TEST(CashierInvoiceModel, TotalsAndPayments) {
    auto order = CashierInvoiceModel::fromJson(orderRow());
    EXPECT_DOUBLE_EQ(order.getTax(), 0);
    EXPECT_DOUBLE_EQ(order.getTotalWithoutTax(), 200);
    EXPECT_EQ(order.getCashAmount(), Num(50));
    EXPECT_EQ(order.getCardAmount(), Num(30));
    EXPECT_EQ(order.discountType, std::nullopt);
    EXPECT_EQ(CashierInvoiceModel::fromJson(with(orderRow(), "discount_type", "Percentage"))
                  .discountType,
              DiscountType::amount);
}

// The text must come back character for character, so the order of the keys, the nested quoting
// and the integer form of 50 all have to survive the reading.
TEST(CashierInvoiceModel, PaymentMethodsTextRoundTripsUnchanged) {
    const std::string text = std::string("[") + kCash + "]";
    auto order = CashierInvoiceModel::fromJson(with(orderRow(), "payment_methods", text));
    ASSERT_EQ(order.paymentMethods.size(), 1);
    EXPECT_EQ(order.paymentMethods[0].model.key, "cash");
    EXPECT_EQ(order.toJson().at("payment_methods").get<std::string>(), text);
}

TEST(CashierInvoiceModel, RowFormKeysAndDefaults) {
    auto order = CashierInvoiceModel::fromJson(without(orderRow(), "remote_id"));
    EXPECT_EQ(order.remoteId, 0);
    EXPECT_EQ(order.displayCode(), "CI-7-21");
    // Without a code the order is shown by its id.
    EXPECT_EQ(CashierInvoiceModel::fromJson(with(orderRow(), "code", Json())).displayCode(), "21");
    const Json row = order.toJson();
    std::vector<std::string> keys;
    for (auto& [key, value] : row.items()) keys.push_back(key);
    // Comparing lists rather than sets makes the order of the keys part of the check, so moving a
    // key in toJson fails here too.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "id", "open_at", "created_at", "client", "employee", "order_type",
                        "discount_type", "discount_value", "invoice_number", "code",
                        "payment_methods", "items", "creator_employee_id", "branch_id",
                        "session_id", "remote_id"}));
    EXPECT_EQ(row.at("open_at"), "2025-03-05T10:00:00.000");
    EXPECT_TRUE(row.at("client").is_null());
    // The employee is written as text, so it needs its own parse before the id can be read.
    EXPECT_EQ(parseJson(QString::fromStdString(row.at("employee").get<std::string>())).at("id"),
              9);
    // Read back from its own row form, the order is the same.
    EXPECT_EQ(dumpJson(CashierInvoiceModel::fromJson(row).toJson()), dumpJson(row));
}

// Searching the whole dumped text finds the digest at whatever depth of nested text it might sit,
// which a look at one key would miss.
TEST(CashierInvoiceModel, EmbeddedEmployeeNeverCarriesTheDigest) {
    Json row = orderRow();
    row["employee"] =
        R"({"id":9,"name":"Sara","email":"s@x","password":"digest-abc","job_employee_id":1,"type":"cashier"})";
    const std::string written = dumpJson(CashierInvoiceModel::fromJson(row).toJson());
    EXPECT_EQ(written.find("password"), std::string::npos);
    EXPECT_EQ(written.find("digest-abc"), std::string::npos);
}

// Bad input has to end in ModelTypeError, whichever step notices it: 21.0 is refused as an id
// although it is whole, "[1]" parses but its element is no line, "{" does not parse at all, and
// "{}" is a map where a list is needed.
TEST(CashierInvoiceModel, StrictReader) {
    const Json row = orderRow();
    EXPECT_THROW(CashierInvoiceModel::fromJson(with(row, "id", 21.0)), ModelTypeError);
    EXPECT_THROW(CashierInvoiceModel::fromJson(without(row, "invoice_number")), ModelTypeError);
    EXPECT_THROW(CashierInvoiceModel::fromJson(with(row, "open_at", "x")), ModelTypeError);
    EXPECT_THROW(CashierInvoiceModel::fromJson(with(row, "items", "[1]")), ModelTypeError);
    EXPECT_THROW(CashierInvoiceModel::fromJson(with(row, "items", "{")), ModelTypeError);
    EXPECT_THROW(CashierInvoiceModel::fromJson(with(row, "payment_methods", "{}")),
                 ModelTypeError);
    EXPECT_THROW(CashierInvoiceModel::fromJson(
                     with(row, "payment_methods", R"([{"model":{"id":1},"amount":5}])")),
                 ModelTypeError);
}

// The row as the database stores it, checked with jq the way an outside
// reader would take it apart.
TEST(CashierInvoiceModel, RowTextsUnpackWithJq) {
    const QString jq = QStandardPaths::findExecutable("jq");
    if (jq.isEmpty()) GTEST_SKIP() << "jq not installed";
    test::TempDir dir;
    QFile file(dir.file("order_row.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(dumpJson(CashierInvoiceModel::fromJson(orderRow()).toJson())));
    // Closing flushes the row to disk; jq opens the file by name and could otherwise read it
    // short.
    file.close();
    // The arguments go to jq as a list with no shell between, so the filters need no extra
    // quoting. The exit code and output are only read after the wait.
    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(jq, args + QStringList{file.fileName()});
        p.waitForFinished();
        return std::pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed());
    };
    // Two fromjson steps match the two layers of text, and -r prints the key without its quotes.
    EXPECT_EQ(run({"-r", ".payment_methods|fromjson|.[0].model|fromjson|.key"}),
              std::pair(0, QStringLiteral("cash")));
    // With -e the exit code follows the last result: true gives 0, while false or null gives 1.
    EXPECT_EQ(run({"-e", ".employee|fromjson|has(\"password\")|not"}).first, 0);
}

TEST(CashierReturnInvoiceModel, TableRowHasNoClientEmployeeOrOrderType) {
    Json full = j(R"({"id":3,"code":"CR-7-3","original_invoice_code":"CI-7-21",
        "created_at":"2025-03-05T11:00:00.000","total_return_amount":100,"total_tax_amount":0,
        "creator_employee_id":9,"branch_id":2,"session_id":4})");
    full["client"] = R"({"id":5,"name":"Ali","type":"individual"})";
    full["employee"] = R"({"id":9,"name":"Sara","email":"s@x","job_employee_id":1,"type":"cashier"})";
    full["order_type"] = R"({"id":1,"name_ar":"سفري","name_en":"Takeaway","is_active":1})";
    full["return_items"] = dumpJson(Json::array({test::cartLineMap(1)}));
    auto ret = CashierReturnInvoiceModel::fromJson(full);
    ASSERT_TRUE(ret.client && ret.employee && ret.orderType);
    EXPECT_EQ(ret.remoteId, 0);
    EXPECT_EQ(ret.totalReturnAmount, 100.0);
    const Json fullForm = ret.toJson();
    // toJson keeps the three embedded objects, while toDbJson leaves their keys out altogether
    // instead of writing null. A return read from the table therefore has none of them.
    const Json row = ret.toDbJson();
    for (const char* key : {"client", "employee", "order_type"}) {
        EXPECT_TRUE(fullForm.contains(key)) << key;
        EXPECT_FALSE(row.contains(key)) << key;
    }
    auto fromTable = CashierReturnInvoiceModel::fromJson(row);
    EXPECT_FALSE(fromTable.client || fromTable.employee || fromTable.orderType);
    EXPECT_EQ(fromTable.returnItems.size(), 1);
    EXPECT_EQ(fromTable.displayCode(), "CR-7-3");
    EXPECT_EQ(CashierReturnInvoiceModel::fromJson(with(row, "code", "")).displayCode(), "3");
    // The amount came in as the integer 100 but is held as a decimal, so it is written as 100.0.
    EXPECT_EQ(dumpJson(row["total_return_amount"]), "100.0");
}

}  // namespace
