#include "platform/url_opener.h"

#include <QDesktopServices>

QCoro::Task<> DesktopUrlOpener::open(const QUrl& url) {
    QDesktopServices::openUrl(url);
    co_return;
}
