/*
 * Checks how a device id is chosen and kept: a stored id wins, otherwise the machine is asked, and
 * an empty answer is replaced by a new UUID. Each DeviceIdTest has its own preferences file and a
 * fake machine source that counts its calls. Prefs is shared by the whole process, so it is closed
 * before its path changes. The remaining tests cover the derived machine id and the keystore
 * probe.
 */
#include "app/core/utils/device_id.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>

#include "app/data/preferences/prefs.h"
#include "cloud_fixture.h"
#include "platform/secret_store.h"

namespace {

class DeviceIdTest : public test::CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        Prefs::close();
        Prefs::setPath(dir.file(QStringLiteral("preferences.ini")));
    }
    void TearDown() override {
        Prefs::close();
        Prefs::setPath(QString());
        CloudTest::TearDown();
    }
    void store(const QString& value) {
        QSettings file(dir.file(QStringLiteral("preferences.ini")), QSettings::IniFormat);
        file.setValue(QStringLiteral("device_id"), value);
    }
    std::optional<QString> storedOnDisk() {
        // Closing drops the values held in memory, so the answer comes from the file.
        Prefs::close();
        Prefs* prefs = test::await(Prefs::init());
        return prefs->getString(QStringLiteral("device_id"));
    }
    test::TempDir dir;
};

TEST_F(DeviceIdTest, MachineIdIsStoredAndAskedOnce) {
    EXPECT_EQ(test::await(getDeviceId()), machine->value);
    EXPECT_EQ(test::await(getDeviceId()), machine->value);
    EXPECT_EQ(machine->calls, 1);
    EXPECT_EQ(storedOnDisk(), machine->value);
}

TEST_F(DeviceIdTest, StoredValueWinsAndTheMachineIsNeverAsked) {
    for (const QString& stored : {QStringLiteral("X"), QString(QLatin1String(""))}) {
        // Without this, the second round could be answered from the values loaded in the first.
        Prefs::close();
        store(stored);
        EXPECT_EQ(test::await(getDeviceId()), stored);
    }
    EXPECT_EQ(machine->calls, 0);
}

TEST_F(DeviceIdTest, EmptyMachineIdGivesOneStoredUuid) {
    machine->value.clear();
    const QString id = test::await(getDeviceId());
    // The fixed 4 is the UUID version and [89AB] its variant, which together mark a random UUID.
    static const QRegularExpression uuidV4(QStringLiteral(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$"));
    EXPECT_TRUE(uuidV4.match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(test::await(getDeviceId()), id);
    EXPECT_EQ(storedOnDisk(), id);
    EXPECT_EQ(machine->calls, 1);
}

TEST_F(DeviceIdTest, UnreadableMachineIdFailsAndStoresNothing) {
    machine->fails = true;
    EXPECT_THROW(test::await(getDeviceId()), std::runtime_error);
    EXPECT_EQ(machine->calls, 1);
    // A failure must not fall back to a UUID: once stored, that would win over the real machine id
    // on each later call.
    EXPECT_EQ(storedOnDisk(), std::nullopt);
}

TEST_F(DeviceIdTest, UnwritableStoreStillGivesTheIdForTheRun) {
    // A folder in place of the file makes writing fail whatever rights the test runs with.
    ASSERT_TRUE(QDir().mkpath(dir.file(QStringLiteral("preferences.ini"))));
    EXPECT_EQ(test::await(getDeviceId()), machine->value);
    EXPECT_EQ(test::await(getDeviceId()), machine->value);
    EXPECT_EQ(machine->calls, 1);
    // A new store cannot read the failed write, so it asks the machine again.
    Prefs::close();
    EXPECT_EQ(test::await(getDeviceId()), machine->value);
    EXPECT_EQ(machine->calls, 2);
}

TEST(MachineIdTest, LinuxFormIsAStableGuidWithoutTheRawId) {
    const QByteArray raw = "0123456789abcdef0123456789abcdef";
    const QString id = applicationMachineId(raw);
    static const QRegularExpression guid(
        QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"));
    EXPECT_TRUE(guid.match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(applicationMachineId(raw), id);
    EXPECT_NE(applicationMachineId("another machine"), id);
    // Drops the braces and hyphens, leaving 32 hex digits, so the raw id's first eight characters
    // would be found if it had merely been reformatted.
    const QString bare = id.mid(1, 36).remove(QLatin1Char('-'));
    EXPECT_FALSE(bare.contains(QString::fromLatin1(raw.left(8)), Qt::CaseInsensitive));
    EXPECT_EQ(applicationMachineId(QByteArray()), QString());
}

TEST(MachineIdTest, ThisMachineGivesTheSameIdTwice) {
    SystemMachineIdSource source;
    EXPECT_EQ(source.machineId(), source.machineId());
}

}  // namespace

namespace {

// Whatever keystore this machine has (often none here), the probe answers
// within its limit rather than blocking start-up.
TEST(SecretStoreTest, AvailabilityProbeKeepsItsTimeLimit) {
    KeychainSecretStore store;
    QElapsedTimer clock;
    clock.start();
    const bool available = test::await(store.isAvailable(std::chrono::milliseconds(500)));
    // The probe may take 500 ms; the wider limit allows for a slow machine while still catching a
    // hang.
    EXPECT_LT(clock.elapsed(), 3000);
    if (!available) {
        // With no keystore, reading must fail loudly rather than look like a missing entry.
        EXPECT_THROW(test::await(store.read(QStringLiteral("device_token_test"))),
                     SecretStoreError);
    }
}

}  // namespace
