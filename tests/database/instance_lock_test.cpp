// The data folder's one-run lock and the start-up step that takes it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>

#include "app/core/i18n/locale_settings.h"
#include "app/startup.h"
#include "db_test_support.h"

namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    void TearDown() override { test::await(LocaleSettings::setLocale(AppLocale::en)); }

    QString folder() const { return dir.file(QStringLiteral("data/Tovan Cashier")); }
    QString lockPath() const {
        return QDir(folder()).filePath(QString::fromLatin1(InstanceLock::kFileName));
    }

    test::TempDir dir;
};

TEST_F(InstanceLockTest, ASecondRunIsRefusedUntilTheFirstEnds) {
    {
        const InstanceLock first(folder());
        EXPECT_TRUE(first.isTaken());
        EXPECT_TRUE(QFile::exists(lockPath()));
        const InstanceLock second(folder());
        EXPECT_EQ(second.outcome(), InstanceLock::Outcome::heldByAnother);
        EXPECT_TRUE(second.detail().contains(QString::number(QCoreApplication::applicationPid())))
            << second.detail().toStdString();
    }
    EXPECT_FALSE(QFile::exists(lockPath()));
    EXPECT_TRUE(InstanceLock(folder()).isTaken());
}

// A run that was killed leaves its file behind: its process is gone, so the
// next start takes the lock over instead of refusing for ever.
TEST_F(InstanceLockTest, ALockLeftByAGoneProcessIsTakenOver) {
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    ASSERT_TRUE(QDir().mkpath(folder()));
    QFile stale(lockPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(pid) + "\nTovan Cashier\n" +
                QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();

    const InstanceLock lock(folder());
    EXPECT_TRUE(lock.isTaken()) << lock.detail().toStdString();
}

// The program's step: with the folder held, the user reads the message in the
// language of the moment, the step fails and keeps nothing.
TEST_F(InstanceLockTest, StartUpStepRefusesInTheLanguageShownAndStopsTheStart) {
    const InstanceLock other(folder());
    ASSERT_TRUE(other.isTaken());
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    auto held = std::make_shared<std::unique_ptr<InstanceLock>>();
    QStringList shown;
    const BootstrapStep step =
        instanceLockStep(folder(), held, [&shown](const QString& text) { shown << text; });
    EXPECT_EQ(step.name, QStringLiteral("InstanceLock"));
    EXPECT_ANY_THROW(test::await(step.run()));
    EXPECT_EQ(shown, QStringList{Translations::of(AppLocale::ar).anotherInstanceRunning});
    EXPECT_FALSE(shown.front().isEmpty());
    EXPECT_NE(Translations::of(AppLocale::en).anotherInstanceRunning, shown.front());
    EXPECT_FALSE(*held);
}

TEST_F(InstanceLockTest, StartUpStepKeepsTheLockForTheRun) {
    auto held = std::make_shared<std::unique_ptr<InstanceLock>>();
    bool refused = false;
    const BootstrapStep step =
        instanceLockStep(folder(), held, [&refused](const QString&) { refused = true; });
    test::await(step.run());
    ASSERT_TRUE(*held);
    EXPECT_TRUE((*held)->isTaken());
    EXPECT_FALSE(refused);
    EXPECT_EQ(InstanceLock(folder()).outcome(), InstanceLock::Outcome::heldByAnother);
}

}  // namespace
