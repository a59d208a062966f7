#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/data/api/device_config_source.h"
#include "app/data/api/dio_client.h"
#include "app/data/api/exceptions.h"
#include "app/service_registry.h"
#include "app/services/api/employee_api_service.h"
#include "app/services/api/product_api_service.h"
#include "cloud_client_setup.h"
#include "fuzz.h"
#include "support/log_capture.h"
#include "support/raw_http_server.h"
#include "support/test_helpers.h"

// The cloud client against a loopback peer that answers anything: malformed,
// nested too deep, cut short, dripping, endless or oversized bodies under
// random statuses and content types, and a probe that may not answer
// either. Every call ends within its bounds with an ApiException or a
// result.

namespace {

using namespace std::chrono_literals;
using test::RawAnswer;

constexpr qint64 kCap = 256 * 1024;

DioClient::Options shortOptions() {
    DioClient::Options options;
    options.inactivityTimeout = 80ms;
    options.requestDeadline = 150ms;
    options.uploadDeadline = 150ms;
    options.probeTimeout = 80ms;
    options.maxAnswerBytes = kCap;
    return options;
}

QByteArray randomBody(fuzz::Gen& gen) {
    switch (gen.range(0, 7)) {
        case 0: return QByteArray::fromStdString(dumpJson(gen.value(4)));
        case 1: {
            const Json answer{{"data", gen.value(3)}, {"message", gen.nastyString()}};
            return QByteArray::fromStdString(dumpJson(answer));
        }
        case 2: return QByteArray::fromStdString(gen.jsonishText(300));
        case 3: return gen.bytes(300);
        case 4: {
            const int depth = int(gen.range(100, 50000));
            return QByteArray::fromStdString(gen.chance(50) ? fuzz::deepArray(depth)
                                                            : fuzz::deepObject(depth));
        }
        case 5: {
            const std::string whole = dumpJson(Json{{"data", gen.value(4)}});
            return QByteArray::fromStdString(
                whole.substr(0, std::size_t(gen.range(0, whole.size()))));
        }
        case 6: return "{\"data\":\"" + QByteArray(kCap + gen.range(1, kCap), 'a') + "\"}";
        default: return {};
    }
}

QByteArray randomContentType(fuzz::Gen& gen) {
    static const std::vector<QByteArray> types = {"application/json",
                                                  "application/json; charset=utf-8",
                                                  "APPLICATION/JSON",
                                                  "text/html",
                                                  "text/plain",
                                                  {},
                                                  "application/octet-stream"};
    return gen.pick(types);
}

int randomStatus(fuzz::Gen& gen) {
    static const std::vector<int> statuses = {200, 200, 200, 201, 204, 301, 302, 400,
                                              401, 403, 404, 422, 500, 502, 503};
    return gen.chance(85) ? gen.pick(statuses) : int(gen.range(100, 999));
}

// What a call must come to, where the answer leaves no doubt.
enum class Expect { anything, read, unreadable };

bool parses(const QByteArray& body) {
    try {
        parseJson(body);
        return true;
    } catch (const Json::parse_error&) {
        return false;
    }
}

// A whole answer: read when it is a 200 in JSON under the cap; the client's
// error when a success does not parse or any ordinary answer is past the cap.
Expect expectWhole(int status, const QByteArray& type, const QByteArray& body) {
    const bool json = type.toLower().contains("json");
    if (body.size() > kCap) {
        static const std::vector<int> ordinary = {200, 201, 400, 401, 403, 404, 422, 500, 502, 503};
        return std::find(ordinary.begin(), ordinary.end(), status) != ordinary.end()
                   ? Expect::unreadable
                   : Expect::anything;
    }
    if ((status == 200 || status == 201) && json && !body.isEmpty() && !parses(body))
        return Expect::unreadable;
    if (status == 200 && json && parses(body)) return Expect::read;
    return Expect::anything;
}

// How the answer travels: whole, cut short, dripping, endless, silent,
// not HTTP at all.
RawAnswer randomAnswer(fuzz::Gen& gen, Expect* expect) {
    *expect = Expect::anything;
    if (gen.chance(15)) {
        // A plain good answer, so that the checks see both ends.
        *expect = Expect::read;
        return RawAnswer::http(200, "application/json",
                               QByteArray::fromStdString(dumpJson(Json{{"data", gen.value(3)}})));
    }
    const int status = randomStatus(gen);
    const QByteArray type = randomContentType(gen);
    const QByteArray body = randomBody(gen);
    RawAnswer answer;
    switch (gen.range(0, 11)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            answer = RawAnswer::http(status, type, body);
            *expect = expectWhole(status, type, body);
            break;
        case 5:  // promises more than it sends, then closes
            answer.bytes = RawAnswer::head(status, type, body.size() + gen.range(1, 1000)) + body;
            break;
        case 6:  // drips, and may outlast the deadline
            answer.bytes = RawAnswer::head(status, type, body.size());
            answer.drip = body.left(2000);
            answer.chunk = int(gen.range(1, 64));
            answer.intervalMs = int(gen.range(2, 20));
            break;
        case 7:  // never ends: a byte now and then, or a flood past the cap
            answer.bytes = gen.chance(50) ? RawAnswer::head(status, type, qint64(1) << 40)
                                          : "HTTP/1.1 " + QByteArray::number(status) +
                                                " X\r\nConnection: close\r\n\r\n";
            answer.filler = gen.chance(50) ? QByteArray(1, ' ') : QByteArray(32768, 'x');
            answer.intervalMs = int(gen.range(1, 10));
            answer.closeAfter = false;
            break;
        case 8:  // says nothing, or hangs up at once
            answer.closeAfter = gen.chance(50);
            break;
        case 9:  // not HTTP at all
            answer.bytes = gen.bytes(200) + "\r\n\r\n";
            break;
        case 10:  // an oversized head
            answer.bytes =
                "HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(int(gen.range(1, 200000)), 'p') +
                "\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
            break;
        default:  // the size cap announced
            answer.bytes = RawAnswer::head(status, type, kCap + gen.range(1, qint64(1) << 40));
            answer.filler = QByteArray(1024, 'y');
            answer.closeAfter = false;
            break;
    }
    return answer;
}

RawAnswer randomProbeAnswer(fuzz::Gen& gen) {
    switch (gen.range(0, 5)) {
        case 0: return RawAnswer::http(500, {}, {});
        case 1: {
            RawAnswer silent;
            silent.closeAfter = false;
            return silent;
        }
        case 2: {
            RawAnswer drip;
            drip.bytes = "HTTP/1.1 200 OK\r\n";
            drip.filler = "X";
            drip.intervalMs = 5;
            return drip;
        }
        default: return RawAnswer::http(int(gen.range(200, 499)), {}, {});
    }
}

class CloudAnswersFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server.start(), 0);
        fuzz::useCloudAt(server.baseUrl());
        upload = dir.file(QStringLiteral("app_database_1.db"));
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'd'));
    }
    void TearDown() override {
        DioClient::resetTransport();
        getIt().reset();
        setAppInfo(std::nullopt);
    }

    test::TempDir dir;
    QString upload;
    test::RawHttpServer server{{}};
};

