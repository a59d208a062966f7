#include "helper/app_locale.h"

namespace {
AppLocale g_locale = AppLocale::ar;
}

AppLocale currentAppLocale() { return g_locale; }
void setCurrentAppLocale(AppLocale locale) { g_locale = locale; }
bool isArabic() { return g_locale == AppLocale::ar; }
