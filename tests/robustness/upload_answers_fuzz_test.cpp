/*
 * Fills a fresh database with documents of several kinds, uploads them to a local server that
 * answers at random, and then reads the tables to see what the answers left behind. One generator
 * per round feeds the server's script, while the fixture points the app at that server and clears
 * global state afterwards. Ids written and failures returned are added up over the rounds, so that
 * the closing checks can tell whether both outcomes occurred.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/data/api/device_config_source.h"
#include "app/data/database/app_database.h"
#include "app/service_registry.h"
#include "app/services/sync/upload_gate.h"
#include "cloud_client_setup.h"
#include "fuzz.h"
#include "support/log_capture.h"
#include "support/raw_http_server.h"
#include "support/test_helpers.h"
#include "sync/upload_documents.h"

// The upload run against a loopback peer whose every answer is random: ids
// of any type and sign, statuses, broken bodies, hang-ups. The run always
// ends; a row gets a cloud id only from a positive integer, and a failed
// expense always carries its error text.

namespace {

using namespace std::chrono_literals;
using test::RawAnswer;

// Draws a status, then the data, then the way it is sent, so a damaged body can come with a
// success status and a good id with a failing one. Some draws leave the prepared data aside: the
// raw bytes, the hang-up and the JSON-like text do not use it.
RawAnswer randomUploadAnswer(fuzz::Gen& gen) {
    // Repeats are weights: six of the ten entries are 2xx, which keeps the success path in reach.
    static const std::vector<int> statuses = {200, 200, 201, 201, 201, 204, 400, 404, 422, 500};
    const int status = gen.pick(statuses);
    Json data;
    switch (gen.range(0, 5)) {
        case 0: data = Json{{"id", gen.scalar()}}; break;
        case 1: data = Json{{"id", gen.range(-5, 50)}, {"remote_id", gen.scalar()}}; break;
        case 2: data = gen.value(3); break;
        case 3: data = fuzz::hostile(gen); break;
        default: data = Json{{"id", gen.range(1, 1000)}}; break;
    }
    switch (gen.range(0, 9)) {
        case 0: return RawAnswer::http(status, "application/json", gen.bytes(200));
        case 1: {
            RawAnswer hangUp;
            hangUp.closeAfter = true;
            return hangUp;
        }
        case 2:
            return RawAnswer::http(status, "application/json",
                                   QByteArray::fromStdString(gen.jsonishText(200)));
        default: {
            Json body{{"data", data}};
            if (gen.chance(30)) body["message"] = gen.nastyString();
            return RawAnswer::http(status, "application/json",
                                   QByteArray::fromStdString(dumpJson(body)));
        }
    }
}

class UploadAnswersFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server.start(), 0);
        fuzz::useCloudAt(server.baseUrl(), QStringLiteral("7"));
        Clock::fix(test::local(2025, 3, 5, 10));
    }
    void TearDown() override {
        DioClient::resetTransport();
        getIt().reset();
        setAppInfo(std::nullopt);
    }

    test::RawHttpServer server{{}};
};

TEST_F(UploadAnswersFuzz, RunEndsAndWritesOnlyPositiveIds) {
    const std::uint64_t seed = 16;
    DioClient::Options options;
    // Hang-ups are among the answers, so waits are cut to fractions of a second; otherwise a
    // silent one could hold up the 40 rounds for long.
    options.inactivityTimeout = 150ms;
    options.requestDeadline = 300ms;
    options.probeTimeout = 80ms;
    auto client = std::make_shared<DioClient>(options);
    test::LogCapture quiet;
    int written = 0;
    int failed = 0;
    fuzz::run("upload.answers", seed, 40, [&](fuzz::Gen& gen, int i) {
        const std::string where = fuzz::where("upload.answers", seed, i);
        test::TempDir dir;
        auto db = test::await(AppDatabase::openAt(dir.file(QStringLiteral("app_database.db"))));
        upload::Documents docs(db);
        docs.addPeople();
        const qint64 session = docs.session(true);
        docs.order(session, "1");
        // The returns name an earlier document, CI-7-1 here and SUP-1 below, so they come after
        // the order and the purchase.
        docs.cashierReturn(session, "CI-7-1");
        docs.purchaseInvoice("SUP-1");
        docs.purchaseReturn("SUP-1");
        docs.salesInvoice("41");
        docs.quotation("Q-1");
        docs.expense();
        docs.inventoryCount(3, true);
        docs.transfer(2, true);
        // Each request its own answer, drawn in request order.
        auto answers = std::make_shared<fuzz::Gen>(gen.next());
        // The server keeps this script after the round ends, until the next one replaces it, hence
        // the shared generator captured by value. HEAD gets a plain 200 and uses up no draw.
        server.setScript([answers](const QByteArray& method, const QByteArray&) {
            return method == "HEAD" ? RawAnswer::http(200, {}, {}) : randomUploadAnswer(*answers);
        });
        SyncRepository repository(upload::repositoryServices(db, client, nullptr));
        UploadGate gate;
        auto guard = gate.tryEnter();

        QList<SyncFailure> failures;
        try {
            // Documents that fail come back in the list; an exception from the run itself counts
            // as a test failure.
            failures = test::await(repository.uploadCasherData(*guard, {}));
        } catch (const std::exception& e) {
            ADD_FAILURE() << where << ": the run failed as a whole: " << e.what();
        }

        for (const SyncFailure& f : failures) {
            EXPECT_FALSE(f.kind.isEmpty()) << where;
            EXPECT_FALSE(f.error.isEmpty()) << where;
        }
        failed += int(failures.size());
        for (const auto& [table, column] : std::vector<std::pair<const char*, const char*>>{
                 {"sessions", "remote_id"},
                 {"cashier_invoices", "remote_id"},
                 {"cashier_invoice_returns", "remote_id"},
                 {"purchase_invoices", "remoteId"},
                 {"purchase_return_invoices", "remote_id"},
                 {"sales_invoices", "remoteId"},
                 {"offers_invoices", "remote_id"},
                 {"expense_invoices", "remoteId"},
                 {"inventory_sessions", "remote_id"},
                 {"stock_transfers", "remote_id"}}) {
            const QString c = QString::fromLatin1(column);
            const QString t = QString::fromLatin1(table);
            // SQLite can hold other types than a column declares, so the sign alone is not enough:
            // text such as 'abc' is not below 0, but its type gives it away. Zero and null pass
            // both tests.
            EXPECT_EQ(docs.count(t, c + QStringLiteral(" < 0 OR typeof(") + c +
                                        QStringLiteral(") NOT IN ('integer', 'null')")),
                      0)
                << where << " " << table;
            written += int(docs.count(t, c + QStringLiteral(" > 0")));
        }
        EXPECT_EQ(docs.count("expense_invoices",
                             "(remoteId IS NULL OR remoteId = 0) AND sync_error IS NULL"),
                  0)
            << where;
    });
    // Both outcomes are reached.
    EXPECT_GT(written, 10);
    EXPECT_GT(failed, 10);
}

}  // namespace
