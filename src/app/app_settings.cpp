/*
 * Builds the settings in layers: the build's defaults first, then whatever the INI file holds.
 * load does this and hands the result to the constructor, after which the members only read it.
 * The cloud and link texts are taken as written apart from trimming, while the [lan] texts are
 * checked as they are read. The cloud address is judged only when cloudBaseUrl is called, so a bad
 * one does not stop loading.
 */
#include "app/app_settings.h"

#include <QDir>
#include <QHostAddress>
#include <QSettings>
#include <QStandardPaths>

#include "helper/logging.h"

#ifndef TOVAN_DEFAULT_API_BASE_URL
#error "the build gives the settings' defaults"
#endif

AppSettings::Values AppSettings::defaults() {
    return Values{QStringLiteral(TOVAN_DEFAULT_API_BASE_URL), std::nullopt,
                  QStringLiteral(TOVAN_DEFAULT_DASHBOARD_HOST),
                  QStringLiteral(TOVAN_DEFAULT_SUPPORT_PHONE)};
}

QString AppSettings::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("settings.ini"));
}

namespace {
// Three dots are required because QHostAddress may also accept shortened IPv4 forms with fewer
// parts, which are refused here.
bool isIpv4Literal(const QString& text) {
    const QHostAddress address(text);
    return !address.isNull() && address.protocol() == QAbstractSocket::IPv4Protocol &&
           text.count(QLatin1Char('.')) == 3;
}
}  // namespace

void AppSettings::readLanSettings(Values& values, const QString& bindAddress, const QString& port,
                                  const QString& localAddress) {
    if (!bindAddress.isEmpty()) {
        if (isIpv4Literal(bindAddress))
            values.lanBindAddress = bindAddress;
        else
            qCWarning(logFor(QStringLiteral("AppSettings")))
                << "lan/bind_address is not an IPv4 address; using" << values.lanBindAddress;
    }
    if (!port.isEmpty()) {
        bool ok = false;
        const uint number = port.toUInt(&ok);
        // The range is checked before the cast, since 65537 would otherwise wrap to port 1. Port 0
        // passes, while "80a" and "-1" already fail the conversion.
        if (ok && number <= 65535)
            values.lanPort = static_cast<quint16>(number);
        else
            qCWarning(logFor(QStringLiteral("AppSettings")))
                << "lan/port is not a port number; using" << values.lanPort;
    }
    if (!localAddress.isEmpty()) {
        if (isIpv4Literal(localAddress))
            values.lanLocalAddress = localAddress;
        else
            qCWarning(logFor(QStringLiteral("AppSettings")))
                << "lan/local_address is not an IPv4 address; ignored";
    }
}

AppSettings AppSettings::load(const QString& path) {
    Values values = defaults();
    const QSettings file(path, QSettings::IniFormat);
    auto text = [&file](const char* key, const QString& fallback) {
        const QVariant value = file.value(QLatin1String(key));
        // The fallback serves a missing key only. A key present with no text gives an empty
        // string, so an empty cloud/api_base_url replaces the default and cloudBaseUrl then
        // returns none.
        return value.isValid() ? value.toString().trimmed() : fallback;
    };
    values.apiBaseUrl = text("cloud/api_base_url", values.apiBaseUrl);
    const QString key = text("cloud/password_digest_key", QString());
    // An empty text counts as unset, so after load the digest key is either absent or non-empty.
    if (!key.isEmpty()) values.passwordDigestKey = key;
    values.dashboardHost = text("links/dashboard_host", values.dashboardHost);
    values.supportPhone = text("links/support_phone", values.supportPhone);
    readLanSettings(values, text("lan/bind_address", QString()), text("lan/port", QString()),
                    text("lan/local_address", QString()));
    return AppSettings(std::move(values));
}

AppSettings::AppSettings(Values values) : values_(std::move(values)) {}

// Writes to `why` only on failure; on success the caller's string keeps its old content.
std::optional<QUrl> AppSettings::cloudBaseUrl(QString* why) const {
    const QUrl url(values_.apiBaseUrl, QUrl::StrictMode);
    auto fail = [why](const QString& reason) -> std::optional<QUrl> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (!url.isValid() || url.host().isEmpty()) {
        return fail(QStringLiteral("cloud/api_base_url is not a valid address"));
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return url;
    const QHostAddress host(url.host());
    // A name such as localhost gives a null QHostAddress, so it is compared by text below, while
    // numeric hosts are tested with isLoopback.
    const bool loopback =
        url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        (!host.isNull() && host.isLoopback());
    if (scheme == QLatin1String("http") && loopback) return url;
    return fail(
        QStringLiteral("cloud/api_base_url must use https (plain http only to a loopback host)"));
}
