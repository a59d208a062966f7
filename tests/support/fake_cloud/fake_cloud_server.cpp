/*
 * Answers HTTP requests from in-memory tenant data and lets a test disturb those answers.
 * handleRequest turns the raw request into a Request, sends /_fake/ paths to handleAdmin, and logs
 * anything below /api before looking for a fault rule. Without a rule, dispatch runs the first
 * route that fits and its Response goes out through write. The route handlers read and change the
 * shared tenant_, so a product saved by one call shows up in later ones. Routes are registered in
 * the constructor, and start must run before baseUrl gives a usable address.
 */
#include "fake_cloud/fake_cloud_server.h"

#include <cstdint>

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <set>

#include "helper/parse.h"

namespace fake_cloud {

namespace {

// A status not listed still gets a complete status line: a fault with status 418 is written as
// "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 422: return "Unprocessable Content";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

Response message(int status, const char* text) {
    return Response::json(status, Json{{"message", text}});
}

// The upper-case names matter: routes and fault rules are compared with them byte for byte, so a
// rule for "get" would match nothing.
QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get: return "GET";
        case QHttpServerRequest::Method::Put: return "PUT";
        case QHttpServerRequest::Method::Delete: return "DELETE";
        case QHttpServerRequest::Method::Post: return "POST";
        case QHttpServerRequest::Method::Head: return "HEAD";
        case QHttpServerRequest::Method::Options: return "OPTIONS";
        case QHttpServerRequest::Method::Patch: return "PATCH";
        case QHttpServerRequest::Method::Connect: return "CONNECT";
        case QHttpServerRequest::Method::Trace: return "TRACE";
        default: return "UNKNOWN";
    }
}

QString text(const Json& object, const char* key) {
    return jsonString(object, key);
}

// Query items and headers become arrays of pairs rather than objects, which keeps their order and
// any repeated name. A part is listed with its size, not its bytes. "json" is null when the body
// did not parse, and also when the body was a literal JSON null.
Json requestToJson(const Request& request) {
    Json query = Json::array();
    for (const auto& [key, value] : request.query) query.push_back(Json::array({key, value}));
    Json headers = Json::array();
    for (const auto& [name, value] : request.headers) {
        headers.push_back(Json::array({name.toStdString(), value.toStdString()}));
    }
    Json parts = Json::array();
    for (const auto& part : request.parts) {
        parts.push_back(
            Json{{"name", part.name}, {"file_name", part.fileName}, {"size", part.bytes.size()}});
    }
    return Json{{"method", request.method.toStdString()},
                {"path", request.path},
                {"query", query},
                {"headers", headers},
                {"body", dumpJsonText(Json(request.body.toStdString()))},
                {"json", request.json.value_or(Json(nullptr))},
                {"parts", parts}};
}

// A rule without "kind" answers as told; a kind it does not know is refused
// rather than read as that, so that a misspelt kind shows at once.
std::optional<FaultRule::Kind> faultKindNamed(const QString& kind) {
    // This array is paired by index with faultKindNames: "delay" is at position 2 there and
    // kinds[2] is Kind::delay. A name added there without a kind at the same position here would
    // pick the wrong kind or read past the end.
    static const FaultRule::Kind kinds[] = {FaultRule::Kind::respond,
                                            FaultRule::Kind::dropAfterWrite,
                                            FaultRule::Kind::delay, FaultRule::Kind::never};
    const QStringList names = faultKindNames();
    const qsizetype at = names.indexOf(kind);
    if (at < 0) return std::nullopt;
    return kinds[at];
}

QString randomDigits(int count) {
    QString digits;
    for (int i = 0; i < count; ++i) {
        digits += QChar(u'0' + QRandomGenerator::global()->bounded(10));
    }
    // A leading zero becomes 1, so the text keeps its length even if it is later read as a number:
    // "042" turns into "142".
    if (digits.startsWith(QLatin1Char('0'))) digits[0] = QLatin1Char('1');
    return digits;
}

}  // namespace

// Names compare without regard to case, as HTTP header names do. When a header is repeated, the
// first one wins.
std::optional<QByteArray> Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

// Unlike header names, keys are case-sensitive. For "a=1&a=2" the first value, "1", is returned.
std::optional<QString> Request::queryValue(const QString& key) const {
    for (const auto& [k, v] : query) {
        if (k == key) return v;
    }
    return std::nullopt;
}

