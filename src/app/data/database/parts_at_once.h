#pragma once

#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Work cut into parts that run side by side: the copies the searches keep
// of a year of rows are read and joined this way, so that a search typed as
// a list opens waits for a part, not for the whole.

// Runs part(0) ... part(count - 1) at once on the thread pool, the calling
// thread taking parts too, and returns when every part has run. A part no
// pool thread has taken by then is run by the caller itself, so the caller
// never waits on a pool that is busy with something else; the first error
// of a part is thrown here once all have ended.
void runPartsAtOnce(std::size_t count, const std::function<void(std::size_t)>& part);

// How many parts `items` are cut into when each part should hold at least
// `fewestEach`: one thread is left to the screen, and a part of fewer items
// costs more to start than it saves.
std::size_t partsFor(std::size_t items, std::size_t fewestEach);

// Key ranges that together hold every key (the first begins at the lowest
// key there can be, the last ends at the highest), each key in one range,
// the span lowest ... highest cut into `parts` ranges of about one width.
std::vector<std::pair<qint64, qint64>> keyRanges(qint64 lowest, qint64 highest, std::size_t parts);

// The width of the span lowest ... highest, in keys, bounded to what a
// count can hold; 0 when the span is empty.
std::size_t keySpanWidth(qint64 lowest, qint64 highest);

// Memory for Unwritten: a large block is laid out so that the system can
// back it with large pages, each met once rather than page by page.
void* allocateUnwritten(std::size_t bytes, std::size_t alignment);
void releaseUnwritten(void* at, std::size_t bytes, std::size_t alignment) noexcept;

// An allocator that grows a vector without writing its new elements: the
// threads that fill them are the first to touch their memory, which a large
// copy pays for page by page, so that cost is shared between them too.
// Only for elements that are whole without a constructor's writes.
template <typename T>
struct Unwritten : std::allocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = Unwritten<U>;
    };
    Unwritten() = default;
    template <typename U>
    Unwritten(const Unwritten<U>&) noexcept {}
    T* allocate(std::size_t count) {
        return static_cast<T*>(allocateUnwritten(count * sizeof(T), alignof(T)));
    }
    void deallocate(T* at, std::size_t count) noexcept {
        releaseUnwritten(at, count * sizeof(T), alignof(T));
    }
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
