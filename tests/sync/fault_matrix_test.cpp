// The upload under faults: every upload endpoint refused, dropped once or
// always after the cloud stored the request, or answered after the client's
// time-out, and sync-runner killed at every request of a run; each followed
// by one clean run. Each case is measured against the fake's stored uploads:
// lost and duplicated documents and lines, and documents that must never go.
// The table is printed and written as JSON to the test's output folder:
// $TOVAN_TEST_OUTPUT_DIR, or "fault_matrix" beside the test program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "app/core/i18n/locale_settings.h"
#include "helper/json.h"
#include "helper/parse.h"
#include "support/test_helpers.h"
#include "sync/upload_fixture.h"

namespace upload {
namespace {

struct Endpoint {
    const char* name;
    const char* pattern;
    // A create or add-items stores anew on each delivery without de-duplication;
    // closes and submits are idempotent.
    bool stores;
};

const std::vector<Endpoint>& endpoints() {
    static const std::vector<Endpoint> list{
        {"session_create", "/mobile/session/create", true},
        {"session_close", "/mobile/session/close/{id}", false},
        {"cashier_order", "/mobile/cashier-invoice/create", true},
        {"cashier_return", "/mobile/cashier-return-invoice/create", true},
        {"purchase_invoice", "/mobile/purchase-invoice/create", true},
        {"purchase_return", "/mobile/purchase-return-invoice/create", true},
        {"sales_invoice", "/mobile/sales-invoice/create", true},
        {"quotation", "/mobile/offer-invoice/create", true},
        {"expense", "/mobile/expense/create", true},
        {"count_create", "/mobile/inventory-session/create", true},
        {"count_items", "/mobile/inventory-session/add-items/{id}", true},
        {"count_close", "/mobile/inventory-session/close/{id}", false},
        {"transfer_create", "/mobile/stock-transfer/create", true},
        {"transfer_items", "/mobile/stock-transfer/add-items/{id}", true},
        {"transfer_submit", "/mobile/stock-transfer/submit/{id}", false},
    };
    return list;
}

enum class Fault {
    status500,
    status422,
    dropOnce,
    dropAlways,
    delayPastTimeOut,
    killHeld,
    killAnswered
};

const char* faultName(Fault f) {
    switch (f) {
        case Fault::status500: return "500";
        case Fault::status422: return "422";
        case Fault::dropOnce: return "dropped_once";
        case Fault::dropAlways: return "dropped_always";
        case Fault::delayPastTimeOut: return "delay_past_timeout";
        case Fault::killHeld: return "kill_held_after_write";
        case Fault::killAnswered: return "kill_after_answer";
    }
    return "";
}

// The POST requests of one clean run of the fixture: 5 for the closed
// session, 2 for the open one, 2 purchases, sales invoice, quotation and
// expense, 4 for the count (150 lines in two batches), 3 for the transfer.
constexpr int kRunRequests = 19;

struct MatrixCase {
    Fault fault;
    int endpoint = -1;  // for the in-process faults
    int k = 0;          // for the kills: the k-th request of the run, from 1
    bool dedup = true;

    std::string name() const {
        std::string n = faultName(fault);
        n += endpoint >= 0 ? std::string("_") + endpoints()[endpoint].name
                           : "_k" + std::to_string(k);
        return n + (dedup ? "_dedup_on" : "_dedup_off");
    }
};

std::vector<MatrixCase> matrixCases() {
    std::vector<MatrixCase> cases;
    for (bool dedup : {true, false}) {
        for (Fault f : {Fault::status500, Fault::status422, Fault::dropOnce, Fault::dropAlways,
                        Fault::delayPastTimeOut}) {
            for (int e = 0; e < int(endpoints().size()); ++e) cases.push_back({f, e, 0, dedup});
        }
        for (Fault f : {Fault::killHeld, Fault::killAnswered}) {
            for (int k = 1; k <= kRunRequests; ++k) cases.push_back({f, -1, k, dedup});
        }
    }
    return cases;
}

struct Report {
    std::string name;
    int lostDocuments = 0;
    int lostLines = 0;
    int duplicatedDocuments = 0;
    int duplicatedLines = 0;
    int wronglySent = 0;
    int pendingAfterCleanRun = 0;

