#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The program's own settings: an INI file in the per-user config folder,
// read once. Keys missing from the file take the build's defaults.
class AppSettings {
public:
    struct Values {
        QString apiBaseUrl;
        // No default anywhere in the source: set per deployment.
        std::optional<QString> passwordDigestKey;
        QString dashboardHost;
        QString supportPhone;  // digits only; empty when unset
    };

    // The build's defaults, with no digest key.
    static Values defaults();
    // settings.ini in the per-user config folder.
    static QString defaultPath();
    // Reads the file once; a missing file gives the defaults.
    static AppSettings load(const QString& path = defaultPath());

    explicit AppSettings(Values values);

    const Values& values() const { return values_; }
    QString apiBaseUrl() const { return values_.apiBaseUrl; }
    const std::optional<QString>& passwordDigestKey() const { return values_.passwordDigestKey; }
    QString dashboardHost() const { return values_.dashboardHost; }
    QString supportPhone() const { return values_.supportPhone; }

    // The cloud base URL when it may carry the device token: https, or plain
    // http to a loopback host (the fake cloud). Otherwise none, and `why` says
    // what is wrong.
    std::optional<QUrl> cloudBaseUrl(QString* why = nullptr) const;

private:
    Values values_;
};
