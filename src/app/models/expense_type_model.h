#pragma once

#include <QHashFunctions>
#include <QString>

#include "helper/app_locale.h"
#include "helper/json.h"

class ExpenseTypeModel {
public:
    qint64 id = 0;
    QString name_ar{};
    QString name_en{};
    bool is_active = true;
    // Display order as the cloud gives it.
    qint64 sort = 0;

    // Never fails: every field falls back.
    static ExpenseTypeModel fromJson(const Json& map);
    Json toJson() const;

    QString name(AppLocale locale) const;
    QString name() const;

    bool operator==(const ExpenseTypeModel& o) const {
        return id == o.id && name_ar == o.name_ar && name_en == o.name_en;
    }
};

size_t qHash(const ExpenseTypeModel& e, size_t seed = 0) noexcept;
