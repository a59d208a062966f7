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
        // [lan]: where the local server listens, and an address that stands
        // in for this device's own (trials of several devices on one machine).
        QString lanBindAddress = QStringLiteral("0.0.0.0");
        quint16 lanPort = 8080;
        QString lanLocalAddress{};  // empty: ask the system
    };

    // The build's defaults, with no digest key.
    static Values defaults();
    // settings.ini in the per-user config folder.
    static QString defaultPath();
    // Reads the file once; a missing file gives the defaults.
    static AppSettings load(const QString& path = defaultPath());

    explicit AppSettings(Values values);

    // The [lan] section's texts (empty when missing) into the values; a bad
    // value is logged and its default kept.
    static void readLanSettings(Values& values, const QString& bindAddress, const QString& port,
                                const QString& localAddress);

    const Values& values() const { return values_; }
    QString apiBaseUrl() const { return values_.apiBaseUrl; }
    const std::optional<QString>& passwordDigestKey() const { return values_.passwordDigestKey; }
    QString dashboardHost() const { return values_.dashboardHost; }
    QString supportPhone() const { return values_.supportPhone; }
    QString lanBindAddress() const { return values_.lanBindAddress; }
    quint16 lanPort() const { return values_.lanPort; }
    QString lanLocalAddress() const { return values_.lanLocalAddress; }

    // The cloud base URL when it may carry the device token: https, or plain
    // http to a loopback host (the fake cloud). Otherwise none, and `why` says
    // what is wrong.
    std::optional<QUrl> cloudBaseUrl(QString* why = nullptr) const;

private:
    Values values_;
};
