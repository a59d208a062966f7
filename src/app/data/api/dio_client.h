#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "app/data/api/api_response.h"
#include "helper/json.h"

class AppSettings;
class DeviceConfigSource;

using QueryParams = QList<QPair<QString, QString>>;
using ProgressCallback = std::function<void(qint64 sent, qint64 total)>;

// One multipart form: text fields and files, in the order given.
struct MultipartText {
    QString name;
    QString value;
};
struct MultipartFile {
    QString name;
    QString filePath;  // streamed from disk
    QString fileName;  // sent as the part's file name
};
using MultipartForm = std::vector<std::variant<MultipartText, MultipartFile>>;

// Starts one request.
using RequestStarter = std::function<QCoro::Task<ApiResponse>()>;
// Whether the cloud answers at all now.
using AccessProbe = std::function<QCoro::Task<bool>()>;

// Hands the answer back unless it is a 200 with an empty body, a 401, a 500
// or a success whose JSON body does not read, which become ApiExceptions.
// Transport failures that may mean "offline"
// (time-outs, a dropped connection, unclassified errors) ask the probe:
// reachable gives NoAnswer (an InternalServerError), unreachable
// NoInternetConnection.
// Other transport failures pass on as NetworkFailure.
QCoro::Task<ApiResponse> validateResponse(RequestStarter request, AccessProbe probe);

// The one HTTP client of the cloud API. The network manager, the base URL and
// the four fixed headers are shared by every DioClient and frozen at the first
// request of the run.
class DioClient {
public:
    struct Options {
        // A request with no bytes moving for this long is aborted.
        std::chrono::milliseconds inactivityTimeout{30000};
        // Whole-request bounds on top of it: a peer that drips a byte now and
        // then would otherwise hold the request, and whatever waits on it, for
        // as long as it likes. The support request's upload carries a
        // database file and gets longer.
        std::chrono::milliseconds requestDeadline{std::chrono::minutes(2)};
        std::chrono::milliseconds uploadDeadline{std::chrono::minutes(15)};
        std::chrono::milliseconds probeTimeout{5000};
        // An answer larger than this is aborted as soon as it shows (its
        // Content-Length or the bytes received) rather than held in memory.
        qint64 maxAnswerBytes = 64LL * 1024 * 1024;
    };

    // Where the client finds the cloud's address (read when the shared
    // transport is set up) and the device's subdomain and token (read at each
    // request). Each is asked for once, when first needed, so that building
    // the client builds neither.
    struct Sources {
        std::function<std::shared_ptr<const AppSettings>()> settings;
        std::function<std::shared_ptr<const DeviceConfigSource>()> device;
    };

    DioClient(Options options, Sources sources);
    // With the registry's settings and device configuration.
    DioClient();
    explicit DioClient(Options options);

    QCoro::Task<ApiResponse> get(QString path, QueryParams params = {});
    // As get, but a 200 with a JSON body comes back unread in
    // ApiResponse::rawJson, for a caller that reads it on its own terms (a
    // download page, read straight into its rows on a pool thread). Every
    // other answer is read and checked as get does.
    QCoro::Task<ApiResponse> getUnread(QString path, QueryParams params = {});
    QCoro::Task<ApiResponse> post(QString path, Json body = Json::object(), bool attachToken = true,
                                  bool useMainApiDio = false);
    QCoro::Task<ApiResponse> postMultipart(MultipartForm form, ProgressCallback onProgress = {});
    // The device token, or the placeholder a device without one sends.
    QCoro::Task<QString> userToken();

    // Drops the shared manager: the next request freezes the base URL and
    // the fixed headers again. For tests.
    static void resetTransport();

    static constexpr const char* kSupportRequestPath = "/mobile/data-support-request/create";

private:
    struct Call;
    QCoro::Task<ApiResponse> run(Call call);
    QCoro::Task<ApiResponse> send(Call call);
    const DeviceConfigSource* device();

    Options options_;
    Sources sources_;
    std::shared_ptr<const DeviceConfigSource> device_;
};
