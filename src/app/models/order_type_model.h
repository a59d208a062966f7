/*
 * Holds an order type as a plain value with lenient reading, names in two languages, and equality
 * and hashing for use in hashed containers.
 */
#pragma once

#include <QHashFunctions>
#include <QString>

#include "helper/app_locale.h"
#include "helper/json.h"

class OrderTypeModel {
public:
    qint64 id = 0;
    QString nameAr{};
    QString nameEn{};
    bool isActive = true;

    // Never fails: every field falls back.
    static OrderTypeModel fromJson(const Json& map);
    Json toJson() const;
    static OrderTypeModel fromJsonString(const QString& text);
    QString toJsonString() const;

    QString name(AppLocale locale) const;
    QString name() const;

    // isActive is left out, so switching a type on or off keeps it equal. Any field added here
    // must be weighed for qHash() too.
    bool operator==(const OrderTypeModel& o) const {
        return id == o.id && nameAr == o.nameAr && nameEn == o.nameEn;
    }
};

size_t qHash(const OrderTypeModel& o, size_t seed = 0) noexcept;