    Json toJson() const {
        return Json{{"case", name},
                    {"lost_documents", lostDocuments},
                    {"lost_lines", lostLines},
                    {"duplicated_documents", duplicatedDocuments},
                    {"duplicated_lines", duplicatedLines},
                    {"wrongly_sent", wronglySent},
                    {"pending_after_clean_run", pendingAfterCleanRun}};
    }
};

QString outputFolder() {
    const QString env = qEnvironmentVariable("TOVAN_TEST_OUTPUT_DIR");
    const QString base = env.isEmpty() ? QCoreApplication::applicationDirPath() : env;
    return QDir(base).filePath(QStringLiteral("fault_matrix"));
}

Report sumOf(const std::vector<Report>& reports) {
    Report sum{"total"};
    for (const Report& r : reports) {
        sum.lostDocuments += r.lostDocuments;
        sum.lostLines += r.lostLines;
        sum.duplicatedDocuments += r.duplicatedDocuments;
        sum.duplicatedLines += r.duplicatedLines;
        sum.wronglySent += r.wronglySent;
        sum.pendingAfterCleanRun += r.pendingAfterCleanRun;
    }
    return sum;
}

Report fromJson(const Json& row) {
    const auto count = [&row](const char* key) {
        return int(Parse::toIntOrZero(row.value(key, Json())));
    };
    Report r;
    r.name = row.value("case", std::string());
    r.lostDocuments = count("lost_documents");
    r.lostLines = count("lost_lines");
    r.duplicatedDocuments = count("duplicated_documents");
    r.duplicatedLines = count("duplicated_lines");
    r.wronglySent = count("wrongly_sent");
    r.pendingAfterCleanRun = count("pending_after_clean_run");
    return r;
}

std::optional<Json> readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    try {
        return parseJson(file.readAll());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool writeJson(const QString& path, const Json& value) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QByteArray::fromStdString(value.dump(2)));
    return file.commit();
}

// This process's part of the matrix: its test filter and, when GoogleTest
// shards the run, its shard.
QString partTag() {
    const QByteArray filter = QByteArray::fromStdString(GTEST_FLAG_GET(filter));
    QString tag = QString::fromLatin1(
        QCryptographicHash::hash(filter, QCryptographicHash::Sha1).toHex().left(12));
    bool indexOk = false;
    bool countOk = false;
    const int index = qEnvironmentVariableIntValue("GTEST_SHARD_INDEX", &indexOk);
    const int count = qEnvironmentVariableIntValue("GTEST_TOTAL_SHARDS", &countOk);
    if (indexOk && countOk && count > 1)
        tag += QStringLiteral("-shard-%1-of-%2").arg(index).arg(count);
    return tag;
}

// Collects the reports and writes them once the program's tests are done.
// The matrix runs in several processes (CTest's parts, GoogleTest's shards
// of them): each writes its cases to a file of its own, then, under a lock,
// joins every such file of the folder into report.json, a case that more
// than one file holds counted once with its latest result. The last process
// to end so writes every case and a total over all of them.
class ReportWriter : public ::testing::Environment {
public:
    static std::vector<Report>& reports() {
        static std::vector<Report> list;
        return list;
    }
    void TearDown() override {
        if (reports().empty()) return;
        std::string table = "\nFault matrix (" + std::to_string(reports().size()) + " cases)\n";
        char line[256];
        std::snprintf(line, sizeof line, "%-52s %5s %5s %5s %5s %5s %5s\n", "case", "lostD",
                      "lostL", "dupD", "dupL", "wrong", "pend");
        table += line;
        const auto print = [&](const Report& r) {
            std::snprintf(line, sizeof line, "%-52s %5d %5d %5d %5d %5d %5d\n", r.name.c_str(),
                          r.lostDocuments, r.lostLines, r.duplicatedDocuments, r.duplicatedLines,
                          r.wronglySent, r.pendingAfterCleanRun);
            table += line;
        };
        for (const Report& r : reports()) print(r);
        print(sumOf(reports()));
        std::fputs(table.c_str(), stdout);

        const QDir folder(outputFolder());
        QDir().mkpath(folder.path());
        Json own = Json::array();
        for (const Report& r : reports()) own.push_back(r.toJson());
        const QString part = QStringLiteral("report.part-%1.json").arg(partTag());
        if (!writeJson(folder.filePath(part), Json{{"cases", own}})) return;

        QLockFile lock(folder.filePath(QStringLiteral("report.lock")));
        lock.setStaleLockTime(60000);
        if (!lock.tryLock(60000)) return;
        // Oldest first, so that a case's latest result is the one kept.
        const QFileInfoList parts = folder.entryInfoList({QStringLiteral("report.part-*.json")},
                                                         QDir::Files, QDir::Time | QDir::Reversed);
        std::vector<Report> all;
        std::map<std::string, size_t> at;
        for (const QFileInfo& info : parts) {
            const std::optional<Json> read = readJson(info.filePath());
            if (!read || !read->is_object()) continue;
            const Json cases = read->value("cases", Json());
            if (!cases.is_array()) continue;
            for (const Json& row : cases) {
                if (!row.is_object()) continue;
                Report r = fromJson(row);
                const auto [it, added] = at.emplace(r.name, all.size());
                if (added) {
                    all.push_back(std::move(r));
                } else {
                    all[it->second] = std::move(r);
                }
            }
        }
        Json list = Json::array();
        for (const Report& r : all) list.push_back(r.toJson());
        const Json out{{"cases", list},
                       {"case_count", all.size()},
                       {"parts", parts.size()},
                       {"total", sumOf(all).toJson()}};
        const QString path = folder.filePath(QStringLiteral("report.json"));
        if (writeJson(path, out))
            std::printf("Fault matrix report (%lld cases): %s\n", qlonglong(all.size()),
                        qPrintable(path));
    }
};

[[maybe_unused]] ::testing::Environment* const kReportWriter =
    ::testing::AddGlobalTestEnvironment(new ReportWriter);

// One local kind that is sent, with its cloud kind and columns.
struct SentKind {
    const char* table;
    const char* cloudKind;
    const char* remoteColumn;
    const char* where;      // which rows must be in the cloud
    const char* closeWhen;  // rows whose close or submit must be there; empty: none
};

const std::vector<SentKind>& sentKinds() {
    static const std::vector<SentKind> kinds{
        {"sessions", "sessions", "remote_id", "1", "end_date IS NOT NULL"},
        {"cashier_invoices", "cashier_invoices", "remote_id", "1", ""},
        {"cashier_invoice_returns", "cashier_return_invoices", "remote_id", "1", ""},
        {"purchase_invoices", "purchase_invoices", "remoteId", "1", ""},
        {"purchase_return_invoices", "purchase_return_invoices", "remote_id", "1", ""},
        {"sales_invoices", "sales_invoices", "remoteId", "1", ""},
        {"offers_invoices", "offer_invoices", "remote_id", "1", ""},
        {"expense_invoices", "expenses", "remoteId", "1", ""},
        {"inventory_sessions", "inventory_sessions", "remote_id", "1", "end_date IS NOT NULL"},
        {"stock_transfers", "stock_transfers", "remote_id", "status = 'submitted'", "1"},
    };
    return kinds;
}

// Rows still waiting for the cloud, as the run sees them.
const char* const kPendingQueries[] = {
    "SELECT COUNT(*) AS n FROM sessions WHERE remote_id IS NULL OR remote_id = 0 OR "
    "(end_date IS NOT NULL AND (is_closed_uploaded IS NULL OR is_closed_uploaded = 0))",
    "SELECT COUNT(*) AS n FROM cashier_invoices WHERE remote_id IS NULL OR remote_id = 0",
    "SELECT COUNT(*) AS n FROM cashier_invoice_returns WHERE remote_id IS NULL OR remote_id = 0",
    "SELECT COUNT(*) AS n FROM purchase_invoices WHERE remoteId IS NULL OR remoteId = 0",
    "SELECT COUNT(*) AS n FROM purchase_return_invoices WHERE remote_id IS NULL OR remote_id = 0",
    "SELECT COUNT(*) AS n FROM sales_invoices WHERE remoteId IS NULL OR remoteId = 0",
    "SELECT COUNT(*) AS n FROM offers_invoices WHERE remote_id IS NULL OR remote_id = 0",
    "SELECT COUNT(*) AS n FROM expense_invoices WHERE remoteId IS NULL OR remoteId = 0",
    "SELECT COUNT(*) AS n FROM inventory_sessions WHERE remote_id IS NULL OR remote_id = 0 OR "
    "(end_date IS NOT NULL AND (is_closed_uploaded IS NULL OR is_closed_uploaded = 0))",
    "SELECT COUNT(*) AS n FROM inventory_session_items WHERE is_uploaded = 0",
    "SELECT COUNT(*) AS n FROM stock_transfers WHERE status = 'submitted' AND (remote_id IS NULL "
    "OR remote_id = 0 OR is_submitted_uploaded IS NULL OR is_submitted_uploaded = 0)",
    "SELECT COUNT(*) AS n FROM stock_transfer_items i JOIN stock_transfers t ON "
    "t.id = i.stock_transfer_id WHERE t.status = 'submitted' AND i.is_uploaded = 0",
};

// Runs the event loop until the condition holds. The fake serves the child
// from this loop, so a polling sleep would slow every request of the child;
// the wait wakes at each event and at a short timer instead.
template <typename Cond>
bool spinUntil(Cond cond, int timeoutMs = 60000) {
    return test::waitUntil(std::move(cond), timeoutMs);
}

class FaultMatrixBase : public test::CloudTest {
protected:
    virtual bool dedup() const { return true; }
    // The matrix's time-out cases count on the short inactivity limit.
    virtual DioClient::Options clientOptions() const { return fastOptions(); }

