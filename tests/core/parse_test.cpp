/*
 * Pins how loosely typed JSON values are read as integers, numbers, flags and nested JSON. The
 * OrNull readers report unreadable input as nullopt, while the others replace it with a fixed
 * fallback. Json("...") builds a JSON string value, whereas j("...") parses the text, and many
 * cases turn on that difference.
 */
#include <gtest/gtest.h>

#include "helper/parse.h"

namespace {

Json j(const char* text) { return Json::parse(text); }

// A real is refused even when it is whole, both as the number 3.0 and as the text "3.0". Spaces
// around an integer text are ignored, and true doesn't count as 1.
TEST(Parse, IntReadsIntegersAndIntegerTextsOnly) {
    EXPECT_EQ(Parse::toIntOrZero(Json(3.0)), 0);
    EXPECT_EQ(Parse::toIntOrZero(Json("3.0")), 0);
    EXPECT_EQ(Parse::toIntOrZero(Json("3")), 3);
    EXPECT_EQ(Parse::toIntOrZero(Json(" -42 ")), -42);
    EXPECT_EQ(Parse::toIntOrNull(Json(true)), std::nullopt);
    EXPECT_EQ(Parse::toIntOrNull(Json()), std::nullopt);
    EXPECT_EQ(Parse::toIntOrNull(Json(7)), 7);
}

TEST(Parse, NumKeepsIntegerAndRealApart) {
    Num half = Parse::toNumOrZero(Json("12.5"));
    EXPECT_TRUE(half.isReal());
    EXPECT_EQ(half.toDouble(), 12.5);
    EXPECT_TRUE(Parse::toNumOrZero(Json("12")).isInt());
    EXPECT_EQ(Parse::toNumOrZero(Json("")), Num(0));
    EXPECT_EQ(Parse::toNumOrZero(Json(false)), Num(0));
    EXPECT_EQ(Parse::toNumOrNull(Json("abc")), std::nullopt);
    // A whole real keeps its kind and isn't narrowed to an integer.
    EXPECT_TRUE(Parse::toNumOrZero(Json(5.0)).isReal());
}

struct BoolCase {
    Json value;
    bool orFalse;
};

class ParseBool : public ::testing::TestWithParam<BoolCase> {};

TEST_P(ParseBool, OrFalse) { EXPECT_EQ(Parse::toBoolOrFalse(GetParam().value), GetParam().orFalse); }

// Truth is numeric: a number or numeric text other than 0 is true, negatives and fractions
// included. The words "true" and "yes" aren't numbers, so they take the fallback.
INSTANTIATE_TEST_SUITE_P(Values, ParseBool,
                         ::testing::Values(BoolCase{Json(1), true}, BoolCase{Json("1"), true},
                                           BoolCase{Json(2.5), true}, BoolCase{Json("-1"), true},
                                           BoolCase{Json(true), true}, BoolCase{Json(0), false},
                                           BoolCase{Json("0"), false}, BoolCase{Json("true"), false},
                                           BoolCase{Json("yes"), false}, BoolCase{Json(""), false},
                                           BoolCase{Json(), false}));

// "true" passes here only through the fallback, while "0" does parse and so stays false.
TEST(Parse, BoolOrTrueFallsBackOnlyWhenUnparsable) {
    EXPECT_TRUE(Parse::toBoolOrTrue(Json("true")));
    EXPECT_FALSE(Parse::toBoolOrTrue(Json("0")));
    EXPECT_TRUE(Parse::toBoolOrTrue(Json()));
}

TEST(Parse, DecodeJson) {
    EXPECT_EQ(Parse::decodeJson(Json("  null ")), std::nullopt);
    EXPECT_EQ(Parse::decodeJson(Json("   ")), std::nullopt);
    EXPECT_EQ(Parse::decodeJson(Json()), std::nullopt);
    Json map = j(R"({"b":1,"a":2})");
    EXPECT_EQ(*Parse::decodeJson(map), map);
    // Keys keep the order they were written in; a sorted map would begin with "a".
    EXPECT_EQ(Parse::decodeJson(map)->begin().key(), "b");
    EXPECT_EQ(*Parse::decodeJson(Json("[1,2]")), j("[1,2]"));
    // Blank or null input means no value, but malformed text throws.
    EXPECT_THROW(Parse::decodeJson(Json("{oops")), Json::parse_error);
}

TEST(Parse, NumFromJsonMap) {
    EXPECT_EQ(Parse::numFromJsonMap(j("[1]")), Num(0));
    EXPECT_EQ(Parse::numFromJsonMap(j(R"({"price":3})")), Num(0));
    EXPECT_EQ(Parse::numFromJsonMap(Json()), Num(0));
    // The whole map may arrive as text and is decoded first; then the price, itself a text, is
    // read as a number.
    EXPECT_EQ(Parse::numFromJsonMap(Json(R"({"price_with_out_any_tax":"7.5"})")), Num(7.5));
    EXPECT_EQ(Parse::numFromJsonMap(j(R"({"price_with_out_any_tax":4})")), Num(4));
}

}  // namespace
