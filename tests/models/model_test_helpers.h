#pragma once

#include "helper/app_locale.h"
#include "helper/json.h"

namespace test {

inline Json j(const char* text) {
    return Json::parse(text);
}

// Switches the interface language for one scope.
class LocaleScope {
public:
    explicit LocaleScope(AppLocale locale) : saved_(currentAppLocale()) {
        setCurrentAppLocale(locale);
    }
    ~LocaleScope() { setCurrentAppLocale(saved_); }

private:
    AppLocale saved_;
};

}  // namespace test