    void SetUp() override {
        CloudTest::SetUp();
        test::useLocale(AppLocale::en);
        enrolDevice();
        config->snapshot.deviceId = QStringLiteral("7");
        server.setDedupByCode(dedup());
        Clock::fix(test::local(2025, 3, 5, 10));
        // Where sync-runner finds the program's settings and database.
        const QString settings = dir.file(QStringLiteral("config/Tovan Cashier"));
        const QString data = dir.file(QStringLiteral("data/Tovan Cashier"));
        ASSERT_TRUE(QDir().mkpath(settings) && QDir().mkpath(data));
        QFile ini(QDir(settings).filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[cloud]\napi_base_url=" + server.baseUrl().toUtf8() + "\n");
        ini.close();
        db = test::await(
            AppDatabase::openAt(QDir(data).filePath(QStringLiteral("app_database.db"))));
        getIt().replaceInstance(db);
        configRepository = std::make_shared<ConfigRepository>(db);
        test::await(configRepository->init());
        ConfigModel::Changes device;
        device.subdomain = config->snapshot.subdomain;
        device.deviceToken = config->snapshot.deviceToken;
        device.deviceId = QStringLiteral("7");
        device.userLoggedInId = 9;
        test::await(configRepository->update(device));
        client = std::make_shared<DioClient>(clientOptions());
        repository =
            std::make_shared<SyncRepository>(repositoryServices(db, client, configRepository));
        docs = std::make_unique<Documents>(db);
        buildFixture();
    }
    void TearDown() override {
        docs.reset();
        repository.reset();
        configRepository.reset();
        CloudTest::TearDown();
    }

    void buildFixture() {
        docs->addPeople();
        const qint64 closed = docs->session(true);
        docs->order(closed, "1");
        docs->order(closed, "2");
        docs->cashierReturn(closed, "CI-7-1");
        const qint64 open = docs->session(false);
        docs->order(open, "3");
        docs->purchaseInvoice("SUP-1");
        docs->purchaseReturn("SUP-1");
        docs->salesInvoice("41");
        docs->quotation("Q-1");
        docs->expense();
        const qint64 count = test::await(docs->s.counts->startNewSession(1, 9));
        // 150 lines in one statement: the fixture is built for every case.
        test::await(db->execute(
            QStringLiteral("INSERT INTO inventory_session_items (inventory_session_id, "
                           "product_variable_id, old_quantity, new_quantity, difference, "
                           "is_uploaded) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 "
                           "FROM n WHERE i < 149) SELECT ?, 1000 + i, 8, 10, 2, 0 FROM n"),
            {count}));
        docs->closeCount(count);
        docs->transfer(3, true);
        draftTransfer = docs->transfer(2, false);
        salesReturn = docs->salesReturn(open);
    }

    void sql(const char* statement) { test::await(db->execute(QString::fromLatin1(statement))); }

    // The clean run after a fault is not about time-outs: on a loaded
    // machine it waits as long as the program's own client would.
    void usePatientClient() {
        client = std::make_shared<DioClient>(patientOptions());
        repository =
            std::make_shared<SyncRepository>(repositoryServices(db, client, configRepository));
    }
    void runInProcess() {
        auto guard = gate.tryEnter();
        ASSERT_TRUE(guard.has_value());
        test::await(repository->uploadCasherData(*guard, {}));
    }

    QProcessEnvironment runnerEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
        // No keystore: the token stays where the test wrote it.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=/nonexistent"));
        return env;
    }
    // Starts `sync-runner upload` on the case's database.
    void runRunner(QProcess& process) {
        process.setProcessEnvironment(runnerEnvironment());
        process.setProgram(QStringLiteral(TOVAN_SYNC_RUNNER));
        process.setArguments({QStringLiteral("upload")});
        process.start();
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    bool waitFinished(QProcess& process) {
        return spinUntil([&] { return process.state() == QProcess::NotRunning; });
    }

    void applyFault(const MatrixCase& c) {
        const Endpoint& e = endpoints()[c.endpoint];
        const QString path = QString::fromLatin1(e.pattern);
        switch (c.fault) {
            case Fault::status500:
                server.addFault(FaultRule::answer("POST", path, 500, R"({"message":"Server"})"));
                break;
            case Fault::status422:
                server.addFault(FaultRule::answer("POST", path, 422, R"({"message":"Rejected"})"));
                break;
            case Fault::dropOnce: server.addFault(FaultRule::drop("POST", path, 1)); break;
            case Fault::dropAlways: server.addFault(FaultRule::drop("POST", path)); break;
            case Fault::delayPastTimeOut:
                // The handler runs and stores; the answer comes after the
                // client's 400 ms inactivity time-out.
                server.addFault(FaultRule::delay("POST", path, 700));
                break;
            default: break;
        }
    }

    void killRun(const MatrixCase& c) {
        QProcess process;
        int received = 0;
        int answered = 0;
        if (c.fault == Fault::killHeld) {
            FaultRule hold = FaultRule::never("POST", QStringLiteral("*"), 1);
            hold.runHandler = true;
            hold.skip = c.k - 1;
            server.addFault(hold);
        }
        const auto onReceived = QObject::connect(
            &server, &fake_cloud::FakeCloudServer::requestReceived,
            [&](const QByteArray& method, const QString&) { received += method == "POST"; });
        const auto onAnswered =
            QObject::connect(&server, &fake_cloud::FakeCloudServer::answerSent,
                             [&](const QByteArray& method, const QString&, int) {
                                 if (method != "POST") return;
                                 if (++answered == c.k && c.fault == Fault::killAnswered)
                                     process.kill();
                             });
        runRunner(process);
        if (c.fault == Fault::killHeld) {
            // The handler has stored the request once control is back here.
            EXPECT_TRUE(spinUntil(
                [&] { return received >= c.k || process.state() == QProcess::NotRunning; }));
            process.kill();
        }
        EXPECT_TRUE(waitFinished(process));
        QObject::disconnect(onReceived);
        QObject::disconnect(onAnswered);
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << "k = " << c.k;
        server.clearFaults();
    }

    Report measure(const std::string& name) {
        Report r{name};
        const auto& uploads = server.uploads();
        auto copiesOf = [&](const char* kind) -> const std::vector<fake_cloud::StoredUpload>& {
            static const std::vector<fake_cloud::StoredUpload> none;
            const auto it = uploads.find(QString::fromLatin1(kind));
            return it == uploads.end() ? none : it->second;
        };
        for (const SentKind& k : sentKinds()) {
            const auto& copies = copiesOf(k.cloudKind);
            std::map<QString, int> perCode;
            for (const auto& copy : copies) ++perCode[copy.code];
            for (const auto& [code, n] : perCode) r.duplicatedDocuments += n - 1;
            const Rows rows = test::await(
                db->query(QStringLiteral("SELECT *, (%1) AS must_close FROM %2 WHERE %3")
                              .arg(QString::fromLatin1(*k.closeWhen ? k.closeWhen : "0"),
                                   QString::fromLatin1(k.table), QString::fromLatin1(k.where))));
            for (const Json& row : rows) {
                const QString code = row["code"].get<QString>();
                const qint64 remoteId = Parse::toIntOrZero(row[k.remoteColumn]);
                const fake_cloud::StoredUpload* copy = nullptr;
                for (const auto& c : copies) {
                    if (c.code == code && c.id == remoteId) copy = &c;
                }
                if (code.isEmpty() || !copy || (row["must_close"] == 1 && !copy->close)) {
                    ++r.lostDocuments;
                    continue;
                }
                if (QLatin1String(k.table) == QLatin1String("inventory_sessions"))
                    countLines(r, *copy, "inventory_session_items", "inventory_session_id",
                               "new_quantity", row["id"].get<qint64>());
                if (QLatin1String(k.table) == QLatin1String("stock_transfers"))
                    countLines(r, *copy, "stock_transfer_items", "stock_transfer_id", "quantity",
                               row["id"].get<qint64>());
            }
        }
        // Never to go: the sales return and the draft transfer.
        std::set<QString> never{
            docs->row("sales_return_invoices", salesReturn)["code"].get<QString>(),
            docs->row("stock_transfers", draftTransfer)["code"].get<QString>()};
        for (const auto& [kind, copies] : uploads) {
            for (const auto& copy : copies) r.wronglySent += never.count(copy.code) ? 1 : 0;
        }
        for (const auto& request : server.requests()) {
            if (request.path.contains(QLatin1String("sales-return"))) ++r.wronglySent;
        }
        for (const char* sql : kPendingQueries) {
            r.pendingAfterCleanRun +=
                int(test::await(db->query(QString::fromLatin1(sql))).front()["n"].get<qint64>());
        }
        return r;
    }

    // Local lines missing from the document's cloud copy (or there with
    // another quantity), and lines the copy holds more than once.
    void countLines(Report& r, const fake_cloud::StoredUpload& copy, const char* table,
                    const char* parent, const char* quantity, qint64 id) {
        std::map<qint64, std::vector<Json>> cloud;
        for (const Json& line : copy.lines)
            cloud[Parse::toIntOrZero(line["product_variable_id"])].push_back(line[quantity]);
        for (const auto& [variable, lines] : cloud) r.duplicatedLines += int(lines.size()) - 1;
        const Rows local =
            test::await(db->query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                                      .arg(QString::fromLatin1(table), QString::fromLatin1(parent)),
                                  {id}));
        for (const Json& line : local) {
            const auto it = cloud.find(line["product_variable_id"].get<qint64>());
            const bool there = it != cloud.end() && Parse::toNumOrZero(it->second.back()) ==
                                                        Parse::toNumOrZero(line[quantity]);
            r.lostLines += there ? 0 : 1;
        }
    }

