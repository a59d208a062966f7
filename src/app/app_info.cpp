/*
 * Keeps one process-wide AppInfo that setAppInfo must fill before appInfo reads it;
 * readPackageInfo only builds a value from the build's macros and does not store it.
 */
#include "app/app_info.h"

#include <stdexcept>

#ifndef TOVAN_APP_VERSION
#error "TOVAN_APP_VERSION must come from the build"
#endif
#ifndef TOVAN_BUILD_NUMBER
#error "TOVAN_BUILD_NUMBER must come from the build"
#endif

namespace {
std::optional<AppInfo>& stored() {
    static std::optional<AppInfo> info;
    return info;
}
}  // namespace

const AppInfo& appInfo() {
    if (!stored()) throw std::logic_error("appInfo is read before the package information is set");
    return *stored();
}

// Passing std::nullopt empties the holder, so appInfo throws again.
void setAppInfo(std::optional<AppInfo> info) {
    stored() = std::move(info);
}

AppInfo readPackageInfo() {
    return AppInfo{QStringLiteral(TOVAN_APP_VERSION), QStringLiteral(TOVAN_BUILD_NUMBER)};
}
