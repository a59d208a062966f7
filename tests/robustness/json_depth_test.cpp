/*
 * Checks that JSON nested past kMaxJsonDepth ends in Json::parse_error, that nesting right at the
 * bound is read, and that random text raises no other kind of exception.
 */
#include <gtest/gtest.h>

#include "fuzz.h"
#include "helper/json.h"
#include "helper/parse.h"

// A depth of a few tens of thousands overflowed the stack; the bound turns it
// into the parse error every caller already handles.
TEST(JsonDepth, DeepTextsAreParseErrorsAtTheBound) {
    for (const auto& text : {fuzz::deepArray(kMaxJsonDepth + 1), fuzz::deepObject(kMaxJsonDepth + 1),
                             fuzz::deepArray(200000), fuzz::deepObject(100000)}) {
        EXPECT_THROW(parseJson(QString::fromStdString(text)), Json::parse_error);
        EXPECT_THROW(Parse::decodeJson(Json(text)), Json::parse_error);
    }
    EXPECT_NO_THROW(parseJson(QString::fromStdString(fuzz::deepArray(kMaxJsonDepth))));
    EXPECT_NO_THROW(parseJson(QString::fromStdString(fuzz::deepObject(kMaxJsonDepth))));
}

TEST(JsonDepth, BracketsInsideStringsDoNotCount) {
    // The escaped quote must not end the string: the three brackets after it are still text, and
    // the array has one element.
    const std::string text = "[\"" + fuzz::deepArray(1000) + "\\\"[[[\"]";
    EXPECT_EQ(parseJson(QString::fromStdString(text)).size(), 1u);
}

TEST(JsonDepth, RandomTextsFailOnlyWithParseErrors) {
    fuzz::run("parseJson", 1, 3000, [](fuzz::Gen& gen, int) {
        // An exception of another type passes the catch below and reaches fuzz::run, which fails
        // the test.
        const std::string text = gen.chance(50) ? gen.jsonishText(200) : gen.bytes(200).toStdString();
        try {
            parseJson(std::string_view(text));
        } catch (const Json::parse_error&) {
        }
    });
}
