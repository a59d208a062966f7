#pragma once

// The interface language. Arabic is the language at every start.
enum class AppLocale { ar, en };

AppLocale currentAppLocale();
// Only the locale runtime calls this; everyone else switches through it.
void setCurrentAppLocale(AppLocale locale);
// True while the interface language is Arabic.
bool isArabic();
