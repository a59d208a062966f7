#include "app/services/local/local_service_helpers.h"

#include <QCoroFuture>
#include <QFuture>
#include <QThread>
#include <QtConcurrent>
#include <algorithm>
#include <string>

namespace {

// Below this much text a thread's start costs more than the reading saves.
constexpr std::size_t kAsideBytes = 32 * 1024;
// Each part reads at least this much.
constexpr std::size_t kPartBytes = 16 * 1024;
// Threads the parts leave to the database worker and the screen.
constexpr int kThreadsKept = 2;

std::size_t textBytes(const Json& row) {
    std::size_t bytes = 0;
    if (!row.is_object()) return bytes;
    for (const Json& value : row)
        if (value.is_string()) bytes += value.get_ref<const std::string&>().size();
    return bytes;
}

}  // namespace

std::size_t rowReadingParts(const Rows& rows) {
    std::size_t bytes = 0;
    for (const Json& row : rows) bytes += textBytes(row);
    if (bytes < kAsideBytes) return 1;
    const auto threads =
        static_cast<std::size_t>(std::max(2, QThread::idealThreadCount() - kThreadsKept));
    return std::max<std::size_t>(1, std::min({threads, rows.size(), bytes / kPartBytes}));
}

QCoro::Task<> runPartsAtOnce(std::vector<std::function<void()>> parts) {
    std::vector<QFuture<void>> running;
    running.reserve(parts.size());
    for (auto& part : parts) running.push_back(QtConcurrent::run(std::move(part)));
    for (QFuture<void>& part : running) co_await part;
}
