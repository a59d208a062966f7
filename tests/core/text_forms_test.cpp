/*
 * Pins how numbers become text for prices, table cells and JSON, together with the arithmetic,
 * list and JSON conversion helpers around them. Num remembers whether it holds an integer or a
 * real; that kind survives toString and JSON, but prices and figures ignore it. Most cases are
 * values whose binary form differs slightly from the decimal a person expects. Expected texts are
 * compared exactly, so a changed digit, sign or trailing zero fails.
 */
#include <gtest/gtest.h>

#include <QList>

#include "helper/collections.h"
#include "helper/num.h"
#include "helper/text_forms.h"

namespace {

struct PriceCase {
    double value;
    const char* text;
};

class ToPrice : public ::testing::TestWithParam<PriceCase> {};

TEST_P(ToPrice, WritesAmount) { EXPECT_EQ(toPrice(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Amounts, ToPrice,
                         ::testing::Values(PriceCase{5.0, "5"}, PriceCase{5.1, "5.10"},
                                           PriceCase{-2.25, "-2.25"}, PriceCase{0.0, "0"},
                                           PriceCase{1.0 / 3.0, "0.33"}, PriceCase{0.125, "0.13"},
                                           PriceCase{-0.125, "-0.13"}, PriceCase{2.675, "2.68"},
                                           PriceCase{9.995, "10.00"}, PriceCase{-0.001, "0.00"},
                                           PriceCase{1234567.5, "1234567.50"}));

TEST(ToPrice, IntegerNum) {
    EXPECT_EQ(toPrice(Num(5)), "5");
    EXPECT_EQ(toPrice(Num(5.0)), "5");
}

struct FigureCase {
    double value;
    Figure kind;
    const char* text;
};

class FigureText : public ::testing::TestWithParam<FigureCase> {};

// A cell shows its value, 0 included, in the fewest digits that read back;
// money to the cent.
TEST_P(FigureText, ShortestThatReadsBack) {
    const FigureCase c = GetParam();
    EXPECT_EQ(figureText(c.value, c.kind), c.text);
    // Only plain text has to read back as the same double; a percent sign or rounding to cents
    // would break that.
    if (c.kind == Figure::plain) EXPECT_EQ(QString(c.text).toDouble(), c.value);
}

class FigureWithoutNoise : public ::testing::TestWithParam<FigureCase> {};

// A figure computed or stored with binary noise shows as the decimal it
// stands for: the shortest text at the 15 digits a double holds.
TEST_P(FigureWithoutNoise, ShowsTheDecimalItStandsFor) {
    const FigureCase c = GetParam();
    EXPECT_EQ(figureText(c.value, c.kind), c.text);
    // The Num overload must agree with the one for double.
    EXPECT_EQ(figureText(Num(c.value), c.kind), c.text);
}

// 100 / 3 shows 15 significant digits, two before the point and thirteen after. Whole numbers
// aren't cut to 15: 9007199254740991 has 16 and keeps them all. Neither 1e20 nor 3e-7 may turn
// into exponent form. 0.07 * 100 comes out slightly above 7 and must still show as 7%.
INSTANTIATE_TEST_SUITE_P(
    Stored, FigureWithoutNoise,
    ::testing::Values(FigureCase{4.8999999999999995, Figure::plain, "4.9"},
                      FigureCase{11.5 * 0.7, Figure::plain, "8.05"},
                      FigureCase{0.1 + 0.2, Figure::plain, "0.3"},
                      FigureCase{-(0.1 + 0.2), Figure::plain, "-0.3"},
                      FigureCase{1.1 * 1.1, Figure::plain, "1.21"},
                      FigureCase{0.125, Figure::plain, "0.125"},
                      FigureCase{12.345, Figure::plain, "12.345"},
                      FigureCase{0.07 * 100, Figure::percent, "7%"},
                      FigureCase{100.0 / 3.0, Figure::plain, "33.3333333333333"},
                      FigureCase{2.0 / 3.0, Figure::plain, "0.666666666666667"},
                      FigureCase{1e-7 * 3, Figure::plain, "0.0000003"},
                      FigureCase{123456789.12345678, Figure::plain, "123456789.123457"},
                      FigureCase{9007199254740991.0, Figure::plain, "9007199254740991"},
                      FigureCase{1e20, Figure::plain, "100000000000000000000"},
                      FigureCase{4.8999999999999995, Figure::money, "4.90"}));

// Negative zero shows no sign. A whole money figure drops its decimals, so 12.0 is "12", while
// 11.5 * 0.7, just under 8.05 in binary, still gives 8.05.
INSTANTIATE_TEST_SUITE_P(
    Cells, FigureText,
    ::testing::Values(FigureCase{0.0, Figure::plain, "0"}, FigureCase{-0.0, Figure::plain, "0"},
                      FigureCase{2.0, Figure::plain, "2"}, FigureCase{2.5, Figure::plain, "2.5"},
                      FigureCase{0.1, Figure::plain, "0.1"}, FigureCase{8.05, Figure::plain, "8.05"},
                      FigureCase{756143667296.0, Figure::plain, "756143667296"},
                      FigureCase{1e15, Figure::plain, "1000000000000000"},
                      FigureCase{1234567.25, Figure::plain, "1234567.25"},
                      FigureCase{0.000001, Figure::plain, "0.000001"},
                      FigureCase{-3.0, Figure::plain, "-3"},
                      FigureCase{0.0, Figure::percent, "0%"}, FigureCase{15.0, Figure::percent, "15%"},
                      FigureCase{12.5, Figure::percent, "12.5%"}, FigureCase{0.0, Figure::money, "0"},
                      FigureCase{11.5 * 0.7, Figure::money, "8.05"},
                      FigureCase{46.58, Figure::money, "46.58"}, FigureCase{12.0, Figure::money, "12"}));

TEST(FigureText, NumOfEitherKind) {
    EXPECT_EQ(figureText(Num(0), Figure::plain), "0");
    EXPECT_EQ(figureText(Num(17.0), Figure::plain), "17");
    EXPECT_EQ(figureText(Num(17), Figure::percent), "17%");
    EXPECT_EQ(figureText(Num(11.5 * 0.7), Figure::money), "8.05");
    // This is 2^53 + 1, which a double can't hold. Going through double would print a final 2, so
    // an integer Num has to be written from its integer.
    EXPECT_EQ(figureText(Num(qint64(9007199254740993)), Figure::plain), "9007199254740993");
}

struct LeftCase {
    double total;
    double paid;
    double left;
};

class CentsLeftToPay : public ::testing::TestWithParam<LeftCase> {};

// Both sides count in cents, and the difference is a clean cent amount.
TEST_P(CentsLeftToPay, AgainstTheTotalAsItIsPaid) {
    const LeftCase c = GetParam();
    // Compared exactly on purpose: a tolerant comparison would let binary noise through.
    EXPECT_EQ(centsLeftToPay(c.total, c.paid), c.left);
}

// The total is rounded before the subtraction: 44.275 becomes 44.28, so a payment of 44.28 leaves
// 0, and 9.775 less 5 leaves 4.78. 18.4 less 18.39 is 1840 - 1839 cents, exactly 0.01. A negative
// result means more was paid than the total.
INSTANTIATE_TEST_SUITE_P(
    Cases, CentsLeftToPay,
    ::testing::Values(LeftCase{44.275, 44.28, 0}, LeftCase{29.095, 29.1, 0},
                      LeftCase{44.275, 50, -5.72}, LeftCase{44.275, 40, 4.28},
                      LeftCase{9.775, 5, 4.78}, LeftCase{18.4, 18.39, 0.01},
                      LeftCase{0, 0, 0}, LeftCase{-5, 0, -5}));

TEST(TextForms, NumKeepsKind) {
    EXPECT_EQ(Num(17).toString(), "17");
    EXPECT_EQ(Num(17.0).toString(), "17.0");
    EXPECT_EQ(Num(2.5).toString(), "2.5");
    // realText keeps every digit needed to read the same double back, unlike figureText, which
    // would show 0.3.
    EXPECT_EQ(realText(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(dumpJson(Num(5).toJson()), "5");
    EXPECT_EQ(dumpJson(Num(5.0).toJson()), "5.0");
}

// One real operand makes a sum real, and division gives a real even when it comes out even, as 6 /
// 3 does. toInt cuts towards zero, so -2.7 becomes -2, not -3.
TEST(TextForms, NumArithmetic) {
    EXPECT_TRUE((Num(2) + Num(3)).isInt());
    EXPECT_TRUE((Num(2) + Num(3.0)).isReal());
    EXPECT_EQ((Num(7) * Num(3)).toString(), "21");
    EXPECT_EQ(Num(-2.7).toInt(), -2);
    EXPECT_TRUE((Num(6) / Num(3)).isReal());
}

// Integers add up to an integer, and one real turns the sum real. An empty list has no sum for
// sumOrNull but counts as 0 for sumOrZero.
TEST(Collections, Sums) {
    auto mixed = sumOrNull(QList<Num>{Num(1), Num(2.5)});
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->toDouble(), 3.5);
    auto ints = sumOrNull(QList<Num>{Num(1), Num(2)});
    ASSERT_TRUE(ints);
    EXPECT_TRUE(ints->isInt());
    EXPECT_EQ(ints->toString(), "3");
    EXPECT_FALSE(sumOrNull(QList<Num>{}));
    EXPECT_EQ(sumOrZero(QList<Num>{}), Num(0));
}

TEST(Collections, FirstWhereOrNull) {
    int calls = 0;
    // The predicate would accept anything, so only the empty list can explain the missing result,
    // and the counter shows it was never called.
    EXPECT_FALSE(firstWhereOrNull(QList<int>{}, [&](int) { return ++calls, true; }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(firstWhereOrNull(QList<int>{1, 4, 6}, [](int v) { return v % 2 == 0; }), 4);
    // An exception from the predicate reaches the caller and isn't taken for "not found".
    EXPECT_THROW(firstWhereOrNull(QList<int>{1}, [](int) -> bool { throw std::logic_error("x"); }),
                 std::logic_error);
    EXPECT_EQ(firstOrNull(QList<int>{9, 8}), 9);
    QList<int> list{1, 2};
    auto* before = &list;
    assignAll(list, QList<int>{3});
    EXPECT_EQ(&list, before);
    EXPECT_EQ(list, QList<int>{3});
}

}  // namespace

namespace {
TEST(JsonAdapters, QStringAndDateTime) {
    Json j = {{"name", QStringLiteral("قهوة")},
              {"at", QDateTime(QDate(2025, 3, 5), QTime(8, 1, 2, 3), Qt::LocalTime)}};
    // Keys come out in insertion order, Arabic is written as UTF-8 and not escaped, and the time
    // carries milliseconds but no zone offset.
    EXPECT_EQ(dumpJson(j), "{\"name\":\"قهوة\",\"at\":\"2025-03-05T08:01:02.003\"}");
    EXPECT_EQ(j["name"].get<QString>(), QStringLiteral("قهوة"));
    EXPECT_EQ(j["at"].get<QDateTime>(), QDateTime(QDate(2025, 3, 5), QTime(8, 1, 2, 3), Qt::LocalTime));
    // Unreadable text and a value of the wrong JSON type raise the same error, so a caller needs
    // just one handler.
    EXPECT_THROW(Json("soon").get<QDateTime>(), ModelTypeError);
    EXPECT_THROW(Json(5).get<QDateTime>(), ModelTypeError);
    EXPECT_THROW(Json(5).get<QString>(), ModelTypeError);
    // Invalid UTF-8 is replaced, never thrown.
    EXPECT_NO_THROW(dumpJson(Json(std::string("a\xff"))));
}
}  // namespace
