/*
 * Sends support requests with a copy of the database to a fake cloud server, then checks what
 * arrived and what is left on disk. SetUp points TMPDIR at a private folder and fills the database
 * with a known token and password value. The repository then copies the file, strips it and
 * uploads it, and leftovers() tells whether the copy is still there. The first test also opens the
 * received bytes as a database, while the others cover a refused request and the health check that
 * runs before the copy.
 */
#include "app/repository/data_support_repository.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "app/data/api/exceptions.h"
#include "app/data/database/database_health.h"
#include "app/services/api/data_support_api_service.h"
#include "repository_fixture.h"
#include "support/log_capture.h"

namespace {

using fake_cloud::FaultRule;

// Both values are long and distinctive, so a plain search through the uploaded bytes cannot hit
// them by chance.
const QString kToken = QStringLiteral("secret-device-token-0042");
const QString kDigest =
    QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

class DataSupportRepositoryTest : public test::RepositoryTest {
protected:
    void SetUp() override {
        RepositoryTest::SetUp();
        // Copies go below TMPDIR; a folder of the test's own shows leftovers.
        previousTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        enrolDevice();

        ConfigRepository local(db);
        test::await(local.init());
        // The token has to be in the database before anything is sent, or not finding it in the
        // copy would prove nothing. The same goes for the password value of the two employees.
        test::await(local.update({.deviceToken = kToken}));
        for (int id = 1; id <= 2; ++id) {
            sql(QStringLiteral("INSERT INTO employees (id, name, email, password, job_employee_id) "
                               "VALUES (?, ?, ?, ?, 1)"),
                {id, "e" + std::to_string(id), "e@x.test", kDigest});
        }
        repo = std::make_shared<DataSupportRepository>(
            std::make_shared<DataSupportApiService>(std::make_shared<DioClient>()), db);
    }
    void TearDown() override {
        qputenv("TMPDIR", previousTmp_);
        RepositoryTest::TearDown();
    }
    QStringList leftovers() const {
        // Hidden entries are listed too, so a copy or side file whose name starts with a dot is
        // not missed.
        return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    test::TempDir tmp;
    std::shared_ptr<DataSupportRepository> repo;

private:
    QByteArray previousTmp_;
};

TEST_F(DataSupportRepositoryTest, SendsAScrubbedCopyAndRemovesIt) {
    std::vector<std::pair<qint64, qint64>> progress;
    bool copyWhileSending = false;
    test::await(
        repo->submitSupportRequest(QStringLiteral("  hi  "), [&](qint64 sent, qint64 total) {
            progress.emplace_back(sent, total);
            // The callback runs during the upload, when the copy must still exist. Once a call has
            // seen a file the flag stays true, whatever later calls find.
            copyWhileSending = copyWhileSending || !leftovers().isEmpty();
        }));
    EXPECT_TRUE(copyWhileSending);

    const auto sent =
        server.requestsTo("POST", QStringLiteral("/mobile/data-support-request/create"));
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].parts.size(), 2u);
    EXPECT_EQ(sent[0].parts[0].name, QStringLiteral("notes"));
    // The blanks around the given text are trimmed before sending.
    EXPECT_EQ(sent[0].parts[0].bytes, "hi");
    const fake_cloud::Part& file = sent[0].parts[1];
    EXPECT_EQ(file.name, QStringLiteral("file"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^app_database_[0-9]{13}\\.db$"))
                    .match(file.fileName)
                    .hasMatch())
        << file.fileName.toStdString();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_GT(progress.back().second, 0);

    // SQLite can leave old values in unused parts of its pages after an update, so NULL in the
    // column is not proof enough. The raw bytes are searched as well as the rows.
    EXPECT_FALSE(file.bytes.contains(kToken.toUtf8()));
    EXPECT_FALSE(file.bytes.contains(kDigest.toUtf8()));
    const QString received = dir.file(QStringLiteral("received.db"));
    QFile out(received);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file.bytes);
    out.close();
    SQLite::Database copy(received.toStdString(), SQLite::OPEN_READONLY);
    EXPECT_TRUE(copy.execAndGet("SELECT device_token FROM config").isNull());
    EXPECT_EQ(copy.execAndGet("SELECT count(*) FROM employees WHERE password <> ''").getInt(), 0);
    // Stripping blanks the passwords but keeps the rows: both employees are still there.
    EXPECT_EQ(copy.execAndGet("SELECT count(*) FROM employees").getInt(), 2);

    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

TEST_F(DataSupportRepositoryTest, ARefusalPassesOnAndLeavesNoCopy) {
    // The request reaches the server and is answered with an error, whose message becomes the text
    // of the failure. The copy has to go on this path too.
    server.addFault(FaultRule::answer("POST", QStringLiteral("/mobile/data-support-request/create"),
                                      422, R"({"message":"Too big"})"));
    EXPECT_EQ(test::failureText(repo->submitSupportRequest(QStringLiteral("   "))),
              QStringLiteral("Too big"));
    const auto sent =
        server.requestsTo("POST", QStringLiteral("/mobile/data-support-request/create"));
    ASSERT_EQ(sent.size(), 1u);
    // Three blanks trim to nothing, and the part is then left out rather than sent without
    // content.
    EXPECT_EQ(sent[0].part(QStringLiteral("notes")), nullptr);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

// The file is checked before its copy is made, on the check's own
// connection, and the copy still goes when the check is done.
TEST_F(DataSupportRepositoryTest, TheFileIsCheckedBeforeItsCopyIsMade) {
    auto health = std::make_shared<DatabaseHealth>(db->path());
    repo = std::make_shared<DataSupportRepository>(
        std::make_shared<DataSupportApiService>(std::make_shared<DioClient>()), db, health);
    test::LogCapture log;
    bool checkedBeforeSending = false;
    test::await(repo->submitSupportRequest(QStringLiteral("x"), [&](qint64, qint64) {
        // The report is read during the upload, so a result seen here was there before the request
        // had finished. The flag keeps the first positive answer.
        checkedBeforeSending = checkedBeforeSending ||
                               health->lastReport().outcome == DatabaseCheckReport::Outcome::whole;
    }));

    EXPECT_TRUE(checkedBeforeSending);
    // Exactly one line: the check must run once for a request, not again for the copy.
    EXPECT_EQ(log.count(QStringLiteral("DatabaseHealth: Database check (before a support backup): "
                                       "the file is whole")),
              1)
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(server.requestsTo("POST", QStringLiteral("/mobile/data-support-request/create")).size(),
              1u);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

}  // namespace
