/*
 * Builds web addresses and hands them to the platform's opener. The support chat composes a
 * report, percent-encodes it into a chat link and passes that to callLaunchUrl, which turns away
 * anything but https with a host. The dashboard address is only built and returned; opening it is
 * left to the caller.
 */
#include "app/core/utils/links.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/data/api/device_config_source.h"
#include "app/service_registry.h"
#include "helper/logging.h"
#include "platform/url_opener.h"

// The address is taken by value because a coroutine's reference parameter could dangle once it
// suspends. The exceptions reach the caller when the task is awaited.
QCoro::Task<> callLaunchUrl(QString address) {
    // Strict mode reports malformed text as invalid instead of repairing it. The scheme is checked
    // as well, since a relative text such as "home/page" parses as a valid address without one.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        throw UrlFormatError("Invalid address: " + address.toStdString());
    }
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty()) {
        throw std::invalid_argument("Only https addresses are opened: " +
                                    url.scheme().toStdString());
    }
    if (co_await find<UrlOpener>()->open(url)) co_return;
    // Only scheme and host are logged, because the query can hold a whole problem report.
    qCWarning(logFor(QStringLiteral("callLaunchUrl"))).noquote()
        << QStringLiteral("No handler could open ") + url.scheme() + QStringLiteral("://") + url.host();
    setErrorMassage(t.noBrowserToOpenLink);
}

std::optional<QString> DashboardWebUrl::homeUrl() {
    return homeUrl(find<DeviceConfigSource>()->deviceConfig().subdomain,
                   find<AppSettings>()->dashboardHost());
}

std::optional<QString> DashboardWebUrl::homeUrl(const std::optional<QString>& subdomain,
                                                const QString& dashboardHost) {
    if (!subdomain) return std::nullopt;
    const QString label = subdomain->trimmed();
    // One DNS label, so the subdomain cannot steer the address elsewhere.
    static const QRegularExpression dnsLabel(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    // The label may have at most 1 + 61 + 1 = 63 characters. "shop-1" passes, while "a.b", "-a"
    // and an empty text give none.
    if (!dnsLabel.match(label).hasMatch()) return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(label + QLatin1Char('.') + dashboardHost);
    url.setPath(QStringLiteral("/home"));
    if (!url.isValid()) return std::nullopt;
    return url.toString();
}

QString SupportWhatsApp::_buildMessage(const QString& errorMessage, const QString& screen) {
    const DeviceConfigSnapshot config = find<DeviceConfigSource>()->deviceConfig();
    // A missing and an empty value both show as a dash, so the line stays in the report.
    auto orDash = [](const std::optional<QString>& value) {
        return value && !value->isEmpty() ? *value : QStringLiteral("-");
    };
    QStringList lines{QStringLiteral("مرحباً، أواجه مشكلة في تطبيق توفان كاشير:")};
    if (!screen.trimmed().isEmpty()) lines << QStringLiteral("الشاشة: ") + screen;
    if (!errorMessage.trimmed().isEmpty()) {
        lines << QStringLiteral("تفاصيل المشكلة:") + QLatin1Char('\n') + errorMessage;
    }
    lines << QString() << QStringLiteral("---")
          << QStringLiteral("النطاق: ") + orDash(config.subdomain)
          << QStringLiteral("Device ID: ") + orDash(config.deviceId)
          << QStringLiteral("الإصدار: %1 (%2)").arg(appInfo().version, appInfo().buildNumber)
          << QStringLiteral("المنصة: windows");
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<> SupportWhatsApp::open(QString errorMessage, QString screen) {
    QString phone = find<AppSettings>()->supportPhone();
    // Keeps only ASCII digits: "+12 (34)" becomes "1234". A setting without digits ends up empty
    // and counts as not set.
    phone.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (phone.isEmpty()) {
        qCWarning(logFor(QStringLiteral("SupportWhatsApp")))
            << "No support phone is set; the support chat is not opened";
        setWarningMassage(t.noSupportPhoneSet);
        co_return;
    }
    // Line breaks, "&" and "#" in the report are encoded, so the whole text stays one query value;
    // the characters listed here are left as they are.
    const QByteArray report = QUrl::toPercentEncoding(_buildMessage(errorMessage, screen), "!*'()");
    co_await callLaunchUrl(
        QStringLiteral("https://wa.me/%1?text=%2").arg(phone, QString::fromLatin1(report)));
}