// The pointer refers into this request's own parts, so it must not outlive the request or a change
// to that vector.
const Part* Request::part(const QString& name) const {
    for (const auto& p : parts) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

// The other factories build on this one. It leaves skip and runHandler at their defaults, so a
// caller who needs them sets them on the returned rule before addFault.
FaultRule FaultRule::answer(const QByteArray& method, const QString& path, int status,
                            const QByteArray& body, const QByteArray& contentType, int times) {
    FaultRule rule;
    rule.method = method;
    rule.pathPattern = path;
    rule.status = status;
    rule.body = body;
    rule.contentType = contentType;
    rule.times = times;
    return rule;
}

FaultRule FaultRule::delay(const QByteArray& method, const QString& path, int delayMs, int times) {
    // The status 0 and empty body are placeholders: for a delay, handleRequest sends what the
    // route handler answered and does not read them.
    FaultRule rule = answer(method, path, 0, {}, {}, times);
    rule.kind = Kind::delay;
    rule.delayMs = delayMs;
    return rule;
}

FaultRule FaultRule::drop(const QByteArray& method, const QString& path, int times) {
    FaultRule rule = answer(method, path, 0, {}, {}, times);
    rule.kind = Kind::dropAfterWrite;
    return rule;
}

FaultRule FaultRule::never(const QByteArray& method, const QString& path, int times) {
    FaultRule rule = answer(method, path, 0, {}, {}, times);
    rule.kind = Kind::never;
    return rule;
}

Response Response::json(int status, const Json& body) {
    return Response{status, QByteArray::fromStdString(dumpJson(body)), "application/json"};
}

QStringList faultKindNames() {
    return {QStringLiteral("respond"), QStringLiteral("drop"), QStringLiteral("delay"),
            QStringLiteral("never")};
}

// Compares segment by segment, and the counts must agree. "/mobile/product/get/{id}" against
// "/mobile/product/get/7" splits into five segments on both sides, counting the empty one before
// the first slash, and yields id = "7". The "*" pattern returns early and leaves params untouched.
bool matchPattern(const QString& pattern, const QString& path, std::map<QString, QString>* params) {
    if (pattern == QLatin1String("*")) return true;
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList got = path.split(QLatin1Char('/'));
    if (want.size() != got.size()) return false;
    std::map<QString, QString> found;
    for (qsizetype i = 0; i < want.size(); ++i) {
        const QString& w = want[i];
        if (w.startsWith(QLatin1Char('{')) && w.endsWith(QLatin1Char('}'))) {
            // A placeholder needs some text, so "/mobile/product/get/" does not match with an
            // empty id.
            if (got[i].isEmpty()) return false;
            found[w.mid(1, w.size() - 2)] = got[i];
        } else if (w != got[i]) {
            return false;
        }
    }
    // Written after the whole path has matched, so a failed attempt on one route leaves no
    // half-filled params for the next.
    if (params) *params = std::move(found);
    return true;
}

// Walks from delimiter to delimiter and stops at the first piece that is incomplete, returning the
// parts read so far. A content type without a boundary gives no parts.
std::vector<Part> parseMultipart(const QByteArray& contentType, const QByteArray& body) {
    // Takes the boundary with or without quotes and ends it at a quote or semicolon, so parameters
    // that follow it are not swallowed.
    static const QRegularExpression boundaryRe(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto match = boundaryRe.match(QString::fromLatin1(contentType));
    if (!match.hasMatch()) return {};
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    std::vector<Part> parts;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        qsizetype start = at + delimiter.size();
        // Two dashes straight after the delimiter mark the end of the multipart body.
        if (body.mid(start, 2) == "--") break;
        start += 2;  // CRLF after the delimiter
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", start);
        if (headersEnd < 0) break;
        // The CRLF before the next delimiter belongs to the delimiter, so searching for both
        // together keeps it out of the part's bytes. An empty part is found too: next then equals
        // headersEnd + 4 and the length is 0.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0) break;
        const QString headers = QString::fromUtf8(body.mid(start, headersEnd - start));
        Part part;
        // The space or semicolon required before "name" keeps this from matching inside
        // "filename=", which would otherwise supply the field name when it comes first.
        static const QRegularExpression nameRe(QStringLiteral("[; ]name=\"([^\"]*)\""));
        static const QRegularExpression fileRe(QStringLiteral("filename=\"([^\"]*)\""));
        part.name = nameRe.match(headers).captured(1);
        part.fileName = fileRe.match(headers).captured(1);
        part.bytes = body.mid(headersEnd + 4, next - (headersEnd + 4));
        parts.push_back(std::move(part));
        // Skips the CRLF so that at points at the delimiter itself again, as the top of the loop
        // expects.
        at = next + 2;
    }
    return parts;
}

FakeCloudServer::FakeCloudServer(FakeTenant tenant, QObject* parent)
    : QAbstractHttpServer(parent), tenant_(std::move(tenant)) {
    // The order of registration matters because dispatch takes the first match: a route added
    // later with the same method and pattern is not reached.
    addContractRoutes();
    addSyncRoutes();
}

quint16 FakeCloudServer::start(quint16 port) {
    port_ = listen(QHostAddress(QHostAddress::LocalHost), port);
    return port_;
}

// Uses the port stored by start; before that, or after a failed start, the address contains port
// 0.
QString FakeCloudServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/api").arg(port_);
}

