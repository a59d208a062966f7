#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <cmath>
#include <limits>
#include <vector>

#include "app/models/cashier_cart_model.h"
#include "app/models/local_setting_model.h"
#include "helper/clock.h"
#include "helper/model_error.h"
#include "helper/text_forms.h"
#include "model_test_helpers.h"
#include "support/test_helpers.h"

using test::j;

namespace {

// A line of `quantity` units at a base price, taxed at 15 %.
CashierCartItem line(double base, qint64 quantity, std::optional<QString> key = "retail") {
    CashierCartItem item;
    item.productId = 15;
    item.varId = 40;
    item.quantity = quantity;
    item.product.nameAr = "قهوة";
    item.product.nameEn = "Coffee";
    item.variable.id = 40;
    item.variable.nameAr = "كبير";
    item.variable.nameEn = "Large";
    item.variable.isTaxable = true;
    item.variable.tax = 15;
    VariablePriceDetail retail;
    retail.key = "retail";
    retail.isDefault = true;
    retail.priceWithOutAnyTax = Num(base);
    VariablePriceDetail vip;
    vip.key = "vip";
    vip.priceWithOutAnyTax = Num(base / 2);
    item.variable.priceDetails = {retail, vip};
    item.priceTypeKey = key;
    return item;
}

TEST(CashierCartItem, TotalsAreQuantityTimesTheUnitBreakdown) {
    auto item = line(50, 2);
    EXPECT_EQ(item.total(), 115);
    EXPECT_EQ(item.tax(), 15);
    EXPECT_EQ(item.totalWithoutTax(), 100);
    EXPECT_EQ(item.tobaccoTax(), 0);
    EXPECT_EQ(item.copyWith(3).total(), 172.5);
    item.priceTypeKey.reset();
    EXPECT_THROW(item.total(), std::logic_error);
}

TEST(CashierCartItem, Name) {
    auto item = line(1, 1);
    EXPECT_EQ(item.name(AppLocale::en), "Coffee");
    item.product.isMultivariate = true;
    EXPECT_EQ(item.name(AppLocale::en), "Coffee - Large");
    EXPECT_EQ(item.name(AppLocale::ar), "قهوة - كبير");
    test::LocaleScope en(AppLocale::en);
    EXPECT_EQ(item.name(), "Coffee - Large");
}

struct DiscountCase {
    DiscountType type;
    double value;
    double base;  // taxed at 15 %: a base of 50 gives a total of 57.5
    double amount;
    double after;
};

class CartDiscount : public ::testing::TestWithParam<DiscountCase> {};

TEST_P(CartDiscount, AmountAndRest) {
    const auto& c = GetParam();
    CashierCartModel cart;
    cart.items = {line(c.base, 1)};
    cart.discountType = c.type;
    cart.discountValue = Num(c.value);
    EXPECT_DOUBLE_EQ(cart.discountAmount(), c.amount);
    EXPECT_DOUBLE_EQ(cart.totalAfterDiscount(), c.after);
}

const double kTotal100 = 100 / 1.15;

INSTANTIATE_TEST_SUITE_P(
    Cases, CartDiscount,
    ::testing::Values(DiscountCase{DiscountType::amount, 150, kTotal100, 100, 0},
                      DiscountCase{DiscountType::percentage, 150, kTotal100, 100, 0},
                      DiscountCase{DiscountType::percentage, 10, 50, 5.75, 51.75},
                      DiscountCase{DiscountType::amount, 0, kTotal100, 0, 100},
                      DiscountCase{DiscountType::percentage, 0, kTotal100, 0, 100},
                      DiscountCase{DiscountType::amount, -5, kTotal100, 0, 100},
                      // Lines of 30.6015 print 30.60: 1 % takes 0.31 off it.
                      DiscountCase{DiscountType::percentage, 1, 26.61, 0.31, 30.29}));

TEST(CashierCartModel, CanMakeDiscount) {
    CashierCartModel cart;
    EXPECT_FALSE(cart.canMakeDiscount(Num(5)));
    EXPECT_EQ(cart.getTotal(), 0);
    EXPECT_EQ(cart.discountAmount(), 0);
    cart.items = {line(kTotal100, 1)};
    EXPECT_TRUE(cart.canMakeDiscount(Num(100)));
    EXPECT_FALSE(cart.canMakeDiscount(Num(100.01)));
    cart.discountType = DiscountType::percentage;
    EXPECT_TRUE(cart.canMakeDiscount(Num(100)));
    EXPECT_FALSE(cart.canMakeDiscount(Num(100.01)));
    for (auto type : {DiscountType::amount, DiscountType::percentage}) {
        cart.discountType = type;
        EXPECT_FALSE(cart.canMakeDiscount(Num(0)));
        EXPECT_FALSE(cart.canMakeDiscount(Num(-1)));
    }
}

TEST(CashierCartModel, SumsItsLines) {
    CashierCartModel cart;
    cart.items = {line(50, 2), line(10, 3)};
    EXPECT_DOUBLE_EQ(cart.getTotal(), 115 + 34.5);
    EXPECT_DOUBLE_EQ(cart.getTax(), 15 + 4.5);
    EXPECT_DOUBLE_EQ(cart.getTotalWithoutTax(), 130);
    EXPECT_EQ(cart.getTobaccoTax(), 0);
    EXPECT_EQ(cart.totalItemsCount(), 5);

    // A carts file may hold any quantity; the count saturates.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    cart.items = {line(1, kMax), line(1, 3), line(1, kMax)};
    EXPECT_EQ(cart.totalItemsCount(), kMax);
    cart.items = {line(1, kMin), line(1, -1)};
    EXPECT_EQ(cart.totalItemsCount(), kMin);
}

// Quantities come from the open-carts file: a count past 64 bits stops at the
// bound instead of overflowing.
TEST(CashierCartModel, ItemsCountSaturates) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    CashierCartModel cart;
    cart.items = {line(1, kMax), line(1, 1), line(1, -5)};
    EXPECT_EQ(cart.totalItemsCount(), kMax);
    cart.items = {line(1, std::numeric_limits<qint64>::min()), line(1, -1)};
    EXPECT_EQ(cart.totalItemsCount(), std::numeric_limits<qint64>::min());
}

