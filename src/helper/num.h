#pragma once

#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>
#include <variant>

#include "helper/json.h"

// A number that is either an integer or a real and remembers which: stored
// and uploaded forms write 5 for an integer and 5.0 for a real, and integer
// arithmetic must stay integer.
class Num {
public:
    constexpr Num() : value_(qint64{0}) {}
    constexpr Num(int v) : value_(qint64{v}) {}
    constexpr Num(qint64 v) : value_(v) {}
    constexpr Num(double v) : value_(v) {}

    bool isInt() const { return std::holds_alternative<qint64>(value_); }
    bool isReal() const { return !isInt(); }
    double toDouble() const;
    // Truncates a real toward zero; a real past the 64-bit range gives the
    // nearest bound and NaN gives 0.
    qint64 toInt() const;

    // Integer operands give an integer while the result fits in 64 bits, and
    // a real beyond that.
    Num operator+(const Num& o) const;
    Num operator-(const Num& o) const;
    Num operator*(const Num& o) const;
    // Division always gives a real, as it does in the formulas that use it.
    Num operator/(const Num& o) const;
    Num operator-() const;
    Num& operator+=(const Num& o) { return *this = *this + o; }
    Num& operator-=(const Num& o) { return *this = *this - o; }

    // Compares values, not kinds: 5 == 5.0. Two integers compare exactly.
    bool operator==(const Num& o) const;
    std::partial_ordering operator<=>(const Num& o) const;

    // "17" for an integer, "17.0" or "2.5" for a real.
    QString toString() const;
    Json toJson() const;
    // A JSON number: an integer within 64 bits stays an integer, a larger one
    // becomes a real. Nothing for another value, NaN or an infinity.
    static std::optional<Num> fromJsonNumber(const Json& j);
    // The same, throwing ModelTypeError where that gives nothing.
    static Num fromJson(const Json& j);

private:
    std::variant<qint64, double> value_;
};

void to_json(Json& j, const Num& n);

// A real truncated toward zero, saturating at the 64-bit bounds; NaN gives 0.
qint64 truncateToInt(double value);
