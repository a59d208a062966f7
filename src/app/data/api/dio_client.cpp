/*
 * Sends the cloud API's requests through one shared network manager and turns each outcome into an
 * ApiResponse or an exception. The public calls fill a Call and hand it to run, which lets
 * validateResponse start send and judge what comes back. send builds the request, puts it under
 * guard's timers and size cap, waits for its end and reads the body. guard and send share a
 * property on the reply that names why it was aborted. The transport is set up by the first
 * request and kept until resetTransport drops it.
 */
#include "app/data/api/dio_client.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>
#include <optional>

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/core/utils/internet_connection.h"
#include "app/data/api/device_config_source.h"
#include "app/data/api/exceptions.h"
#include "app/data/api/logout_interceptor.h"
#include "app/service_registry.h"
#include "helper/app_locale.h"
#include "helper/logging.h"
#include "helper/wait_once.h"

namespace {

constexpr char kUserAgent[] = "NOT-SET-USER-AGENT-YET-FROM-MOBILE";
constexpr char kNoToken[] = "NOT-REGISTERED-YET-FROM-MOBILE";
// Why our own code aborted a reply, kept on the reply itself.
constexpr char kAbortedByProperty[] = "tovanAbortedBy";
constexpr char kIdle[] = "inactivity";
constexpr char kDeadline[] = "deadline";
// The one reason that is not a time-out: send turns it into UnreadableAnswer, so no probe follows.
constexpr char kTooLarge[] = "size cap";

const QLoggingCategory& logger() {
    return logFor(QStringLiteral("DioClient"));
}

struct Transport {
    // Owned by the application object. It turns null when the manager is destroyed, and
    // transport() then builds a new one.
    QPointer<QNetworkAccessManager> manager;
    QUrl baseUrl;
    QList<QPair<QByteArray, QByteArray>> fixedHeaders;
};

std::optional<Transport>& sharedTransport() {
    static std::optional<Transport> transport;
    return transport;
}

// Nothing is stored when there is no base URL, so the next request reads the settings again. The
// CloudConfigurationError is not a NetworkFailure and passes through validateResponse unchanged.
Transport& transport(const DioClient::Sources& sources) {
    auto& shared = sharedTransport();
    if (shared && shared->manager) return *shared;
    QString why = QStringLiteral("No cloud settings");
    const std::shared_ptr<const AppSettings> settings =
        sources.settings ? sources.settings() : nullptr;
    const std::optional<QUrl> base =
        settings ? settings->cloudBaseUrl(&why) : std::optional<QUrl>();
    if (!base) {
        qCCritical(logger()).noquote() << "Cloud configuration error:" << why;
        throw CloudConfigurationError(why.toStdString());
    }
    auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
    // A 3xx is an answer: the token must never follow a redirect.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The values are taken once: a later switch of the interface language leaves Accept-Language
    // as it is for as long as this transport is kept.
    shared = Transport{manager,
                       *base,
                       {{"App-Version", appInfo().version.toUtf8()},
                        {"Accept-Language", isArabic() ? "ar" : "en"},
                        {"User-Agent", kUserAgent},
                        {"accept", "application/json"}}};
    return *shared;
}

// Qt drops a header whose value is a null byte array; an empty one must
// still be sent.
QByteArray headerValue(const QString& text) {
    QByteArray value = text.toUtf8();
    return value.isNull() ? QByteArray("", 0) : value;
}

// Keeps the order and any repeated keys. Encoding each side on its own keeps separators inside a
// value from splitting it: page=2 and search="a&b" give "page=2&search=a%26b".
QString encodeQuery(const QueryParams& params) {
    QByteArray query;
    for (const auto& [key, value] : params) {
        if (!query.isEmpty()) query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return QString::fromLatin1(query);
}

// May mean the device is offline: the probe decides what the user sees.
bool mayBeOffline(const NetworkFailure& failure) {
    // Tested before the error code: an abort by our own timers also reads as
    // OperationCanceledError, which the switch would pass on without a probe.
    if (failure.timedOut) return true;
    switch (failure.error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::OperationCanceledError: return false;
        default: return true;
    }
}

// Deleter for send's reply, so that leaving send by a return or by an exception schedules the
// deletion alike.
struct DeleteLater {
    void operator()(QObject* object) const {
        if (object) object->deleteLater();
    }
};

// The caller must keep the form alive until the reply is done, since file parts are read while the
// upload runs.
std::unique_ptr<QHttpMultiPart> buildForm(const MultipartForm& form) {
    auto multi = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto& field : form) {
        QHttpPart part;
        if (const auto* text = std::get_if<MultipartText>(&field)) {
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(text->name));
            part.setBody(text->value.toUtf8());
        } else {
            const auto& file = std::get<MultipartFile>(field);
            // A child of the form, so the open file lives as long as the form that streams it and
            // is closed with it.
            auto* device = new QFile(file.filePath, multi.get());
            if (!device->open(QIODevice::ReadOnly)) {
                throw std::runtime_error("Cannot read the file to upload: " +
                                         file.filePath.toStdString());
            }
            part.setHeader(QNetworkRequest::ContentTypeHeader,
                           QByteArray("application/octet-stream"));
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                               .arg(file.name, file.fileName));
            part.setBodyDevice(device);
        }
        multi->append(part);
    }
    return multi;
}

