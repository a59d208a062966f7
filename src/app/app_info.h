#pragma once

#include <QString>
#include <optional>

// The application's package information, read once at start-up.
struct AppInfo {
    QString version;
    QString buildNumber;
};

// Throws std::logic_error while nothing has been set.
const AppInfo& appInfo();
void setAppInfo(std::optional<AppInfo> info);
// The version and build number this program was built with.
AppInfo readPackageInfo();
