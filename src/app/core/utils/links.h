#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

// A text that is not a well-formed address.
class UrlFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Opens an https address with the platform's default handler. A malformed
// text fails with UrlFormatError; any other scheme fails and nothing opens.
// When no handler can be started the user is told so by a toast.
QCoro::Task<> callLaunchUrl(QString address);

class DashboardWebUrl {
public:
    // https://<subdomain>.<dashboard host>/home, or none when the device has
    // no subdomain that is one DNS label.
    static std::optional<QString> homeUrl();
    static std::optional<QString> homeUrl(const std::optional<QString>& subdomain,
                                          const QString& dashboardHost);
};

class SupportWhatsApp {
public:
    // Opens the support chat with the problem report; with no support phone
    // set, opens nothing and tells the user so by a toast.
    static QCoro::Task<> open(QString errorMessage = {}, QString screen = {});
    static QString _buildMessage(const QString& errorMessage, const QString& screen);
};
