/*
 * Makes the random inputs of the robustness tests and drives test bodies over them. The
 * generator's draws come from one seeded engine, so adding, dropping or reordering a draw changes
 * what follows it in the run. Scalars feed nested values, and those feed the two mutators, one for
 * object members and one that also enters JSON held in strings. The runner keeps a single
 * generator through its iterations and reports the seed and iteration when a body fails fatally or
 * throws.
 */
#include "fuzz.h"

#include <exception>
#include <limits>

namespace fuzz {

QByteArray Gen::bytes(int maxLength) {
    QByteArray out;
    // The length is drawn before the content, and maxLength must not be negative because the
    // distribution behind range needs lo <= hi.
    const auto n = range(0, maxLength);
    out.reserve(int(n));
    for (std::int64_t i = 0; i < n; ++i) out.append(char(range(0, 255)));
    return out;
}

std::string Gen::jsonishText(int maxLength) {
    static const std::string alphabet = "{}[]\",:0123456789.eE-+truefalsnl \\u\n\t";
    std::string out;
    const auto n = range(0, maxLength);
    for (std::int64_t i = 0; i < n; ++i)
        out.push_back(alphabet[std::size_t(range(0, std::int64_t(alphabet.size()) - 1))]);
    return out;
}

std::string Gen::nastyString() {
    // The entry holding a NUL passes its length, 3, because building it from the bare literal
    // would stop at the NUL and leave "a".
    static const std::vector<std::string> texts = {
        "",
        "0",
        "-1",
        "1e308",
        "-1e308",
        "1e400",
        "NaN",
        "nan",
        "Infinity",
        "-Infinity",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775809",
        "18446744073709551616",
        "0x10",
        "1,5",
        "١٢٣",
        "null",
        "true",
        "2024-02-30T10:00:00",
        "9999-12-31T23:59:59Z",
        "0000-01-01T00:00:00",
        "-0001-01-01T00:00:00",
        "2025-04-25T00:30:00",
        "\xff\xfe\xfd",
        "\xc3\x28",
        "\xed\xa0\x80",
        std::string("a\0b", 3),
        "{\"a\":1}",
        "[1,2,3]",
        "[",
        "{\"price_with_out_any_tax\":\"x\"}",
    };
    // About one text in ten is a run of 1,000 to 100,000 characters instead of a listed one.
    if (chance(10)) return std::string(std::size_t(range(1000, 100000)), 'x');
    return pick(texts);
}

Json Gen::scalar() {
    // Draws 7 to 11 fall to the default, so five scalars in twelve are awkward strings.
    switch (range(0, 11)) {
    case 0: return nullptr;
    case 1: return chance(50);
    case 2: return range(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    case 3: return std::uint64_t(next());
    // pick returns a reference into the temporary vector; the Json is built from it before that
    // vector is destroyed.
    case 4: return pick(std::vector<double>{1e300, -1e300, 9.3e18, -9.3e18, 0.5, -0.0, 1e-320, 4.9e-324});
    case 5: return double(range(-1000, 1000)) / 7.0;
    case 6: return range(-3, 3);
    default: return nastyString();
    }
}

Json Gen::value(int depth) {
    // Depth 0 forces a scalar and so ends the recursion: value(3) holds at most three containers
    // around a scalar.
    if (depth <= 0 || chance(40)) return scalar();
    if (chance(50)) {
        Json list = Json::array();
        const auto n = range(0, 4);
        for (std::int64_t i = 0; i < n; ++i) list.push_back(value(depth - 1));
        return list;
    }
    Json object = Json::object();
    static const std::vector<std::string> keys = {"id", "name", "name_ar", "name_en", "items",
                                                 "price", "created_at", "data", "x"};
    const auto n = range(0, 4);
    // A key drawn twice overwrites its earlier value, so the object may end with fewer than n
    // members.
    for (std::int64_t i = 0; i < n; ++i) object[pick(keys)] = value(depth - 1);
    return object;
}

Json Gen::mutate(const Json& base) {
    if (!base.is_object()) return chance(50) ? value() : base;
    Json out = base;
    const auto changes = range(1, 4);
    // An erase can empty the object, and the next range(0, -1) would be invalid, hence the check
    // before another round.
    for (std::int64_t c = 0; c < changes && !out.empty(); ++c) {
        auto it = out.begin();
        std::advance(it, range(0, std::int64_t(out.size()) - 1));
        const std::string key = it.key();
        switch (range(0, 3)) {
        case 0: out.erase(key); break;
        case 1: out[key] = scalar(); break;
        case 2: out[key] = value(2); break;
        // Recurses into the member; one that is not an object is either kept or replaced by a
        // fresh value.
        default: out[key] = mutate(out[key]); break;
        }
    }
    return out;
}

// The innermost array is empty and counts as a level: depth 3 gives "[[[]]]".
std::string deepArray(int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); }

// Depth 2 gives {"a":{"a":1}}; the 1 inside adds no level.
std::string deepObject(int depth) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += "{\"a\":";
    out += "1";
    out += std::string(std::size_t(depth), '}');
    return out;
}