// Pure, so that large answers can be parsed away from the UI thread.
ApiResponse readResponse(const QByteArray& raw, bool jsonType, int status,
                         const QByteArray& method, const QString& path) {
    ApiResponse response;
    response.statusCode = status;
    if (jsonType) {
        try {
            // If this throws, bodyIsJson stays false and the body is kept as text below. An empty
            // body is not marked unreadable; with status 200 it becomes EmptyBadResponse in
            // validateResponse.
            response.json = parseJson(raw);
            response.bodyIsJson = true;
        } catch (const Json::exception& e) {
            // Kept as text for the refusal readers; a success fails in
            // validateResponse. The parser's message quotes the body, which
            // may hold a token: only the offset is logged.
            response.unreadableJson = !raw.isEmpty();
            // Only a parse error knows its offset; any other JSON exception is logged as byte -1.
            const auto* parse = dynamic_cast<const Json::parse_error*>(&e);
            qCWarning(logger()).noquote()
                << "Unreadable JSON answer:" << method << path << "status" << status << "size"
                << raw.size() << "error at byte" << (parse ? qint64(parse->byte) : qint64(-1));
        }
    }
    if (!response.bodyIsJson) response.text = QString::fromUtf8(raw);
    return response;
}

// Answers from this size on are parsed on the thread pool: a page of master
// data takes milliseconds to parse, and a download reads thousands of them
// while the screens must keep drawing.
constexpr qsizetype kParseOffThreadBytes = 64 * 1024;

// The first reason given is the one reported.
void abortFor(QNetworkReply* reply, const char* reason) {
    // A timer can still fire between the reply's end and its deferred deletion; a finished reply
    // must not be marked as aborted.
    if (reply->isFinished()) return;
    // Set before abort(), which emits finished at once: send may resume inside that call and reads
    // the property straight away.
    if (reply->property(kAbortedByProperty).isNull())
        reply->setProperty(kAbortedByProperty, QByteArray(reason));
    reply->abort();
}

// Bounds one reply: inactivity, a whole-request deadline and the answer's
// size. What ended it is left on the reply for send().
void guard(QNetworkReply* reply, const DioClient::Options& options,
           std::chrono::milliseconds deadline, const ProgressCallback& progress) {
    // Both timers are children of the reply and go with it. The connections below use idle as
    // their context, so they end with it too.
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->setInterval(options.inactivityTimeout);
    QObject::connect(idle, &QTimer::timeout, reply, [reply]() { abortFor(reply, kIdle); });
    auto* whole = new QTimer(reply);
    whole->setSingleShot(true);
    QObject::connect(whole, &QTimer::timeout, reply, [reply]() { abortFor(reply, kDeadline); });

    QObject::connect(reply, &QNetworkReply::uploadProgress, idle,
                     [idle, progress](qint64 sent, qint64 total) {
                         idle->start();
                         // The total is -1 while Qt does not know the size, so a callback only
                         // sees totals it can divide by.
                         if (progress && total > 0) progress(sent, total);
                     });
    // Marked at once so that an answer which completes before the abort runs
    // is refused all the same; the abort itself waits for the event loop,
    // never running inside the reply's own signal.
    auto tooLarge = [reply, cap = options.maxAnswerBytes](qint64 size) {
        // An answer of exactly the cap passes: with the default 64 MiB, 67108864 bytes are
        // accepted and 67108865 are marked. A reply that already has a reason keeps it.
        if (size <= cap || !reply->property(kAbortedByProperty).isNull()) return;
        reply->setProperty(kAbortedByProperty, QByteArray(kTooLarge));
        QTimer::singleShot(0, reply, [reply]() {
            if (!reply->isFinished()) reply->abort();
        });
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, idle, [reply, tooLarge]() {
        bool known = false;
        const qint64 length =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // Without a readable Content-Length the check is left to the bytes counted in
        // downloadProgress.
        if (known) tooLarge(length);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, idle,
                     [idle, tooLarge](qint64 received, qint64 total) {
                         idle->start();
                         // total is -1 when the length is unknown, so the larger of the two is
                         // then the bytes received.
                         tooLarge(std::max(received, total));
                     });
    idle->start();
    // Never restarted, unlike idle. With the defaults, a byte every 20 s keeps restarting the 30 s
    // idle timer, yet a GET still ends after 120 s.
    whole->start(deadline);
}

}  // namespace

