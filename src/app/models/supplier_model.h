/*
 * Holds a supplier's contact details as a plain value that is read from JSON, written back and
 * compared member by member.
 */
#pragma once

#include <QString>
#include <optional>

#include "helper/json.h"

class SupplierModel {
public:
    qint64 id = 0;
    QString name{};
    std::optional<QString> phone{};
    std::optional<QString> address{};
    std::optional<QString> taxNumber{};
    std::optional<QString> commercialNumber{};

    static SupplierModel fromJson(const Json& map);
    Json toJson() const;

    bool operator==(const SupplierModel&) const = default;
};
