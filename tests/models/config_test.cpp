/*
 * Checks how the configuration row, the settings row, the device pairing answer, the local
 * connection and the waiter models are read from JSON, written and copied. Texts go through j()
 * into a fromJson, and the result is compared by field, as a whole model or as dumped text, which
 * also pins the key order. Bad input takes one of two ways: some values fall back to a default,
 * others throw ModelTypeError. The ConfigModel tests fix the clock before reading, because a
 * missing update time becomes the current time.
 */
#include <gtest/gtest.h>

#include "app/models/config_model.h"
#include "app/models/device_state_model.h"
#include "app/models/local_connection_model.h"
#include "app/models/setting_model.h"
#include "app/models/waiter_models.h"
#include "helper/clock.h"
#include "helper/model_error.h"
#include "model_test_helpers.h"

using test::j;

namespace {

// The 250 ms part is there so that the dumped row shows milliseconds being kept, as ".250".
const QDateTime kNow(QDate(2025, 3, 5), QTime(10, 0, 0, 250));

TEST(ConfigModel, AllNullRow) {
    Clock::fix(kNow);
    auto c = ConfigModel::fromJson(j(
        R"({"subdomain":null,"device_token":null,"device_id":null,"activity_code":null,"user_logged_in_id":null,"last_date_time_updated":null,"local_setting":null,"local_connection":null,"device_status":null})"));
    EXPECT_EQ(c.subdomain, std::nullopt);
    EXPECT_EQ(c.deviceToken, std::nullopt);
    EXPECT_EQ(c.deviceId, std::nullopt);
    EXPECT_EQ(c.activityCode, "");
    EXPECT_EQ(c.userLoggedInId, std::nullopt);
    EXPECT_EQ(c.lastDateTimeUpdated, kNow);
    EXPECT_EQ(c.localeSettings, LocalSettingModel{});
    EXPECT_EQ(c.localConnection, LocalConnectionModel{});
    EXPECT_EQ(c.deviceStatus, "");
    // A missing key reads like a null one. The fixed clock gives both models the same fallback
    // time; with a running clock they could differ.
    EXPECT_EQ(ConfigModel::fromJson(j("{}")), c);
}

TEST(ConfigModel, EmptyModelRow) {
    Clock::fix(kNow);
    // Untouched local settings and connection are written as null, which reads back as their
    // default models, as the all-null row shows.
    EXPECT_EQ(
        dumpJson(ConfigModel().toJson()),
        R"({"subdomain":null,"device_token":null,"device_id":null,"activity_code":"","user_logged_in_id":null,"last_date_time_updated":"2025-03-05T10:00:00.250","local_setting":null,"local_connection":null,"device_status":""})");
}

TEST(ConfigModel, RowRoundTripAndCopyWith) {
    Clock::fix(kNow);
    ConfigModel c;
    c.subdomain = "shop";
    c.deviceToken = "t0k3n";
    c.deviceId = "17";
    c.activityCode = "A1";
    c.userLoggedInId = 4;
    c.lastDateTimeUpdated = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6));
    // A value other than the default is needed here: default settings would be written as null and
    // the nested text would go untested.
    c.localeSettings = LocalSettingModel{}.copyWith({.selectedPriceTypeKey = "vip"});
    c.localConnection = LocalConnectionModel{.enabled = true, .localDeviceName = "Front"};
    c.deviceStatus = "connected";
    EXPECT_EQ(ConfigModel::fromJson(c.toJson()), c);

    // Only the named field may change: once the user id is put back from 9 to 4, the copy must
    // equal the original again.
    auto changed = c.copyWith({.userLoggedInId = 9});
    EXPECT_EQ(changed.userLoggedInId, 9);
    changed.userLoggedInId = c.userLoggedInId;
    EXPECT_EQ(changed, c);
    EXPECT_EQ(c.copyWith({}), c);
}

