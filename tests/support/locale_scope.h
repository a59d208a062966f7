#pragma once

#include "helper/app_locale.h"

namespace test {

// Switches the interface language for one scope.
class LocaleScope {
public:
    explicit LocaleScope(AppLocale locale) : saved_(currentAppLocale()) {
        setCurrentAppLocale(locale);
    }
    ~LocaleScope() { setCurrentAppLocale(saved_); }

    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    AppLocale saved_;
};

}  // namespace test
