/*
 * Holds one branch as a plain value that compares field by field; its text form is built from its
 * map form, so the two carry the same members.
 */
#pragma once

#include <QString>
#include <optional>

#include "helper/json.h"

class BranchModel {
public:
    qint64 id = 0;
    QString name{};
    std::optional<QString> phone{};
    std::optional<QString> address{};
    std::optional<QString> taxNumber{};
    std::optional<QString> commercialNumber{};
    bool active = true;

    static BranchModel fromJson(const Json& map);
    Json toJson() const;
    static BranchModel fromJsonString(const QString& text);
    QString toJsonString() const;

    bool operator==(const BranchModel&) const = default;
};