    std::shared_ptr<Database> db;
    std::shared_ptr<ConfigRepository> configRepository;
    std::shared_ptr<DioClient> client;
    std::shared_ptr<SyncRepository> repository;
    std::unique_ptr<Documents> docs;
    UploadGate gate;
    qint64 draftTransfer = 0;
    qint64 salesReturn = 0;
    test::TempDir dir;
};

class FaultMatrixTest : public FaultMatrixBase, public ::testing::WithParamInterface<MatrixCase> {
protected:
    bool dedup() const override { return GetParam().dedup; }
};

TEST_P(FaultMatrixTest, LosesNothingAndSendsNothingItMustNot) {
    const MatrixCase& c = GetParam();
    if (c.endpoint >= 0) {
        applyFault(c);
        runInProcess();
        server.clearFaults();
        usePatientClient();
        runInProcess();
    } else {
        killRun(c);
        QProcess restarted;
        runRunner(restarted);
        ASSERT_TRUE(waitFinished(restarted));
        EXPECT_EQ(restarted.exitCode(), 0) << restarted.readAllStandardOutput().toStdString()
                                           << restarted.readAllStandardError().toStdString();
    }

    const Report r = measure(c.name());
    ReportWriter::reports().push_back(r);

    EXPECT_EQ(r.lostDocuments, 0);
    EXPECT_EQ(r.lostLines, 0);
    EXPECT_EQ(r.wronglySent, 0);
    EXPECT_EQ(r.pendingAfterCleanRun, 0);
    if (c.dedup) {
        EXPECT_EQ(r.duplicatedDocuments, 0);
        EXPECT_EQ(r.duplicatedLines, 0);
    }
    // The re-sent delivery of a dropped answer shows when nothing de-duplicates.
    if (!c.dedup && c.fault == Fault::dropOnce && endpoints()[c.endpoint].stores) {
        EXPECT_GE(r.duplicatedDocuments + r.duplicatedLines, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultMatrixTest, ::testing::ValuesIn(matrixCases()),
                         [](const auto& info) { return info.param.name(); });

// The kill cases count on the run's number of requests.
// Its progress counts each of those requests in its total, from the start.
TEST_F(FaultMatrixBase, CleanRunSendsTheFixtureInItsRequests) {
    std::vector<std::pair<int, int>> progress;
    {
        auto guard = gate.tryEnter();
        ASSERT_TRUE(guard.has_value());
        const SyncRepository::OnUploadProgress onProgress = [&progress](int done, int total) {
            progress.emplace_back(done, total);
        };
        EXPECT_TRUE(test::await(repository->uploadCasherData(*guard, onProgress)).isEmpty());
    }
    int posts = 0;
    for (const auto& request : server.requests()) posts += request.method == "POST";
    EXPECT_EQ(posts, kRunRequests);
    ASSERT_EQ(progress.size(), std::size_t(kRunRequests));
    for (std::size_t i = 0; i < progress.size(); ++i)
        EXPECT_EQ(progress[i], std::make_pair(int(i) + 1, kRunRequests));
    const Report r = measure("clean");
    EXPECT_EQ(r.lostDocuments + r.lostLines + r.wronglySent + r.pendingAfterCleanRun, 0);
}

// The measure itself sees what it counts.
TEST_F(FaultMatrixBase, MeasureSeesWrongIdsChangedLinesAndPendingRows) {
    runInProcess();
    sql("UPDATE cashier_invoices SET remote_id = 99999 WHERE id = 1");
    sql("UPDATE inventory_session_items SET new_quantity = 4 WHERE id IN (1, 2)");
    sql("UPDATE stock_transfer_items SET is_uploaded = 0 WHERE id = 1");

    const Report r = measure("broken");

    EXPECT_EQ(r.lostDocuments, 1);
    EXPECT_EQ(r.lostLines, 2);
    EXPECT_EQ(r.pendingAfterCleanRun, 1);
    EXPECT_EQ(r.duplicatedDocuments + r.duplicatedLines + r.wronglySent, 0);
}

// ---- Outside the per-endpoint table --------------------------------------

class ReaderDuringUploadTest : public FaultMatrixBase {
protected:
    // Nothing de-duplicates: a document sent twice shows as two copies.
    bool dedup() const override { return false; }
    // Not a time-out case: an answer held back by a busy machine must not be
    // taken for a lost one, which would send its document again.
    DioClient::Options clientOptions() const override { return patientOptions(); }
};

// Another program (the sqlite3 shell here, as a backup tool would) reads the
// file while the run writes the cloud's ids: the writes wait for its lock
// instead of failing, so no accepted document is sent again.
TEST_F(ReaderDuringUploadTest, AReaderHoldingTheFileSendsNothingTwice) {
    const QString shellPath = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    ASSERT_FALSE(shellPath.isEmpty()) << "the sqlite3 shell is installed by scripts/setup.sh";
    const QString marker = db->path() + QStringLiteral(".reading");
    QProcess shell;
    shell.start(shellPath, {db->path()});
    ASSERT_TRUE(shell.waitForStarted());
    shell.write(QStringLiteral("BEGIN;\nSELECT count(*) FROM cashier_invoices;\n"
                               ".system touch '%1'\n.system sleep 1.5\nCOMMIT;\n.quit\n")
                    .arg(marker)
                    .toUtf8());
    shell.closeWriteChannel();
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(marker); }, 10000));

