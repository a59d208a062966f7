#pragma once

#include <QString>

#include "helper/app_locale.h"
#include "helper/json.h"

// A price type of the tenant (a tenant_price_types row).
class PriceTypeModel {
public:
    qint64 id = 0;
    QString nameAr{};
    QString nameEn{};
    QString key{};
    bool isDefault = false;

    // Lenient; "is_default" is true only for 1 or "1".
    static PriceTypeModel fromJson(const Json& map);
    Json toJson() const;

    QString name(AppLocale locale) const;
    QString name() const;

    bool operator==(const PriceTypeModel&) const = default;
};
