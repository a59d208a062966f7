/*
 * Checks the download's page decoder against the ordinary JSON tree reader by giving both the same
 * text. Each side is reduced to a PageReading, an outcome plus rows of PageBound values, and
 * expectSameReading compares the two. The tree side is therefore the expected result, and the
 * tests state few results of their own. The texts are generated answers, damaged forms of them and
 * a fixed list of edge cases, read with and without a required id. A last test compares further
 * on, in SQLite, by writing the same pages through both bindings into twin tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/data/database/database.h"
#include "app/services/sync/download_page.h"
#include "fuzz.h"
#include "helper/json.h"
#include "helper/parse.h"
#include "support/test_helpers.h"

// The download reads its pages with a reader of its own, straight from the
// answer's text into bound values. Whatever the text, it must decide as the
// JSON tree reader the other answers go through does (unreadable, another
// shape, or these rows), bind exactly the values that reader's rows bound,
// and never crash or run away.

namespace {

using master_data::DecodedPage;
using master_data::PageColumns;
using master_data::PageValue;

// "id" has to stay first, because readWithTree puts the strictly read id in slot 0.
const std::vector<std::string> kPageColumnNames{"id",    "name_en",       "barcode", "is_default",
                                                "price", "price_details", "notes"};

// One value as the tree reader bound it (Database's rules for a JSON value).
struct PageBound {
    // The defaults are a bound null, which also stands for a column the row does not have.
    PageValue::Kind kind = PageValue::Kind::null;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;
    // Compares every field, whatever the kind, so a field the kind does not use must keep its
    // default on both sides. Reals compare by value, so -0.0 and 0.0 count as equal.
    bool operator==(const PageBound&) const = default;
};

PageBound boundFromTree(const Json& value) {
    PageBound b;
    switch (value.type()) {
        case Json::value_t::boolean:
            b.kind = PageValue::Kind::integer;
            b.integer = value.get<bool>() ? 1 : 0;
            break;
        case Json::value_t::number_integer:
            b.kind = PageValue::Kind::integer;
            b.integer = value.get<std::int64_t>();
            break;
        // The parser gives every non-negative whole number this type, so an ordinary 7 comes
        // through here. 9223372036854775807 still fits a signed 64-bit integer, while
        // 9223372036854775808 does not and is bound as a real.
        case Json::value_t::number_unsigned: {
            const auto u = value.get<std::uint64_t>();
            if (u <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) {
                b.kind = PageValue::Kind::integer;
                b.integer = std::int64_t(u);
            } else {
                b.kind = PageValue::Kind::real;
                b.real = double(u);
            }
            break;
        }
        case Json::value_t::number_float:
            b.kind = PageValue::Kind::real;
            b.real = value.get<double>();
            break;
        case Json::value_t::string:
            b.kind = PageValue::Kind::text;
            b.text = value.get<std::string>();
            break;
        case Json::value_t::object:
        case Json::value_t::array:
            b.kind = PageValue::Kind::text;
            // Nested values are bound as their JSON text, so the decoder has to produce the same
            // characters, key order and spacing included.
            b.text = dumpJson(value);
            break;
        default: break;
    }
    return b;
}

// Copies only the field that the kind makes meaningful and leaves the others at their defaults, as
// the equality of PageBound needs. The text is copied too, so the result does not depend on the
// page staying alive.
PageBound boundFromPage(const DecodedPage& page, int row, int column) {
    const PageValue& v = page.value(row, column);
    PageBound b;
    b.kind = v.kind;
    if (v.kind == PageValue::Kind::integer) b.integer = v.integer;
    if (v.kind == PageValue::Kind::real) b.real = v.real;
    if (v.kind == PageValue::Kind::text) b.text = std::string(page.text(v));
    return b;
}

// A page with an empty "items" array is still rows, just with none in it.
enum class PageOutcome { unreadable, otherShape, rows };

struct PageReading {
    PageOutcome outcome = PageOutcome::rows;
    std::vector<std::vector<PageBound>> rows;
    // A row without a usable id refused the page (the tree: the first fault
    // it met; the decoder: among the rows it read).
    bool unusableId = false;
};

// The tree reader's reading: parseJson, then the shape getTableData asks for;
// with `strictId`, every row's "id" read by Parse::toIdOrNull.
PageReading readWithTree(const std::string& body, const std::vector<std::string>& columns,
                         bool strictId) {
    PageReading out;
    Json doc;
    try {
        doc = parseJson(std::string_view(body));
    } catch (const Json::parse_error&) {
        out.outcome = PageOutcome::unreadable;
        return out;
    }
    // Set ahead of the checks so that each early return below reports another shape. Only a walk
    // through all the rows changes it at the end.
    out.outcome = PageOutcome::otherShape;
    if (!doc.is_object()) return out;
    const auto data = doc.find("data");
    if (data == doc.end() || !data->is_object()) return out;
    const auto items = data->find("items");
    if (items == data->end() || !items->is_array()) return out;
    // The tree has no such limit of its own, so the decoder's bound is repeated here to make both
    // sides refuse the same pages.
    if (items->size() > std::size_t(master_data::kMaxPageRows)) return out;
    for (const Json& row : *items) {
        if (!row.is_object()) {
            // Rows are compared for refused pages too, so the ones read before the fault have to
            // be dropped.
            out.rows.clear();
            return out;
        }
        std::vector<PageBound> values;
        for (const std::string& column : columns) {
            const auto it = row.find(column);
            // An absent member and an explicit null end up as the same bound value.
            values.push_back(it == row.end() ? PageBound{} : boundFromTree(*it));
        }
        if (strictId) {
            // Checked row by row, so a bad id in row 2 is reported even if row 3 is not an object,
            // and the other way round the shape fault wins.
            const auto id = Parse::toIdOrNull(Parse::member(row, "id"));
            if (!id) {
                out.rows.clear();
                out.unusableId = true;
                return out;
            }
            // Replaces the value in whatever form the row had it, so under a strict id this slot
            // is always an integer.
            values[0] = PageBound{PageValue::Kind::integer, *id, 0, {}};
        }
        out.rows.push_back(std::move(values));
    }
    out.outcome = PageOutcome::rows;
    return out;
}

PageReading readWithDecoder(const std::string& body, const PageColumns& columns) {
    PageReading out;
    std::optional<DecodedPage> page;
    try {
        // There are three ways out: a parse error is thrown for unreadable text, an empty optional
        // means another shape, and a page keeps the default outcome of rows. The last argument
        // lets the decoder report a refusal over an id.
        page = master_data::decodePage(body, columns, &out.unusableId);
    } catch (const Json::parse_error&) {
        out.outcome = PageOutcome::unreadable;
        return out;
    }
    if (!page) {
        out.outcome = PageOutcome::otherShape;
        return out;
    }
    // The loop below goes by the page's own column count, so a wrong count is reported here by
    // itself as well as through unequal rows.
    EXPECT_EQ(page->columns(), columns.size());
    for (int r = 0; r < page->rows(); ++r) {
        std::vector<PageBound> values;
        for (int c = 0; c < page->columns(); ++c) values.push_back(boundFromPage(*page, r, c));
        out.rows.push_back(std::move(values));
    }
    return out;
}

Json pageGoodRow(fuzz::Gen& gen) {
    // "unknown_member" is not among the columns and has nesting inside, so the decoder must step
    // over a whole value to find the next member.
    Json row{{"id", gen.range(1, 1000000)},
             {"name_en", "Rice 5 kg"},
             {"barcode", std::to_string(gen.range(1000, 99999999))},
             {"is_default", gen.chance(50)},
             {"price", 12.5},
             {"price_details", Json::array({Json{{"key", "retail"}, {"price", 23.0}}})},
             {"unknown_member", Json{{"nested", Json::array({1, 2, 3})}}}};
    // Half the rows lack "notes", a quarter have it as null and a quarter as text, which covers
    // both roads to a bound null.
    if (gen.chance(50)) row["notes"] = gen.chance(50) ? Json(nullptr) : Json("fragile");
    return row;
}

Json pageAnswerTree(fuzz::Gen& gen) {
    Json items = Json::array();
    const int rows = int(gen.range(0, 12));
    for (int i = 0; i < rows; ++i) items.push_back(pageGoodRow(gen));
    // The answer takes a copy of the rows. Changes below must therefore go through the answer, and
    // items only tells whether there is a row to change.
    Json answer{{"data", Json{{"items", items}, {"total", rows}}}};
    if (gen.chance(30)) answer["message"] = "ok";
    // Draws 0 to 2 mutate the answer, 3 to 6 each aim at one kind of trouble, and 7 to 9 leave it
    // whole.
    switch (gen.range(0, 9)) {
        case 0:
        case 1:
        case 2: return fuzz::mutateDeep(gen, answer);
        case 3:
            if (!items.empty())
                answer["data"]["items"][0][gen.pick(kPageColumnNames)] = fuzz::hostile(gen);
            return answer;
        case 6:
            // Ids near and past what a usable id is, as numbers and as texts.
            if (!items.empty()) {
                // Parsed from text so that each number has the type a reader would give it.
                // 9444732965739290427392 is past even the unsigned 64-bit range and becomes a
                // floating-point value.
                static const Json ids = Json::parse(
                    R"([0, -1, 1, 9223372036854775807, -9223372036854775808,)"
                    R"( 9223372036854775808, 9444732965739290427392, 1.0, true, null, "7",)"
                    R"( " 7 ", "+7", "-7", "0", "7.0", "abc", "", "9223372036854775808", [7]])");
                Json& row = answer["data"]["items"][std::size_t(gen.range(0, rows - 1))];
                if (gen.chance(10))
                    row.erase("id");
                else
                    row["id"] = ids[std::size_t(gen.range(0, std::int64_t(ids.size()) - 1))];
            }
            return answer;
        case 4:
            // Puts a value of any type where a row object belongs.
            if (!items.empty()) answer["data"]["items"][0] = gen.value(4);
            return answer;
        case 5: return gen.chance(50) ? fuzz::hostile(gen) : gen.value(4);
        default: return answer;
    }
}

// Text-level damage: cut short, bytes changed, nesting deepened.
std::string damaged(fuzz::Gen& gen, std::string text) {
    // Draws 4 and 5 change nothing, so a third of the texts sent here come back whole.
    switch (gen.range(0, 5)) {
        case 0:
            // The new length is at most one less than the old, so at least one byte is lost.
            if (!text.empty())
                text.resize(std::size_t(gen.range(0, std::int64_t(text.size()) - 1)));
            break;
        case 1:
            // The places are drawn separately, so the same byte may be hit more than once, or get
            // the value it already had.
            for (int i = 0; i < 3 && !text.empty(); ++i)
                text[std::size_t(gen.range(0, std::int64_t(text.size()) - 1))] =
                    char(gen.range(0, 255));
            break;
        case 2: {
            // The upper bound is the full length, so the insertion can also come after the last
            // character.
            const std::size_t at = std::size_t(gen.range(0, std::int64_t(text.size())));
            text.insert(at, gen.jsonishText(40));
            break;
        }
        case 3:
            // Replaces the whole text, so what is tested is the nesting alone and not a page
            // around it.
            text = gen.chance(50) ? fuzz::deepArray(int(gen.range(100, 400)))
                                  : fuzz::deepObject(int(gen.range(100, 400)));
            break;
        default: break;
    }
    return text;
}

// The tree reader's outcome, after checking the decoder reads alike.
PageOutcome expectSameReading(const std::string& body, const PageColumns& columns,
                              const std::string& where) {
    // Strictness is taken from the columns themselves, so both readers always work under the same
    // rule. A negative index means no id is required.
    const PageReading tree = readWithTree(body, kPageColumnNames, columns.idIndex() >= 0);
    const PageReading decoded = readWithDecoder(body, columns);
    // The body is cut to 400 characters to keep a failure readable; the label in where tells which
    // run it came from.
    EXPECT_EQ(int(decoded.outcome), int(tree.outcome)) << where << "\n" << body.substr(0, 400);
    EXPECT_TRUE(decoded.rows == tree.rows) << where << "\n" << body.substr(0, 400);
    // Refused for an id, the download names the table; never a page read whole.
    if (tree.unusableId) EXPECT_TRUE(decoded.unusableId) << where << "\n" << body.substr(0, 400);
    // The two flags are not required to be equal. When the tree stops at another fault first, the
    // decoder may still have noted a bad id, and that is allowed as long as the page is refused.
    if (tree.outcome == PageOutcome::rows)
        EXPECT_FALSE(decoded.unusableId) << where << "\n" << body.substr(0, 400);
    return tree.outcome;
}

TEST(DownloadPageFuzz, ReadsAsTheTreeReaderDoesWhateverTheText) {
    const PageColumns plain(kPageColumnNames);
    // As the employees pages are read: a row without a usable id refuses the page.
    const PageColumns strict(kPageColumnNames, "id");
    const std::uint64_t seed = 47;
    int rows = 0;
    int shapes = 0;
    int unreadable = 0;
    fuzz::run("download.page", seed, 4000, [&](fuzz::Gen& gen, int i) {
        const std::string where = fuzz::where("download.page", seed, i);
        // Both column sets have the same names, so one generator serves both and only the id rule
        // differs.
        const PageColumns& columns = gen.chance(30) ? strict : plain;
        // Starts from well-formed text. A quarter of the bodies are then damaged, and one in
        // twenty is replaced by text or bytes that owe nothing to a page.
        std::string body = dumpJson(pageAnswerTree(gen));
        if (gen.chance(25)) body = damaged(gen, std::move(body));
        if (gen.chance(5))
            body = gen.chance(50) ? gen.jsonishText(300) : gen.bytes(300).toStdString();
        const PageOutcome outcome = expectSameReading(body, columns, where);
        // Each comparison adds 0 or 1, so the three tallies split the runs by the tree's outcome.
        rows += outcome == PageOutcome::rows;
        shapes += outcome == PageOutcome::otherShape;
        unreadable += outcome == PageOutcome::unreadable;
    });
    // Agreement proves little if nearly every text ends the same way, so each outcome must turn up
    // often.
    EXPECT_GT(rows, 1000);
    EXPECT_GT(shapes, 200);
    EXPECT_GT(unreadable, 200);
}

// Texts the tree would have to settle in a particular way: keys given twice,
// numbers at and past the edges, members of every type where rows belong.
TEST(DownloadPageFuzz, EdgeTextsReadAsTheTreeReaderReadsThem) {
    const PageColumns columns(kPageColumnNames);
    // No expected results are listed, because the tree reader supplies them. The deep texts are
    // built from kMaxJsonDepth and follow it if it changes. Around "price_details" there are four
    // levels already (the answer, data, items and the row), so an array of kMaxJsonDepth - 4
    // reaches the limit exactly and one of kMaxJsonDepth goes four past it. The brackets in the
    // last text are inside a string and are no nesting at all.
    const std::vector<std::string> bodies{
        R"({"data":{"items":[{"id":1,"id":2,"name_en":"a","name_en":{"x":1,"x":[2]}}]}})",
        R"({"data":{"items":[{"id":1}]},"data":{"items":[{"id":2},{"id":3}]}})",
        R"({"data":{"items":[{"id":1}]},"data":7})",
        R"({"data":5,"data":{"items":[]}})",
        R"({"data":{"items":[1],"items":[{"id":4}]}})",
        R"({"data":{"items":[{"id":4}],"items":{}}})",
        R"({"data":{"items":[{"id":4}]},"data":{}})",
        R"({"x":{"data":{"items":[{"id":1}]}},"data":{"items":[{"barcode":"7"}]}})",
        R"({"data":{"items":[{"id":9223372036854775807},{"id":-9223372036854775808},)"
        R"({"id":9223372036854775808},{"id":18446744073709551615},{"id":1.0},{"id":-0.0},)"
        R"({"id":1e308},{"id":5e-324}]}})",
        R"({"data":{"items":[{"id":18446744073709551616}]}})",
        R"({"data":{"items":[{"id":1e400}]}})",
        R"({"data":{"items":[{"id":-1e400}]}})",
        R"({"data":{"items":[{"name_en":"\u0000\ud83d\ude00\"\\","notes":""}]}})",
        R"({"data":{"items":[{"name_en":"\ud800"}]}})",
        "{\"data\":{\"items\":[{\"name_en\":\"\xff\"}]}}",
        R"({"data":{"items":[{"price_details":[],"notes":{},"barcode":[[[]]],"is_default":null}]}})",
        R"({"data":{"items":[{},{},[]]}})",
        R"({"data":{"items":[]}} )",
        R"({"data":{"items":[]}} x)",
        R"({"data":{"items":[]}}{})",
        R"([{"data":{"items":[]}}])",
        R"("data")",
        "",
        " ",
        R"({"data":{"items":[{"id":1}]})",
        R"({"data":{"items":[{"id":01}]}})",
        R"({"data":{"items":[{"id":1,}]}})",
        R"({"data":{"items":[{"id":1}] /* c */}})",
        "[" + fuzz::deepObject(kMaxJsonDepth - 1) + "]",
        R"({"data":{"items":[{"price_details":)" + fuzz::deepArray(kMaxJsonDepth - 4) + "}]}}",
        R"({"data":{"items":[{"price_details":)" + fuzz::deepArray(kMaxJsonDepth) + "}]}}",
        fuzz::deepArray(100000),
        R"({"data":{"items":[{"notes":")" + fuzz::deepArray(5000) + R"("}]}})",
    };
    const PageColumns strict(kPageColumnNames, "id");
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // The index in the label is the way to find the text that failed.
        expectSameReading(bodies[i], columns, "edge text " + std::to_string(i));
        // The same text may read well without an id rule and be refused with it, so both are
        // tried.
        expectSameReading(bodies[i], strict, "edge text, strict id " + std::to_string(i));
    }
}

