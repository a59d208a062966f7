#include "helper/num.h"

#include <cmath>
#include <limits>

#include "helper/model_error.h"
#include "helper/text_forms.h"

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
// 2^63, exact as a double; every double in [-2^63, 2^63) converts to qint64.
constexpr double kTwoTo63 = 9223372036854775808.0;

}  // namespace

qint64 truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    // kMax has no exact double, so the bound is 2^63 itself; casting a value outside the range
    // would be undefined.
    if (value >= kTwoTo63) return kMax;
    // -2^63 itself passes this test and converts exactly.
    if (value < -kTwoTo63) return kMin;
    return static_cast<qint64>(value);
}

double Num::toDouble() const {
    return isInt() ? static_cast<double>(std::get<qint64>(value_)) : std::get<double>(value_);
}

qint64 Num::toInt() const {
    return isInt() ? std::get<qint64>(value_) : truncateToInt(std::get<double>(value_));
}

Num Num::operator+(const Num& o) const {
    qint64 out;
    // kMax + 1 overflows here, falls through and gives the real 9223372036854775808.0.
    if (isInt() && o.isInt() &&
        !__builtin_add_overflow(std::get<qint64>(value_), std::get<qint64>(o.value_), &out))
        return Num(out);
    return Num(toDouble() + o.toDouble());
}

Num Num::operator-(const Num& o) const {
    qint64 out;
    if (isInt() && o.isInt() &&
        !__builtin_sub_overflow(std::get<qint64>(value_), std::get<qint64>(o.value_), &out))
        return Num(out);
    return Num(toDouble() - o.toDouble());
}

Num Num::operator*(const Num& o) const {
    qint64 out;
    if (isInt() && o.isInt() &&
        !__builtin_mul_overflow(std::get<qint64>(value_), std::get<qint64>(o.value_), &out))
        return Num(out);
    return Num(toDouble() * o.toDouble());
}

// 6 / 3 gives 2.0, and a zero divisor gives an infinity or NaN.
Num Num::operator/(const Num& o) const { return Num(toDouble() / o.toDouble()); }

Num Num::operator-() const {
    if (isReal()) return Num(-std::get<double>(value_));
    const qint64 v = std::get<qint64>(value_);
    // Negating kMin would overflow; its magnitude, 2^63, is exact as a double.
    return v == kMin ? Num(kTwoTo63) : Num(-v);
}

bool Num::operator==(const Num& o) const {
    if (isInt() && o.isInt()) return std::get<qint64>(value_) == std::get<qint64>(o.value_);
    // Past 2^53 the integer may round here, so 9007199254740993 equals the real
    // 9007199254740992.0.
    return toDouble() == o.toDouble();
}

std::partial_ordering Num::operator<=>(const Num& o) const {
    if (isInt() && o.isInt()) return std::get<qint64>(value_) <=> std::get<qint64>(o.value_);
    // A NaN operand compares as unordered, hence the partial ordering.
    return toDouble() <=> o.toDouble();
}

QString Num::toString() const {
    return isInt() ? intText(std::get<qint64>(value_)) : realText(std::get<double>(value_));
}

Json Num::toJson() const {
    if (isInt()) return Json(std::get<qint64>(value_));
    return Json(std::get<double>(value_));
}

std::optional<Num> Num::fromJsonNumber(const Json& j) {
    if (auto i = jsonInteger(j)) return Num(*i);
    // Only an unsigned integer can be past the signed range; it stays a real.
    if (j.is_number_unsigned()) return Num(static_cast<double>(j.get<std::uint64_t>()));
    if (j.is_number_float() && std::isfinite(j.get<double>())) return Num(j.get<double>());
    return std::nullopt;
}

Num Num::fromJson(const Json& j) {
    if (auto n = fromJsonNumber(j)) return *n;
    throw ModelTypeError(std::string("expected a finite number, got ") +
                         (j.is_number() ? dumpJson(j) : std::string(j.type_name())));
}

void to_json(Json& j, const Num& n) { j = n.toJson(); }
