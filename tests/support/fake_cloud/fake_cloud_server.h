#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "fake_cloud/fake_tenant.h"
#include "helper/json.h"

namespace fake_cloud {

struct Part {
    QString name;
    QString fileName;  // empty for a text field
    QByteArray bytes;
};

// One request as the fake received it.
struct Request {
    QByteArray method;
    QString path;                                  // below /api ("" for the base URL itself)
    QList<QPair<QString, QString>> query;          // percent-decoded, in order
    QList<QPair<QByteArray, QByteArray>> headers;  // as received
    QByteArray body;
    std::optional<Json> json;           // when the body parses as JSON
    std::vector<Part> parts;            // multipart bodies
    std::map<QString, QString> params;  // "{name}" segments of the route

    // None when absent; an empty text when sent empty.
    std::optional<QByteArray> header(const QByteArray& name) const;
    std::optional<QString> queryValue(const QString& key) const;
    const Part* part(const QString& name) const;
};

struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";

    static Response json(int status, const Json& body);
};

struct FaultRule {
    enum class Kind {
        respond,         // answer status and body, run nothing
        dropAfterWrite,  // run the handler, then close without answering
        delay,           // answer after delayMs
        never,           // keep the connection open and never answer
    };
    QByteArray method;    // empty matches any method
    QString pathPattern;  // route syntax: "/mobile/product/get/{id}"; "*" matches any path
    Kind kind = Kind::respond;
    int status = 500;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;
    int times = -1;  // deliveries it applies to; -1 for all
    // Matching deliveries that pass untouched before the rule applies.
    int skip = 0;
    // For `never`: the handler runs (and stores) before the answer is held.
    bool runHandler = false;

    static FaultRule answer(const QByteArray& method, const QString& path, int status,
                            const QByteArray& body,
                            const QByteArray& contentType = "application/json", int times = -1);
    static FaultRule delay(const QByteArray& method, const QString& path, int delayMs,
                           int times = -1);
    static FaultRule drop(const QByteArray& method, const QString& path, int times = -1);
    static FaultRule never(const QByteArray& method, const QString& path, int times = -1);
};

// One document uploaded to the fake, with what followed it.
struct StoredUpload {
    qint64 id = 0;
    QString code;
    Json body;
    int deliveries = 1;
    // Sessions and counts: the close body; transfers: the submit body.
    std::optional<Json> close;
    std::vector<Json> lines;

    Json toJson() const;
};

// The cloud contract on 127.0.0.1, served from in-memory tenant data, with
// injected faults and a log of every request below /api.
class FakeCloudServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<Response(Request&)>;

    explicit FakeCloudServer(FakeTenant tenant = FakeTenant::demo(), QObject* parent = nullptr);

    // Binds 127.0.0.1 only; port 0 lets the system pick. Returns the port,
    // or 0 on failure.
    quint16 start(quint16 port = 0);
    quint16 port() const { return port_; }
    // http://127.0.0.1:<port>/api
    QString baseUrl() const;

    FakeTenant& tenant() { return tenant_; }

    // Routes below /api; later work adds its endpoints here.
    void addRoute(const QByteArray& method, const QString& pattern, Handler handler);
    void addFault(FaultRule rule);
    void clearFaults();

    // Uploads by kind ("sessions", "cashier_invoices", ...).
    const std::map<QString, std::vector<StoredUpload>>& uploads() const { return uploads_; }
    Json uploadsJson() const;
    // On: a create whose code is already stored answers as the first time
    // did and stores nothing, and lines replace by product variable.
    void setDedupByCode(bool on) { dedupByCode_ = on; }
    // Reshapes the computed "counters" of the counts answer (another order,
    // extra or odd keys) while the rest of the answer stays the fake's.
    std::function<Json(Json counters)> shapeCounters;
    bool dedupByCode() const { return dedupByCode_; }

    // Serves every page of these tables read without "last_updated" from
    // bodies built now, so that a benchmark times the client and not the
    // fake. Later changes to the tables are not seen by those pages. Gives
    // the bytes of all those bodies.
    qint64 prebuildPages(const QStringList& tables, int limit);

    const std::vector<Request>& requests() const { return log_; }
    std::vector<Request> requestsTo(const QByteArray& method, const QString& path) const;
    void clearRequests() { log_.clear(); }

signals:
    // A request below /api arrived, before any fault or handler.
    void requestReceived(const QByteArray& method, const QString& path);
    // An answer to a request below /api was written to its connection.
    void answerSent(const QByteArray& method, const QString& path, int status);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Route {
        QByteArray method;
        QString pattern;
        Handler handler;
    };

    void addContractRoutes();
    void addProductRoutes();
    void addSyncRoutes();
    // The rows of a master table the tenant serves; none for a table it
    // does not hold.
    std::optional<std::vector<Json>> masterRows(const QString& table) const;
    // The stored rows themselves (employees are built into `built`), or null
    // for an unknown table.
    const std::vector<Json>* masterRowsInPlace(const QString& table,
                                               std::vector<Json>& built) const;
    // Stores (or, de-duplicating, finds) one create of `kind`.
    StoredUpload& storeUpload(const QString& kind, const QString& code, const Json& body);
    StoredUpload* findUpload(const QString& kind, qint64 id);
    Response dispatch(Request& request);
    Response handleAdmin(Request& request);
    // The S+T check: tenant by subdomain, connected device by token.
    std::optional<Response> refuseDevice(const Request& request) const;
    FaultRule* matchFault(const Request& request);
    static void write(const QPointer<QTcpSocket>& socket, const Response& response, bool headOnly);

    FakeTenant tenant_;
    quint16 port_ = 0;
    std::vector<Route> routes_;
    std::vector<FaultRule> faults_;
    std::vector<Request> log_;
    // Connections a "never" fault keeps open.
    std::vector<QPointer<QTcpSocket>> held_;
    std::map<QString, std::vector<StoredUpload>> uploads_;
    // One counter for every kind, so an id written to the wrong row shows.
    qint64 nextUploadId_ = 1;
    bool dedupByCode_ = false;
    // "table\npage\nlimit" → the answer's body.
    std::map<QString, QByteArray> prebuiltPages_;
};

// The names of the fault kinds that POST /_fake/faults takes, in the order
// of FaultRule::Kind: respond, drop, delay, never.
QStringList faultKindNames();

// Whether a route pattern matches a path; fills the "{name}" segments.
bool matchPattern(const QString& pattern, const QString& path,
                  std::map<QString, QString>* params = nullptr);
// The parts of a multipart/form-data body.
std::vector<Part> parseMultipart(const QByteArray& contentType, const QByteArray& body);

}  // namespace fake_cloud
