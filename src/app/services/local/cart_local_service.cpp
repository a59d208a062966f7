#include "app/services/local/cart_local_service.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app/data/database/app_database.h"
#include "helper/async.h"
#include "helper/logging.h"
#include "helper/model_error.h"
#include "platform/file_names.h"

namespace {

const QString kFileName = QStringLiteral("carts.json");

// One thread for the whole program, so that a load never reads a half
// written file and the last save called is the last one written.
QThreadPool& fileQueue() {
    static QThreadPool* pool = newOneThreadPool();
    return *pool;
}

// Runs job() on the file queue; its result or exception comes back to the
// awaiting caller.
template <typename F>
QCoro::Task<std::invoke_result_t<F&>> onFileQueue(F job) {
    using T = std::invoke_result_t<F&>;
    auto error = std::make_shared<std::exception_ptr>();
    auto result = std::make_shared<std::optional<std::conditional_t<std::is_void_v<T>, bool, T>>>();
    QFuture<void> done =
        QtConcurrent::run(&fileQueue(), [job = std::move(job), error, result]() mutable {
            try {
                if constexpr (std::is_void_v<T>) {
                    job();
                } else {
                    result->emplace(job());
                }
            } catch (...) {
                *error = std::current_exception();
            }
        });
    co_await done;
    if (*error) std::rethrow_exception(*error);
    if constexpr (!std::is_void_v<T>) co_return std::move(**result);
}

// "carts.json.bad", or the first of "carts.json.bad.1", ".2" … not taken:
// an earlier bad file is kept for whoever looks into it.
QString freeBadName(const QString& path) {
    const QString base = path + QStringLiteral(".bad");
    if (!QFileInfo::exists(base)) return base;
    for (int n = 1;; ++n) {
        const QString candidate = base + QStringLiteral(".%1").arg(n);
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

QList<CashierCartModel> readCarts(const QString& path, const LocalSettingModel& settings) {
    constexpr qint64 kMaxCartsFileBytes = CartLocalService::kMaxCartsFileBytes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    // Checked before reading: a huge file is not carts, and reading and
    // parsing it would hold up the start for seconds.
    const auto tooLarge = [](qint64 size) {
        return std::runtime_error("the file is larger than " + std::to_string(kMaxCartsFileBytes) +
                                  " bytes (" + std::to_string(size) + ")");
    };
    if (file.size() > kMaxCartsFileBytes) throw tooLarge(file.size());
    const QByteArray bytes = file.read(kMaxCartsFileBytes + 1);  // it may grow meanwhile
    if (bytes.size() > kMaxCartsFileBytes) throw tooLarge(bytes.size());
    // The bytes as they are: the parser stops at the first error, where a
    // text conversion would go through the whole file first.
    const Json list = parseJson(bytes);
    if (!list.is_array()) throw ModelTypeError("the open carts are not a list");
    QList<CashierCartModel> carts;
    for (const Json& element : list) {
        if (!element.is_object()) throw ModelTypeError("an open cart is not a map");
        carts.append(CashierCartModel::fromJson(element, settings));
    }
    return carts;
}

}  // namespace

CartLocalService::CartLocalService(QString folder) : folder_(std::move(folder)) {}

QCoro::Task<QString> CartLocalService::_getFile() {
    const QString folder =
        folder_.isEmpty() ? QFileInfo(AppDatabase::databasePath()).absolutePath() : folder_;
    qCInfo(logFor(QStringLiteral("CartLocalService._getFile"))).noquote()
        << QStringLiteral("Carts file directory: ") + folder;
    co_return folder + QLatin1Char('/') + kFileName;
}

QCoro::Task<QList<CashierCartModel>> CartLocalService::loadCarts(LocalSettingModel settings) {
    const QString path = co_await _getFile();
    qCInfo(logFor(QStringLiteral("CartLocalService.loadCarts"))).noquote()
        << QStringLiteral("Loading carts from: ") + path;
    auto job = [path, settings = std::move(settings)]() -> QList<CashierCartModel> {
        if (!QFileInfo::exists(path)) return {};
        try {
            return readCarts(path, settings);
        } catch (const std::exception& e) {
            qCWarning(logFor(QStringLiteral("CartLocalService.loadCarts"))).noquote()
                << QStringLiteral("Error loading carts: ") + QString::fromUtf8(e.what());
            // Moved aside rather than overwritten by the next save, so the
            // carts in it can still be recovered by hand.
            const QString aside = freeBadName(path);
            if (!QFile::rename(path, aside))
                qCWarning(logFor(QStringLiteral("CartLocalService.loadCarts"))).noquote()
                    << QStringLiteral("Could not move the unreadable carts file to ") + aside;
            return {};
        }
    };
    co_return co_await onFileQueue(std::move(job));
}

bool CartLocalService::waitForWrites(int timeoutMs) {
    return fileQueue().waitForDone(timeoutMs);
}

void CartLocalService::queueFileWork(std::function<void()> work) {
    fileQueue().start(std::move(work));
}

QCoro::Task<> CartLocalService::saveCarts(QList<CashierCartModel> carts) {
    const QString path = co_await _getFile();
    Json list = Json::array();
    for (const CashierCartModel& cart : carts) list.push_back(cart.toJson());
    const QByteArray bytes = QByteArray::fromStdString(dumpJson(list));
    if (bytes.size() > kMaxCartsFileBytes)
        throw CartsTooLarge("The carts take " + std::to_string(bytes.size()) +
                            " bytes, more than the file may hold");
    // Written to a temporary file and renamed over the old one, so a crash
    // mid-write leaves the previous carts rather than a cut file.
    auto job = [path, bytes] { writeFileAtomically(path, bytes); };
    co_await onFileQueue(std::move(job));
    qCInfo(logFor(QStringLiteral("CartLocalService.saveCarts"))).noquote()
        << QStringLiteral("Carts saved: %1").arg(carts.size());
}