void FakeCloudServer::addRoute(const QByteArray& method, const QString& pattern, Handler handler) {
    routes_.push_back(Route{method, pattern, std::move(handler)});
}

// Rules are tried in the order they were added, so put a narrow rule ahead of a "*" rule that
// would also match.
void FakeCloudServer::addFault(FaultRule rule) {
    faults_.push_back(std::move(rule));
}
void FakeCloudServer::clearFaults() {
    faults_.clear();
}

// Returns copies, which stay valid when the log grows or is cleared. The path is compared
// literally and without the /api prefix, as in "/mobile/product/get/7"; patterns are not
// understood here.
std::vector<Request> FakeCloudServer::requestsTo(const QByteArray& method,
                                                 const QString& path) const {
    std::vector<Request> out;
    for (const auto& request : log_) {
        if (request.method == method && request.path == path) out.push_back(request);
    }
    return out;
}

// Finds the rule for this request and uses up skips on the way. With skip = 2, the first two
// matching requests that reach the rule pass it and the third gets it. The pointer refers into
// faults_, so adding or erasing a rule makes it unusable.
FaultRule* FakeCloudServer::matchFault(const Request& request) {
    for (auto& rule : faults_) {
        if (!rule.method.isEmpty() && rule.method != request.method) continue;
        if (!matchPattern(rule.pathPattern, request.path)) continue;
        if (rule.skip > 0) {
            // The search goes on after a skip, so a later rule can still apply to the same
            // request. Conversely, an earlier rule that applies ends the search, and the skips of
            // later rules are not counted down.
            --rule.skip;
            continue;
        }
        return &rule;
    }
    return nullptr;
}

void FakeCloudServer::write(const QPointer<QTcpSocket>& socket, const Response& response,
                            bool headOnly) {
    // A client that left before the answer gets nothing.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                     reasonPhrase(response.status) + "\r\n";
    if (!response.body.isEmpty() && !response.contentType.isEmpty()) {
        out += "Content-Type: " + response.contentType + "\r\n";
    }
    // The length tells the client where the body ends, since the connection is not closed after an
    // answer. For HEAD it still gives the size of the body that is left out.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    if (!headOnly) out += response.body;
    socket->write(out);
}

