// The one-pass member picker reads stored line and payment lists (any bytes a
// database file may hold). For every text it accepts it must give exactly what
// the engine's json_each + json_extract give; texts it declines go to the
// engine. Clean lists of maps, the stored shape, must be accepted, or the
// dashboard silently falls back to the slow path.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "fuzz.h"
#include "helper/json_list_picker.h"

namespace {

// The order here is the order of the values in a picked list, for the engine and the picker alike.
// Keep at least two paths: json_extract returns a JSON array when given several, but the bare
// value when given one. A parent and its child, .variable and .variable.tax, are both asked for,
// so the same bytes can be picked twice.
const QStringList kPickerPaths{QStringLiteral(".quantity"), QStringLiteral(".variable.tax"),
                               QStringLiteral(".variable.prices"),
                               QStringLiteral(".product.name_ar"), QStringLiteral(".variable"),
                               QStringLiteral(".a")};

// What SQLite says about a text. The rows are filled just for a valid array, and when failed is
// set they hold what was read before the error.
struct EngineAnswer {
    bool valid = false;
    bool isArray = false;
    bool failed = false;
    struct Row {
        qint64 key = 0;
        std::string type;
        // Stays empty when the engine's result is not text, which the comparison treats as a
        // failure.
        std::optional<std::string> picked;
    };
    std::vector<Row> rows;
};

EngineAnswer askEngine(SQLite::Database& db, const std::string& text) {
    EngineAnswer answer;
    // json_type raises an error on malformed JSON, so the CASE asks for it after json_valid has
    // agreed.
    SQLite::Statement check(db, "SELECT json_valid(?1), CASE WHEN json_valid(?1) THEN "
                                "json_type(?1) END");
    check.bind(1, text);
    check.executeStep();
    answer.valid = check.getColumn(0).getInt() == 1;
    answer.isArray = check.getColumn(1).isText() && check.getColumn(1).getString() == "array";
    if (!answer.valid || !answer.isArray) return answer;
    QStringList picks;
    // Turns .quantity into '$.quantity'. The path goes into the SQL text itself, so it must not
    // contain a single quote.
    for (const QString& path : kPickerPaths) picks << QStringLiteral("'$%1'").arg(path);
    // json_each and json_extract can still raise an error while stepping; it is recorded rather
    // than thrown, so that the caller can report the text.
    try {
        SQLite::Statement each(db, QStringLiteral("SELECT l.key, l.type, json_extract(l.value, %1) "
                                                  "FROM json_each(?1) AS l")
                                       .arg(picks.join(QStringLiteral(", ")))
                                       .toStdString());
        each.bind(1, text);
        while (each.executeStep()) {
            EngineAnswer::Row row;
            row.key = each.getColumn(0).getInt64();
            row.type = each.getColumn(1).getString();
            if (each.getColumn(2).isText()) row.picked = each.getColumn(2).getString();
            answer.rows.push_back(std::move(row));
        }
    } catch (const SQLite::Exception&) {
        answer.failed = true;
    }
    return answer;
}

// Two picked lists mean the same when they read as the same value, or both
// fail to read (bytes that are not UTF-8).
bool sameValue(const std::string& a, const std::string& b) {
    // Two empty optionals compare equal and an empty one never equals a value, so a text that just
    // one side can read counts as a difference.
    std::optional<Json> left;
    std::optional<Json> right;
    try {
        left = parseJson(std::string_view(a));
    } catch (const std::exception&) {
    }
    try {
        right = parseJson(std::string_view(b));
    } catch (const std::exception&) {
    }
    return left == right;
}

std::string pickerSpace(fuzz::Gen& gen) {
    // Three of the seven entries are empty, which keeps many texts compact.
    static const std::vector<std::string> spaces{"", "", "", " ", "\n", "\t ", "\r\n  "};
    return gen.pick(spaces);
}

std::string pickerKey(fuzz::Gen& gen) {
    static const std::vector<std::string> keys{
        "quantity", "variable", "tax",  "prices", "product", "name_ar", "a",
        "b",        "qu\\u0061ntity",   "tax ",   "",        "\xD9\x85", "variable.tax"};
    return "\"" + gen.pick(keys) + "\"";
}

// clean is cleared when a malformed scalar is drawn and is never set back, so the caller must
// start it as true.
std::string pickerScalar(fuzz::Gen& gen, bool& clean) {
    // Valid by the grammar, though some are hard to read as values, such as 1e999 or the string of
    // bytes that are not UTF-8. The picker must still accept lists holding them.
    static const std::vector<std::string> good{
        "0",    "-0",     "1",          "12.50",   "-3.25e2", "1E+2",      "2e-3", "true",
        "false", "null",  "\"x\"",      "\"\"",    "\"a\\\"b\\\\c\\/\\b\\f\\n\\r\\t\"",
        "\"\\u00e9\\uD83D\\uDE00\"",    "\"\xD9\x82\xD9\x87\xD9\x88\xD8\xA9\"",
        "1e999", "123456789012345678901234567890", "\"\xFF\xFE\""};
    // An entry such as "open has no closing quote, so it can swallow the text that follows it.
    static const std::vector<std::string> bad{"01",   "1.",    "-",      ".5",    "+1",
                                              "1e",   "tru",   "nul",    "NaN",   "\"\\x\"",
                                              "\"\\u12\"", "\"a\nb\"", "\"open", "'s'",
                                              std::string("\"\0\"", 3), "0x10"};
    if (gen.chance(4)) {
        clean = false;
        return gen.pick(bad);
    }
    return gen.pick(good);
}

// Declared ahead because objects and values build each other.
std::string pickerValue(fuzz::Gen& gen, int depth, bool& clean);

std::string pickerObject(fuzz::Gen& gen, int depth, bool& clean) {
    std::string out = "{" + pickerSpace(gen);
    // Names are drawn independently, so one object can hold the same member several times.
    const auto members = gen.range(0, 5);
    for (std::int64_t i = 0; i < members; ++i) {
        if (i > 0) out += pickerSpace(gen) + "," + pickerSpace(gen);
        out += pickerKey(gen) + pickerSpace(gen) + ":" + pickerSpace(gen) +
               pickerValue(gen, depth + 1, clean);
    }
    return out + pickerSpace(gen) + "}";
}

std::string pickerValue(fuzz::Gen& gen, int depth, bool& clean) {
    // The depth limit ends the recursion. List elements start at depth 1, so an element is at most
    // three containers deep, itself included, and values at depth 4 are scalars.
    if (depth < 4 && gen.chance(30)) return pickerObject(gen, depth, clean);
    if (depth < 4 && gen.chance(10)) {
        std::string out = "[";
        const auto n = gen.range(0, 3);
        for (std::int64_t i = 0; i < n; ++i)
            out += (i ? "," : "") + pickerSpace(gen) + pickerValue(gen, depth + 1, clean);
        return out + "]";
    }
    return pickerScalar(gen, clean);
}

// A list as the stored shape has it, sometimes with an element of another
// kind; `clean` says whether the picker must accept it.
std::string pickerList(fuzz::Gen& gen, bool& clean) {
    std::string out = pickerSpace(gen) + "[" + pickerSpace(gen);
    // Zero elements leave clean true, so an empty list must be accepted too.
    const auto n = gen.range(0, 4);
    for (std::int64_t i = 0; i < n; ++i) {
        if (i > 0) out += pickerSpace(gen) + "," + pickerSpace(gen);
        if (gen.chance(5)) {
            // Even a well-formed scalar makes the list one the picker need not accept, because it
            // answers for lists of objects.
            clean = false;
            out += pickerScalar(gen, clean);
        } else {
            out += pickerObject(gen, 1, clean);
        }
    }
    return out + pickerSpace(gen) + "]" + pickerSpace(gen);
}

// A picked list read as plain scalars must hold what the JSON reader reads.
void expectPlainAsRead(const std::string& picked, const std::string& where,
                       std::size_t count = std::size_t(kPickerPaths.size())) {
    std::vector<PlainScalar> plain(count);
    // Refusing is allowed, since such texts are left to the JSON reader; what matters is that an
    // accepted one agrees with it.
    if (!readPlainScalars(picked, plain.data(), plain.size())) return;
    // Not guarded: if the plain reader accepts a text that parseJson rejects, the exception fails
    // the test.
    const Json read = parseJson(std::string_view(picked));
    ASSERT_TRUE(read.is_array() && read.size() == plain.size()) << where << "\n" << picked;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        switch (plain[i].kind) {
        case PlainScalar::Kind::null:
            EXPECT_TRUE(read[i].is_null()) << where << "\n" << picked;
            break;
        case PlainScalar::Kind::integer:
            EXPECT_EQ(jsonInteger(read[i]), plain[i].integer) << where << "\n" << picked;
            break;
        case PlainScalar::Kind::text:
            ASSERT_TRUE(read[i].is_string()) << where << "\n" << picked;
            EXPECT_EQ(read[i].get<std::string>(), plain[i].text) << where << "\n" << picked;
            break;
        }
    }
}

