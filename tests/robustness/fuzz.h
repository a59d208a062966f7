#pragma once

// Shared pieces of the randomized robustness suite: fixed seeds, bounded
// iterations and failure messages that name the target, the seed and the
// iteration, so any failure can be replayed on its own.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "helper/json.h"

namespace fuzz {

// One generator per target and seed: the same seed always yields the same inputs.
class Gen {
public:
    explicit Gen(std::uint64_t seed) : rng_(seed) {}

    std::mt19937_64& rng() { return rng_; }
    std::uint64_t next() { return rng_(); }
    // A number in [lo, hi].
    std::int64_t range(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_);
    }
    bool chance(int percent) { return range(0, 99) < percent; }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[std::size_t(range(0, std::int64_t(items.size()) - 1))];
    }

    // Arbitrary bytes, invalid UTF-8 and NULs included.
    QByteArray bytes(int maxLength);
    // A text that is often almost valid: a JSON-ish alphabet.
    std::string jsonishText(int maxLength);
    // A JSON value of bounded depth and size, with the awkward values the
    // readers must survive: huge and negative numbers, reals where integers
    // belong, strings holding numbers, dates, NaN-ish texts, long strings.
    Json value(int depth = 3);
    // An awkward scalar.
    Json scalar();
    // `base` with some members replaced, removed, or retyped.
    Json mutate(const Json& base);
    // A string that is hard for readers: invalid UTF-8, digits, huge numbers,
    // dates at the edges of the calendar, very long.
    std::string nastyString();

private:
    std::mt19937_64 rng_;
};

// A deeply nested array or object text of `depth` levels.
std::string deepArray(int depth);
std::string deepObject(int depth);

// The message to give a failed expectation.
std::string where(const char* target, std::uint64_t seed, int iteration);

// Runs `body` `iterations` times with a fresh generator per seed; `body` gets
// the generator and the iteration's index. Any exception that escapes fails
// the test with the target, seed and iteration named.
void run(const char* target, std::uint64_t seed, int iterations,
         const std::function<void(Gen&, int)>& body);

// A value aimed at the readers' weak spots: integers at and past the 64-bit
// bounds, huge and non-finite reals, texts holding deep, broken or wrongly
// shaped JSON, invalid UTF-8 and very long texts.
Json hostile(Gen& gen);

// `base` changed at any depth: members and elements removed, replaced or
// retyped, and JSON texts inside it decoded, changed and written back, so
// that the records nested in a text column are reached too.
Json mutateDeep(Gen& gen, const Json& base, int depth = 4);

}  // namespace fuzz