TEST(ConfigModel, FailuresAndFallbacks) {
    Clock::fix(kNow);
    // An unreadable time is replaced by the clock's time instead of failing the whole row.
    EXPECT_EQ(
        ConfigModel::fromJson(j(R"({"last_date_time_updated":"garbage"})")).lastDateTimeUpdated,
        kNow);
    // The user id is accepted as digits in a text, so "12" gives 12. The device id below is
    // stricter: it is a text, and the number 17 throws.
    EXPECT_EQ(ConfigModel::fromJson(j(R"({"user_logged_in_id":"12"})")).userLoggedInId, 12);
    // The two nested models are stored as JSON texts inside the row. A broken text throws, while
    // null gives the defaults, so damaged settings are not silently reset.
    EXPECT_THROW(ConfigModel::fromJson(j(R"({"local_setting":"{oops"})")), ModelTypeError);
    EXPECT_THROW(ConfigModel::fromJson(j(R"({"local_connection":"{oops"})")), ModelTypeError);
    EXPECT_THROW(ConfigModel::fromJson(j(R"({"device_id":17})")), ModelTypeError);
    // The nested text is valid JSON here, but a wrongly typed field inside it still fails the
    // whole row.
    EXPECT_THROW(ConfigModel::fromJson(j(R"({"local_setting":"{\"auto_upload_to_api\":true}"})")),
                 ModelTypeError);
}

TEST(SettingModel, StrictRowAndInitialRow) {
    auto initial = SettingModel::initialRow();
    EXPECT_EQ(
        dumpJson(initial.toJson()),
        R"({"id":1,"subdomain":"","number_of_branches":0,"number_of_devices":0,"type":"","currency":"","status":"","expire_date":null,"product_type":"","system_type":""})");
    EXPECT_EQ(SettingModel::fromJson(initial.toJson()), initial);
    Json row = initial.toJson();
    row["expire_date"] = "2026-12-31";
    EXPECT_EQ(SettingModel::fromJson(row).expireDate->date(), QDate(2026, 12, 31));
    // An unreadable expiry date becomes no date, the same as null, and does not throw.
    row["expire_date"] = "never";
    EXPECT_EQ(SettingModel::fromJson(row).expireDate, std::nullopt);
    // Counts must be JSON numbers: "2" throws here, although ConfigModel reads its user id from
    // such a text.
    row["number_of_devices"] = "2";
    EXPECT_THROW(SettingModel::fromJson(row), ModelTypeError);
}

TEST(DeviceStateModel, ReadsTheAnswer) {
    // The status is matched with its exact case, so "CONNECTED" counts as unknown and falls back
    // to pending, even with a token present.
    auto upper = DeviceStateModel::fromJson(j(R"({"status":"CONNECTED","token":"t"})"));
    EXPECT_EQ(upper.status, DeviceSetupStatus::pending);
    EXPECT_FALSE(upper.isConnected());
    // The status alone is not enough: an empty token keeps the device unconnected.
    EXPECT_FALSE(
        DeviceStateModel::fromJson(j(R"({"status":"connected","token":""})")).isConnected());
    // A numeric device id is turned into the text "17" here, whereas ConfigModel throws on a
    // number under the same key.
    auto ok = DeviceStateModel::fromJson(j(
        R"({"status":"connected","token":"t","device_id":17,"server_date_time":"2025-03-05T10:00:00"})"));
    EXPECT_TRUE(ok.isConnected());
    EXPECT_EQ(ok.deviceId, "17");
    EXPECT_EQ(ok.subdomain, "");
    EXPECT_EQ(ok.serverDateTime, QDateTime(QDate(2025, 3, 5), QTime(10, 0)));
    EXPECT_EQ(ok.status.toString(), "DeviceSetupStatus.connected");
    EXPECT_EQ(DeviceStateModel::fromJson(j(R"({"status":"rejected"})")).status.name(), "rejected");
    EXPECT_EQ(DeviceStateModel::fromJson(j("{}")).serverDateTime, std::nullopt);
}

TEST(LocalConnectionModel, DefaultsAndReading) {
    for (const char* text : {"{}", "null"})
        EXPECT_EQ(
            LocalConnectionModel::fromJsonString(text).toJsonString(),
            R"({"enabled":false,"role":"main","local_device_name":"","main_device_ip":"","main_device_name":""})");
    EXPECT_THROW(LocalConnectionModel::fromJsonString("{"), ModelTypeError);
    // Only the JSON value true enables the connection; 1 and "true" read as false without an
    // error.
    EXPECT_FALSE(LocalConnectionModel::fromJson(j(R"({"enabled":1})")).enabled);
    EXPECT_FALSE(LocalConnectionModel::fromJson(j(R"({"enabled":"true"})")).enabled);
    EXPECT_TRUE(LocalConnectionModel::fromJson(j(R"({"enabled":true})")).enabled);
    // "secondary" is read as the waiter role, and an unknown role falls back to main.
    EXPECT_EQ(LocalConnectionModel::fromJson(j(R"({"role":"secondary"})")).role,
              LocalDeviceRole::waiter);
    EXPECT_EQ(LocalConnectionModel::fromJson(j(R"({"role":"boss"})")).role, LocalDeviceRole::main);
    EXPECT_THROW(LocalConnectionModel::fromJson(j(R"({"main_device_ip":5})")), ModelTypeError);
    LocalConnectionModel c{
        .enabled = true, .role = LocalDeviceRole::kitchen, .mainDeviceIp = "127.0.0.1"};
    EXPECT_EQ(LocalConnectionModel::fromJsonString(c.toJsonString()), c);
}

TEST(LocalConnectionModel, CopyWithAndTests) {
    LocalConnectionModel c{.mainDeviceIp = "127.0.0.1", .mainDeviceName = "Main"};
    EXPECT_TRUE(c.isMain());
    EXPECT_TRUE(c.isConnectedToMain());
    // The clear flag wins over an address passed in the same call, so both the address and the
    // name end up empty.
    auto cleared = c.copyWith({.clearMainConnection = true, .mainDeviceIp = "127.0.0.2"});
    EXPECT_EQ(cleared.mainDeviceIp, "");
    EXPECT_EQ(cleared.mainDeviceName, "");
    auto waiter = c.copyWith({.role = LocalDeviceRole::waiter});
    EXPECT_FALSE(waiter.isMain());
    EXPECT_EQ(waiter.mainDeviceName, "Main");
    // The address is still set here; an empty name is enough to count as not connected.
    EXPECT_FALSE(c.copyWith({.mainDeviceName = ""}).isConnectedToMain());
}

TEST(WaiterModels, TableAndSession) {
    WaiterTableModel idle{.table =
                              TablesModel{.id = 1, .nameAr = "ط", .nameEn = "T", .branchId = 2}};
    Json map = idle.toJson();
    EXPECT_EQ(
        dumpJson(map),
        R"({"table":{"id":1,"name_ar":"ط","name_en":"T","branch_id":2,"is_active":true,"capacity":0},"status":"empty","order_id":null,"total":0})");
    EXPECT_EQ(WaiterTableModel::fromJson(map), idle);
    // The table may leave out is_active and capacity, and a whole number written as 5.0 is taken
    // as the integer id 5.
    auto busy = WaiterTableModel::fromJson(j(
        R"({"table":{"id":1,"name_ar":"a","name_en":"b","branch_id":2},"status":"sent_to_kitchen","order_id":5.0,"total":57.5})"));
    EXPECT_EQ(busy.status, TableOrderStatus::sentToKitchen);
    EXPECT_EQ(busy.orderId, 5);
    EXPECT_EQ(busy.total, Num(57.5));
    EXPECT_THROW(WaiterTableModel::fromJson(j(R"({"status":"open"})")), ModelTypeError);

    // Without a status the session counts as open. The id 12.0 is read as an integer and written
    // back as 12, but the text "12" throws.
    auto session = WaiterSessionModel::fromJson(j(R"({"session_id":12.0,"branch_id":3})"));
    EXPECT_EQ(session.sessionId, 12);
    EXPECT_EQ(session.status, "open");
    EXPECT_EQ(dumpJson(session.toJson()), R"({"session_id":12,"branch_id":3,"status":"open"})");
    EXPECT_THROW(WaiterSessionModel::fromJson(j(R"({"session_id":12})")), ModelTypeError);
    EXPECT_THROW(WaiterSessionModel::fromJson(j(R"({"session_id":"12","branch_id":3})")),
                 ModelTypeError);
}

}  // namespace
