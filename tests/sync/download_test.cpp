/*
 * Downloads the demo tenant in full or by changes and checks the requests made, the rows stored,
 * the saved download time, the selected price type and the log. Many tests run a full download
 * first, change the tenant's rows and move its clock, then download again and compare. The
 * tenant's times are in UTC and the saved one in local time, three hours ahead, so an answer at
 * 09:30Z is saved as 12:30. Where a test counts requests or log lines of the second download, it
 * clears the requests or starts the capture after the first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "app/dependencies.h"
#include "app/repository/product_repository.h"
#include "download_fixture.h"

namespace {

using test::DownloadTest;

TEST_F(DownloadTest, DemoTenantFillsEveryTableAndTheCashierSignsIn) {
    // Nobody can sign in before the download, so the success further down is owed to the employees
    // it brought.
    ASSERT_FALSE(signsIn(QStringLiteral("cashier"), QStringLiteral("1234")));
    const auto out = full();
    for (const QString& table : Schemas::downloadOrder()) {
        // Employees are compared with the tenant's own list, since they aren't among the master
        // tables that served() reads.
        const qint64 expected = table == QLatin1String("employees")
                                    ? qint64(server.tenant().employees.size())
                                    : qint64(served(table.toUtf8().constData()).size());
        // A table empty on both sides would pass the comparison below without showing that
        // anything was downloaded.
        EXPECT_GT(expected, 0) << table.toStdString();
        EXPECT_EQ(countOf(table), expected) << table.toStdString();
    }
    EXPECT_TRUE(signsIn(QStringLiteral("cashier"), QStringLiteral("1234")));
    EXPECT_FALSE(signsIn(QStringLiteral("cashier"), QStringLiteral("12345")));
    // The counts asked for the 22 tables in the fixed order, with no time.
    const auto counts = server.requestsTo("GET", QStringLiteral("/mobile/get-all-count"));
    ASSERT_EQ(counts.size(), 1u);
    // The whole query is compared, so an added last_updated parameter would fail the test as well.
    EXPECT_EQ(counts[0].query,
              (QList<QPair<QString, QString>>{
                  {QStringLiteral("tables"), Schemas::downloadOrder().join(QLatin1Char(','))}}));
    // The counts answer's own time, in local time; the default price type.
    EXPECT_EQ(lastUpdated(), QStringLiteral("2025-03-06T12:30:00.000"));
    EXPECT_EQ(selectedKey(), "retail");
    EXPECT_EQ(out.counts.size(), 22u);
    // The temp tables a download works with must be gone from the connection when it ends.
    EXPECT_TRUE(stagingTables().isEmpty());
}

// A page of 100 rows can't tell whether more follow, so reading goes on until a page comes back
// short. Here 200 rows fill two pages and the third brings 0, while 250 rows would end with a
// third page of 50.
TEST_F(DownloadTest, ATableOfExactlyTwoHundredRowsReadsAThirdEmptyPage) {
    auto& brands = served("brands");
    brands.clear();
    for (int i = 1; i <= 200; ++i)
        brands.push_back(Json{{"id", i}, {"name_ar", "ب"}, {"name_en", "b"}});
    // The new rows have no updated_at; a full download sends no time to compare it with.
    const auto out = full({QStringLiteral("brands")});
    EXPECT_EQ(pagesRequested(), (QStringList{QStringLiteral("brands:1"), QStringLiteral("brands:2"),
                                             QStringLiteral("brands:3")}));
    EXPECT_EQ(out.pages, (std::vector<int>{100, 100, 0}));
    EXPECT_EQ(countOf(QStringLiteral("brands")), 200);
}

TEST_F(DownloadTest, TablesAreReadInTheOrderOfTheCountsAnswer) {
    // The requested order has employees ahead of products, so products can only come first by
    // following the answer.
    countFirst("products");
    full();
    const QStringList pages = pagesRequested();
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(pages.front(), QStringLiteral("products:1"));
    // indexOf gives -1 for a page that wasn't requested, so this also fails if employees were
    // never read.
    EXPECT_LT(pages.indexOf(QStringLiteral("products:1")),
              pages.indexOf(QStringLiteral("employees:1")));
}

// How one served row is stored: only local columns, by name.
struct RowCase {
    // Becomes the end of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    const char* table;
    Json row;
    // The one column checked after the download; it must exist in the table, as the lookup is on a
    // const Json.
    const char* column;
    // Compared as Json, type included: the text "15" doesn't equal the number 15.
    Json stored;
};

class DownloadRowTest : public DownloadTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(DownloadRowTest, IsStoredByColumnName) {
    const RowCase& c = GetParam();
    // Built in the shape of the cloud's own page answer, with the rows under data.items.
    Json page{{"data", {{"items", Json::array({c.row})}}}};
    answerOnce(QStringLiteral("/mobile/get-pagination"), 200, page);
    // Without this the tenant's real count would be announced, and the single row of the page
    // wouldn't match it.
    announceCount(c.table, 1);
    full({QString::fromLatin1(c.table)});
    const Rows rows = rowsOf(QString::fromLatin1(c.table));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][c.column], c.stored) << rows[0].dump();
    // Checked in each case, though only the first one serves a key of that name.
    EXPECT_FALSE(rows[0].contains("extra"));
}

// The base row for the product cases. It has no bundle_barcode, which is why the first case
// expects null there.
const Json kProduct{{"id", 7},          {"name_ar", "شاي"}, {"name_en", "Tea"},
                    {"barcode", "627"}, {"category_id", 1}, {"unit_measure_id", 1}};

// Takes the row by value, so kProduct stays as it is for the other cases. A key already there is
// replaced, as barcode is; a new one such as extra is added.
Json with(Json row, const char* key, Json value) {
    row[key] = std::move(value);
    return row;
}

// SQLite has no boolean, list or object type, so these cases pin down what is stored instead: true
// becomes 1, lists and objects become JSON text without spaces, and the price 2 stays 2 rather
// than 2.0. A number for a text column turns into its digits, 15 into "15".
INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadRowTest,
    ::testing::Values(
        RowCase{"ExtraKeyDroppedAndMissingColumnNull", "products", with(kProduct, "extra", "x"),
                "bundle_barcode", nullptr},
        RowCase{"ListOfObjectsAsCompactJsonText", "product_variables",
                Json{{"id", 3},
                     {"product_id", 7},
                     {"branch_id", 1},
                     {"name_ar", "a"},
                     {"name_en", "b"},
                     {"price_details", Json::array({Json{{"key", "retail"}, {"price", 1.5}},
                                                    Json{{"key", "vip"}, {"price", 2}}})}},
                "price_details", R"([{"key":"retail","price":1.5},{"key":"vip","price":2}])"},
        RowCase{"EmployeeWithoutTypeIsACashier", "employees",
                Json{{"id", 9},
                     {"name", "n"},
                     {"email", "e"},
                     {"password", "p"},
                     {"job_employee_id", 1}},
                "type", "cashier"},
        RowCase{"KeywordColumnOfPriceTypes", "tenant_price_types",
                Json{{"id", 4},
                     {"name_ar", "a"},
                     {"name_en", "b"},
                     {"key", "vip"},
                     {"is_default", true}},
                "key", "vip"},
        RowCase{"BooleansAsOneAndZero", "tenant_price_types",
                Json{{"id", 4},
                     {"name_ar", "a"},
                     {"name_en", "b"},
                     {"key", "vip"},
                     {"is_default", true}},
                "is_default", 1},
        RowCase{"IntegerInATextColumnStaysWhole", "products", with(kProduct, "barcode", 15),
                "barcode", "15"},
        RowCase{"ObjectAsCompactJsonText", "products",
                with(kProduct, "description", Json{{"a", Json::array({1, true})}}), "description",
                R"({"a":[1,true]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, AFullDownloadEmptiesTablesReportedEmptyDeviceCustomersIncluded) {
    full();
    // Two customers made on the device, which the cloud has never served. A full download replaces
    // the table, so they go too.
    sql(
        QStringLiteral("INSERT INTO clients (name, phone) VALUES ('a', '0599999991'), "
                       "('b', '0599999992')"));
    served("clients").clear();
    server.clearRequests();
    const auto out = full();
    EXPECT_EQ(countOf(QStringLiteral("clients")), 0);
    // The colon keeps the match to the table's own page requests. A count of 0 empties the table
    // without asking for a page.
    EXPECT_FALSE(pagesRequested().join(u' ').contains(QStringLiteral("clients:")));
    for (const auto& c : out.counts) {
        if (c.table == QLatin1String("clients")) {
            EXPECT_EQ(c.count, 0);
        }
    }
}

TEST_F(DownloadTest, AFullDownloadWithEveryCountZeroEmptiesTheTablesAndReadsNoPage) {
    full();
    // Set after the first download, because that one applied the tenant's default, retail. If the
    // second applied a default again, this choice would be lost.
    test::await(configRepo->updateSetting({.selectedPriceTypeKey = QStringLiteral("wholesale")}));
    // The tenant still has its rows; only the counts say zero. The tables must be emptied on the
    // strength of the counts alone.
    server.shapeCounters = [](Json counters) {
        for (auto& item : counters.items()) item.value() = 0;
        return counters;
    };
    server.clearRequests();
    setTenantTime(utc(2025, 3, 7, 9, 30));
    // Starts after the first download, which did find a default, so the single line expected below
    // belongs to the second.
    test::LogCapture log;
    const auto out = full();
    EXPECT_EQ(out.total(), 0);
    EXPECT_TRUE(pagesRequested().isEmpty());
    for (const QString& table : Schemas::downloadOrder())
        EXPECT_EQ(countOf(table), 0) << table.toStdString();
    // The tables now match the cloud at the answer's time; the post-sync step
    // ran and found no default price type.
    EXPECT_EQ(lastUpdated(), QStringLiteral("2025-03-07T12:30:00.000"));
    EXPECT_EQ(selectedKey(), "wholesale");
    EXPECT_EQ(log.count(QStringLiteral("PostSyncOperations.applyDefaultPriceTypeToLocalSettings: "
                                       "No default price type found in tenant_price_types")),
              1);
}

// Nothing changed up to the answer's time: no page is read, the price type
// stays, and the time moves to the answer's, for "Last Update" and the next run.
TEST_F(DownloadTest, IncrementalWithNothingChangedReadsNoPageAndOnlyMovesTheTime) {
    full();
    // Differs from the tenant's default, retail, so applying the default again would show.
    test::await(configRepo->updateSetting({.selectedPriceTypeKey = QStringLiteral("wholesale")}));
    server.clearRequests();
    // 08:00Z is saved as 11:00 local time, the value expected below.
    setTenantTime(utc(2025, 3, 7, 8, 0));
    const auto out = incremental();
    EXPECT_EQ(out.total(), 0);
    EXPECT_TRUE(pagesRequested().isEmpty());
    EXPECT_EQ(lastUpdated(), QStringLiteral("2025-03-07T11:00:00.000"));
    EXPECT_EQ(selectedKey(), "wholesale");
}

TEST_F(DownloadTest, IncrementalFetchesOnlyChangedRowsAndDeletesNothing) {
    full();
    const auto before = snapshot();
    served("brands")[0]["name_en"] = "Renamed";
    // Lies between the saved time, 09:30Z, and the new clock, 11:00Z, so this row alone counts as
    // changed.
    served("brands")[0]["updated_at"] = "2025-03-06T10:00:00.000000Z";
    served("units").clear();  // gone at the cloud: an incremental download keeps it
    server.clearRequests();
    setTenantTime(utc(2025, 3, 6, 11, 0));
    const auto out = incremental();
    EXPECT_EQ(out.total(), 1);
    EXPECT_EQ(pagesRequested(), QStringList{QStringLiteral("brands:1")});
    // The saved time is sent back exactly as stored, in local time: the 09:30Z of the first answer
    // goes out as 12:30. The counts request and the page requests must carry the same value, or
    // they would disagree on which rows changed.
    for (const auto& r : server.requestsTo("GET", QStringLiteral("/mobile/get-pagination"))) {
        EXPECT_EQ(r.queryValue(QStringLiteral("last_updated")),
                  QStringLiteral("2025-03-06T12:30:00.000"));
    }
    EXPECT_EQ(server.requestsTo("GET", QStringLiteral("/mobile/get-all-count"))[0].queryValue(
                  QStringLiteral("last_updated")),
              QStringLiteral("2025-03-06T12:30:00.000"));
    const auto after = snapshot();
    // Compares whole rows of the tables other than brands. That includes units, which the cloud no
    // longer has but the device must keep.
    for (const auto& [table, rows] : before) {
        if (table != QLatin1String("brands")) {
            EXPECT_EQ(after.at(table), rows) << table.toStdString();
        }
    }
    EXPECT_EQ(rowsOf(QStringLiteral("brands"))[0]["name_en"], "Renamed");
    EXPECT_EQ(lastUpdated(), QStringLiteral("2025-03-06T14:00:00.000"));
}

// A counts answer that leaves tables out (or gives null) is refused before
// anything is read: the time stays where it was, so the next download still
// asks for everything changed since.
struct PartialCountsCase {
    const char* name;
    // Gets the counts the server worked out and returns those it sends instead.
    std::function<Json(Json counters)> shape;
    // The first table in the requested order with no usable count; the log names this one. For an
    // answer with only products that is employees, the first table asked for.
    const char* firstLeftOut;
};

// GoogleTest finds this by its name and argument type; without it a failing case would be printed
// as raw bytes.
void PrintTo(const PartialCountsCase& c, std::ostream* os) {
    *os << c.name;
}

class IncrementalPartialCountsTest : public DownloadTest,
                                     public ::testing::WithParamInterface<PartialCountsCase> {};

TEST_P(IncrementalPartialCountsTest, IsRefusedAndKeepsTheTime) {
    full();
    const auto before = snapshot();
    const QString stored = lastUpdated();
    // A change waiting at the cloud, so that moving the saved time by mistake would lose something
    // the end of the test can see.
    served("brands")[0]["name_en"] = "Renamed";
    served("brands")[0]["updated_at"] = "2025-03-06T10:00:00.000000Z";
    setTenantTime(utc(2025, 3, 6, 11, 0));
    server.shapeCounters = GetParam().shape;
    server.clearRequests();
    test::LogCapture log;
    bool countsSeen = false;
    SyncRepository::OnCounts onCounts = [&](const TableCounts&) { countsSeen = true; };

    // Calls the repository directly, since incremental() would throw and keep its callbacks to
    // itself. The user sees only the general message; which table was missing goes to the log.
    EXPECT_EQ(
        test::failureText(repo->incrementalDownload(Schemas::downloadOrder(), onCounts, nullptr)),
        t.main.somethingErrorTryAgain);

    EXPECT_FALSE(countsSeen);
    EXPECT_TRUE(pagesRequested().isEmpty());
    // No row of a downloaded table may differ, so the refusal has to come before the first write.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(lastUpdated(), stored);
    EXPECT_EQ(log.count(QStringLiteral("SyncRepository.initLoading: Counts answer without a "
                                       "count for table: ") +
                        QString::fromLatin1(GetParam().firstLeftOut)),
              1)
        << log.lines().join(u'\n').toStdString();

    // A whole answer next time brings the change the refused one would have skipped.
    server.shapeCounters = nullptr;
    // The saved time is still 12:30, that is 09:30Z, so the brand changed at 10:00Z is found. Had
    // the refused answer moved it to 14:00, the change would lie before the saved time and be
    // skipped.
    incremental();
    EXPECT_EQ(rowsOf(QStringLiteral("brands"))[0]["name_en"], "Renamed");
    EXPECT_EQ(lastUpdated(), QStringLiteral("2025-03-06T14:00:00.000"));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, IncrementalPartialCountsTest,
    ::testing::Values(PartialCountsCase{"OnlyProducts",
                                        [](Json) {
                                            // Ignores the counts it is given; one valid count
                                            // doesn't make up for the tables left out.
                                            return Json{{"products", 300}};
                                        },
                                        "employees"},
                      PartialCountsCase{"Empty", [](Json) { return Json::object(); }, "employees"},
                      PartialCountsCase{"BrandsNull",
                                        [](Json counters) {
                                            // The key is present but null, which must be treated
                                            // like a missing one and not read as zero.
                                            counters["brands"] = nullptr;
                                            return counters;
                                        },
                                        "brands"}),
    [](const auto& info) { return std::string(info.param.name); });

// The default price type decides the selected key after every download.
struct PriceTypeCase {
    const char* name;
    // Takes the place of the tenant's own price types before the download.
    std::vector<Json> priceTypes;
    Json selected;  // after the download, starting from "wholesale"
    // Only the start of the message, after the method's name; the rest of the line may vary.
    const char* logged;
};

class DefaultPriceTypeTest : public DownloadTest,
                             public ::testing::WithParamInterface<PriceTypeCase> {};

TEST_P(DefaultPriceTypeTest, AppliesTheTenantsDefault) {
    const auto& c = GetParam();
    served("tenant_price_types") = c.priceTypes;
    // A choice that neither case serves as a price type, so it can only be there afterwards if it
    // was left alone.
    test::await(configRepo->updateSetting({.selectedPriceTypeKey = QStringLiteral("wholesale")}));
    test::LogCapture log;
    full();
    EXPECT_EQ(selectedKey(), c.selected);
    EXPECT_EQ(log.countStarting(
                  QStringLiteral("PostSyncOperations.applyDefaultPriceTypeToLocalSettings: ") +
                  QString::fromLatin1(c.logged)),
              1)
        << log.lines().join(u'\n').toStdString();
}

// Without a default the earlier choice stays. In the second case the default is the second row, so
// taking simply the first price type would give retail and fail.
INSTANTIATE_TEST_SUITE_P(
    PostSync, DefaultPriceTypeTest,
    ::testing::Values(PriceTypeCase{"NoDefault",
                                    {Json{{"id", 1},
                                          {"name_ar", "a"},
                                          {"name_en", "A"},
                                          {"key", "retail"},
                                          {"is_default", false}}},
                                    "wholesale",
                                    "No default price type found in tenant_price_types"},
                      PriceTypeCase{"Vip",
                                    {Json{{"id", 1},
                                          {"name_ar", "a"},
                                          {"name_en", "A"},
                                          {"key", "retail"},
                                          {"is_default", false}},
                                     Json{{"id", 2},
                                          {"name_ar", "b"},
                                          {"name_en", "B"},
                                          {"key", "vip"},
                                          {"is_default", true}}},
                                    "vip",
                                    "Applied default price type: vip"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, TheProductReloadAfterAFailedIncrementalLeavesTheDownloadTimeAlone) {
    full();
    const QString stored = lastUpdated();
    // Two tables changed; the second one's page fails.
    served("brands")[0]["updated_at"] = "2025-03-06T10:00:00.000000Z";
    served("brands")[0]["name_en"] = "Renamed";
    served("suppliers")[0]["updated_at"] = "2025-03-06T10:00:00.000000Z";
    setTenantTime(utc(2025, 3, 6, 11, 0));
    // One page request is let through, the one for brands; the next, for suppliers, gets the 500.
    // The failure thus comes when a page has already been read.
    answerOnce(QStringLiteral("/mobile/get-pagination"), 500, Json{{"message", "boom"}}, 1);
    EXPECT_ANY_THROW(incremental());
    // Nothing of the failed download is written, the first table's page
    // neither.
    EXPECT_NE(rowsOf(QStringLiteral("brands"))[0]["name_en"], "Renamed");
    // If the time had moved to 14:00, the next incremental download would skip both changes made
    // at 10:00Z.
    EXPECT_EQ(lastUpdated(), stored);

    // A product saved online, then the reload.
    server.tenant().seedProducts(1);
    // A copy, so that it holds on to the row whatever happens to the served list later.
    const Json added = served("products").back();
    test::await(configRepo->updateSetting({.selectedPriceTypeKey = QStringLiteral("wholesale")}));
    // Reloads just these two tables. It must not save a time, because the changes to brands and
    // suppliers are still to be fetched, but it does run the post-sync step: the choice of
    // wholesale gives way to the default, retail.
    test::await(repo->syncAllTables(
        {QStringLiteral("products"), QStringLiteral("product_variables")}, [](int) {}));
    EXPECT_EQ(countOf(QStringLiteral("products")), qint64(served("products").size()));
    EXPECT_EQ(countOf(QStringLiteral("product_variables")),
              qint64(served("product_variables").size()));
    // rowsOf orders by rowid, so the product added last comes at the end.
    EXPECT_EQ(rowsOf(QStringLiteral("products")).back()["id"], added["id"]);
    EXPECT_EQ(lastUpdated(), stored);
    EXPECT_EQ(selectedKey(), "retail");
}

TEST_F(DownloadTest, NamesFromTheCloudNeverReachTheSql) {
    const auto configBefore = configRow();
    // The one product the counts below announce as changed.
    served("products")[0]["updated_at"] = "2025-03-06T00:00:00.000000Z";
    // Of the five names only products was asked for. The others are two local tables that hold the
    // device's own data, a name with SQL in it, and one that differs from the requested name just
    // by its capital letter.
    server.shapeCounters = [](Json) {
        return Json{{"config", 5},
                    {"sessions", 3},
                    {"products; DROP TABLE employees", 1},
                    {"Products", 2},
                    {"products", 1}};
    };
    test::LogCapture log;
    const auto out = incremental({QStringLiteral("products")});
    EXPECT_EQ(out.total(), 1);
    // Names that weren't requested are dropped from the counts before the callback sees them.
    ASSERT_EQ(out.counts.size(), 1u);
    EXPECT_EQ(out.counts[0].table, QStringLiteral("products"));
    for (const QString& page : pagesRequested())
        EXPECT_TRUE(page.startsWith("products:")) << page.toStdString();
    // With no page requested the loop above would pass without checking anything.
    EXPECT_FALSE(pagesRequested().isEmpty());
    for (const char* name :
         {R"("config")", R"("sessions")", R"("products; DROP TABLE employees")", R"("Products")"}) {
        EXPECT_EQ(
            log.count(QStringLiteral("SyncRepository.initLoading: Ignoring table not requested: ") +
                      QString::fromLatin1(name)),
            1)
            << name;
    }
    const Rows tables = test::await(
        db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")));
    // Goes through the tables of all the schemas, not only the downloaded ones, to see that none
    // was dropped.
    for (const BaseSchema* schema : Schemas::all()) {
        EXPECT_TRUE(std::any_of(tables.begin(), tables.end(), [&](const Json& r) {
            return r["name"] == schema->tableName().toStdString();
        })) << schema->tableName().toStdString();
    }
    EXPECT_EQ(countOf(QStringLiteral("sessions")), 0);
    const Json configAfter = configRow();
    // Compares single columns and not the whole row, because the download saves its time in this
    // same row.
    for (const char* column : {"subdomain", "device_id", "device_token", "activity_code"})
        EXPECT_EQ(configAfter[column], configBefore[column]) << column;
}

TEST_F(DownloadTest, ARowKeyThatLooksLikeSqlIsDropped) {
    // The last key holds a double quote, which would close a quoted column name if the key were
    // put into a statement. Columns are chosen from those the table has, so the key is dropped and
    // the row is still stored.
    Json row{{"id", 1},
             {"name_ar", "a"},
             {"name_en", "b"},
             {"name_ar\" TEXT); DROP TABLE brands; --", "x"}};
    answerOnce(QStringLiteral("/mobile/get-pagination"), 200,
               Json{{"data", {{"items", Json::array({row})}}}});
    announceCount("brands", 1);
    full({QStringLiteral("brands")});
    const Rows rows = rowsOf(QStringLiteral("brands"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name_ar"], "a");
}

TEST_F(DownloadTest, RowsAreNeverLogged) {
    test::LogCapture log;
    full();
    // The stored form of the cashier's password. The employees' rows carry it, so a logged row
    // would show it.
    const QString digest = server.tenant().digest(QStringLiteral("1234"));
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(digest)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("cashier@demo.test"))) << line.toStdString();
    }
    // Exactly one line for each step also shows that the log was captured at all; with an empty
    // log the loop above would prove nothing.
    EXPECT_EQ(
        log.count(QStringLiteral("SyncRepository._deleteAllTables: Deleting table: products")), 1);
    EXPECT_EQ(
        log.count(QStringLiteral("SyncRepository.syncAllTables: Syncing all table: products")), 1);
    EXPECT_EQ(log.count(QStringLiteral(
                  "SyncRepository.initLoading: Initial sync: Deleting all data before sync")),
              1);
}

// Two downloads started together run one after the other: the second's
// counts are asked only once the first has stored its time.
TEST_F(DownloadTest, DownloadsPassOneAtATimeInOrder) {
    std::vector<QString> order;
    SyncRepository::OnCounts first = [&](const TableCounts&) { order.push_back("full counts"); };
    SyncRepository::OnCounts second = [&](const TableCounts&) {
        // Reads the saved time at the moment the second download's counts arrive, which shows
        // whether the first had finished by then.
        order.push_back("incremental counts at " + lastUpdated());
    };
    MasterDataDownload::OnProgress none = [](int) {};
    // Both are started before either is awaited, so the order comes from the repository and not
    // from this test. If they overlapped, the second callback would not find 12:30 saved.
    auto a = repo->fullDownload(Schemas::downloadOrder(), first, none);
    auto b = repo->incrementalDownload(Schemas::downloadOrder(), second, none);
    test::await(std::move(a));
    test::await(std::move(b));
    EXPECT_EQ(order, (std::vector<QString>{"full counts",
                                           "incremental counts at 2025-03-06T12:30:00.000"}));
}

TEST_F(DownloadTest, UnknownRequestedTablesAreRefusedBeforeAnyRequest) {
    // Both names are real local tables, but not ones the cloud serves, so emptying or filling them
    // must be refused. The request log stays empty, which means the check comes before the counts
    // are asked for.
    EXPECT_THROW(full({QStringLiteral("config")}), std::invalid_argument);
    EXPECT_THROW(test::await(repo->syncAllTables({QStringLiteral("sessions")}, [](int) {})),
                 std::invalid_argument);
    EXPECT_TRUE(server.requests().empty());
}

// The product repository of the registry reloads through the real download,
// as its own step after the save.
TEST_F(DownloadTest, RegistryProductRepositoryReloadsThroughTheDownload) {
    full();
    // Drops what the fixture registered, so that setupDependencies can register the app's own set.
    // The test's database, settings, config and machine are then put back over it, ahead of the
    // get below, so that the product repository works on them and on the fake cloud.
    getIt().reset();
    test::await(setupDependencies());
    getIt().replaceInstance(db);
    useSettings(server.baseUrl());
    getIt().replaceInstance(configRepo);
    getIt().replaceInstance<DeviceConfigSource>(config);
    getIt().replaceInstance<MachineIdSource>(machine);
    auto products = getIt().get<ProductRepository>();
    const qint64 before = countOf(QStringLiteral("products"));
    ProductFormData mintTea;
    mintTea.nameAr = QStringLiteral("شاي بالنعناع");
    mintTea.nameEn = QStringLiteral("Mint tea");
    // The product is saved without variants, so only the products table is expected to grow.
    mintTea.variants.clear();
    test::await(products->createProduct(mintTea));
    // Saving sends the product to the cloud and leaves the local table alone; the row arrives with
    // the reload.
    EXPECT_EQ(countOf(QStringLiteral("products")), before);
    test::await(products->syncProductsAfterSave());
    EXPECT_EQ(countOf(QStringLiteral("products")), before + 1);
    const Rows rows = test::await(
        db->query(QStringLiteral("SELECT id FROM products WHERE name_en = 'Mint tea'")));
    EXPECT_EQ(rows.size(), 1u);
}

}  // namespace