// Every path through here returns true, which tells QAbstractHttpServer that the request is taken
// care of, even when the answer comes later or not at all.
bool FakeCloudServer::handleRequest(const QHttpServerRequest& raw, QTcpSocket* socket) {
    // A delayed answer or a drop runs after this call, when the socket may already be deleted. The
    // QPointer turns null in that case, where a plain pointer would dangle.
    const QPointer<QTcpSocket> live(socket);
    Request request;
    request.method = methodName(raw.method());
    request.query = QUrlQuery(raw.url()).queryItems(QUrl::FullyDecoded);
    request.headers = raw.headers();
    request.body = raw.body();
    const QByteArray contentType = request.header("Content-Type").value_or(QByteArray());
    if (contentType.startsWith("multipart/form-data")) {
        request.parts = parseMultipart(contentType, request.body);
    } else if (!request.body.isEmpty()) {
        // Anything that is not multipart is tried as JSON, whatever its content type. A body that
        // does not parse is no error here: json stays unset and the handler decides, as
        // /admin/setup does by falling back to an empty object.
        try {
            request.json = Json::parse(request.body.begin(), request.body.end());
        } catch (const Json::exception&) {
        }
    }
    const bool head = request.method == "HEAD";
    const QString fullPath = raw.url().path();

    // Admin calls branch off before the log and the faults, so they do not show up in requests()
    // and a "*" rule cannot block the call that clears it.
    if (fullPath.startsWith(QLatin1String("/_fake/"))) {
        request.path = fullPath;
        write(live, handleAdmin(request), head);
        return true;
    }
    // The prefix must be a whole segment: "/api" and "/api/x" pass, while "/apix" gets a 404 and
    // is not logged.
    if (fullPath != QLatin1String("/api") && !fullPath.startsWith(QLatin1String("/api/"))) {
        write(live, message(404, "Not found"), head);
        return true;
    }
    // Drops the four characters of "/api", so "/api/employee/get-all" becomes "/employee/get-all".
    // Both "/api" and "/api/" end up as the empty path.
    request.path = fullPath.mid(4);
    if (request.path == QLatin1String("/")) request.path.clear();
    // The log holds a copy taken before dispatch, so a logged request has no route params, but a
    // request hit by a fault is still recorded.
    log_.push_back(request);
    emit requestReceived(request.method, request.path);
    const QByteArray method = request.method;
    const QString path = request.path;
    // Captures by value because the delay case calls it after request and the other locals are
    // gone.
    auto answer = [this, live, head, method, path](const Response& response) {
        // Read before writing, so that answerSent is not emitted for a client that had already
        // left.
        const bool open = live && live->state() == QAbstractSocket::ConnectedState;
        write(live, response, head);
        if (open) emit answerSent(method, path, response.status);
    };

    std::optional<FaultRule> fault;
    if (FaultRule* rule = matchFault(request)) {
        // The rule is copied because the erase below may remove it from faults_, and the switch
        // still needs its fields.
        fault = *rule;
        // A positive count is used up one request at a time: with times = 2 the second request
        // brings it to 0 and removes the rule, though that request still gets the fault. With -1
        // the rule stays until clearFaults.
        if (rule->times > 0 && --rule->times == 0) {
            faults_.erase(faults_.begin() + (rule - faults_.data()));
        }
    }
    if (!fault) {
        answer(dispatch(request));
        return true;
    }
    switch (fault->kind) {
        case FaultRule::Kind::respond:
            // No handler runs here, so the tenant data stays as it was and a retry by the client
            // starts from the same state.
            answer(Response{fault->status, fault->body, fault->contentType});
            break;
        case FaultRule::Kind::never:
            // The handler's answer is thrown away; what counts is what it stores. The client then
            // waits on work that has in fact been done.
            if (fault->runHandler) dispatch(request);
            held_.push_back(live);
            break;
        case FaultRule::Kind::dropAfterWrite:
            dispatch(request);
            // The abort waits for the next turn of the event loop, so the socket is still intact
            // while this call returns. The client sees a lost connection although the handler has
            // already run.
            QTimer::singleShot(0, this, [live]() {
                if (live) live->abort();
            });
            break;
        case FaultRule::Kind::delay: {
            // The handler runs now and only its answer waits, so other requests see the stored
            // change during the delay. With this as the timer's context, nothing fires once the
            // server is destroyed.
            const Response response = dispatch(request);
            QTimer::singleShot(fault->delayMs, this, [answer, response]() { answer(response); });
            break;
        }
    }
    return true;
}

void FakeCloudServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
    write(QPointer<QTcpSocket>(socket), message(404, "Not found"), false);
}

// Takes a mutable request because matchPattern fills params for the handler. A HEAD request is not
// served by a GET route: without a route of its own it gets a 404 with no body.
Response FakeCloudServer::dispatch(Request& request) {
    for (const auto& route : routes_) {
        if (route.method != request.method) continue;
        if (matchPattern(route.pattern, request.path, &request.params)) {
            return route.handler(request);
        }
    }
    return request.method == "HEAD" ? Response{404, {}, {}} : message(404, "Not found");
}

// An empty result means the device may go on; otherwise the caller returns the Response as it is.
// The subdomain is checked first, so a wrong tenant gives 404 even when the token is wrong as
// well.
std::optional<Response> FakeCloudServer::refuseDevice(const Request& request) const {
    const auto subdomain = request.header("subdomain");
    if (!subdomain || QString::fromUtf8(*subdomain) != tenant_.subdomain) {
        return message(404, "Tenant not found");
    }
    const auto token = request.header("token");
    if (!token || !tenant_.connectedDeviceByToken(QString::fromUtf8(*token))) {
        return message(401, "Unauthenticated.");
    }
    return std::nullopt;
}

