#include "app/data/database/parts_at_once.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// Past this size a block starts on a large page's bound and is offered to
// the system's large pages: a year's search copy is tens of megabytes, met
// first by the threads that fill it, and each small page met costs a trap.
constexpr std::size_t kLargePage = std::size_t(2) << 20;
constexpr std::size_t kLargeBlock = 2 * kLargePage;

}  // namespace

void* allocateUnwritten(std::size_t bytes, std::size_t alignment) {
    if (bytes < kLargeBlock) {
        if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator new(bytes);
        return ::operator new(bytes, std::align_val_t(alignment));
    }
    void* at = ::operator new(bytes, std::align_val_t(kLargePage));
#ifdef __linux__
    // Only advice: where the system has no large pages to give, the block
    // is met page by page as before.
    madvise(at, bytes, MADV_HUGEPAGE);
#endif
    return at;
}

void releaseUnwritten(void* at, std::size_t bytes, std::size_t alignment) noexcept {
    if (bytes < kLargeBlock && alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        ::operator delete(at);
        return;
    }
    ::operator delete(at, std::align_val_t(bytes < kLargeBlock ? alignment : kLargePage));
}

void runPartsAtOnce(std::size_t count, const std::function<void(std::size_t)>& part) {
    struct Shared {
        std::atomic<std::size_t> next{0};
        std::mutex lock;
        std::condition_variable ended;
        std::size_t done = 0;
        std::exception_ptr error;
    };
    const auto shared = std::make_shared<Shared>();
    // Late pool threads find every part taken and touch nothing but
    // `shared`, which they keep alive.
    auto take = [shared, count, &part] {
        for (std::size_t i = shared->next++; i < count; i = shared->next++) {
            std::exception_ptr error;
            try {
                part(i);
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard<std::mutex> held(shared->lock);
            if (error && !shared->error) shared->error = error;
            if (++shared->done == count) shared->ended.notify_all();
        }
    };
    for (std::size_t i = 1; i < count; ++i) QThreadPool::globalInstance()->start(take);
    take();
    std::unique_lock<std::mutex> held(shared->lock);
    shared->ended.wait(held, [&] { return shared->done == count; });
    if (shared->error) std::rethrow_exception(shared->error);
}

std::size_t partsFor(std::size_t items, std::size_t fewestEach) {
    const auto threads = static_cast<std::size_t>(std::max(2, QThread::idealThreadCount() - 1));
    return std::max<std::size_t>(1, std::min(threads, items / std::max<std::size_t>(1, fewestEach)));
}

std::size_t keySpanWidth(qint64 lowest, qint64 highest) {
    if (highest < lowest) return 0;
    const auto width = static_cast<unsigned __int128>(static_cast<__int128>(highest) - lowest) + 1;
    return static_cast<std::size_t>(
        std::min<unsigned __int128>(width, std::numeric_limits<std::size_t>::max()));
}

std::vector<std::pair<qint64, qint64>> keyRanges(qint64 lowest, qint64 highest, std::size_t parts) {
    constexpr qint64 kFirst = std::numeric_limits<qint64>::min();
    constexpr qint64 kLast = std::numeric_limits<qint64>::max();
    if (highest <= lowest || parts <= 1) return {{kFirst, kLast}};
    const auto width = static_cast<unsigned __int128>(static_cast<__int128>(highest) - lowest) + 1;
    const auto count = static_cast<unsigned __int128>(std::min<std::size_t>(
        parts, static_cast<std::size_t>(std::min<unsigned __int128>(width, parts))));
    std::vector<std::pair<qint64, qint64>> out;
    qint64 from = kFirst;
    for (unsigned __int128 i = 1; i < count; ++i) {
        const auto step = static_cast<__int128>(width * i / count);
        const auto next = static_cast<qint64>(static_cast<__int128>(lowest) + step);
        out.emplace_back(from, next - 1);
        from = next;
    }
    out.emplace_back(from, kLast);
    return out;
}