// Checks one direction: whatever the picker accepts must match the engine, while a refusal passes.
// A failed ASSERT leaves just this function, so the calling body goes on until fuzz::run sees the
// failure.
void expectSameAsEngine(SQLite::Database& db, const std::string& text, const std::string& where) {
    const JsonListPicker picker(kPickerPaths);
    const auto picked = picker.pick(text);
    if (!picked) return;
    const EngineAnswer engine = askEngine(db, text);
    ASSERT_TRUE(engine.valid && engine.isArray && !engine.failed) << where << "\n" << text;
    // Sizes must agree before the loop indexes both lists by the same i.
    ASSERT_EQ(engine.rows.size(), picked->size()) << where << "\n" << text;
    for (std::size_t i = 0; i < picked->size(); ++i) {
        const EngineAnswer::Row& row = engine.rows[i];
        EXPECT_EQ(row.key, (*picked)[i].place) << where;
        EXPECT_EQ(row.type, "object") << where << "\n" << text;
        ASSERT_TRUE(row.picked.has_value()) << where;
        // Compared as values and not as bytes, since the two may spell the same number or string
        // differently.
        EXPECT_TRUE(sameValue(*row.picked, (*picked)[i].picked))
            << where << "\n" << text << "\nengine: " << *row.picked
            << "\npicker: " << (*picked)[i].picked;
    }
    for (const JsonListPicker::Element& element : *picked) expectPlainAsRead(element.picked, where);
}

