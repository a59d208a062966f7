#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/i18n/locale_settings.h"
#include "app/data/database/app_database.h"
#include "app/services/sync/master_data_writer.h"
#include "app/startup.h"
#include "download_fixture.h"
#include "support/log_capture.h"
#include "support/unusable_ids.h"

namespace {

using fake_cloud::FaultRule;
using test::DownloadTest;

const QString kPages = QStringLiteral("/mobile/get-pagination");
const QString kCounts = QStringLiteral("/mobile/get-all-count");

// A failed full download leaves the master data exactly as it was.
class FullDownloadFailureTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        // The fake builds the pages on this thread: on a busy machine that can
        // pass the short inactivity limit, which only the time-out case needs.
        useClient(patientOptions());
        // Three pages of products, read first, so that page 2 is the second
        // page request of the download.
        server.tenant().seedProducts(250 - int(served("products").size()));
        countFirst("products");
        full();
        setTenantTime(utc(2025, 3, 7, 9, 30));
        before = snapshot();
        storedTime = lastUpdated();
        ASSERT_EQ(storedTime, QStringLiteral("2025-03-06T12:30:00.000"));
        served0 = server.tenant().masterTables;
        server.clearRequests();
    }

    void expectUntouched() {
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(lastUpdated(), storedTime);
        EXPECT_TRUE(signsIn(QStringLiteral("cashier"), QStringLiteral("1234")));
        EXPECT_TRUE(stagingTables().isEmpty()) << stagingTables().join(u' ').toStdString();
    }

    void expectCleanDownload() {
        server.clearFaults();
        server.shapeCounters = nullptr;
        server.tenant().masterTables = served0;
        useClient(patientOptions());
        full();
        EXPECT_EQ(countOf(QStringLiteral("products")), qint64(served("products").size()));
        EXPECT_EQ(lastUpdated(), QStringLiteral("2025-03-07T12:30:00.000"));
        EXPECT_TRUE(stagingTables().isEmpty());
    }

    std::map<QString, Rows> before;
    QString storedTime;
    std::map<std::string, std::vector<Json>> served0;

public:
    // For the time-out case: a silence limit of its own, still well above
    // how long a busy machine holds an answer back.
    void useSilenceLimit(std::chrono::milliseconds limit) {
        DioClient::Options options = fastOptions();
        options.inactivityTimeout = limit;
        useClient(options);
    }
};

struct FaultCase {
    const char* name;
    std::function<void(FullDownloadFailureTest&, fake_cloud::FakeCloudServer&)> arrange;
    // Whether the products pages were read before the failure.
    bool pagesRead;
};

class FullDownloadFaultTest : public FullDownloadFailureTest,
                              public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FullDownloadFaultTest, LeavesTheMasterDataWhole) {
    GetParam().arrange(*this, server);
    {
        test::LogCapture log;
        EXPECT_ANY_THROW(full());
        // Nothing was deleted, and the log says nothing was.
        EXPECT_FALSE(log.has(QStringLiteral("SyncRepository.initLoading: Initial sync: Deleting")))
            << log.lines().join(u'\n').toStdString();
        EXPECT_FALSE(log.has(QStringLiteral("SyncRepository._deleteAllTables: Deleting table: ")))
            << log.lines().join(u'\n').toStdString();
    }
    EXPECT_EQ(!pagesRequested().isEmpty(), GetParam().pagesRead);
    expectUntouched();
    expectCleanDownload();
}

FaultRule onSecondProductsPage(FaultRule rule) {
    rule.skip = 1;
    return rule;
}

const QByteArray kJson = "application/json";

