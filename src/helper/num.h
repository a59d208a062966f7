#pragma once

#include <QString>
#include <QtGlobal>
#include <compare>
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
    // Truncates a real toward zero.
    qint64 toInt() const;

    Num operator+(const Num& o) const;
    Num operator-(const Num& o) const;
    Num operator*(const Num& o) const;
    // Division always gives a real, as it does in the formulas that use it.
    Num operator/(const Num& o) const;
    Num operator-() const;
    Num& operator+=(const Num& o) { return *this = *this + o; }
    Num& operator-=(const Num& o) { return *this = *this - o; }

    // Compares values, not kinds: 5 == 5.0.
    bool operator==(const Num& o) const { return toDouble() == o.toDouble(); }
    std::partial_ordering operator<=>(const Num& o) const { return toDouble() <=> o.toDouble(); }

    // "17" for an integer, "17.0" or "2.5" for a real.
    QString toString() const;
    Json toJson() const;
    // Throws ModelTypeError when the value is not a number.
    static Num fromJson(const Json& j);

private:
    std::variant<qint64, double> value_;
};

void to_json(Json& j, const Num& n);