// What one request needs. The verb sent follows from the body: a form or a JSON body is posted,
// with the form taking precedence, and neither means GET. method only labels log lines and
// failures.
struct DioClient::Call {
    QByteArray method;
    QString path;
    QueryParams query;
    std::optional<Json> jsonBody;
    std::optional<MultipartForm> form;
    ProgressCallback progress;
    bool sendSubdomain = true;
    bool sendToken = true;
    bool successUnread = false;
};

QCoro::Task<ApiResponse> validateResponse(RequestStarter request, AccessProbe probe) {
    std::optional<NetworkFailure> failure;
    try {
        ApiResponse response = co_await request();
        // rawJson is tested as well because an unread success leaves json and text empty. A body
        // holding a bare JSON null counts as an answer.
        if (response.statusCode == 200 && !response.bodyIsJson && response.text.isEmpty() &&
            response.rawJson.isEmpty()) {
            throw EmptyBadResponse();
        }
        if (response.statusCode == 500) throw InternalServerError();
        if (response.statusCode == 401) throw UnAuthorized(std::move(response));
        // Dividing by 100 takes in every 2xx status: 201 gives 2. A 404 with a broken body gives 4
        // and goes back to the caller as text.
        if (response.unreadableJson && response.statusCode / 100 == 2) throw UnreadableAnswer();
        co_return response;
    } catch (const NetworkFailure& caught) {
        // Copied out of the handler because a coroutine may not co_await inside a catch block, and
        // the probe has to be awaited.
        failure = caught;
    }
    qCWarning(logger()).noquote() << "Request failed:" << failure->method << failure->path
                                  << (failure->timedOut ? QStringLiteral("(timed out)") : QString())
                                  << failure->error << failure->message;
    if (!mayBeOffline(*failure)) throw *failure;
    if (co_await probe()) throw NoAnswer();
    throw NoInternetConnection();
}

DioClient::DioClient(Options options, Sources sources)
    : options_(options), sources_(std::move(sources)) {}

DioClient::DioClient() : DioClient(Options{}) {}

DioClient::DioClient(Options options)
    : DioClient(options, Sources{[] { return find<AppSettings>(); },
                                 [] { return find<DeviceConfigSource>(); }}) {}

const DeviceConfigSource* DioClient::device() {
    // Kept once found; while the look-up gives null, it is tried again at the next call. device_
    // keeps the returned pointer valid for this client's life.
    if (!device_ && sources_.device) device_ = sources_.device();
    return device_.get();
}

void DioClient::resetTransport() {
    auto& shared = sharedTransport();
    const QPointer<QNetworkAccessManager> manager = shared ? shared->manager : nullptr;
    // Emptied before the aborts: a task that resumes during them and sends again then gets a new
    // manager, not the one about to be deleted.
    shared.reset();
    if (!manager) return;
    // Requests still in flight end now, as cancelled: deleting the manager
    // would delete their replies without a `finished`, and the tasks awaiting
    // them would never end.
    for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) {
        // Not abortFor: without a reason on the reply, a request that has no status yet ends as a
        // plain cancel, which validateResponse rethrows without probing.
        if (!reply->isFinished()) reply->abort();
    }
    manager->deleteLater();
}

QCoro::Task<ApiResponse> DioClient::get(QString path, QueryParams params) {
    Call call;
    call.method = "GET";
    call.path = path;
    call.query = params;
    co_return co_await run(std::move(call));
}

QCoro::Task<ApiResponse> DioClient::getUnread(QString path, QueryParams params) {
    Call call;
    call.method = "GET";
    call.path = path;
    call.query = params;
    call.successUnread = true;
    co_return co_await run(std::move(call));
}

QCoro::Task<ApiResponse> DioClient::post(QString path, Json body, bool attachToken,
                                         bool useMainApiDio) {
    Call call;
    call.method = "POST";
    call.path = path;
    call.jsonBody = body;
    // The main API gets no subdomain header; the token is chosen separately through attachToken.
    call.sendSubdomain = !useMainApiDio;
    call.sendToken = attachToken;
    co_return co_await run(std::move(call));
}

QCoro::Task<ApiResponse> DioClient::postMultipart(MultipartForm form, ProgressCallback onProgress) {
    Call call;
    call.method = "POST";
    call.path = QString::fromLatin1(kSupportRequestPath);
    call.form = form;
    call.progress = std::move(onProgress);
    co_return co_await run(std::move(call));
}

// Without a configuration source the empty snapshot also leads to the placeholder. A token that is
// set but empty is returned as it is.
QCoro::Task<QString> DioClient::userToken() {
    const DeviceConfigSource* source = device();
    co_return (source ? source->deviceConfig() : DeviceConfigSnapshot{})
        .deviceToken.value_or(QString::fromLatin1(kNoToken));
}

