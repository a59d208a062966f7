/*
 * Holds the current interface language in one variable of this file and derives the language code
 * and toolkit locale from it; a value other than Arabic is treated as English.
 */
#include "helper/app_locale.h"

namespace {
AppLocale g_locale = AppLocale::en;
}

QString toString(AppLocale locale) { return QStringLiteral("AppLocale.") + languageCode(locale); }

QString languageCode(AppLocale locale) {
    return locale == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
}

QLocale qLocaleFor(AppLocale locale) {
    return locale == AppLocale::ar ? QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates)
                                   : QLocale(QLocale::English);
}

AppLocale currentAppLocale() { return g_locale; }
void setCurrentAppLocale(AppLocale locale) { g_locale = locale; }
bool isArabic() { return languageCode(g_locale) == QLatin1String("ar"); }
