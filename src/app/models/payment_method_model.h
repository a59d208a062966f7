#pragma once

#include <QHashFunctions>
#include <QString>

#include "helper/app_locale.h"
#include "helper/json.h"

class PaymentMethodModel {
public:
    qint64 id = 0;
    QString nameAr{};
    QString nameEn{};
    // "cash", "card", ...; empty when the cloud sends none.
    QString key{};
    bool isActive = true;

    static PaymentMethodModel fromJson(const Json& map);
    Json toJson() const;
    static PaymentMethodModel fromJsonString(const QString& text);
    QString toJsonString() const;

    // No fallback to the other language.
    QString name(AppLocale locale) const;
    QString name() const;

    // Key and active flag are not part of a method's identity.
    bool operator==(const PaymentMethodModel& o) const {
        return id == o.id && nameAr == o.nameAr && nameEn == o.nameEn;
    }
};

// Independent of the interface language, so a locale switch keeps the hash of
// an unchanged method (and hashed containers) intact.
size_t qHash(const PaymentMethodModel& m, size_t seed = 0) noexcept;
