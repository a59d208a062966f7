/*
 * Checks Num, the Parse and Field readers and the price texts against results reckoned separately:
 * __int128 for integer arithmetic, std::trunc with explicit bounds for cutting a real, and
 * std::from_chars for integers in text. The generators mix hand-picked edge values with draws over
 * the whole range and feed the seeded loops. The last two tests pin fixed cases that random draws
 * could miss.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/models/json_fields.h"
#include "fuzz.h"
#include "helper/num.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

// Numbers from outside at and past the 64-bit range, and the arithmetic and
// text forms they reach: all defined, integers exact while they fit.

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
// One more than kMax, and exact as a double. kMax itself is not: double(kMax) rounds up to this
// value, so "fits in 64 bits" has to be tested as v < kTwoTo63.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// 3037000499 squared is 9223372030926249001 and still fits; 3037000500 squared is
// 9223372037000250000 and is past kMax. The negative one takes a product past kMin in the same
// way.
const std::vector<qint64> kEdgeInts = {
    kMin,     kMin + 1,  -1,           0,          1,          kMax,
    kMax - 1, 1LL << 62, -(1LL << 62), 3037000499, 3037000500, -3037000500};

// Doubles just below 2^63 lie 1024 apart, and those just below -2^63 lie 2048 apart, so the two
// offset entries are the last value that fits and the first that does not. 1.005 and 2.675 are
// stored slightly below their decimal form, while 0.125 is an exact tie at two decimals.
const std::vector<double> kEdgeReals = {1e300,
                                        -1e300,
                                        kTwoTo63,
                                        -kTwoTo63,
                                        9.3e18,
                                        -9.3e18,
                                        kTwoTo63 - 1024,
                                        -kTwoTo63 - 2048,
                                        0.5,
                                        -0.5,
                                        -0.0,
                                        4.9e-324,
                                        1e-320,
                                        1.005,
                                        2.675,
                                        0.125,
                                        1e21,
                                        123456.789,
                                        std::numeric_limits<double>::max(),
                                        std::numeric_limits<double>::lowest()};

qint64 anyInt(fuzz::Gen& gen) {
    // Two draws from the full range nearly always overflow when multiplied; the edge list brings
    // in 0, 1 and -1, whose products mostly fit.
    return gen.chance(50) ? gen.pick(kEdgeInts) : gen.range(kMin, kMax);
}

// Any bit pattern: NaNs, infinities and subnormals included.
double anyReal(fuzz::Gen& gen) {
    if (gen.chance(40)) return gen.pick(kEdgeReals);
    // A random bit pattern is NaN or infinite only about once in 2048 draws, so these get a share
    // of their own.
    if (gen.chance(10)) return gen.pick(std::vector<double>{kNaN, kInf, -kInf});
    return std::bit_cast<double>(gen.next());
}

// The integer result when it fits, else the real one.
void expectResult(const Num& got, __int128 exact, double real) {
    // Both bounds are inclusive: kMin and kMax must stay integers, and one step past either must
    // turn real.
    if (exact >= kMin && exact <= kMax) {
        ASSERT_TRUE(got.isInt()) << got.toString().toStdString();
        ASSERT_EQ(got.toInt(), static_cast<qint64>(exact));
    } else {
        ASSERT_TRUE(got.isReal()) << got.toString().toStdString();
        // The caller works out the expected real from operands already turned into doubles, which
        // may differ in the last bit from rounding the exact result.
        ASSERT_EQ(got.toDouble(), real);
    }
}

TEST(NumbersFuzz, IntegerArithmeticIsExactOrBecomesReal) {
    fuzz::run("Num integer arithmetic", 7, 5000, [](fuzz::Gen& gen, int) {
        const qint64 a = anyInt(gen);
        const qint64 b = anyInt(gen);
        const double da = double(a), db = double(b);
        expectResult(Num(a) + Num(b), __int128(a) + b, da + db);
        expectResult(Num(a) - Num(b), __int128(a) - b, da - db);
        expectResult(Num(a) * Num(b), __int128(a) * b, da * db);
        // Widened before the sign is changed, as -kMin does not fit in 64 bits.
        expectResult(-Num(a), -__int128(a), -da);
        Num sum(a);
        sum += Num(b);
        expectResult(sum, __int128(a) + b, da + db);
        // kMax and kMax - 1 become the same double, so these two hold only if integers are
        // compared as integers.
        ASSERT_EQ(Num(a) == Num(b), a == b);
        ASSERT_EQ(Num(a) < Num(b), a < b);
    });
}

TEST(NumbersFuzz, RealsAreDefinedEverywhere) {
    fuzz::run("Num reals", 8, 5000, [](fuzz::Gen& gen, int) {
        const double v = anyReal(gen);
        const Num n(v);
        const qint64 cut = n.toInt();
        // NaN is sorted out first because it fails both range tests and would reach the cast,
        // which is undefined for it and for values out of range. 9.3e18 gives kMax, -0.5 gives 0,
        // and -2^63 itself passes through the cast.
        const qint64 expected = std::isnan(v)   ? 0
                                : v >= kTwoTo63 ? kMax
                                : v < -kTwoTo63 ? kMin
                                                : static_cast<qint64>(std::trunc(v));
        ASSERT_EQ(cut, expected) << v;

        // Mixed arithmetic is real arithmetic.
        const qint64 i = anyInt(gen);
        // The result stays real even when both operands are whole numbers.
        ASSERT_TRUE((n + Num(i)).isReal());
        ASSERT_TRUE((Num(i) * n).isReal());
        (void)(n / Num(i));
        (void)(Num(i) / Num(0));

        // Text forms: defined for every value, and a finite one reads back.
        const QString text = n.toString();
        ASSERT_EQ(text, realText(v));
        const QString price = toPrice(v);
        // 400 places is far beyond what a double can scale by, since 10^400 is infinite; the
        // result must still be finite for a finite v.
        const double rounded = roundHalfAwayFromZero(v, int(gen.range(-2, 400)));
        if (!std::isfinite(v)) {
            ASSERT_EQ(price, text);
            // Leaves this round only; the checks below make sense for finite values alone.
            return;
        }
        ASSERT_TRUE(std::isfinite(rounded)) << rounded;
        ASSERT_EQ(text.toDouble(), v) << text.toStdString();
        // Either no decimals or exactly two, and never an exponent: 1e300 has to be written out in
        // full.
        static const QRegularExpression priceForm(QStringLiteral(R"(^-?\d+(\.\d\d)?$)"));
        ASSERT_TRUE(priceForm.match(price).hasMatch()) << price.toStdString();
        // Only whole values can be compared exactly; the price of others is rounded to two
        // decimals.
        if (std::fmod(v, 1.0) == 0.0) {
            ASSERT_EQ(price.toDouble(), v) << price.toStdString();
        }

        // The stored form reads back as the same real.
        const auto back = Num::fromJsonNumber(parseJson(dumpJson(n.toJson())));
        // isReal matters here: a stored 5.0 must not come back as the integer 5.
        ASSERT_TRUE(back && back->isReal() && back->toDouble() == v);
    });
}

TEST(NumbersFuzz, ParseHelpersNeverThrow) {
    fuzz::run("Parse helpers", 9, 5000, [](fuzz::Gen& gen, int) {
        Json value;
        switch (gen.range(0, 3)) {
            case 0: value = fuzz::hostile(gen); break;
            // A Json value can hold NaN or an infinity in memory although JSON text cannot, so the
            // helpers meet them here.
            case 1: value = anyReal(gen); break;
            case 2: value = gen.value(2); break;
            default: value = gen.jsonishText(30); break;
        }
        // The results are dropped on purpose: these calls are here to show that nothing is thrown.
        Parse::toIntOrZero(value);
        Parse::toBoolOrTrue(value);
        Parse::toBoolOrFalse(value);
        Parse::member(value, "x");
        const Num n = Parse::toNumOrZero(value);
        ASSERT_TRUE(std::isfinite(n.toDouble())) << dumpJson(value);
        ASSERT_TRUE(std::isfinite(Parse::numFromJsonMap(value).toDouble()));
        ASSERT_TRUE(std::isfinite(
            Parse::numFromJsonMap(Json{{"price_with_out_any_tax", value}}).toDouble()));
        if (value.is_number()) {
            ASSERT_EQ(Parse::toIntOrNull(value), jsonInteger(value));
            // A finite number always reads as a yes or no; NaN and the infinities give no answer.
            ASSERT_EQ(Parse::toBoolOrNull(value).has_value(), std::isfinite(value.get<double>()));
        }
        Parse::tryDecodeJson(value);
        // A parse error is allowed from decodeJson alone; tryDecodeJson is called outside the try
        // block.
        try {
            Parse::decodeJson(value);
        } catch (const Json::parse_error&) {
        }
        Field::textForm(value);
    });
}

// Numbers written as text: integers exact while they fit, larger ones reals,
// and no text gives NaN or an infinity.
TEST(NumbersFuzz, NumberTexts) {
    fuzz::run("number texts", 10, 5000, [](fuzz::Gen& gen, int) {
        std::string text = gen.chance(30) ? "-" : "";
        // Starts with 1 to 9, so there are no leading zeros. With up to 24 more digits the text
        // goes well past the 19 digits of kMax.
        text += std::to_string(gen.range(1, 9));
        const auto digits = gen.range(0, 24);
        for (std::int64_t i = 0; i < digits; ++i) text += char('0' + gen.range(0, 9));
        const bool integer = gen.chance(50);
        if (!integer) {
            if (gen.chance(50)) text += "." + std::to_string(gen.range(0, 999));
            if (gen.chance(60)) text += "e" + std::to_string(gen.range(-999, 999));
        }
        const auto num = Parse::toNumOrNull(Json(text));
        qint64 exact = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), exact);
        // Both conditions are needed: "12.5" parses without error but stops at the point, and
        // 9223372036854775808 is reported as out of range. The integer flag cannot decide this,
        // since it says nothing of size and a text drawn as non-integer may get neither fraction
        // nor exponent.
        if (ec == std::errc() && end == text.data() + text.size()) {
            ASSERT_TRUE(num && num->isInt() && num->toInt() == exact) << text;
            ASSERT_EQ(Parse::toIntOrNull(Json(text)), exact) << text;
        } else {
            ASSERT_EQ(Parse::toIntOrNull(Json(text)), std::nullopt) << text;
            // No number is a valid outcome too, as for 5e999, which no double can hold.
            if (num) {
                ASSERT_TRUE(num->isReal() && std::isfinite(num->toDouble())) << text;
            }
        }
    });
}

TEST(Numbers, ExtremesAtTheEdges) {
    EXPECT_TRUE((Num(kMax) + Num(1)).isReal());
    EXPECT_EQ((Num(kMax) + Num(1)).toDouble(), kTwoTo63);
    EXPECT_EQ(-Num(kMin), Num(kTwoTo63));
    EXPECT_TRUE((Num(kMin) * Num(-1)).isReal());
    EXPECT_NE(Num(kMax), Num(kMax - 1));
    EXPECT_EQ(Num(1e300).toInt(), kMax);
    EXPECT_EQ(Num(-1e300).toInt(), kMin);
    EXPECT_EQ(Num(kNaN).toInt(), 0);
    // A minus sign and 301 digits, without decimals.
    EXPECT_EQ(toPrice(-1e300).size(), 302);
    EXPECT_EQ(toPrice(Num(kMin)), "-9223372036854775808");
    EXPECT_EQ(roundHalfAwayFromZero(1e300, 2), 1e300);

    const Json huge(std::numeric_limits<std::uint64_t>::max());
    // 2^64 - 1 is past kMax, so it becomes a real, rounded to 2^64. The text form below keeps its
    // exact digits, and the integer readers refuse it instead of clamping.
    EXPECT_EQ(Num::fromJson(huge), Num(18446744073709551615.0));
    EXPECT_TRUE(Num::fromJson(huge).isReal());
    EXPECT_EQ(Parse::toIntOrNull(huge), std::nullopt);
    EXPECT_EQ(Field::textForm(huge), "18446744073709551615");
    EXPECT_THROW(Field::integer(Json{{"id", huge}}, "id"), ModelTypeError);
    for (const double bad : {kNaN, kInf, -kInf}) {
        // The same bad value throws from Num::fromJson and Field, but gives an empty result from
        // Parse.
        EXPECT_THROW(Num::fromJson(Json(bad)), ModelTypeError);
        EXPECT_THROW(Field::number(Json{{"n", bad}}, "n"), ModelTypeError);
        EXPECT_EQ(Parse::toNumOrNull(Json(bad)), std::nullopt);
        EXPECT_EQ(Parse::toBoolOrNull(Json(bad)), std::nullopt);
    }
    for (const char* text : {"1e999", "-1e999", "NaN", "Infinity", "-Infinity"})
        EXPECT_EQ(Parse::toNumOrNull(Json(text)), std::nullopt) << text;
    EXPECT_EQ(Parse::toNumOrZero(Json("1e-999")), Num(0.0));
}

// A broken cell in a lenient column reads as its fallback instead of failing
// the page it is on.
TEST(Numbers, NumFromJsonMapNeverThrows) {
    // A cut-off object and list, a byte that is not UTF-8, nesting one level past the limit, and a
    // well-formed object whose price is itself a deep list.
    for (const std::string& text : {std::string("{"), std::string("[1,"), std::string("\xff"),
                                    fuzz::deepArray(kMaxJsonDepth + 1),
                                    "{\"price_with_out_any_tax\":" + fuzz::deepArray(200) + "}"})
        EXPECT_EQ(Parse::numFromJsonMap(Json(text)), Num(0)) << text.substr(0, 20);
}

}  // namespace