INSTANTIATE_TEST_SUITE_P(
    Faults, FullDownloadFaultTest,
    ::testing::Values(
        FaultCase{"Counts500",
                  [](auto&, auto& s) {
                      s.addFault(FaultRule::answer("GET", kCounts, 500, R"({"message":"down"})"));
                  },
                  false},
        FaultCase{"CountAsText",
                  [](auto&, auto& s) {
                      s.shapeCounters = [](Json) { return Json{{"products", "12"}}; };
                  },
                  false},
        FaultCase{"CountersNotAnObject",
                  [](auto&, auto& s) {
                      s.shapeCounters = [](Json) { return Json::array({1, 2}); };
                  },
                  false},
        // A count the answer leaves out, or gives as null, would read as 0 and
        // empty the table while the download reports success.
        FaultCase{"CountsLeaveOutTables",
                  [](auto&, auto& s) {
                      s.addFault(
                          FaultRule::answer("GET", kCounts, 200,
                                            R"({"data":{"counters":{"products":250},)"
                                            R"("timestamp":"2025-03-07T09:30:00.000000Z"}})"));
                  },
                  false},
        FaultCase{"CountersEmpty",
                  [](auto&, auto& s) {
                      s.addFault(FaultRule::answer(
                          "GET", kCounts, 200,
                          R"({"data":{"counters":{},"timestamp":"2025-03-07T09:30:00.000000Z"}})"));
                  },
                  false},
        FaultCase{"EmployeesCountNull",
                  [](auto&, auto& s) {
                      s.shapeCounters = [](Json counters) {
                          counters["employees"] = nullptr;
                          return counters;
                      };
                  },
                  false},
        FaultCase{"CountNegative",
                  [](auto&, auto& s) {
                      s.shapeCounters = [](Json counters) {
                          counters["branches"] = -2;
                          return counters;
                      };
                  },
                  false},
        FaultCase{"TimestampUnreadable",
                  [](auto&, auto& s) {
                      s.addFault(FaultRule::answer(
                          "GET", kCounts, 200,
                          R"({"data":{"counters":{"products":250},"timestamp":"x"}})"));
                  },
                  false},
        FaultCase{"Page2Status500",
                  [](auto&, auto& s) {
                      s.addFault(onSecondProductsPage(
                          FaultRule::answer("GET", kPages, 500, R"({"message":"down"})")));
                  },
                  true},
        FaultCase{"Page2Refused422",
                  [](auto&, auto& s) {
                      s.addFault(onSecondProductsPage(
                          FaultRule::answer("GET", kPages, 422, R"({"message":"Bad page"})")));
                  },
                  true},
        FaultCase{"Page2DroppedEveryDelivery",
                  [](auto&, auto& s) {
                      s.addFault(onSecondProductsPage(FaultRule::drop("GET", kPages)));
                  },
                  true},
        FaultCase{"Page2PastTheTimeOut",
                  [](auto& t, auto& s) {
                      // Held well past the client's inactivity limit; both grow
                      // with the time scale.
                      t.useSilenceLimit(std::chrono::milliseconds(1500 * test::timeScale()));
                      s.addFault(onSecondProductsPage(
                          FaultRule::delay("GET", kPages, 5000 * test::timeScale())));
                  },
                  true},
        FaultCase{"Page2RowNotAnObject",
                  [](auto&, auto& s) {
                      s.addFault(onSecondProductsPage(FaultRule::answer(
                          "GET", kPages, 200, R"({"data":{"items":[{"id":1},7]}})")));
                  },
                  true},
        FaultCase{"RowWithoutNotNullBarcode",
                  [](auto&, auto& s) { s.tenant().masterTables["products"][120].erase("barcode"); },
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// A count that does not read fails the download; the log names its table
// and what is wrong with it.
struct BadCountCase {
    const char* name;
    Json count;
    const char* logged;
};

class BadCountTest : public DownloadTest, public ::testing::WithParamInterface<BadCountCase> {};

TEST_P(BadCountTest, IsLoggedWithItsTable) {
    const Json count = GetParam().count;
    server.shapeCounters = [count](Json counters) {
        counters["branches"] = count;
        return counters;
    };
    test::LogCapture log;
    const QString why = QStringLiteral("Malformed counts answer: the count of table branches ") +
                        QString::fromLatin1(GetParam().logged);
    try {
        full();
        ADD_FAILURE() << "the download took the count";
    } catch (const UnreadableTableCount& e) {
        // Named where sync-runner and the support log look, not only in the
        // log; the screen shows the generic text.
        EXPECT_EQ(e.table, QStringLiteral("branches"));
        EXPECT_EQ(QString::fromUtf8(e.what()), why);
        EXPECT_EQ(e.text(), t.main.somethingErrorTryAgain);
    }
    EXPECT_EQ(log.count(QStringLiteral("SyncRepository.initLoading: ") + why), 1)
        << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(pagesRequested().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Counts, BadCountTest,
    ::testing::Values(BadCountCase{"Negative", Json(-2), "is negative"},
                      BadCountCase{"Text", Json("12"), "is not an integer"},
                      BadCountCase{"Real", Json(2.5), "is not an integer"},
                      BadCountCase{"PastTheBound", Json(qint64(1) << 41), "is past 1099511627776"}),
    [](const auto& info) { return std::string(info.param.name); });

// The refusal's own text reaches the caller.
TEST_F(FullDownloadFailureTest, ARefusedPageFailsWithItsMessage) {
    server.addFault(
        onSecondProductsPage(FaultRule::answer("GET", kPages, 422, R"({"message":"Bad page"})")));
    EXPECT_EQ(test::failureText(repo->fullDownload(Schemas::downloadOrder(), nullptr, nullptr)),
              QStringLiteral("Bad page"));
    expectUntouched();
}

// The engine's own failure, typed, for a row the live table would refuse.
TEST_F(FullDownloadFailureTest, ARowMissingANotNullColumnIsADatabaseError) {
    served("products")[120].erase("barcode");
    EXPECT_THROW(full(), DatabaseError);
    expectUntouched();
}

// ---- employee ids ---------------------------------------------------------

// An employees page with a row whose id is no positive whole number fitting
// 64 bits is malformed, as the sign-in screen's employee download takes it:
// the download fails typed and the table and the download time stay.
class EmployeesPageIdTest : public DownloadTest,
                            public ::testing::WithParamInterface<test::UnusableId> {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        full();
        before = rowsOf(QStringLiteral("employees"));
        ASSERT_FALSE(before.empty());
        storedTime = lastUpdated();
        setTenantTime(utc(2025, 3, 7, 9, 30));
    }
    // The next page request is answered with these employee rows.
    void answerPage(const Json& rows) {
        answerOnce(kPages, 200, Json{{"data", {{"items", rows}}}});
    }
    static Json employee(qint64 id, const char* name) {
        return Json{{"id", id},        {"name", name},         {"email", std::string(name) + "@x"},
                    {"password", "d"}, {"job_employee_id", 1}, {"type", "cashier"}};
    }
    Rows before;
    QString storedTime;
};

TEST_P(EmployeesPageIdTest, FailsTheDownloadAndKeepsTheTable) {
    answerPage(Json::array({employee(41, "Lina"), test::withId(employee(42, "Badr"), GetParam())}));
    EXPECT_EQ(
        test::failureText(repo->fullDownload({QStringLiteral("employees")}, nullptr, nullptr)),
        t.main.somethingErrorTryAgain);
    EXPECT_EQ(rowsOf(QStringLiteral("employees")), before);
    EXPECT_EQ(lastUpdated(), storedTime);
    EXPECT_TRUE(stagingTables().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ids, EmployeesPageIdTest, ::testing::ValuesIn(test::unusableIds()),
                         [](const auto& info) { return std::string(info.param.name); });

// An id given as its text is the integer it reads as; other tables keep
// taking their rows as before.
TEST_F(EmployeesPageIdTest, AnIdAsTextIsStoredAsItsInteger) {
    Json asText = employee(0, "Lina");
    asText["id"] = " 12";
    answerPage(Json::array({asText, employee(13, "Omar")}));
    full({QStringLiteral("employees")});
    const Rows rows = test::await(
        db->query(QStringLiteral("SELECT id, typeof(id) AS kind FROM employees ORDER BY id")));
    EXPECT_EQ(rows,
              (Rows{Json{{"id", 12}, {"kind", "integer"}}, Json{{"id", 13}, {"kind", "integer"}}}));
}

// ---- fewer rows than announced -------------------------------------------

// A table whose pages bring fewer rows than its count announced fails the
// download, full or incremental, typed and naming the table: nothing is
// written (neither the short table nor the changed rows of the others) and
// the stored time stays, so the next download asks for the same changes.
enum class DownloadKind { full, incremental };

class FewerRowsThanAnnouncedTest;

struct ShortTableCase {
    const char* name;
    const char* table;
    // Run after the cloud's changes; gives the announced count.
    std::function<qint64(FewerRowsThanAnnouncedTest&)> arrange;
    qint64 received;
};

class FewerRowsThanAnnouncedTest
    : public DownloadTest,
      public ::testing::WithParamInterface<std::tuple<DownloadKind, ShortTableCase>> {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        useClient(patientOptions());
        server.tenant().seedProducts(250 - int(served("products").size()));
        full();
        before = snapshot();
        storedTime = lastUpdated();
        employees0 = server.tenant().employees;
        setTenantTime(utc(2025, 3, 7, 9, 30));
        // Changed at the cloud since the stored time, in tables read before
        // and after the short one.
        for (const char* table : {"brands", "products"}) {
            served(table)[0]["name_en"] = "Renamed";
            served(table)[0]["updated_at"] = "2025-03-07T08:00:00.000000Z";
        }
        tables0 = server.tenant().masterTables;
        server.clearRequests();
    }
    QCoro::Task<> download() {
        if (std::get<DownloadKind>(GetParam()) == DownloadKind::full)
            return repo->fullDownload(Schemas::downloadOrder(), nullptr, nullptr);
        return repo->incrementalDownload(Schemas::downloadOrder(), nullptr, nullptr);
    }

    std::map<QString, Rows> before;
    QString storedTime;
    std::vector<fake_cloud::FakeEmployee> employees0;
    std::map<std::string, std::vector<Json>> tables0;

public:
    using DownloadTest::announceCount;
    using DownloadTest::answerOnce;
    using DownloadTest::countFirst;
    using DownloadTest::served;
    using DownloadTest::server;
};

TEST_P(FewerRowsThanAnnouncedTest, FailsTypedAndWritesNothing) {
    const ShortTableCase& c = std::get<ShortTableCase>(GetParam());
    const qint64 announced = c.arrange(*this);
    test::LogCapture log;
    try {
        test::await(download());
        ADD_FAILURE() << "the download took the short table";
    } catch (const FewerRowsThanAnnounced& e) {
        EXPECT_EQ(e.table, QString::fromLatin1(c.table));
        EXPECT_EQ(e.announced, announced);
        EXPECT_EQ(e.received, c.received);
        EXPECT_EQ(e.text(), t.main.somethingErrorTryAgain);
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromLatin1(c.table)));
    }
    EXPECT_EQ(log.count(QStringLiteral("SyncRepository.syncAllTables: Fewer rows than announced "
                                       "for table: ") +
                        QString::fromLatin1(c.table)),
              1)
        << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(lastUpdated(), storedTime);
    EXPECT_TRUE(signsIn(QStringLiteral("cashier"), QStringLiteral("1234")));
    EXPECT_TRUE(stagingTables().isEmpty()) << stagingTables().join(u' ').toStdString();

    // Once the cloud serves what it counts, the same download brings the
    // changes the refused one held back.
    server.shapeCounters = nullptr;
    server.tenant().employees = employees0;
    server.tenant().masterTables = tables0;
    test::await(download());
    EXPECT_EQ(rowsOf(QStringLiteral("brands"))[0]["name_en"], "Renamed");
    EXPECT_EQ(rowsOf(QStringLiteral("products"))[0]["name_en"], "Renamed");
    EXPECT_EQ(lastUpdated(), QStringLiteral("2025-03-07T12:30:00.000"));
    EXPECT_TRUE(signsIn(QStringLiteral("cashier"), QStringLiteral("1234")));
}

// The counts say two employees; their page comes back empty.
const ShortTableCase kEmployeesPageEmpty{"EmployeesPageEmpty", "employees",
                                         [](FewerRowsThanAnnouncedTest& t) {
                                             t.announceCount("employees", 2);
                                             t.server.tenant().employees.clear();
                                             return qint64(2);
                                         },
                                         0};
// Two full pages, then a last one 70 rows short of the count.
const ShortTableCase kProductsLastPageShort{
    "ProductsLastPageShort", "products",
    [](FewerRowsThanAnnouncedTest& t) {
        for (Json& row : t.server.tenant().masterTables["products"])
            row["updated_at"] = "2025-03-07T08:00:00.000000Z";
        t.announceCount("products", 320);
        return qint64(320);
    },
    250};

// Page 2 of three answered with the rows of page 1, as offset paging does
// when the cloud's rows shift: as many rows arrive as announced, but 100 of
// them twice and 100 never.
const ShortTableCase kProductsPageRepeated{
    "ProductsPageRepeated", "products",
    [](FewerRowsThanAnnouncedTest& t) {
        std::vector<Json>& rows = t.served("products");
        for (Json& row : rows) row["updated_at"] = "2025-03-07T08:00:00.000000Z";
        t.countFirst("products");
        const Json firstPage(std::vector<Json>(rows.begin(), rows.begin() + 100));
        t.answerOnce(kPages, 200, Json{{"data", {{"items", firstPage}}}}, 1);
        return qint64(rows.size());
    },
    150};

// Clients are stored by phone, so their count is checked on the distinct
// cloud ids received: a row given twice (same id, same phone) is still one
// client of the three announced.
const ShortTableCase kClientsRowRepeated{"ClientsRowRepeated", "clients",
                                         [](FewerRowsThanAnnouncedTest& t) {
                                             std::vector<Json>& rows = t.served("clients");
                                             for (Json& row : rows)
                                                 row["updated_at"] =
                                                     "2025-03-07T08:00:00.000000Z";
                                             rows[2] = rows[0];
                                             return qint64(rows.size());
                                         },
                                         2};

INSTANTIATE_TEST_SUITE_P(
    Cases, FewerRowsThanAnnouncedTest,
    ::testing::Combine(::testing::Values(DownloadKind::full, DownloadKind::incremental),
                       ::testing::Values(kEmployeesPageEmpty, kProductsLastPageShort,
                                         kProductsPageRepeated, kClientsRowRepeated)),
    [](const auto& info) {
        return std::string(std::get<DownloadKind>(info.param) == DownloadKind::full
                               ? "Full"
                               : "Incremental") +
               std::get<ShortTableCase>(info.param).name;
    });

// ---- clients sharing a phone --------------------------------------------

// Clients are keyed by phone: cloud clients sharing one (a family number, two
// walk-in clients with an empty phone) are stored as one row, the last given,
// and clients without a phone each as their own. Every cloud client arrived,
// so the download takes them and moves its time, full or incremental.
class ClientsSharingAPhoneTest : public DownloadTest,
                                 public ::testing::WithParamInterface<DownloadKind> {};

TEST_P(ClientsSharingAPhoneTest, DownloadAndKeepOneRowAPhone) {
    full();
    setTenantTime(utc(2025, 3, 7, 9, 30));
    auto client = [](int id, Json phone) {
        return Json{{"id", id},
                    {"name", "Client " + std::to_string(id)},
                    {"phone", std::move(phone)},
                    {"active", 1},
                    {"type", "individual"},
                    {"updated_at", "2025-03-07T08:00:00.000000Z"}};
    };
    served("clients") = {client(1, "0500000001"), client(7, "0500000001"), client(8, ""),
                         client(9, ""), client(10, nullptr), client(11, nullptr)};
    const Outcome out =
        GetParam() == DownloadKind::full ? full() : incremental();
    qint64 announced = -1;
    for (const TableCount& c : out.counts)
        if (c.table == QLatin1String("clients")) announced = c.count;
    EXPECT_EQ(announced, 6);
    EXPECT_EQ(lastUpdated(), QStringLiteral("2025-03-07T12:30:00.000"));
    const Rows stored = test::await(
        db->query(QStringLiteral("SELECT id, phone FROM clients ORDER BY id, phone")));
    // The incremental download writes over the stored clients and deletes
    // none: the demo tenant's second and third stay under their phones.
    Rows expected{Json{{"id", 7}, {"phone", "0500000001"}}};
    if (GetParam() == DownloadKind::incremental) {
        expected.push_back(Json{{"id", 2}, {"phone", "0500000002"}});
        expected.push_back(Json{{"id", 3}, {"phone", "0500000003"}});
    }
    expected.push_back(Json{{"id", 9}, {"phone", ""}});
    expected.push_back(Json{{"id", 10}, {"phone", nullptr}});
    expected.push_back(Json{{"id", 11}, {"phone", nullptr}});
    std::sort(expected.begin(), expected.end(), [](const Json& a, const Json& b) {
        return a["id"].get<int>() < b["id"].get<int>();
    });
    EXPECT_EQ(stored, expected);
    EXPECT_TRUE(stagingTables().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClientsSharingAPhoneTest,
                         ::testing::Values(DownloadKind::full, DownloadKind::incremental),
                         [](const auto& info) {
                             return std::string(info.param == DownloadKind::full ? "Full"
                                                                                 : "Incremental");
                         });

// ---- rows without a usable id ----------------------------------------

// A table keyed by an id refuses a row whose id is missing or unusable, in
// either download, typed and naming the table: stored, the row would take an
// id the engine picks or replace the row holding it. Nothing is written and
// the time stays.
struct RowIdCase {
    const char* table;
    test::UnusableId id;
};

class UnusableRowIdTest
    : public DownloadTest,
      public ::testing::WithParamInterface<std::tuple<DownloadKind, RowIdCase>> {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        full();
        before = snapshot();
        storedTime = lastUpdated();
        setTenantTime(utc(2025, 3, 7, 9, 30));
        served("brands")[0]["name_en"] = "Renamed";
        served("brands")[0]["updated_at"] = "2025-03-07T08:00:00.000000Z";
    }
    std::map<QString, Rows> before;
    QString storedTime;
};

TEST_P(UnusableRowIdTest, FailsTypedNamingTheTableAndWritesNothing) {
    const auto& [kind, c] = GetParam();
    std::vector<Json>& rows = served(c.table);
    ASSERT_GE(rows.size(), 2u);
    rows[1] = test::withId(rows[1], c.id);
    for (Json& row : rows) row["updated_at"] = "2025-03-07T08:00:00.000000Z";
    const QString table = QString::fromLatin1(c.table);
    test::LogCapture log;
    try {
        if (kind == DownloadKind::full)
            full();
        else
            incremental();
        ADD_FAILURE() << "the download took the row";
    } catch (const UnusableRowId& e) {
        EXPECT_EQ(e.table, table);
        EXPECT_EQ(e.text(), t.main.somethingErrorTryAgain);
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(table)) << e.what();
    }
    EXPECT_EQ(log.count(QStringLiteral("SyncApiService: Row without a usable id in table: ") +
                        table),
              1)
        << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(lastUpdated(), storedTime);
    EXPECT_TRUE(stagingTables().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Ids, UnusableRowIdTest,
    ::testing::Combine(
        ::testing::Values(DownloadKind::full, DownloadKind::incremental),
        ::testing::Values(RowIdCase{"products", {"Null", Json(nullptr)}},
                          RowIdCase{"products", {"Missing", std::nullopt}},
                          RowIdCase{"products", {"Boolean", Json(true)}},
                          RowIdCase{"products", {"Real", Json(2.5)}},
                          RowIdCase{"products", {"Past63Bits", Json::parse("9223372036854775808")}},
                          RowIdCase{"branches", {"Text", Json("abc")}},
                          RowIdCase{"tenant_price_types", {"Zero", Json(0)}})),
    [](const auto& info) {
        const RowIdCase& c = std::get<RowIdCase>(info.param);
        return std::string(std::get<DownloadKind>(info.param) == DownloadKind::full
                               ? "Full"
                               : "Incremental") +
               QString::fromLatin1(c.table).remove(u'_').toStdString() + c.id.name;
    });

// ---- sync-runner killed half-way --------------------------------------

class RunnerKillTest : public FullDownloadFailureTest {
protected:
    void SetUp() override {
        FullDownloadFailureTest::SetUp();
        QDir(home.path()).mkpath(QStringLiteral("config/Tovan Cashier"));
        QDir(home.path()).mkpath(QStringLiteral("data"));
        QFile ini(home.file(QStringLiteral("config/Tovan Cashier/settings.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[cloud]\napi_base_url=" + server.baseUrl().toUtf8() +
                  "\npassword_digest_key=" + server.tenant().digestKey + "\n");
        ini.close();
        runnerDb = home.file(QStringLiteral("data/Tovan Cashier/app_database.db"));
    }

    // Starts the runner; the fake answers from this process's event loop,
    // so the wait spins it rather than blocking.
    void start(QProcess& process, const QStringList& args,
               const QProcessEnvironment& extra = QProcessEnvironment()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
        env.insert(extra);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TOVAN_SYNC_RUNNER), args);
        ASSERT_TRUE(process.waitForStarted());
    }
    int run(const QStringList& args, QByteArray* output = nullptr) {
        QProcess process;
        start(process, args);
        EXPECT_TRUE(
            test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000));
        const QByteArray out = process.readAllStandardOutput();
        if (output) {
            *output = out;
            return process.exitCode();
        }
        EXPECT_EQ(process.exitCode(), 0)
            << out.toStdString() << process.readAllStandardError().toStdString();
        return process.exitCode();
    }

    // Through the fake's own HTTP door, as a person trying it by hand would.
    int postFault(const QByteArray& rule) {
        QNetworkAccessManager manager;
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1/_fake/faults").arg(server.port())));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply = manager.post(request, rule);
        test::waitUntil([reply] { return reply->isFinished(); });
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return status;
    }

    std::map<QString, Rows> snapshotOf(const std::shared_ptr<Database>& file) {
        std::map<QString, Rows> out;
        for (const QString& table : Schemas::downloadOrder())
            out[table] =
                test::await(file->query(QStringLiteral("SELECT * FROM ") + quoteIdentifier(table) +
                                        QStringLiteral(" ORDER BY rowid")));
        return out;
    }

    // The runner's file enrolled and downloaded whole, as it then stands.
    std::map<QString, Rows> enrolledAndDownloaded() {
        EXPECT_EQ(run({QStringLiteral("enrol"), server.tenant().activityCode}), 0);
        EXPECT_EQ(run({QStringLiteral("full-download")}), 0);
        return snapshotOf(test::await(AppDatabase::openAt(runnerDb)));
    }

    QString runMarker() const {
        return QDir(QFileInfo(runnerDb).absolutePath()).filePath(QString::fromLatin1(RunMarker::kFileName));
    }

    test::TempDir home;
    QString runnerDb;
};