// Serves the control paths a test uses from outside the process. A known path with an unsupported
// method falls through to the 404 at the end.
Response FakeCloudServer::handleAdmin(Request& request) {
    if (request.path == QLatin1String("/_fake/requests") && request.method == "GET") {
        Json list = Json::array();
        for (const auto& logged : log_) list.push_back(requestToJson(logged));
        return Response::json(200, Json{{"data", list}});
    }
    if (request.path == QLatin1String("/_fake/faults")) {
        if (request.method == "DELETE") {
            clearFaults();
            return Response::json(200, Json{{"message", "Faults cleared"}});
        }
        if (request.method == "POST" && request.json && request.json->is_object()) {
            const Json& j = *request.json;
            FaultRule rule;
            const auto kind = j.find("kind");
            if (kind != j.end()) {
                // A kind that is not a string is treated like an unknown name, so both get the 400
                // that lists the valid kinds.
                const auto named = kind->is_string()
                                       ? faultKindNamed(QString::fromStdString(kind->get<std::string>()))
                                       : std::nullopt;
                if (!named) {
                    Json kinds = Json::array();
                    for (const QString& name : faultKindNames()) kinds.push_back(name.toStdString());
                    return Response::json(
                        400, Json{{"message", "Unknown fault kind; kinds: " +
                                                  faultKindNames().join(QStringLiteral(", ")).toStdString()},
                                  {"kinds", kinds}});
                }
                rule.kind = *named;
            }
            // Whole numbers within bounds only: a fraction or a huge number
            // would not convert to an int defined.
            const auto whole = [&j](const char* key, int fallback, int low,
                                    int high) -> std::optional<int> {
                const auto it = j.find(key);
                if (it == j.end()) return fallback;
                if (!it->is_number_integer()) return std::nullopt;
                if (it->is_number_unsigned()) {
                    // Read as unsigned because a number above the signed 64-bit range would turn
                    // negative in a signed read and could slip under the upper bound.
                    const auto u = it->get<std::uint64_t>();
                    if (u > std::uint64_t(high)) return std::nullopt;
                    return int(u);
                }
                const auto v = it->get<std::int64_t>();
                if (v < low || v > high) return std::nullopt;
                return int(v);
            };
            const auto status = whole("status", 500, 100, 599);
            const auto delayMs = whole("delay_ms", 0, 0, 600000);
            const auto times = whole("times", -1, -1, 1000000);
            const auto skip = whole("skip", 0, 0, 1000000);
            const auto runHandler = j.find("run_handler");
            if (!status || !delayMs || !times || !skip ||
                (runHandler != j.end() && !runHandler->is_boolean())) {
                return message(400, "A fault field has the wrong type or is out of range");
            }
            // Upper-cased to fit methodName, so "post" works as "POST". An empty method matches
            // any method, but an empty path matches just the base URL; for any path the pattern
            // has to be "*".
            rule.method = text(j, "method").toUpper().toLatin1();
            rule.pathPattern = text(j, "path");
            rule.status = *status;
            if (j.contains("body")) {
                // A JSON string is sent as its bare text, which allows a malformed body to be
                // served; other values are sent as their JSON dump. The content type keeps its
                // default of application/json either way.
                rule.body = j["body"].is_string()
                                ? QByteArray::fromStdString(j["body"].get<std::string>())
                                : QByteArray::fromStdString(dumpJson(j["body"]));
            }
            rule.delayMs = *delayMs;
            rule.times = *times;
            rule.skip = *skip;
            rule.runHandler = runHandler != j.end() && runHandler->get<bool>();
            addFault(rule);
            return Response::json(200, Json{{"message", "Fault added"}});
        }
    }
    if (request.path == QLatin1String("/_fake/uploads") && request.method == "GET") {
        return Response::json(200, uploadsJson());
    }
    if (request.path == QLatin1String("/_fake/settings") && request.method == "POST") {
        const Json body = request.json.value_or(Json::object());
        if (!body.is_object()) return message(422, "Settings must be an object");
        const auto dedup = body.find("dedup_by_code");
        // A missing or non-boolean value leaves the setting alone, and the answer reports the
        // value in force, so posting an empty object simply reads it.
        if (dedup != body.end() && dedup->is_boolean()) dedupByCode_ = dedup->get<bool>();
        return Response::json(200, Json{{"data", Json{{"dedup_by_code", dedupByCode_}}}});
    }
    std::map<QString, QString> params;
    if (request.method == "POST" &&
        matchPattern(QStringLiteral("/_fake/devices/{action}"), request.path, &params)) {
        // The guid in the query string takes precedence; the JSON body is consulted when the query
        // has none or an empty one.
        QString guid = request.queryValue(QStringLiteral("device_guid")).value_or(QString());
        if (guid.isEmpty() && request.json) guid = text(*request.json, "device_guid");
        FakeDevice* device = tenant_.deviceByGuid(guid);
        if (!device) return message(404, "Device not found");
        const QString action = params[QStringLiteral("action")];
        if (action == QLatin1String("approve")) {
            tenant_.connect(*device);
        } else if (action == QLatin1String("reject") || action == QLatin1String("disconnect")) {
            device->status = action == QLatin1String("reject") ? QStringLiteral("rejected")
                                                               : QStringLiteral("disconnected");
            // Together with the status change this cuts the device off: refuseDevice accepts a
            // token only from a connected device.
            device->token.clear();
        } else {
            return message(404, "Not found");
        }
        return Response::json(200, Json{{"data", tenant_.deviceState(*device)}});
    }
    return message(404, "Not found");
}