TEST(JsonListPickerFuzz, PicksWhatTheEnginePicksAndDeclinesTheRest) {
    // No tables are needed, as the queries read the bound text; one connection serves all
    // iterations.
    SQLite::Database db(":memory:");
    fuzz::run("json list picker", 7117, 3000, [&](fuzz::Gen& gen, int iteration) {
        const std::string where = fuzz::where("json list picker", 7117, iteration);
        bool clean = true;
        std::string text = pickerList(gen, clean);
        if (clean) {
            // Without this check a picker that declined everything would pass, because refusals
            // are not compared below.
            ASSERT_TRUE(JsonListPicker(kPickerPaths).pick(text).has_value())
                << where << ": a clean list was declined\n"
                << text;
        }
        expectSameAsEngine(db, text, where);
        // Damaged copies: cut, a byte changed, a NUL, a byte added.
        if (!text.empty()) {
            // The length is at most size - 1, so the copy is always shorter and may be empty.
            std::string cut = text.substr(0, std::size_t(gen.range(0, std::int64_t(text.size()) - 1)));
            expectSameAsEngine(db, cut, where + " (cut)");
            std::string changed = text;
            changed[std::size_t(gen.range(0, std::int64_t(text.size()) - 1))] =
                static_cast<char>(gen.range(0, 255));
            expectSameAsEngine(db, changed, where + " (changed)");
        }
        std::string added = text;
        // The position may equal the size, which appends the byte after the list.
        added.insert(std::size_t(gen.range(0, std::int64_t(text.size()))), 1,
                     gen.chance(30) ? '\0' : static_cast<char>(gen.range(0, 255)));
        expectSameAsEngine(db, added, where + " (added)");
        expectSameAsEngine(db, gen.jsonishText(60), where + " (jsonish)");
    });
}