// The program (or another runner) holds the data folder: the runner says so
// and ends before it opens the database or calls the cloud.
TEST_F(RunnerKillTest, ARunBesideTheProgramIsRefusedAndTouchesNothing) {
    const InstanceLock program(QFileInfo(runnerDb).absolutePath());
    ASSERT_TRUE(program.isTaken());
    server.clearRequests();
    QProcess process;
    start(process, {QStringLiteral("enrol"), server.tenant().activityCode});
    ASSERT_TRUE(test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_TRUE(process.readAllStandardError().contains("is using"));
    EXPECT_FALSE(QFile::exists(runnerDb));
    EXPECT_FALSE(QFile::exists(runMarker()));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RunnerKillTest, CountsLeavingOutTablesFailTheRunAndKeepTheFile) {
    ASSERT_EQ(run({QStringLiteral("enrol"), server.tenant().activityCode}), 0);
    ASSERT_EQ(run({QStringLiteral("full-download")}), 0);
    std::map<QString, Rows> whole;
    Json time;
    {
        auto file = test::await(AppDatabase::openAt(runnerDb));
        whole = snapshotOf(file);
        time = test::await(
                   file->query(QStringLiteral("SELECT last_date_time_updated AS t FROM config")))
                   .at(0)["t"];
    }
    ASSERT_FALSE(whole[QStringLiteral("employees")].empty());
    ASSERT_FALSE(whole[QStringLiteral("branches")].empty());

    setTenantTime(utc(2025, 3, 8, 9, 30));
    server.clearRequests();
    ASSERT_EQ(postFault(R"({"method":"GET","path":"/mobile/get-all-count","kind":"respond",)"
                        R"("status":200,"body":{"data":{"counters":{"products":300},)"
                        R"("timestamp":"2025-03-08T09:30:00.000000Z"}},"times":1})"),
              200);
    QByteArray out;
    EXPECT_EQ(run({QStringLiteral("full-download")}, &out), 1);
    const Json result = Json::parse(out.toStdString(), nullptr, false);
    EXPECT_EQ(result.value("ok", true), false) << out.toStdString();

    auto file = test::await(AppDatabase::openAt(runnerDb));
    EXPECT_EQ(snapshotOf(file), whole);
    EXPECT_EQ(
        test::await(file->query(QStringLiteral("SELECT last_date_time_updated AS t FROM config")))
            .at(0)["t"],
        time);
    EXPECT_TRUE(pagesRequested().isEmpty());
}

// A count that does not read fails either download with an error that names
// the table and what is wrong, in what sync-runner prints; nothing changes.
TEST_F(RunnerKillTest, AnUnreadableCountNamesItsTableAndKeepsTheFile) {
    const std::map<QString, Rows> whole = enrolledAndDownloaded();
    ASSERT_FALSE(whole.at(QStringLiteral("products")).empty());
    setTenantTime(utc(2025, 3, 8, 9, 30));
    served("products")[0]["updated_at"] = "2025-03-08T08:00:00.000000Z";
    const std::string kMalformed = "Malformed counts answer: the count of table products ";
    const std::string kLeftOut = "Counts answer without a count for table products";
    const std::vector<std::pair<std::optional<Json>, std::string>> cases{
        {Json(-1), kMalformed + "is negative"},
        {Json(nullptr), kLeftOut},
        {std::nullopt, kLeftOut},
        {Json("3022"), kMalformed + "is not an integer"},
        {Json(3022.5), kMalformed + "is not an integer"},
        {Json::parse("9223372036854775808"), kMalformed + "is past 1099511627776"},
    };
    for (const char* command : {"full-download", "incremental-download"}) {
        for (const auto& [count, error] : cases) {
            SCOPED_TRACE(std::string(command) + " " + (count ? count->dump() : "missing"));
            server.shapeCounters = [count = count](Json counters) {
                if (count)
                    counters["products"] = *count;
                else
                    counters.erase("products");
                return counters;
            };
            QByteArray out;
            EXPECT_EQ(run({QString::fromLatin1(command)}, &out), 1);
            const Json result = Json::parse(out.toStdString(), nullptr, false);
            EXPECT_EQ(result.value("ok", true), false) << out.toStdString();
            EXPECT_EQ(result.value("error", std::string()), error) << out.toStdString();
        }
    }
    server.shapeCounters = nullptr;
    auto file = test::await(AppDatabase::openAt(runnerDb));
    EXPECT_EQ(snapshotOf(file), whole);
}

// A count past what an int holds in pages, up to the largest taken, still
// bounds the pages: rows short of it fail either download naming the table,
// and nothing changes. Every product is changed, so that the incremental
// download reads full pages too.
TEST_F(RunnerKillTest, ALargeCountShortOfRowsNamesItsTableAndKeepsTheFile) {
    const std::map<QString, Rows> whole = enrolledAndDownloaded();
    ASSERT_FALSE(whole.at(QStringLiteral("products")).empty());
    setTenantTime(utc(2025, 3, 8, 9, 30));
    std::vector<Json>& products = served("products");
    ASSERT_GT(products.size(), 200u);
    for (Json& product : products) product["updated_at"] = "2025-03-08T08:00:00.000000Z";
    for (const char* command : {"full-download", "incremental-download"}) {
        // 2^31 pages of 100 rows, one page more than an int holds, then the
        // largest count taken.
        for (const qint64 count : {qint64(214748364800), master_data::kMaxCount}) {
            SCOPED_TRACE(std::string(command) + " " + std::to_string(count));
            server.shapeCounters = [count](Json counters) {
                counters["products"] = count;
                return counters;
            };
            QByteArray out;
            EXPECT_EQ(run({QString::fromLatin1(command)}, &out), 1);
            const Json result = Json::parse(out.toStdString(), nullptr, false);
            EXPECT_EQ(result.value("ok", true), false) << out.toStdString();
            EXPECT_EQ(result.value("error", std::string()),
                      "Fewer rows than announced for table products: " +
                          std::to_string(products.size()) + " of " + std::to_string(count))
                << out.toStdString();
        }
    }
    server.shapeCounters = nullptr;
    auto file = test::await(AppDatabase::openAt(runnerDb));
    EXPECT_EQ(snapshotOf(file), whole);
}

// Cloud clients sharing a phone (and clients without one) download, full and
// incremental, where the count check once refused every download of them.
TEST_F(RunnerKillTest, ClientsSharingAPhoneDownload) {
    ASSERT_EQ(run({QStringLiteral("enrol"), server.tenant().activityCode}), 0);
    std::vector<Json>& clients = served("clients");
    clients[1]["phone"] = clients[0]["phone"];
    clients[2]["phone"] = nullptr;
    clients.push_back(clients[2]);
    clients.back()["id"] = 4;
    QByteArray out;
    ASSERT_EQ(run({QStringLiteral("full-download")}, &out), 0) << out.toStdString();
    EXPECT_EQ(Json::parse(out.toStdString(), nullptr, false).value("ok", false), true)
        << out.toStdString();

    setTenantTime(utc(2025, 3, 8, 9, 30));
    for (Json& client : clients) client["updated_at"] = "2025-03-08T08:00:00.000000Z";
    clients[0]["name"] = "Renamed";
    ASSERT_EQ(run({QStringLiteral("incremental-download")}, &out), 0) << out.toStdString();
    EXPECT_EQ(Json::parse(out.toStdString(), nullptr, false).value("ok", false), true)
        << out.toStdString();
    auto file = test::await(AppDatabase::openAt(runnerDb));
    EXPECT_EQ(test::await(file->query(QStringLiteral(
                  "SELECT last_date_time_updated AS t FROM config")))
                  .at(0)["t"],
              "2025-03-08T12:30:00.000");
    // One row a phone, each client without one once: downloading them again
    // stores none twice.
    EXPECT_EQ(test::await(file->query(QStringLiteral(
                  "SELECT id, name, phone FROM clients ORDER BY id"))),
              (Rows{Json{{"id", 2}, {"name", clients[1]["name"]}, {"phone", clients[0]["phone"]}},
                    Json{{"id", 3}, {"name", clients[2]["name"]}, {"phone", nullptr}},
                    Json{{"id", 4}, {"name", clients[2]["name"]}, {"phone", nullptr}}}));
}

TEST_F(RunnerKillTest, KilledWhilePageThreeIsHeldLeavesTheFileWhole) {
    // The code the tenant gives out, never a literal.
    ASSERT_EQ(run({QStringLiteral("enrol"), server.tenant().activityCode}), 0);
    ASSERT_EQ(run({QStringLiteral("full-download")}), 0);
    std::map<QString, Rows> whole;
    QString time;
    {
        auto file = test::await(AppDatabase::openAt(runnerDb));
        whole = snapshotOf(file);
        time = QString::fromStdString(
            test::await(
                file->query(QStringLiteral("SELECT last_date_time_updated AS t FROM config")))
                .at(0)["t"]
                .get<std::string>());
    }
    EXPECT_EQ(qint64(whole[QStringLiteral("products")].size()), qint64(served("products").size()));
    // Runs that ended take their marker with them.
    EXPECT_FALSE(QFile::exists(runMarker()));

    server.clearRequests();
    setTenantTime(utc(2025, 3, 8, 9, 30));
    FaultRule hold = FaultRule::never("GET", kPages);
    hold.skip = 2;
    server.addFault(hold);
    QProcess process;
    start(process, {QStringLiteral("full-download")});
    ASSERT_TRUE(test::waitUntil([&] { return pagesRequested().size() >= 3; }, 60000));
    EXPECT_EQ(pagesRequested().back(), QStringLiteral("products:3"));
    process.kill();
    ASSERT_TRUE(test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    // The killed run's marker stays: the program's next start checks the file.
    EXPECT_TRUE(QFile::exists(runMarker()));

    {
        auto file = test::await(AppDatabase::openAt(runnerDb));
        EXPECT_EQ(test::await(file->query(QStringLiteral("PRAGMA integrity_check")))
                      .at(0)["integrity_check"],
                  "ok");
        EXPECT_EQ(snapshotOf(file), whole);
        EXPECT_EQ(test::await(
                      file->query(QStringLiteral("SELECT last_date_time_updated AS t FROM config")))
                      .at(0)["t"],
                  time.toStdString());
        EmployeeLocalService employees(file);
        EXPECT_TRUE(test::await(employees.login(QStringLiteral("cashier"),
                                                AuthRepository::hashPassword(
                                                    QStringLiteral("1234"),
                                                    QString::fromUtf8(server.tenant().digestKey))))
                        .has_value());
    }

    server.clearFaults();
    ASSERT_EQ(run({QStringLiteral("full-download")}), 0);
    auto file = test::await(AppDatabase::openAt(runnerDb));
    EXPECT_EQ(
        test::await(file->query(QStringLiteral("SELECT count(*) AS n FROM products"))).at(0)["n"],
        Json(served("products").size()));
    EXPECT_EQ(
        test::await(file->query(QStringLiteral("SELECT last_date_time_updated AS t FROM config")))
            .at(0)["t"],
        "2025-03-08T12:30:00.000");
}

// A TERM that comes once the new tables are going in waits for the download
// to end: the run reports it done, the time stored and the tenant's default
// price type applied, as after any completed download. The runner sends
// itself the signal as the swap begins, so it lands there every time.
TEST_F(RunnerKillTest, ATermDuringTheSwapWaitsForTheDownloadToEnd) {
    ASSERT_EQ(run({QStringLiteral("enrol"), server.tenant().activityCode}), 0);
    ASSERT_EQ(run({QStringLiteral("full-download")}), 0);
    const auto configOf = [this](const char* expression) {
        auto file = test::await(AppDatabase::openAt(runnerDb));
        return test::await(file->query(QStringLiteral("SELECT ") + QString::fromLatin1(expression) +
                                       QStringLiteral(" AS v FROM config")))
            .at(0)["v"];
    };
    const char* const selectedKey = "json_extract(local_setting, '$.selected_price_type_key')";
    ASSERT_EQ(configOf(selectedKey), "retail");
    served("brands")[0]["name_en"] = "Renamed";
    for (Json& type : served("tenant_price_types"))
        type["is_default"] = type["key"] == "wholesale" ? 1 : 0;
    setTenantTime(utc(2025, 3, 8, 9, 30));

    QProcessEnvironment hook;
    hook.insert(QStringLiteral("TOVAN_SYNC_RUNNER_TERM_AT"), QStringLiteral("Deleting table: "));
    QProcess process;
    start(process, {QStringLiteral("full-download")}, hook);
    ASSERT_TRUE(test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000));
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    // The signal came, and was held back.
    EXPECT_TRUE(err.contains("SIGTERM received")) << err.toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString() << err.toStdString();
    const Json result = Json::parse(out.toStdString(), nullptr, false);
    EXPECT_EQ(result.value("ok", false), true) << out.toStdString();
    qint64 counted = 0;
    const Json counts = result.value("counts", Json::object());
    for (const auto& item : counts.items()) counted += item.value().get<qint64>();
    EXPECT_GT(counted, 0);
    EXPECT_EQ(result.value("rows_written", qint64(-1)), counted) << out.toStdString();
    EXPECT_FALSE(QFile::exists(runMarker()));

    {
        auto file = test::await(AppDatabase::openAt(runnerDb));
        EXPECT_EQ(
            test::await(file->query(QStringLiteral("SELECT name_en FROM brands ORDER BY rowid")))
                .at(0)["name_en"],
            "Renamed");
    }
    EXPECT_EQ(configOf("last_date_time_updated"), "2025-03-08T12:30:00.000");
    EXPECT_EQ(configOf(selectedKey), "wholesale");
}

// Quit signals that come once the runner has printed its result change
// nothing: the run is done and exits with its code, also when a second one
// ends it at once. The end of a run takes well under a millisecond: the
// result is read off a FIFO by a thread of its own, which signals the runner
// the moment it appears and again until the runner is gone.
TEST_F(RunnerKillTest, SignalsAfterTheResultLeaveItsExitCode) {
    ASSERT_EQ(run({QStringLiteral("enrol"), server.tenant().activityCode}), 0);
    const QByteArray fifo = home.file(QStringLiteral("result.fifo")).toLocal8Bit();
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    std::atomic<qint64> pid{0};
    std::atomic<bool> gone{false};
    std::atomic<int> signalled{0};
    std::string out;
    std::thread reader([&] {
        // Opens once the runner's side is open.
        const int fd = ::open(fifo.constData(), O_RDONLY);
        if (fd < 0) return;
        char buffer[4096];
        ssize_t n = 0;
        while (out.find("\"ok\": true") == std::string::npos &&
               (n = ::read(fd, buffer, sizeof buffer)) > 0)
            out.append(buffer, std::size_t(n));
        while (out.find("\"ok\": true") != std::string::npos && !gone) {
            const qint64 runner = pid;
            if (runner > 0) {
                if (::kill(static_cast<pid_t>(runner), SIGTERM) != 0) break;
                ++signalled;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, std::size_t(n));
        ::close(fd);
    });
    QProcess process;
    QObject::connect(&process, &QProcess::finished, [&] { gone = true; });
    process.setStandardOutputFile(QString::fromLocal8Bit(fifo));
    start(process, {QStringLiteral("full-download")});
    pid = process.processId();
    const bool ended =
        test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000);
    gone = true;
    reader.join();
    ASSERT_TRUE(ended);
    const QByteArray err = process.readAllStandardError();
    EXPECT_GT(signalled, 0) << out;
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(Json::parse(out, nullptr, false).value("ok", false), true) << out;
}

// A KILL at any moment of the swap leaves the old master data with the old
// download time and default price type, or the new with the new: never new
// tables with an old time or an old price type. The runner kills itself at
// moments spread from the swap's first delete to past the time it took in a
// run of its own to apply the price type.
TEST_F(RunnerKillTest, AKillDuringTheSwapLeavesOldOrNewNeverAMix) {
    ASSERT_EQ(run({QStringLiteral("enrol"), server.tenant().activityCode}), 0);
    const Json brandId = served("brands")[0]["id"];
    struct State {
        Json brand, time, key;
        bool operator==(const State&) const = default;
        std::string shown() const {
            return brand.dump() + " " + time.dump() + " " + key.dump();
        }
    };
    const auto stored = [&] {
        auto file = test::await(AppDatabase::openAt(runnerDb));
        const Json row =
            test::await(file->query(
                            QStringLiteral("SELECT (SELECT name_en FROM brands WHERE id = ?) AS b, "
                                           "last_date_time_updated AS t, "
                                           "json_extract(local_setting, "
                                           "'$.selected_price_type_key') AS k FROM config"),
                            {brandId}))
                .at(0);
        return State{row["b"], row["t"], row["k"]};
    };
    // Run i changes the brand's name, the time and the default price type.
    const auto arrange = [&](int i) {
        const QDateTime at = utc(2025, 3, 8, 9, 30).addDays(i);
        setTenantTime(at);
        const std::string name = "Brand " + std::to_string(i);
        served("brands")[0]["name_en"] = name;
        const char* key = i % 2 ? "wholesale" : "retail";
        for (Json& type : served("tenant_price_types"))
            type["is_default"] = type["key"] == key ? 1 : 0;
        return State{name,
                     at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString(),
                     key};
    };
    const auto download = [&](const QProcessEnvironment& env, QByteArray* err) {
        QProcess process;
        start(process, {QStringLiteral("full-download")}, env);
        EXPECT_TRUE(
            test::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000));
        if (err) *err = process.readAllStandardError();
    };

    // A whole run, timed by its own log.
    State before = arrange(0);
    QProcessEnvironment timed;
    timed.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time process} %{message}"));
    QByteArray log;
    download(timed, &log);
    ASSERT_EQ(stored(), before) << log.toStdString();
    std::optional<double> swapStart;
    std::optional<double> applied;
    for (const QByteArray& line : log.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const double at = trimmed.left(trimmed.indexOf(' ')).toDouble();
        if (line.contains("Deleting table: employees")) swapStart = at;
        if (line.contains("Applied default price type: ")) applied = at;
    }
    ASSERT_TRUE(swapStart && applied) << log.toStdString();
    const qint64 windowUs = std::max<qint64>(qint64((*applied - *swapStart) * 1e6), 1000);

    constexpr int kKills = 30;
    int keptOld = 0;
    int tookNew = 0;
    QStringList mixed;
    for (int k = 0; k < kKills; ++k) {
        const State next = arrange(k + 1);
        QProcessEnvironment hook;
        hook.insert(QStringLiteral("TOVAN_SYNC_RUNNER_KILL_AT"),
                    QStringLiteral("Deleting table: employees"));
        // From the first delete to half as long again as the whole swap took.
        const qint64 afterUs = windowUs * 3 * k / (2 * (kKills - 1));
        hook.insert(QStringLiteral("TOVAN_SYNC_RUNNER_KILL_AFTER_US"), QString::number(afterUs));
        download(hook, nullptr);
        const State now = stored();
        if (now == before) {
            ++keptOld;
        } else if (now == next) {
            ++tookNew;
            before = next;
        } else {
            mixed << QStringLiteral("%1 us: %2").arg(afterUs).arg(QString::fromStdString(now.shown()));
            before = now;
        }
    }
    std::printf("kills over %lld us: %d kept the old data, %d took the new, %d mixed\n",
                static_cast<long long>(windowUs), keptOld, tookNew, int(mixed.size()));
    EXPECT_TRUE(mixed.isEmpty()) << mixed.join(u'\n').toStdString();
}

}  // namespace

