#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "helper/json.h"

// The tenant's own record (the single settings row). Only the currency is
// read, by the purchase barcode labels.
class SettingModel {
public:
    qint64 id = 0;
    QString subdomain{};
    qint64 numberOfBranches = 0;
    qint64 numberOfDevices = 0;
    QString type{};
    QString currency{};
    QString status{};
    std::optional<QDateTime> expireDate{};
    QString productType{};
    QString systemType{};

    // Strict; an expire date that does not parse is left empty.
    static SettingModel fromJson(const Json& map);
    Json toJson() const;

    // The row the device creates while the table is empty.
    static SettingModel initialRow();

    bool operator==(const SettingModel&) const = default;
};