    auto guard = gate.tryEnter();
    ASSERT_TRUE(guard.has_value());
    const QList<SyncFailure> failures = test::await(repository->uploadCasherData(*guard, {}));
    guard.reset();
    EXPECT_TRUE(failures.isEmpty()) << failures.front().error.toStdString();
    ASSERT_TRUE(spinUntil([&] { return shell.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    runInProcess();

    const Report r = measure("reader_holding_the_file_dedup_off");
    ReportWriter::reports().push_back(r);
    EXPECT_EQ(r.lostDocuments + r.lostLines + r.wronglySent + r.pendingAfterCleanRun, 0);
    EXPECT_EQ(r.duplicatedDocuments, 0);
    EXPECT_EQ(r.duplicatedLines, 0);
}

// A cloud that takes requests and never answers: the run ends after its
// first request's time-out with one failure for all that is left, instead of
// waiting out a time-out per document; the next run sends everything.
TEST_F(FaultMatrixBase, HangingCloudEndsTheRunAtItsFirstRequest) {
    server.addFault(FaultRule::never("POST", QStringLiteral("*")));
    auto guard = gate.tryEnter();
    ASSERT_TRUE(guard.has_value());
    const QList<SyncFailure> failures = test::await(repository->uploadCasherData(*guard, {}));
    guard.reset();

    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].kind, t.salesSessions);
    EXPECT_FALSE(failures[0].reference.isEmpty());
    EXPECT_EQ(failures[0].error, t.cloudUnreachable);
    int posts = 0;
    for (const auto& request : server.requests()) posts += request.method == "POST";
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(server.uploads().empty());

    server.clearFaults();
    usePatientClient();
    runInProcess();
    const Report r = measure("hanging_cloud");
    ReportWriter::reports().push_back(r);
    EXPECT_EQ(r.lostDocuments + r.lostLines + r.wronglySent + r.pendingAfterCleanRun, 0);
    EXPECT_EQ(r.duplicatedDocuments + r.duplicatedLines, 0);
}

// Each process of the matrix (a CTest part, a shard of one) adds its cases
// to the report: whatever order they end in, and with a part run again, the
// report holds every case once and a total over all of them.
TEST(FaultMatrixReport, HoldsTheCasesOfEveryShardOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<Report> kept = ReportWriter::reports();
    const auto keep = [](const char* name) {
        return std::make_pair(qEnvironmentVariableIsSet(name), qgetenv(name));
    };
    const auto output = keep("TOVAN_TEST_OUTPUT_DIR");
    const auto index = keep("GTEST_SHARD_INDEX");
    const auto total = keep("GTEST_TOTAL_SHARDS");
    qputenv("TOVAN_TEST_OUTPUT_DIR", dir.path().toUtf8());
    qputenv("GTEST_TOTAL_SHARDS", "3");
    for (int shard : {1, 0, 2, 0}) {
        qputenv("GTEST_SHARD_INDEX", QByteArray::number(shard));
        const std::string name = "case_" + std::to_string(shard);
        ReportWriter::reports() = {Report{name + "_a", 1, 2}, Report{name + "_b", 0, 0, 1}};
        ReportWriter().TearDown();
    }
    ReportWriter::reports() = kept;
    for (const auto& [name, value] : {std::make_pair("TOVAN_TEST_OUTPUT_DIR", output),
                                      std::make_pair("GTEST_SHARD_INDEX", index),
                                      std::make_pair("GTEST_TOTAL_SHARDS", total)}) {
        if (value.first) {
            qputenv(name, value.second);
        } else {
            qunsetenv(name);
        }
    }

    QFile file(QDir(dir.path()).filePath(QStringLiteral("fault_matrix/report.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json report = parseJson(file.readAll());
    ASSERT_TRUE(report["cases"].is_array());
    std::set<std::string> names;
    for (const Json& row : report["cases"]) names.insert(row["case"].get<std::string>());
    EXPECT_EQ(names, (std::set<std::string>{"case_0_a", "case_0_b", "case_1_a", "case_1_b",
                                            "case_2_a", "case_2_b"}));
    EXPECT_EQ(report["cases"].size(), 6u);
    EXPECT_EQ(report["total"]["lost_documents"], 3);
    EXPECT_EQ(report["total"]["lost_lines"], 6);
    EXPECT_EQ(report["total"]["duplicated_documents"], 3);
}

}  // namespace
}  // namespace upload
