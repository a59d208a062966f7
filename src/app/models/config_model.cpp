/*
 * Maps the device's configuration between a flat JSON row and a typed value, and makes changed
 * copies of it. The two nested models are stored as JSON text inside their columns, so each is
 * parsed and dumped by its own class. Reading fills gaps with defaults, so a row read and written
 * again need not be the same as before.
 */
#include "app/models/config_model.h"

#include "app/models/copy_with.h"
#include "app/models/json_fields.h"
#include "helper/clock.h"
#include "helper/dates.h"
#include "helper/parse.h"

ConfigModel ConfigModel::fromJson(const Json& row) {
    ConfigModel c;
    c.subdomain = Field::optText(row, "subdomain");
    c.deviceToken = Field::optText(row, "device_token");
    c.deviceId = Field::optText(row, "device_id");
    c.activityCode = Field::textOr(row, "activity_code", {});
    c.userLoggedInId = Parse::toIntOrNull(Parse::member(row, "user_logged_in_id"));
    // Missing text becomes empty, does not parse and ends as the current time, so this field is
    // set after every read.
    c.lastDateTimeUpdated =
        parseIsoDateTime(Field::textOr(row, "last_date_time_updated", {})).value_or(Clock::now());
    // A missing column is parsed as "{}", so the settings are present after a read, while a value
    // built in code may leave them unset.
    c.localeSettings = LocalSettingModel::fromJsonString(
        Field::textOr(row, "local_setting", QStringLiteral("{}")));
    c.localConnection = LocalConnectionModel::fromJsonString(
        Field::textOr(row, "local_connection", QStringLiteral("{}")));
    c.deviceStatus = Field::textOr(row, "device_status", {});
    return c;
}

Json ConfigModel::toJson() const {
    // With no download time set, the clock is read at each call, so two calls on one value can
    // give different rows.
    return Json{
        {"subdomain", optionalJson(subdomain)},
        {"device_token", optionalJson(deviceToken)},
        {"device_id", optionalJson(deviceId)},
        {"activity_code", activityCode},
        {"user_logged_in_id", optionalJson(userLoggedInId)},
        {"last_date_time_updated", toIsoString(lastDateTimeUpdated.value_or(Clock::now()))},
        {"local_setting", localeSettings ? Json(localeSettings->toJsonString()) : Json()},
        {"local_connection", localConnection ? Json(localConnection->toJsonString()) : Json()},
        {"device_status", deviceStatus}};
}

ConfigModel ConfigModel::copyWith(const Changes& c) const {
    ConfigModel out = *this;
    replaceIfGiven(out.subdomain, c.subdomain);
    replaceIfGiven(out.userLoggedInId, c.userLoggedInId);
    replaceIfGiven(out.deviceToken, c.deviceToken);
    replaceIfGiven(out.deviceId, c.deviceId);
    replaceIfGiven(out.activityCode, c.activityCode);
    replaceIfGiven(out.lastDateTimeUpdated, c.lastDateTimeUpdated);
    replaceIfGiven(out.localeSettings, c.localeSettings);
    replaceIfGiven(out.localConnection, c.localConnection);
    replaceIfGiven(out.deviceStatus, c.deviceStatus);
    return out;
}
