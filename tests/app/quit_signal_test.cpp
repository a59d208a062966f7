// The signals that ask a run to end (TERM from a shutdown or `kill`, INT from
// Ctrl+C, HUP from a closed terminal) end the program and sync-runner as a
// close does: each is a real child process busy with the fake cloud, which
// never answers, when the signal comes; it must exit normally, its run
// marker gone and its lock free, so the next start is a clean one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>

#include "app/startup.h"
#include "fake_cloud/fake_cloud_server.h"
#include "support/test_helpers.h"

namespace {

enum class QuitChild { program, syncRunner };

struct QuitSignalCase {
    const char* name;
    QuitChild child;
    int signalNumber;
};

class QuitSignalTest : public ::testing::TestWithParam<QuitSignalCase> {
protected:
    void SetUp() override {
        ASSERT_NE(server.start(), 0);
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("config/Tovan Cashier")));
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("data")));
        QFile ini(home.file(QStringLiteral("config/Tovan Cashier/settings.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[cloud]\napi_base_url=" + server.baseUrl().toUtf8() +
                  "\npassword_digest_key=" + server.tenant().digestKey + "\n");
        ini.close();
        // The run stays busy with a call the cloud never answers.
        server.addFault(fake_cloud::FaultRule::never("", QStringLiteral("*")));
    }
    void TearDown() override {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
    }

    QString folder() const { return home.file(QStringLiteral("data/Tovan Cashier")); }
    QString marker() const { return QDir(folder()).filePath(QString::fromLatin1(RunMarker::kFileName)); }
    QString lock() const { return QDir(folder()).filePath(QString::fromLatin1(InstanceLock::kFileName)); }

    void start(QuitChild which) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.file(QStringLiteral("cache")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // No keystore: nothing of the test run reaches the user's.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        if (which == QuitChild::syncRunner && env.contains(QStringLiteral("ASAN_OPTIONS"))) {
            // The runner is stopped while its enrol waits on a cloud that never
            // answers: that request's suspended frame is still held when the
            // process ends, which the leak check would report as the exit code.
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        }
        child.setProcessEnvironment(env);
        if (which == QuitChild::program) {
            child.start(QStringLiteral(TOVAN_PROGRAM), {});
        } else {
            child.start(QStringLiteral(TOVAN_SYNC_RUNNER),
                        {QStringLiteral("enrol"), server.tenant().activityCode});
        }
        ASSERT_TRUE(child.waitForStarted(10000));
    }

    fake_cloud::FakeCloudServer server;
    test::TempDir home;
    QProcess child;
};

TEST_P(QuitSignalTest, EndsTheRunAsACloseDoes) {
    const QuitSignalCase& c = GetParam();
    bool asked = false;
    QObject::connect(&server, &fake_cloud::FakeCloudServer::requestReceived,
                     [&asked](const QByteArray&, const QString&) { asked = true; });
    start(c.child);
    // Up and busy: the marker and the lock taken, the database open and, for
    // the runner, its call to the cloud on its way.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return child.state() == QProcess::NotRunning ||
                   (QFile::exists(marker()) && QFile::exists(lock()) &&
                    QFile::exists(QDir(folder()).filePath(QStringLiteral("app_database.db"))) &&
                    (c.child == QuitChild::program || asked));
        },
        60000));
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
    EXPECT_EQ(InstanceLock(folder()).outcome(), InstanceLock::Outcome::heldByAnother);

    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), c.signalNumber), 0);
    ASSERT_TRUE(test::waitUntil([&] { return child.state() == QProcess::NotRunning; }, 60000));

    const QByteArray out = child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
    if (c.child == QuitChild::program) {
        EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
    } else {
        EXPECT_EQ(child.exitCode(), 4) << err.toStdString();
        EXPECT_TRUE(out.contains("\"ok\": false")) << out.toStdString();
        EXPECT_TRUE(out.contains("stopped by SIG")) << out.toStdString();
    }
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_FALSE(QFile::exists(lock()));
    const InstanceLock next(folder());
    EXPECT_TRUE(next.isTaken()) << next.detail().toStdString();
    EXPECT_FALSE(RunMarker(folder()).previousRunEndedUncleanly());
}

INSTANTIATE_TEST_SUITE_P(
    EachSignal, QuitSignalTest,
    ::testing::Values(QuitSignalCase{"ProgramTerm", QuitChild::program, SIGTERM},
                      QuitSignalCase{"ProgramInt", QuitChild::program, SIGINT},
                      QuitSignalCase{"ProgramHup", QuitChild::program, SIGHUP},
                      QuitSignalCase{"SyncRunnerTerm", QuitChild::syncRunner, SIGTERM},
                      QuitSignalCase{"SyncRunnerInt", QuitChild::syncRunner, SIGINT},
                      QuitSignalCase{"SyncRunnerHup", QuitChild::syncRunner, SIGHUP}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
