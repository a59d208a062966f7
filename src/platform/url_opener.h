#pragma once

#include <QCoroTask>
#include <QUrl>

// Hands an address to the platform's default handler (the browser for https).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Completes when the platform has taken the request; whether it could
    // open the address is not reported.
    virtual QCoro::Task<> open(QUrl url) = 0;
};

class DesktopUrlOpener : public UrlOpener {
public:
    QCoro::Task<> open(QUrl url) override;
};
