#pragma once

#include <QString>

#include "helper/app_locale.h"

// The two rules by which records show a name in the interface language.

// Arabic or English as the language says, even when that name is empty
// (order types, expense types, categories, payment methods).
inline QString nameIn(AppLocale locale, const QString& nameAr, const QString& nameEn) {
    return locale == AppLocale::ar ? nameAr : nameEn;
}

// English unless the interface is Arabic or the English name is empty
// (price types, products, variables).
inline QString nameInOrArabic(AppLocale locale, const QString& nameAr, const QString& nameEn) {
    return locale != AppLocale::ar && !nameEn.isEmpty() ? nameEn : nameAr;
}