QCoro::Task<ApiResponse> DioClient::run(Call call) {
    const auto probeTimeout = options_.probeTimeout;
    // The lambda may refer to call because this frame stays suspended, with call in it, until
    // validateResponse ends; send takes its own copy.
    co_return co_await validateResponse(
        [this, &call]() { return send(call); },
        [probeTimeout]() { return AppInternetConnection::hasAccess(probeTimeout); });
}

QCoro::Task<ApiResponse> DioClient::send(Call call) {
    // Used only before the first wait below: resetTransport can empty the shared transport while
    // this coroutine is suspended.
    Transport& shared = transport(sources_);
    QUrl url = shared.baseUrl;
    // Appended to the base URL's own path: a base path of "/api" and "/mobile/x" give
    // "/api/mobile/x". The call's path therefore has to start with a slash.
    url.setPath(shared.baseUrl.path() + call.path);
    if (!call.query.isEmpty()) url.setQuery(encodeQuery(call.query));

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : shared.fixedHeaders) request.setRawHeader(name, value);
    if (call.sendSubdomain || call.sendToken) {
        const DeviceConfigSource* source = device();
        const DeviceConfigSnapshot config =
            source ? source->deviceConfig() : DeviceConfigSnapshot{};
        // A missing subdomain drops its header, while a missing token is replaced by the
        // placeholder, so the token header is still sent.
        if (call.sendSubdomain && config.subdomain) {
            request.setRawHeader("subdomain", headerValue(*config.subdomain));
        }
        if (call.sendToken) {
            request.setRawHeader("token", config.deviceToken ? headerValue(*config.deviceToken)
                                                             : QByteArray(kNoToken));
        }
    }

    QNetworkReply* rawReply = nullptr;
    if (call.form) {
        std::unique_ptr<QHttpMultiPart> multi = buildForm(*call.form);
        rawReply = shared.manager->post(request, multi.get());
        // The post reads from the form until it ends, so the reply takes over ownership. Until
        // this line the unique_ptr frees the form if something throws.
        multi.release()->setParent(rawReply);
    } else if (call.jsonBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        rawReply =
            shared.manager->post(request, QByteArray::fromStdString(dumpJson(*call.jsonBody)));
    } else {
        rawReply = shared.manager->get(request);
    }
    // Deleted later, never inside its own signal.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(rawReply);

    guard(rawReply, options_, call.form ? options_.uploadDeadline : options_.requestDeadline,
          call.progress);
    // A reply that has already finished will not emit the signal again, and waiting for it would
    // never end.
    if (!rawReply->isFinished()) co_await waitForSignal(rawReply, &QNetworkReply::finished);

    const QByteArray abortedBy = rawReply->property(kAbortedByProperty).toByteArray();
    if (abortedBy == kTooLarge) {
        qCWarning(logger()).noquote() << "Answer past the size cap:" << call.method << call.path;
        throw UnreadableAnswer();
    }
    const bool timedOut = !abortedBy.isEmpty();
    if (timedOut) {
        qCWarning(logger()).noquote()
            << "Request aborted by its" << abortedBy << call.method << call.path;
    }
    const QVariant status = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP error such as 404 also sets the reply's error but has a status, so it goes on as an
    // answer. A timed-out reply fails even with a status, since its body may be cut short.
    if (timedOut || !status.isValid()) {
        NetworkFailure failure(rawReply->error(), rawReply->errorString(), timedOut);
        failure.method = call.method;
        failure.path = call.path;
        throw failure;
    }
    const QByteArray raw = rawReply->readAll();
    // Matches any type that contains the word, such as "application/problem+json; charset=utf-8".
    const bool jsonType = rawReply->header(QNetworkRequest::ContentTypeHeader)
                              .toString()
                              .contains(QLatin1String("json"), Qt::CaseInsensitive);
    ApiResponse response;
    // An empty body is left to readResponse, so that validateResponse still refuses it as an empty
    // 200.
    if (call.successUnread && jsonType && status.toInt() == 200 && !raw.isEmpty()) {
        response.statusCode = 200;
        response.rawJson = raw;
    } else if (raw.size() >= kParseOffThreadBytes) {
        // Taken from 65536 bytes on; a body of 65535 is read in place. The task gets its own
        // copies of the arguments.
        QFuture<ApiResponse> parsed =
            QtConcurrent::run(readResponse, raw, jsonType, status.toInt(), call.method, call.path);
        response = co_await parsed;
    } else {
        response = readResponse(raw, jsonType, status.toInt(), call.method, call.path);
    }
    // Runs before validateResponse turns a 401 into an exception, so the logout event fires
    // whatever the caller does with that exception.
    UnitsDioInterceptor().onResponse(response);
    co_return response;
}
