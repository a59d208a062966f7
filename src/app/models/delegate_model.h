/*
 * Holds one delegate as a plain value, compared field by field, so an unset phone differs from an
 * empty one.
 */
#pragma once

#include <QString>
#include <optional>

#include "helper/json.h"

class DelegateModel {
public:
    qint64 id = 0;
    QString name{};
    std::optional<QString> phone{};
    // The delegate's e-mail address.
    std::optional<QString> gmail{};
    std::optional<QString> identityNumber{};
    double commissionRate = 0;

    static DelegateModel fromJson(const Json& map);
    Json toJson() const;

    bool operator==(const DelegateModel&) const = default;
};