// A page far past what was asked for is refused before it fills memory;
// one at the bound still reads.
TEST(DownloadPageFuzz, RowsPastTheBoundAreAnotherShape) {
    const PageColumns columns(kPageColumnNames);
    // Builds a page of empty rows: body(2) gives {"data":{"items":[{},{}]}}. Such rows are valid
    // here because these columns require no id.
    auto body = [](int rows) {
        std::string text = R"({"data":{"items":[)";
        for (int i = 0; i < rows; ++i) text += i ? ",{}" : "{}";
        return text + "]}}";
    };
    const auto atBound = master_data::decodePage(body(master_data::kMaxPageRows), columns);
    ASSERT_TRUE(atBound.has_value());
    // Together with the next line this pins the bound from both sides: the last size accepted and
    // the first refused.
    EXPECT_EQ(atBound->rows(), master_data::kMaxPageRows);
    EXPECT_FALSE(master_data::decodePage(body(master_data::kMaxPageRows + 1), columns));
    // At three bytes a row this is only about 6 MB of text, though it stands for two million rows
    // of seven values each.
    EXPECT_FALSE(master_data::decodePage(body(2000000), columns));
}

// The writer binds what was read: a page written with writePage holds what
// the tree reader's values written through Database's binding hold, types
// included.
TEST(DownloadPageFuzz, WrittenRowsMatchTheTreeReadersBinding) {
    // Declared before the database, so it is destroyed after it and the file is no longer held by
    // db when the directory goes.
    test::TempDir dir;
    auto db = test::await(Database::open(dir.file(QStringLiteral("pages.db"))));
    QString columnsText;
    QString marks;
    // Builds the column list and one placeholder for each column in the order of kPageColumnNames.
    // Both inserts use them, so a value's place in the row is also its place in the statement.
    for (const std::string& name : kPageColumnNames) {
        if (!columnsText.isEmpty()) {
            columnsText += QStringLiteral(", ");
            marks += QStringLiteral(", ");
        }
        columnsText += quoteIdentifier(QString::fromStdString(name));
        marks += u'?';
    }
    // Declared types give both writes the same affinities as a real table.
    test::await(db->execute(QStringLiteral(
        "CREATE TABLE by_tree (id INTEGER, name_en TEXT, barcode TEXT, is_default INTEGER, "
        "price REAL, price_details TEXT, notes)")));
    // Must stay identical to by_tree but for the name, or SQLite could convert the same value
    // differently in each. "notes" has no declared type, so its values are stored as they were
    // bound.
    test::await(db->execute(QStringLiteral(
        "CREATE TABLE by_page (id INTEGER, name_en TEXT, barcode TEXT, is_default INTEGER, "
        "price REAL, price_details TEXT, notes)")));
    const QString treeSql = QStringLiteral("INSERT INTO by_tree (") + columnsText +
                            QStringLiteral(") VALUES (") + marks + u')';
    const std::string pageSql = (QStringLiteral("INSERT INTO by_page (") + columnsText +
                                 QStringLiteral(") VALUES (") + marks + u')')
                                    .toStdString();
    auto columns = std::make_shared<const PageColumns>(kPageColumnNames);
    const std::uint64_t seed = 53;
    int written = 0;
    fuzz::run("download.page.write", seed, 300, [&](fuzz::Gen& gen, int) {
        const std::string body = dumpJson(pageAnswerTree(gen));
        std::optional<DecodedPage> page;
        try {
            page = master_data::decodePage(body, *columns);
        } catch (const Json::parse_error&) {
            // A refused page goes into neither table, which keeps the two in step row for row.
            return;
        }
        if (!page) return;
        // Reads the text again instead of reusing the generated tree, so the values have the types
        // that parsing gives them.
        const Json items = parseJson(std::string_view(body))["data"]["items"];
        // Both writes share one transaction, so a page is stored in both tables or in neither. The
        // captured references stay valid because the transaction is awaited here.
        test::await(db->transaction([&, items](Tx& tx) {
            for (const Json& row : items) {
                Params values;
                for (const std::string& name : kPageColumnNames) {
                    const auto it = row.find(name);
                    // A missing member is bound as a JSON null, the same rule readWithTree
                    // follows.
                    values.push_back(it == row.end() ? Json() : *it);
                }
                tx.execute(treeSql, values);
            }
            master_data::writePage(tx, pageSql, *page);
        }));
        written += page->rows();
    });
    // Equal tables would mean nothing if almost no rows had been written.
    EXPECT_GT(written, 500);
    QString typed;
    for (const std::string& name : kPageColumnNames) {
        const QString column = quoteIdentifier(QString::fromStdString(name));
        // The type is selected beside the value because JSON equality takes 1 and 1.0 as the same.
        // With typeof, an integer stored on one side and a real on the other shows up as a
        // difference.
        typed += (typed.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("typeof(") +
                 column + QStringLiteral("), ") + column;
    }
    // Rows went in page by page in the same order on both sides, so ordering by rowid pairs each
    // row with its twin.
    const Rows byTree = test::await(db->query(QStringLiteral("SELECT ") + typed +
                                              QStringLiteral(" FROM by_tree ORDER BY rowid")));
    const Rows byPage = test::await(db->query(QStringLiteral("SELECT ") + typed +
                                              QStringLiteral(" FROM by_page ORDER BY rowid")));
    // Checked against the rows the decoder returned, so a row missing from both tables alike would
    // still be noticed.
    EXPECT_EQ(byPage.size(), std::size_t(written));
    EXPECT_EQ(byPage, byTree);
}

}  // namespace
