#pragma once

#include <QLocale>
#include <QString>

// The interface languages, in the order the program offers them. English is
// the base language: it is current until the first switch, and start-up
// switches to Arabic before the first window shows.
enum class AppLocale { en, ar };

// "AppLocale.en", "AppLocale.ar".
QString toString(AppLocale locale);
// "en", "ar".
QString languageCode(AppLocale locale);
// The toolkit locale of a language. Arabic uses the United Arab Emirates
// variant: plain Arabic writes Arabic-Indic digits, this one ASCII digits
// with the same month and day names.
QLocale qLocaleFor(AppLocale locale);

AppLocale currentAppLocale();
// Only the locale runtime (LocaleSettings) calls this; everyone else switches through it.
void setCurrentAppLocale(AppLocale locale);
// True while the interface language is Arabic.
bool isArabic();
