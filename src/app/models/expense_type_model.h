#pragma once

#include <QHashFunctions>
#include <QString>

#include "helper/app_locale.h"
#include "helper/json.h"

class ExpenseTypeModel {
public:
    qint64 id = 0;
    QString nameAr{};
    QString nameEn{};
    bool isActive = true;
    // Display order as the cloud gives it.
    qint64 sort = 0;

    // Never fails: every field falls back.
    static ExpenseTypeModel fromJson(const Json& map);
    Json toJson() const;

    QString name(AppLocale locale) const;
    QString name() const;

    bool operator==(const ExpenseTypeModel& o) const {
        return id == o.id && nameAr == o.nameAr && nameEn == o.nameEn;
    }
};

size_t qHash(const ExpenseTypeModel& e, size_t seed = 0) noexcept;
