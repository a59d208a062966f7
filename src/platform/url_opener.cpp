#include "platform/url_opener.h"

#include <QDesktopServices>

QCoro::Task<> DesktopUrlOpener::open(QUrl url) {
    QDesktopServices::openUrl(url);
    co_return;
}
