#pragma once

#include <QHashFunctions>
#include <QString>

#include "helper/app_locale.h"
#include "helper/json.h"

class OrderTypeModel {
public:
    qint64 id = 0;
    QString name_ar{};
    QString name_en{};
    bool is_active = true;

    // Never fails: every field falls back.
    static OrderTypeModel fromJson(const Json& map);
    Json toJson() const;
    static OrderTypeModel fromJsonString(const QString& text);
    QString toJsonString() const;

    QString name(AppLocale locale) const;
    QString name() const;

    bool operator==(const OrderTypeModel& o) const {
        return id == o.id && name_ar == o.name_ar && name_en == o.name_en;
    }
};

size_t qHash(const OrderTypeModel& o, size_t seed = 0) noexcept;
