#pragma once

#include <QString>

#include "helper/json.h"

// A restaurant table as the main device sends it over the local network.
class TablesModel {
public:
    qint64 id = 0;
    QString nameAr{};
    QString nameEn{};
    qint64 branchId = 0;
    bool isActive = true;
    qint64 capacity = 0;

    static TablesModel fromJson(const Json& map);
    Json toJson() const;

    bool operator==(const TablesModel&) const = default;
};