TEST(CashierCartModel, NewCartDump) {
    Clock::fix(QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
    EXPECT_EQ(
        dumpJson(CashierCartModel().toJson()),
        R"({"open_at":"2025-03-05T10:00:00.000","items":"[]","client":null,"employee":null,"order_type":null,"discount_type":"amount","discount_value":0})");
}

CashierCartModel fullCart() {
    CashierCartModel cart;
    cart.openAt = QDateTime(QDate(2025, 3, 5), QTime(10, 0, 1, 234));
    cart.createdAt = QDateTime(QDate(2025, 3, 5), QTime(10, 5));
    cart.items = {line(50, 2), line(10, 1, "vip")};
    cart.client = ClientModel{.id = 3, .name = "Co", .phone = "05"};
    cart.employee = EmployeeModel{.id = 4, .name = "Ali", .password = "d1g3st"};
    cart.orderType = OrderTypeModel{.id = 2, .nameAr = "سفري", .nameEn = "Takeaway"};
    cart.discountType = DiscountType::percentage;
    cart.discountValue = Num(12.5);
    cart.selectedPriceTypeKey = "retail";
    cart.tableId = 7;
    return cart;
}

TEST(CashierCartModel, WrittenAndReadBack) {
    auto cart = fullCart();
    Json map = cart.toJson();
    EXPECT_EQ(map["open_at"], "2025-03-05T10:00:01.234");
    EXPECT_EQ(map["created_at"], "2025-03-05T10:05:00.000");
    EXPECT_TRUE(map["items"].is_string());
    EXPECT_TRUE(map["client"].is_string());
    EXPECT_EQ(map["employee"].get<std::string>().find("password"), std::string::npos);
    auto back = CashierCartModel::fromJson(map, LocalSettingModel{});
    EXPECT_EQ(back.openAt, cart.openAt);
    EXPECT_EQ(back.createdAt, std::nullopt);
    EXPECT_EQ(back.client, cart.client);
    EXPECT_EQ(back.orderType, cart.orderType);
    EXPECT_EQ(back.employee->name, "Ali");
    EXPECT_EQ(back.employee->password, "");
    EXPECT_EQ(back.discountType, DiscountType::percentage);
    EXPECT_EQ(back.discountValue, Num(12.5));
    EXPECT_EQ(back.selectedPriceTypeKey, "retail");
    EXPECT_EQ(back.tableId, 7);
    ASSERT_EQ(back.items.size(), 2);
    // The cart key wins over the key a line was stored with.
    EXPECT_EQ(back.items[1].priceTypeKey, "retail");
    back.items[1].priceTypeKey = "vip";
    EXPECT_EQ(back.items, cart.items);
}

TEST(CashierCartModel, StrictReader) {
    Json map = fullCart().toJson();
    map["discount_type"] = "PERCENTAGE";
    EXPECT_EQ(CashierCartModel::fromJson(map, {}).discountType, DiscountType::amount);

    Json badQuantity = map;
    Json lines = j(map["items"].get<std::string>().c_str());
    lines[0]["quantity"] = 2.0;
    badQuantity["items"] = dumpJson(lines);
    EXPECT_THROW(CashierCartModel::fromJson(badQuantity, {}), ModelTypeError);

    for (const char* key : {"open_at", "items", "discount_type"}) {
        Json missing = map;
        missing.erase(key);
        EXPECT_THROW(CashierCartModel::fromJson(missing, {}), ModelTypeError) << key;
    }
    Json badDate = map;
    badDate["open_at"] = "yesterday";
    EXPECT_THROW(CashierCartModel::fromJson(badDate, {}), ModelTypeError);
    Json badClient = map;
    badClient["client"] = "{";
    EXPECT_THROW(CashierCartModel::fromJson(badClient, {}), ModelTypeError);
}

TEST(CashierCartModel, KeyAlignmentWithoutACartKey) {
    CashierCartModel cart;
    cart.items = {line(1, 1, std::nullopt), line(1, 1, "vip")};
    Json map = cart.toJson();
    EXPECT_FALSE(j(map["items"].get<std::string>().c_str())[0].contains("price_type_key"));

    LocalSettingModel fixed;
    fixed.selectedPriceTypeKey = "wholesale";
    auto back = CashierCartModel::fromJson(map, fixed);
    EXPECT_EQ(back.items[0].priceTypeKey, "wholesale");
    EXPECT_EQ(back.items[1].priceTypeKey, "vip");

    EXPECT_EQ(CashierCartModel::fromJson(map, {}).items[0].priceTypeKey, "default_price");
}

TEST(CashierCartModel, EffectivePriceTypeKey) {
    LocalSettingModel settings;
    CashierCartModel cart;
    EXPECT_EQ(cart.effectivePriceTypeKey(settings), "default_price");
    cart.selectedPriceTypeKey = "vip";
    EXPECT_EQ(cart.effectivePriceTypeKey(settings), "default_price");
    settings.selectedPriceTypeKey = "retail";
    EXPECT_EQ(cart.effectivePriceTypeKey(settings), "retail");
    settings.priceMode = PriceMode::variable;
    EXPECT_EQ(cart.effectivePriceTypeKey(settings), "vip");
    cart.selectedPriceTypeKey.reset();
    EXPECT_EQ(cart.effectivePriceTypeKey(settings), "retail");
}

TEST(CashierCartModel, AssignItemLocalIds) {
    CashierCartModel cart;
    cart.items = {line(1, 1), line(1, 1), line(1, 1)};
    cart.items[0].localId = 9;
    cart.items[2].localId = 9;
    cart.assignItemLocalIds();
    EXPECT_EQ(cart.items[0].localId, 1);
    EXPECT_EQ(cart.items[1].localId, 2);
    EXPECT_EQ(cart.items[2].localId, 3);
}

// The carts file as outside tools see it: lines are a JSON text and no
// password digest is in it.
TEST(CashierCartModel, CartsFileSeenFromOutside) {
    test::TempDir dir;
    const QString path = dir.file("carts.json");
    Json list = Json::array({fullCart().toJson(), CashierCartModel().toJson()});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(dumpJson(list)));
    file.close();

    QProcess jq;
    jq.start("jq", {"-e", R"(.[0].items|fromjson|type=="array")", path});
    ASSERT_TRUE(jq.waitForFinished());
    EXPECT_EQ(jq.exitCode(), 0) << jq.readAllStandardError().toStdString();

    QProcess grep;
    grep.start("grep", {"-c", R"("password")", path});
    ASSERT_TRUE(grep.waitForFinished());
    EXPECT_EQ(grep.readAllStandardOutput().trimmed(), "0");
}