std::string where(const char* target, std::uint64_t seed, int iteration) {
    return std::string("target ") + target + ", seed " + std::to_string(seed) + ", iteration " +
           std::to_string(iteration);
}

void run(const char* target, std::uint64_t seed, int iterations,
         const std::function<void(Gen&, int)>& body) {
    // Iterations share this generator, so replaying iteration i means running the ones before it
    // with the same seed.
    Gen gen(seed);
    for (int i = 0; i < iterations; ++i) {
        try {
            body(gen, i);
        } catch (const std::exception& e) {
            ADD_FAILURE() << where(target, seed, i) << ": escaped " << e.what();
            return;
        } catch (...) {
            ADD_FAILURE() << where(target, seed, i) << ": escaped a non-standard exception";
            return;
        }
        // A failed ASSERT in the body merely returns from the body, so the loop has to look for it
        // here. Failed EXPECTs do not stop the run.
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << where(target, seed, i);
            return;
        }
    }
}

Json hostile(Gen& gen) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    switch (gen.range(0, 9)) {
        case 0:
            return gen.pick(std::vector<Json>{
                std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                std::numeric_limits<std::uint64_t>::max(), std::uint64_t(1) << 63, -1, 0});
        case 1:
            // 9223372036854775808.0 is 2^63, one past the largest signed 64-bit integer, while its
            // negative is exactly the smallest one.
            return gen.pick(std::vector<double>{std::numeric_limits<double>::quiet_NaN(), inf, -inf,
                                                1e300, -1e300, 9223372036854775808.0,
                                                -9223372036854775808.0, 1.5e19, -0.0,
                                                std::numeric_limits<double>::max()});
        case 2:
            // Wrapping an array of kMaxJsonDepth levels in an object goes one past the bound; the
            // last text sits right on it.
            return gen.pick(std::vector<std::string>{
                deepArray(kMaxJsonDepth + 1), deepObject(kMaxJsonDepth + 1), deepArray(20000),
                "{\"a\":" + deepArray(kMaxJsonDepth) + "}", deepArray(kMaxJsonDepth)});
        case 3: return gen.jsonishText(60);
        case 4: return gen.bytes(40).toStdString();
        case 5: return dumpJson(gen.value(3));
        case 6:
            return gen.pick(std::vector<std::string>{"NaN", "-Infinity", "1e999", "-1e999",
                                                     "1e-999", "99999999999999999999", "-0", " 7 ",
                                                     "0.1e1"});
        default: return gen.chance(50) ? gen.scalar() : Json(gen.nastyString());
    }
}

Json mutateDeep(Gen& gen, const Json& base, int depth) {
    if (depth > 0 && base.is_string() && gen.chance(70)) {
        try {
            const Json inner = parseJson(std::string_view(base.get_ref<const std::string&>()));
            // A string that decodes to a plain number or text is not followed; it falls through
            // and is treated as a scalar.
            if (inner.is_structured()) return dumpJson(mutateDeep(gen, inner, depth - 1));
        } catch (const Json::parse_error&) {
        }
    }
    if (depth > 0 && base.is_structured() && !base.empty() && gen.chance(85)) {
        Json out = base;
        const auto changes = gen.range(1, 3);
        for (std::int64_t c = 0; c < changes && !out.empty(); ++c) {
            const auto index = gen.range(0, std::int64_t(out.size()) - 1);
            // The iterator is taken anew in each round, since an erase or a replacement may have
            // changed the container.
            auto it = out.begin();
            std::advance(it, index);
            switch (gen.range(0, 4)) {
                case 0: out.erase(it); break;
                case 1: *it = hostile(gen); break;
                case 2: *it = gen.value(2); break;
                default: *it = mutateDeep(gen, *it, depth - 1); break;
            }
        }
        return out;
    }
    // Reached for scalars, empty containers, spent depth and lost draws: the whole value is
    // replaced.
    return gen.chance(60) ? hostile(gen) : gen.value(2);
}

}  // namespace fuzz
