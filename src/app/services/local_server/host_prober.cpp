#include "app/services/local_server/host_prober.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "app/services/local_server/lan_targets.h"

HttpHostProber::HttpHostProber(int deadlineMs)
    : network_(std::make_unique<QNetworkAccessManager>()), deadlineMs_(deadlineMs) {
    network_->setProxy(QNetworkProxy::NoProxy);
}

HttpHostProber::~HttpHostProber() {
    // A reply deleted with its manager never says it finished, so a probe
    // waiting on it would never resume and its whole sweep would stay in
    // memory. Aborting ends each waiting probe with a failure instead.
    closing_ = true;
    QList<QPointer<QNetworkReply>> inFlight;
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>()) inFlight.append(reply);
    for (const QPointer<QNetworkReply>& reply : inFlight)
        if (reply && reply->isRunning()) reply->abort();
}

QCoro::Task<std::optional<QByteArray>> HttpHostProber::get(QString address, quint16 port,
                                                           QString path, int timeoutMs) {
    if (closing_ || !LanTargets::allows(address)) co_return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address);
    url.setPort(port);
    url.setPath(path);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QPointer<QNetworkReply> reply = network_->get(request);
    // A peer that streams without end, or announces more than the cap, is
    // cut at the bound as the bytes arrive.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply](qint64 received, qint64 total) {
                         if ((received > kMaxAnswerBytes || total > kMaxAnswerBytes) && reply)
                             reply->abort();
                     });
    // The whole probe ends at its deadline, however slowly the bytes come.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply] {
        if (reply && !reply->isFinished()) reply->abort();
    });
    deadline->start(deadlineMs_);
    co_await reply.get();
    if (!reply) co_return std::nullopt;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return std::nullopt;
    const QByteArray body = reply->read(kMaxAnswerBytes + 1);
    if (body.size() > kMaxAnswerBytes) co_return std::nullopt;
    co_return body;
}