// What a receipt shows of a discounted cart: the without-tax amount and the
// VAT held in the amount charged, adding up to it to the cent.
struct ChargedCase {
    const char* name;
    std::vector<double> bases;  // one unit each, taxed at 15 %
    DiscountType type;
    double value;
    ChargedTaxSplit expected;
};

class CartChargedTaxSplit : public ::testing::TestWithParam<ChargedCase> {};

TEST_P(CartChargedTaxSplit, ScalesTheTaxesToTheAmountCharged) {
    const ChargedCase& c = GetParam();
    CashierCartModel cart;
    for (double base : c.bases) cart.items.append(line(base, 1));
    cart.discountType = c.type;
    cart.discountValue = Num(c.value);
    const ChargedTaxSplit split = cart.chargedTaxSplit();
    EXPECT_EQ(split, c.expected) << split.withoutTax << " " << split.tax << " " << split.total;
    EXPECT_EQ(toCents(cart.totalAfterDiscount()), split.total);
    // The undiscounted sums that orders store and upload stay as they were.
    double tax = 0;
    for (double base : c.bases) tax += line(base, 1).tax();
    EXPECT_DOUBLE_EQ(cart.getTax(), tax);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CartChargedTaxSplit,
    ::testing::Values(
        // Coffee 11.50 and a croissant 14.95: 23 + 3.45 before the discount.
        // 10 % of 26.45 is 2.645: 2.65 off, 23.80 charged.
        ChargedCase{"percentage", {10, 13}, DiscountType::percentage, 10, {20.70, 0, 3.10, 23.80}},
        ChargedCase{"fixed", {10, 13}, DiscountType::amount, 5, {18.65, 0, 2.80, 21.45}},
        ChargedCase{"none", {10, 13}, DiscountType::amount, 0, {23, 0, 3.45, 26.45}},
        ChargedCase{"whole", {10, 13}, DiscountType::percentage, 100, {}},
        ChargedCase{"fixed_above_total", {10, 13}, DiscountType::amount, 30, {}},
        ChargedCase{"percentage_above_100", {10, 13}, DiscountType::percentage, 150, {}},
        ChargedCase{"empty", {}, DiscountType::percentage, 10, {}},
        // Lines of 1.265 print 1.27; 5 % of it, 0.0635, takes 0.06 off.
        ChargedCase{"rounding_down", {1.10}, DiscountType::percentage, 5, {1.05, 0, 0.16, 1.21}},
        // Lines of 1.2075 print 1.21; 15 % takes 0.18 off, 1.03 charged. The
        // VAT held, 0.13407, rounds down and the without-tax amount keeps
        // the cent: 0.89 + 0.13 would not add up.
        ChargedCase{"rounding_up", {1.05}, DiscountType::percentage, 15, {0.90, 0, 0.13, 1.03}}),
    [](const auto& info) { return std::string(info.param.name); });