// ---- a large table: several page requests in flight -------------------
// Its pages are still written and reported in page order, the request set
// stays bounded, and a failure anywhere in it leaves the master data whole.

namespace {

const QString kAheadPagesPath = QStringLiteral("/mobile/get-pagination");
// 20 full pages and one of 50 rows.
constexpr int kAheadProducts = 2050;

class LargeTableDownloadTest : public DownloadTest {
protected:
    void SetUp() override {
        DownloadTest::SetUp();
        // The fake builds each page of a hundred products on this thread: on
        // a busy machine that passes the short inactivity limit, which only
        // the time-out tests need. Here a held page still fails the download.
        useClient(patientOptions());
        server.tenant().seedProducts(kAheadProducts - int(served("products").size()));
        // Products first: the n-th page request of the download is its page n.
        countFirst("products");
        full();
        setTenantTime(utc(2025, 3, 7, 9, 30));
        before = snapshot();
        storedTime = lastUpdated();
        served0 = server.tenant().masterTables;
        server.clearRequests();
    }

    QSet<int> productPagesRequested() {
        QSet<int> pages;
        for (const QString& page : pagesRequested())
            if (page.startsWith(QStringLiteral("products:")))
                pages.insert(page.mid(int(qstrlen("products:"))).toInt());
        return pages;
    }

