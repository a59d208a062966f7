// The search copy of a table reads whatever the file holds in the searched
// columns (bytes that are not UTF-8, NULs, reals and integers, very long
// texts) and answers patterns of any bytes. Against random rows written,
// rewritten and deleted between searches, it gives exactly the keys the
// engine's own LIKE gives, in the same order, or declines (never crashes).
#include <gtest/gtest.h>

#include "app/data/database/app_database.h"
#include "app/data/database/text_search_index.h"
#include "fuzz.h"
#include "support/test_helpers.h"

namespace {

// Characters that make LIKE work: wildcards, letters of both cases, Arabic
// and accented letters, digits, a NUL and broken UTF-8 pieces.
std::string searchFuzzPiece(fuzz::Gen& gen, int maxLength) {
    static const std::vector<std::string> pieces{"%",
                                                 "_",
                                                 "a",
                                                 "A",
                                                 "b",
                                                 "B",
                                                 "z",
                                                 "1",
                                                 "2",
                                                 "0",
                                                 "-",
                                                 " ",
                                                 "\"",
                                                 "{",
                                                 ":",
                                                 "\xD9\x85",
                                                 "\xD8\xAD",
                                                 "\xC3\xA9",
                                                 "\xC3\x89",
                                                 std::string(1, '\0'),
                                                 "\xD8",
                                                 "\xA7",
                                                 "\xE2\x82\xAC",
                                                 "\xF0\x9F\x98\x80",
                                                 "\xFF",
                                                 "\xC0\x80"};
    std::string out;
    const auto n = gen.range(0, maxLength);
    for (std::int64_t i = 0; i < n; ++i) out += gen.pick(pieces);
    return out;
}

Json searchFuzzValue(fuzz::Gen& gen) {
    switch (gen.range(0, 5)) {
        case 0: return nullptr;
        case 1: return gen.range(-100000, 100000);
        case 2: return static_cast<double>(gen.range(-1000, 1000)) / 8.0;
        case 3: {
            const QByteArray raw = gen.bytes(40);
            return Json::binary(std::vector<std::uint8_t>(raw.begin(), raw.end()));
        }
        default: return searchFuzzPiece(gen, 12);
    }
}

TEST(OrderSearchFuzz, TheCopyAnswersAsTheEnginesLikeDoes) {
    test::TempDir dir;
    auto db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
    const TextIndexShape shape{
        QStringLiteral("cashier_invoices"),
        {QStringLiteral("client"), QStringLiteral("code"), QStringLiteral("invoice_number"),
         QStringLiteral("CAST(remote_id AS TEXT)")},
        QStringLiteral("branch_id"),
        QStringLiteral("session_id")};
    int answered = 0;
    int matchedSome = 0;
    fuzz::run("order search copy", 4848, 400, [&](fuzz::Gen& gen, int iteration) {
        // A few writes: new rows, rewritten values (a blob is stored as text
        // of its bytes), deleted rows.
        for (int w = 0; w < 3; ++w) {
            const qint64 id = gen.range(1, 60);
            if (gen.chance(20)) {
                test::await(
                    db->execute(QStringLiteral("DELETE FROM cashier_invoices WHERE id = ?"), {id}));
                continue;
            }
            const Params values{id,
                                searchFuzzValue(gen),
                                searchFuzzValue(gen),
                                searchFuzzValue(gen),
                                searchFuzzValue(gen),
                                gen.chance(90) ? Json(gen.range(1, 2)) : searchFuzzValue(gen),
                                gen.chance(90) ? Json(gen.range(1, 3)) : Json(nullptr)};
            test::await(db->execute(
                // The customer column keeps a BLOB as it is; the others hold text.
                QStringLiteral(
                    "INSERT OR REPLACE INTO cashier_invoices "
                    "(id, client, code, invoice_number, remote_id, branch_id, session_id) "
                    "VALUES (?, ?, CAST(? AS TEXT), CAST(? AS TEXT), ?, ?, ?)"),
                values));
        }
        const std::string pattern =
            gen.chance(70) ? "%" + searchFuzzPiece(gen, 4) + "%" : searchFuzzPiece(gen, 6);
        TextIndexFilter filter;
        if (gen.chance(40)) filter.branch = gen.range(0, 2);
        if (gen.chance(20)) filter.session = gen.range(1, 3);
        QString where = QStringLiteral(
            "(client LIKE ?1 OR code LIKE ?1 OR invoice_number LIKE ?1 OR "
            "CAST(remote_id AS TEXT) LIKE ?1)");
        Params params{pattern};
        if (filter.branch) {
            where += QStringLiteral(" AND branch_id = ?2");
            params.push_back(*filter.branch);
        }
        if (filter.session) {
            where += filter.branch ? QStringLiteral(" AND session_id = ?3")
                                   : QStringLiteral(" AND session_id = ?2");
            params.push_back(*filter.session);
        }
        const auto outcome = test::await(db->run([shape, pattern, filter, where, params](Tx& tx) {
            const auto copy = textIndexOf(tx, shape).matching(tx, pattern, filter);
            std::vector<qint64> engine;
            for (const Json& row :
                 tx.query(QStringLiteral("SELECT id FROM cashier_invoices WHERE ") + where +
                              QStringLiteral(" ORDER BY id DESC"),
                          params))
                engine.push_back(row["id"].get<qint64>());
            return std::make_pair(copy, engine);
        }));
        if (!outcome.first) return;  // declined: the engine answers the list
        ++answered;
        if (!outcome.second.empty()) ++matchedSome;
        ASSERT_EQ(*outcome.first, outcome.second)
            << fuzz::where("order search copy", 4848, iteration);
    });
    // The table mostly holds integers in the filter columns, so most
    // searches are answered by the copy, and some of them find rows.
    EXPECT_GT(answered, 150);
    EXPECT_GT(matchedSome, 50);
}

}  // namespace