// The sums as the lines give them, also ones that outside data can make.
TEST(ChargedTaxSplit, TobaccoAndUnsoundSums) {
    // 100 + 100 tobacco + 30 VAT, 10 % off: every part scaled by 0.9.
    EXPECT_EQ(ChargedTaxSplit::of(230, 30, 100, 207), (ChargedTaxSplit{90, 90, 27, 207}));
    // Nothing to share: no division by a zero or negative total.
    EXPECT_EQ(ChargedTaxSplit::of(0, 0, 0, 0), ChargedTaxSplit{});
    EXPECT_EQ(ChargedTaxSplit::of(0, 5, 0, 5), ChargedTaxSplit{});
    EXPECT_EQ(ChargedTaxSplit::of(-10, -1.5, 0, 0), ChargedTaxSplit{});
    EXPECT_EQ(ChargedTaxSplit::of(10, 1.5, 0, -2), ChargedTaxSplit{});
    EXPECT_EQ(ChargedTaxSplit::of(std::numeric_limits<double>::infinity(), 1, 0, 1),
              ChargedTaxSplit{});
    EXPECT_EQ(ChargedTaxSplit::of(10, std::nan(""), 0, 9), (ChargedTaxSplit{9, 0, 0, 9}));
    // Taxes above the total never make the without-tax amount negative.
    EXPECT_EQ(ChargedTaxSplit::of(10, 12, 0, 5), (ChargedTaxSplit{0, 0, 5, 5}));
    EXPECT_EQ(ChargedTaxSplit::of(10, 6, 6, 10), (ChargedTaxSplit{0, 4, 6, 10}));
    // Half a cent of VAT and half a cent of tobacco in one cent charged.
    EXPECT_EQ(ChargedTaxSplit::of(0.02, 0.01, 0.01, 0.01), (ChargedTaxSplit{0, 0, 0.01, 0.01}));
}