void FakeCloudServer::addContractRoutes() {
    addRoute("POST", QStringLiteral("/admin/setup"), [this](Request& request) {
        const Json body = request.json.value_or(Json::object());
        // Checked before any device lookup, so a wrong code neither creates a device nor reveals
        // whether one exists.
        if (text(body, "activation_code") != tenant_.activityCode) {
            return message(422, "Invalid activation code");
        }
        const QString guid = text(body, "device_guid");
        FakeDevice* device = tenant_.deviceByGuid(guid);
        if (device && device->status == QLatin1String("rejected")) {
            return Response::json(400, Json{{"message", "This device was rejected"},
                                            {"data", Json{{"status", "rejected"}}}});
        }
        // The limit applies to guids not seen before. With maxDevices = 2, one connected and one
        // pending device block a third, but rejected or disconnected ones free their place. A
        // known disconnected device returns without being counted again.
        if (!device) {
            qsizetype inUse = 0;
            for (const auto& d : tenant_.devices) {
                if (d.status == QLatin1String("connected") ||
                    d.status == QLatin1String("pending")) {
                    ++inUse;
                }
            }
            if (inUse >= tenant_.maxDevices) {
                return message(400, "Maximum number of devices reached");
            }
            FakeDevice created;
            created.guid = guid;
            created.id = qint64(tenant_.devices.size()) + 1;
            created.name = text(body, "device_name");
            tenant_.devices.push_back(created);
            // Points at the stored element rather than the local created, so the status and token
            // set below land in the tenant.
            device = &tenant_.devices.back();
        }
        // A device that is already connected is left untouched, so repeating the setup call is
        // harmless to its token.
        if (device->status != QLatin1String("connected")) {
            if (tenant_.approval == FakeTenant::Approval::automatic) {
                tenant_.connect(*device);
            } else {
                device->status = QStringLiteral("pending");
                device->token.clear();
            }
        }
        return Response::json(200, Json{{"data", tenant_.deviceState(*device)}});
    });

    addRoute("POST", QStringLiteral("/admin/setup/status"), [this](Request& request) {
        const Json body = request.json.value_or(Json::object());
        if (text(body, "activation_code") != tenant_.activityCode) {
            return message(422, "Invalid activation code");
        }
        const FakeDevice* device = tenant_.deviceByGuid(text(body, "device_guid"));
        if (!device) return message(404, "Device not found");
        // Disconnection is reported as an error with 403, whereas pending and rejected devices get
        // a 200 with their state in data.
        if (device->status == QLatin1String("disconnected")) {
            return Response::json(403, Json{{"message", "This device was disconnected"},
                                            {"data", Json{{"status", "disconnected"}}}});
        }
        return Response::json(200, Json{{"data", tenant_.deviceState(*device)}});
    });

    addRoute("GET", QStringLiteral("/employee/get-all"), [this](Request& request) {
        if (auto refused = refuseDevice(request)) return *refused;
        Json list = Json::array();
        for (const auto& e : tenant_.employees) {
            // The password goes out as the tenant's digest, not in the plain form kept in
            // e.password.
            list.push_back(Json{{"id", e.id},
                                {"name", e.name},
                                {"email", e.email},
                                {"password", tenant_.digest(e.password)},
                                {"job_employee_id", e.jobEmployeeId},
                                {"type", e.type}});
        }
        return Response::json(200, Json{{"data", list}});
    });

    addRoute("POST", QStringLiteral("/mobile/data-support-request/create"),
             [this](Request& request) {
                 if (auto refused = refuseDevice(request)) return *refused;
                 const Part* file = request.part(QStringLiteral("file"));
                 // A text field named "file" has no file name and is refused like a missing one. A
                 // file with a name but no bytes is accepted.
                 if (!file || file->fileName.isEmpty()) {
                     return message(422, "The file field is required.");
                 }
                 FakeSupportRequest stored;
                 // Ids follow the number of stored requests, 1 for the first, and stay unique as
                 // long as none is removed.
                 stored.id = qint64(tenant_.supportRequests.size()) + 1;
                 if (const Part* notes = request.part(QStringLiteral("notes"))) {
                     stored.notes = QString::fromUtf8(notes->bytes);
                 }
                 stored.fileName = file->fileName;
                 stored.bytes = file->bytes;
                 tenant_.supportRequests.push_back(stored);
                 return Response::json(200, Json{{"data", Json{{"id", stored.id}}},
                                                 {"message", "Support request received"}});
             });

    addProductRoutes();
}