    void expectUntouched() {
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(lastUpdated(), storedTime);
        EXPECT_TRUE(stagingTables().isEmpty()) << stagingTables().join(u' ').toStdString();
    }

    void expectCleanDownload() {
        server.clearFaults();
        server.tenant().masterTables = served0;
        countFirst("products");
        full();
        EXPECT_EQ(countOf(QStringLiteral("products")), qint64(kAheadProducts));
        EXPECT_TRUE(stagingTables().isEmpty());
    }

    std::map<QString, Rows> before;
    QString storedTime;
    std::map<std::string, std::vector<Json>> served0;
};

// Every row arrives, in page order, each page reported once in order, and
// every page asked for once.
TEST_F(LargeTableDownloadTest, WritesAndReportsEveryPageInOrder) {
    for (int i = 0; i < 7; ++i) served("products")[std::size_t(i) * 300]["name_en"] = "Renamed";
    const auto out = full({QStringLiteral("products")});
    std::vector<int> expected(20, 100);
    expected.push_back(50);
    EXPECT_EQ(out.pages, expected);
    const QStringList pages = pagesRequested();
    EXPECT_EQ(pages.size(), 21);
    EXPECT_EQ(productPagesRequested().size(), 21);
    std::map<qint64, Json> byId;
    for (const Json& row : served("products")) byId[row.at("id").get<qint64>()] = row;
    const Rows rows = rowsOf(QStringLiteral("products"));
    ASSERT_EQ(rows.size(), std::size_t(kAheadProducts));
    for (const Json& row : rows) {
        const auto it = byId.find(row.at("id").get<qint64>());
        ASSERT_NE(it, byId.end()) << row.at("id");
        ASSERT_EQ(row["name_en"], it->second["name_en"]) << row.at("id");
    }
}

// Answers of 4 MB each while the worker is held by another job for a while:
// the pages read but not yet written stop the download from asking for more
// once they hold 16 MB, instead of every page being asked for and read into
// memory meanwhile. Everything is written in order once the worker is free.
TEST_F(LargeTableDownloadTest, AnswerBytesHeldWhileWritesLagAreBounded) {
    const std::string padding(40000, 'x');
    for (Json& row : served("products")) row["unknown_padding"] = padding;
    // Four-megabyte answers take the fake more than the tests' short
    // inactivity limit to build.
    SyncRepository::Services services;
    services.db = db;
    services.api = std::make_shared<SyncApiService>(std::make_shared<DioClient>());
    services.config = configRepo;
    services.postSync = postSync;
    repo = std::make_shared<SyncRepository>(std::move(services));

    auto workerFree = std::make_shared<std::atomic<bool>>(false);
    std::optional<QCoro::Task<>> hold;
    int requests = 0;
    int requestsWhileHeld = 0;
    QObject context;
    QObject::connect(&server, &fake_cloud::FakeCloudServer::requestReceived, &context,
                     [&](const QByteArray&, const QString& path) {
                         if (path != kAheadPagesPath) return;
                         ++requests;
                         if (requests == 6) {
                             hold.emplace(db->run([workerFree](Tx&) {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(4000));
                                 *workerFree = true;
                             }));
                         }
                         if (hold && !*workerFree) requestsWhileHeld = requests;
                     });
    const auto out = full({QStringLiteral("products")});
    ASSERT_TRUE(hold.has_value());
    test::await(std::move(*hold));
    EXPECT_LE(requestsWhileHeld, 15) << "pages asked for past the bytes bound";
    std::vector<int> expected(20, 100);
    expected.push_back(50);
    EXPECT_EQ(out.pages, expected);
    EXPECT_EQ(countOf(QStringLiteral("products")), qint64(kAheadProducts));
    EXPECT_EQ(productPagesRequested().size(), 21);
}

