#pragma once

#include <QCoroTask>
#include <QUrl>

// Hands an address to the platform's default handler (the browser for https).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Gives whether the platform took the request: false when no handler
    // (no browser) could be started for the address.
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};

class DesktopUrlOpener : public UrlOpener {
public:
    QCoro::Task<bool> open(QUrl url) override;
};
