/*
 * Asks the cloud server for headers only and judges by the HTTP status alone. A missing target, a
 * timeout and a failed connection all end as false.
 */
#include "app/core/utils/internet_connection.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <optional>

#include "app/app_settings.h"
#include "app/service_registry.h"
#include "helper/logging.h"
#include "helper/wait_once.h"

QCoro::Task<bool> AppInternetConnection::hasAccess(std::chrono::milliseconds timeout) {
    std::optional<QUrl> target;
    QString why;
    try {
        target = find<AppSettings>()->cloudBaseUrl(&why);
    } catch (const std::exception& error) {
        // A lookup that throws is treated like a missing address: the reason is logged and the
        // answer is false.
        why = QString::fromUtf8(error.what());
    }
    if (!target) {
        qCWarning(logFor(QStringLiteral("AppInternetConnection"))).noquote()
            << "No probe target:" << why;
        co_return false;
    }

    // A manager of its own: a new connection each time, closed with it.
    auto* manager = new QNetworkAccessManager;
    // A redirect is itself an answer, so a 302 counts as reachable without its target being
    // contacted.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(*target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager->head(request);
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    // Aborting also emits finished, so the wait below ends on a timeout too.
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(timeout);

    if (!reply->isFinished()) co_await waitForSignal(reply, &QNetworkReply::finished);
    timer->stop();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Never deleted inside its own signal.
    manager->deleteLater();
    // No status means no HTTP answer came; a 404 still gives true, a 503 false.
    if (!status.isValid()) co_return false;
    const int code = status.toInt();
    co_return code >= 200 && code <= 499;
}