TEST(JsonListPicker, DeclinesWhatItCannotAnswerForCertain) {
    const JsonListPicker picker(kPickerPaths);
    // The length 7 keeps the NUL and the "[]" behind it in the text. The last entry is well-formed
    // and has the right shape, so it is declined for its nesting alone.
    for (const std::string& text :
         {std::string("{\"quantity\":1}"), std::string("[1,{}]"), std::string("[{}"),
          std::string("[{}] x"), std::string("[{},]"), std::string(""), std::string("null"),
          std::string("[{}]\0[]", 7), "[" + fuzz::deepObject(200) + "]"})
        EXPECT_FALSE(picker.pick(text).has_value()) << text.substr(0, 40);
    // Paths start with a dot and name members: the engine's leading $ and array indexes are
    // refused on construction.
    EXPECT_THROW(JsonListPicker({QStringLiteral("$.a")}), std::invalid_argument);
    EXPECT_THROW(JsonListPicker({QStringLiteral(".a[0]")}), std::invalid_argument);
}

TEST(JsonListPicker, TheFirstMemberOfANameWinsAndMissingOnesAreNull) {
    const JsonListPicker picker(
        {QStringLiteral(".quantity"), QStringLiteral(".variable.tax"), QStringLiteral(".none")});
    // In the first element quantity 2 wins over 3 and tax 15 over 5, and .none gives null. In the
    // second the first variable is 1, which has no members, so .variable.tax is null and the later
    // tax of 9 is not looked at.
    const auto picked = picker.pick(
        R"([ {"quantity": 2, "variable": {"tax": 15, "tax": 5}, "quantity": 3},
             {"variable": 1, "variable": {"tax": 9}} ])");
    ASSERT_TRUE(picked.has_value());
    ASSERT_EQ(picked->size(), 2u);
    EXPECT_EQ((*picked)[0].picked, "[2,15,null]");
    EXPECT_EQ((*picked)[1].picked, "[null,null,null]");
    // place counts from 0, like the key of json_each.
    EXPECT_EQ((*picked)[1].place, 1);
}

// A list text, and whether readPlainScalars must accept it when asked for four values.
struct PlainCase {
    const char* picked;
    bool plain;
};

// Plain values are read straight; anything the JSON reader could read
// otherwise (escapes, fractions, big or zero-led numbers, bad UTF-8, other
// counts) is left to it.
TEST(PlainScalars, ReadOnlyWhatIsSurelyPlain) {
    // Eighteen nines fit a signed 64-bit integer and are read; nineteen exceed its maximum,
    // 9223372036854775807, and are refused. Lists of three or five values are refused as well,
    // since the count must match exactly.
    const PlainCase cases[] = {
        {R"([3,-12,"x",null])", true},
        {"[0,-0,\"\xD9\x82\",\"\"]", true},
        {R"([999999999999999999,1,"a","b"])", true},
        {R"([9999999999999999999,1,"a","b"])", false},
        {R"([01,1,"a","b"])", false},
        {R"([1.5,1,"a","b"])", false},
        {R"([1e2,1,"a","b"])", false},
        {R"([1,1,"a\"b","c"])", false},
        {R"([1,1,"a\u0062","c"])", false},
        {"[1,1,\"\xFF\xFE\",\"c\"]", false},
        {"[1,1,\"a\tb\",\"c\"]", false},
        {R"([1,true,"a","b"])", false},
        {R"([1,{},"a","b"])", false},
        {R"([1,1,"a"])", false},
        {R"([1,1,"a","b",2])", false},
        {R"([1,1,"a","b")", false},
        {R"([1,1,"a,"b"])", false},
        {R"([-,1,"a","b"])", false},
        {R"([nullx,1,"a","b"])", false},
    };
    for (const PlainCase& c : cases) {
        PlainScalar values[4];
        EXPECT_EQ(readPlainScalars(c.picked, values, 4), c.plain) << c.picked;
        // Accepted lists are also compared with the JSON reader, with 4 passed because the default
        // count is that of kPickerPaths.
        if (c.plain) expectPlainAsRead(c.picked, c.picked, 4);
    }
}

}  // namespace