// While one page is held, the pages after it are already asked for, up to a
// bound; the held page's time-out then fails the download as a whole.
TEST_F(LargeTableDownloadTest, PagesAfterAHeldOneAreAskedForUpToABound) {
    FaultRule hold = FaultRule::never("GET", kAheadPagesPath, 1);
    hold.skip = 7;
    server.addFault(hold);
    EXPECT_ANY_THROW(full());
    const QSet<int> asked = productPagesRequested();
    EXPECT_TRUE(asked.contains(8));
    EXPECT_TRUE(asked.contains(9)) << "no page asked for while page 8 was held";
    EXPECT_LE(asked.size(), 16) << "pages asked for past the bound";
    expectUntouched();
    expectCleanDownload();
}

struct AheadFaultCase {
    const char* name;
    std::function<void(LargeTableDownloadTest&, fake_cloud::FakeCloudServer&)> arrange;
};

class LargeTableFaultTest : public LargeTableDownloadTest,
                            public ::testing::WithParamInterface<AheadFaultCase> {};

// Once several requests are in flight they may reach the cloud in another
// order: the twelfth delivery is one of the products pages around 12.
FaultRule onProductsPage12(FaultRule rule) {
    rule.skip = 11;
    rule.times = 1;
    return rule;
}

TEST_P(LargeTableFaultTest, LeavesTheMasterDataWhole) {
    GetParam().arrange(*this, server);
    EXPECT_ANY_THROW(full());
    expectUntouched();
    expectCleanDownload();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LargeTableFaultTest,
    ::testing::Values(
        AheadFaultCase{"Page12Status500",
                       [](auto&, auto& s) {
                           s.addFault(onProductsPage12(FaultRule::answer(
                               "GET", kAheadPagesPath, 500, R"({"message":"down"})")));
                       }},
        // Every delivery from there on: the network layer sends a GET once
        // more by itself when its connection closes without an answer.
        AheadFaultCase{"Page12DroppedEveryDelivery",
                       [](auto&, auto& s) {
                           FaultRule rule = onProductsPage12(FaultRule::drop("GET", kAheadPagesPath));
                           rule.times = -1;
                           s.addFault(rule);
                       }},
        AheadFaultCase{"Page12NotJson",
                       [](auto&, auto& s) {
                           s.addFault(onProductsPage12(FaultRule::answer(
                               "GET", kAheadPagesPath, 200, R"({"data":{"items":[{"id":1},)")));
                       }},
        AheadFaultCase{"Page12RowNotAnObject",
                       [](auto&, auto& s) {
                           s.addFault(onProductsPage12(FaultRule::answer(
                               "GET", kAheadPagesPath, 200, R"({"data":{"items":[{"id":1},7]}})")));
                       }},
        // The write fails on the worker while later pages are in flight.
        AheadFaultCase{"RowOfPage12WithoutNotNullBarcode",
                       [](auto&, auto& s) {
                           s.tenant().masterTables["products"][1150].erase("barcode");
                       }},
        // The last page a count of 1,000 allows (with its spare pages) comes
        // full.
        AheadFaultCase{"MorePagesThanTheCountAllows",
                       [](auto&, auto& s) {
                           s.shapeCounters = [](Json counters) {
                               Json out = Json::object();
                               out["products"] = 1000;
                               for (const auto& item : counters.items())
                                   if (item.key() != "products") out[item.key()] = item.value();
                               return out;
                           };
                           s.tenant().seedProducts(1100);
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// The cloud holds fewer or more rows than its count said: the pages asked for
// past the end are dropped, the ones past the count read one by one. More
// rows than announced are taken (added at the cloud meanwhile); fewer fail
// the download and leave the master data whole.
struct AheadCountCase {
    const char* name;
    int announced;
    int served;
};

class LargeTableCountTest : public LargeTableDownloadTest,
                            public ::testing::WithParamInterface<AheadCountCase> {};

TEST_P(LargeTableCountTest, TakesMoreRowsAndRefusesFewer) {
    const AheadCountCase& c = GetParam();
    served("products").resize(std::size_t(c.served));
    const int announced = c.announced;
    server.shapeCounters = [announced](Json counters) {
        Json out = Json::object();
        out["products"] = announced;
        for (const auto& item : counters.items())
            if (item.key() != "products") out[item.key()] = item.value();
        return out;
    };
    if (c.served < c.announced) {
        EXPECT_THROW(full({QStringLiteral("products")}), FewerRowsThanAnnounced);
        expectUntouched();
    } else {
        const auto out = full({QStringLiteral("products")});
        int rows = 0;
        for (int n : out.pages) rows += n;
        EXPECT_EQ(rows, c.served);
        EXPECT_EQ(countOf(QStringLiteral("products")), qint64(c.served));
        EXPECT_TRUE(stagingTables().isEmpty());
    }
    EXPECT_TRUE(productPagesRequested().contains(c.served / 100 + 1));
}

INSTANTIATE_TEST_SUITE_P(Counts, LargeTableCountTest,
                         ::testing::Values(AheadCountCase{"FewerRowsThanAnnounced", 2050, 1530},
                                           AheadCountCase{"TableEmptiedAfterTheCount", 2050, 0},
                                           AheadCountCase{"MoreRowsThanAnnounced", 1200, 2050},
                                           AheadCountCase{"ExactlyFullPages", 2000, 2000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