// Every whole percentage of the example cart and every fixed amount in 5
// halala steps: the three figures add up to the total charged, none negative.
TEST(ChargedTaxSplit, FiguresAddUpToTheTotalToTheCent) {
    CashierCartModel cart;
    cart.items = {line(10, 1), line(13, 1), line(1.10, 3)};
    const auto check = [&](const char* kind, double value) {
        const ChargedTaxSplit s = cart.chargedTaxSplit();
        const auto cents = [](double v) { return std::llround(v * 100); };
        EXPECT_EQ(cents(s.withoutTax) + cents(s.tobaccoTax) + cents(s.tax), cents(s.total))
            << kind << " " << value;
        EXPECT_GE(s.withoutTax, 0) << kind << " " << value;
        EXPECT_GE(s.tax, 0) << kind << " " << value;
        // The VAT is the nearest cent to the VAT held in the amount charged.
        EXPECT_NEAR(s.tax, cart.getTax() * s.total / (s.total + cart.discountAmount()), 0.005001)
            << kind << " " << value;
    };
    cart.discountType = DiscountType::percentage;
    for (int p = 0; p <= 100; ++p) {
        cart.discountValue = Num(qint64(p));
        check("percentage", p);
    }
    cart.discountType = DiscountType::amount;
    for (int h = 0; h <= 3000; h += 5) {
        cart.discountValue = Num(h / 100.0);
        check("amount", h / 100.0);
    }
}

// The one rule of a discounted order over every lines' amount to 50 in steps
// of 5 halalas, each under every whole percentage (and every tenth one under
// every fixed amount in the same steps): the discount is the cent nearest the decimal share (half
// away from zero), the rows add up to the cent (lines − discount = charged,
// without tax + taxes = charged), nothing is negative and no share is above
// the lines'. Counted in whole cents, so binary noise cannot hide a cent.
TEST(CartDiscountRule, PrintedRowsAddUpForEveryPercentageAndAmount) {
    const auto cents = [](double v) { return std::llround(v * 100); };
    const auto wholeCents = [](double v) { return std::abs(v * 100 - std::round(v * 100)) < 1e-6; };
    int failures = 0;
    for (qint64 lines = 5; lines <= 5000 && failures < 20; lines += 5) {
        CashierCartModel cart;
        // One line of that amount, VAT of 15 % included.
        cart.items = {line(lines / 100.0 / 1.15, 1)};
        const qint64 linesTax = cents(cart.getTax());
        const auto check = [&](DiscountType type, qint64 value, qint64 expectedDiscount) {
            cart.discountType = type;
            cart.discountValue =
                type == DiscountType::percentage ? Num(value) : Num(double(value) / 100);
            const double discount = cart.discountAmount();
            const double charged = cart.totalAfterDiscount();
            const ChargedTaxSplit split = cart.chargedTaxSplit();
            const bool sound =
                wholeCents(discount) && wholeCents(charged) &&
                cents(discount) == expectedDiscount && lines - cents(discount) == cents(charged) &&
                cents(split.total) == cents(charged) &&
                cents(split.withoutTax) + cents(split.tax) + cents(split.tobaccoTax) ==
                    cents(charged) &&
                discount >= 0 && charged >= 0 && split.withoutTax >= 0 && split.tax >= 0 &&
                charged <= lines / 100.0 && cents(split.tax) <= linesTax;
            if (!sound && ++failures <= 20)
                ADD_FAILURE() << "lines " << lines / 100.0 << ", "
                              << (type == DiscountType::percentage ? "percent " : "amount ")
                              << value << ": discount " << discount << ", charged " << charged
                              << ", without tax " << split.withoutTax << ", VAT " << split.tax;
        };
        for (qint64 percent = 1; percent <= 100; ++percent)
            check(DiscountType::percentage, percent, (lines * percent + 50) / 100);
        // Fixed amounts are whole cents already: every tenth lines' amount
        // is enough to see them taken off as they are.
        if (lines % 50 == 0)
            for (qint64 amount = 5; amount <= lines; amount += 5)
                check(DiscountType::amount, amount, amount);
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