// Runs one call and says how it ended; an exception outside the ApiException
// family fails the iteration.
template <typename T>
std::optional<T> outcome(QCoro::Task<T> task, const std::string& where, bool* failed,
                         bool* unreadable) {
    *failed = *unreadable = false;
    try {
        return test::await(std::move(task));
    } catch (const UnreadableAnswer&) {
        *failed = *unreadable = true;
    } catch (const ApiException&) {
        *failed = true;
    } catch (const std::exception& e) {
        *failed = true;
        ADD_FAILURE() << where << ": not an ApiException: " << e.what();
    }
    return std::nullopt;
}

TEST_F(CloudAnswersFuzz, EveryCallEndsInTimeWithAnApiExceptionOrAResult) {
    const std::uint64_t seed = 21;
    const DioClient::Options options = shortOptions();
    auto client = std::make_shared<DioClient>(options);
    EmployeeApiService employees(client);
    ProductApiService products(client);
    // A deadline and a probe, with room for a busy machine; what this
    // catches is a call held without bound.
    const qint64 bound = (options.requestDeadline + options.probeTimeout).count() + 1500;
    int results = 0;
    int goodAnswersRead = 0;
    int unreadableSeen = 0;
    test::LogCapture quiet;
    fuzz::run("cloud.answers", seed, 300, [&](fuzz::Gen& gen, int i) {
        const std::string where = fuzz::where("cloud.answers", seed, i);
        Expect expect = Expect::anything;
        const RawAnswer answer = randomAnswer(gen, &expect);
        const RawAnswer probe = randomProbeAnswer(gen);
        server.setScript([answer, probe](const QByteArray& method, const QByteArray&) {
            return method == "HEAD" ? probe : answer;
        });
        const int call = int(gen.range(0, 5));
        QElapsedTimer clock;
        clock.start();
        bool failed = false;
        bool unreadable = false;
        std::optional<ApiResponse> response;
        switch (call) {
            case 0:
                response = outcome(client->get(QStringLiteral("/x")), where, &failed, &unreadable);
                break;
            case 1:
                response = outcome(client->post(QStringLiteral("/y"), gen.value(2)), where, &failed,
                                   &unreadable);
                break;
            case 2:
                response = outcome(client->postMultipart(
                                       {MultipartText{QStringLiteral("notes"), QStringLiteral("n")},
                                        MultipartFile{QStringLiteral("file"), upload,
                                                      QStringLiteral("app_database_1.db")}}),
                                   where, &failed, &unreadable);
                break;
            case 3: outcome(employees.getUsers(), where, &failed, &unreadable); break;
            case 4: outcome(products.fetchLists(), where, &failed, &unreadable); break;
            default: outcome(products.generateSku(), where, &failed, &unreadable); break;
        }
        const qint64 elapsed = clock.elapsed();
        EXPECT_LT(elapsed, bound) << where;
        // A time-out may take any answer on a busy machine, but nothing else.
        const bool timedOut =
            elapsed >= std::min(options.inactivityTimeout, options.requestDeadline).count() - 5;
        if (expect == Expect::read && call <= 2 && !timedOut) {
            EXPECT_TRUE(response && response->bodyIsJson)
                << where << ": call " << call << " ended after " << elapsed << " ms";
        }
        if (expect == Expect::read && response) ++goodAnswersRead;
        if (expect == Expect::unreadable && !timedOut) {
            EXPECT_TRUE(unreadable) << where << ": call " << call << " ended after " << elapsed
                                    << " ms, " << (failed ? "failed" : "with a result");
            ++unreadableSeen;
        }
        if (!failed) ++results;
    });
    // Both ends are reached.
    EXPECT_GT(results, 30);
    EXPECT_GT(goodAnswersRead, 5);
    EXPECT_GT(unreadableSeen, 5);
}

}  // namespace