void FakeCloudServer::addProductRoutes() {
    // Wraps a handler so that the device check runs first; the product handlers below rely on it
    // and do not check again. The handler is captured by value because the wrapper lives on in
    // routes_ after this function returns.
    auto guarded = [this](std::function<Response(Request&)> handler) {
        return [this, handler](Request& request) {
            if (auto refused = refuseDevice(request)) return *refused;
            return handler(request);
        };
    };
    addRoute("GET", QStringLiteral("/mobile/product/lists"), guarded([this](Request&) {
                 return Response::json(200, Json{{"data", tenant_.productLists}});
             }));
    addRoute("GET", QStringLiteral("/mobile/product/defaults"), guarded([this](Request&) {
                 // Works on a copy, so adding the price types does not change the tenant's stored
                 // defaults.
                 Json data = tenant_.productDefaults;
                 data["tenant_price_types"] = tenant_.priceTypes;
                 return Response::json(200, Json{{"data", data}});
             }));
    addRoute("GET", QStringLiteral("/mobile/product/get/{id}"), guarded([this](Request& request) {
                 const std::optional<Json> product = tenant_.productForForm(
                     request.params[QStringLiteral("id")].toLongLong());
                 if (!product) return message(404, "Product not found");
                 return Response::json(200, Json{{"data", *product}});
             }));
    // Gives the values already in use, not the free ones. They are kept as JSON dumps, so the text
    // "123" is stored with its quotes and the number 123 without. A product named by exclude_id is
    // left out, so its own value does not count as taken while it is edited.
    auto unused = [this](const char* key, const std::optional<QString>& excludeId) {
        std::set<std::string> taken;
        for (const auto& [id, product] : tenant_.products) {
            if (excludeId && QString::number(id) == *excludeId) continue;
            if (product.contains(key)) taken.insert(dumpJson(product[key]));
        }
        return taken;
    };
    addRoute(
        "GET", QStringLiteral("/mobile/product/generate-barcode"),
        guarded([unused](Request& request) {
            const auto taken = unused("barcode", request.queryValue(QStringLiteral("exclude_id")));
            QString barcode;
            do {
                barcode = randomDigits(9);
            } while (taken.count(dumpJson(Json(barcode))) || taken.count(barcode.toStdString()));
            return Response::json(200, Json{{"data", Json{{"barcode", barcode}}}});
        }));
    addRoute("GET", QStringLiteral("/mobile/product/generate-sku"),
             guarded([unused](Request& request) {
                 const auto taken = unused("sku", request.queryValue(QStringLiteral("exclude_id")));
                 QString sku;
                 do {
                     sku = QStringLiteral("SKU-") + randomDigits(6);
                 } while (taken.count(dumpJson(Json(sku))));
                 return Response::json(200, Json{{"data", Json{{"sku", sku}}}});
             }));
    // Shared by create, which passes no id, and update. Both checks come before the first change,
    // so a refused body leaves the tenant as it was. The product is stored twice: as the form sent
    // it in products, and as table rows in masterTables.
    auto save = [this](Request& request, std::optional<qint64> id) {
        const Json body = request.json.value_or(Json::object());
        if (text(body, "name_ar").trimmed().isEmpty()) {
            return message(422, "The name ar field is required.");
        }
        if (!body.contains("variables") || !body["variables"].is_array()) {
            return message(422, "The variables field must be an array.");
        }
        // New ids follow both the form's products and the served rows, so a
        // create never replaces a demo or seeded product.
        qint64 nextId = tenant_.products.empty() ? 1 : tenant_.products.rbegin()->first + 1;
        for (const Json& row : tenant_.masterTables["products"]) {
            nextId = std::max(nextId, Parse::toIntOrZero(row.value("id", Json())) + 1);
        }
        const qint64 productId = id ? *id : nextId;
        Json product = body;
        // Overwrites any id the client put in the body, so the stored product agrees with the key
        // it is filed under.
        product["id"] = productId;
        tenant_.products[productId] = product;
        const QString now = tenant_.serverDateTime();
        auto& products = tenant_.masterTables["products"];
        // Removes the old row before the new one is appended, so an update leaves one row for the
        // product, now at the end of the table.
        std::erase_if(products, [productId](const Json& row) {
            return row.value("id", qint64(0)) == productId;
        });
        // Every NOT NULL column of the local table is filled, so that a
        // download of what the form saved stores it.
        auto idOr = [&body](const char* key, qint64 fallback) {
            // Zero counts as not given: a category_id that is missing or 0 is stored as 1.
            const qint64 id = Parse::toIntOrZero(body.value(key, Json()));
            return id != 0 ? id : fallback;
        };
        auto textOr = [](const Json& object, const char* key, const QString& fallback) {
            const QString value = jsonString(object, key);
            return value.isEmpty() ? fallback : value;
        };
        const QString nameAr = text(body, "name_ar");
        products.push_back(Json{{"id", productId},
                                {"name_ar", nameAr},
                                {"name_en", textOr(body, "name_en", nameAr)},
                                {"sku", body.value("sku", Json(nullptr))},
                                {"barcode", textOr(body, "barcode", QString())},
                                {"is_available_for_purchase",
                                 body.value("is_available_for_purchase", Json(1))},
                                {"category_id", idOr("category_id", 1)},
                                {"unit_measure_id", idOr("unit_measure_id", 1)},
                                {"updated_at", now}});
        auto& variables = tenant_.masterTables["product_variables"];
        // The variables are replaced as a whole. Those missing from the body disappear, and those
        // that stay get new ids.
        std::erase_if(variables, [productId](const Json& row) {
            return row.value("product_id", qint64(0)) == productId;
        });
        // Counted over the rows left after the removal, so the highest remaining id 7 gives 8, and
        // ids just freed at the top can be used again.
        qint64 nextVariableId = 1;
        for (const Json& row : variables) {
            nextVariableId = std::max(nextVariableId, row.value("id", qint64(0)) + 1);
        }
        for (const Json& variable : body["variables"]) {
            // An entry that is not an object is not refused; it becomes a row made up of the
            // defaults below.
            Json row = variable.is_object() ? variable : Json::object();
            row["id"] = nextVariableId++;
            row["product_id"] = productId;
            if (Parse::toIntOrZero(row.value("branch_id", Json())) == 0) row["branch_id"] = 1;
            row["name_ar"] = textOr(row, "name_ar", nameAr);
            // Falls back in steps: the variable's own English name, then the product's, then the
            // product's Arabic name.
            row["name_en"] = textOr(row, "name_en", textOr(body, "name_en", nameAr));
            row["updated_at"] = now;
            variables.push_back(row);
        }
        return Response::json(200, Json{{"data", Json{{"id", productId}}},
                                        {"message", id ? "Product updated" : "Product created"}});
    };
    addRoute("POST", QStringLiteral("/mobile/product/create"),
             guarded([save](Request& request) { return save(request, std::nullopt); }));
    addRoute("POST", QStringLiteral("/mobile/product/update/{id}"),
             guarded([this, save](Request& request) {
                 const qint64 id = request.params[QStringLiteral("id")].toLongLong();
                 // Without this check save would store a new product under whatever id the path
                 // names. A non-numeric id is read as 0 by toLongLong and looked up as such.
                 if (!tenant_.productForForm(id)) return message(404, "Product not found");
                 return save(request, id);
             }));
}

}  // namespace fake_cloud
