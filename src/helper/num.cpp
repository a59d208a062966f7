#include "helper/num.h"

#include "helper/model_error.h"
#include "helper/text_forms.h"

double Num::toDouble() const {
    return isInt() ? static_cast<double>(std::get<qint64>(value_)) : std::get<double>(value_);
}

qint64 Num::toInt() const {
    return isInt() ? std::get<qint64>(value_) : static_cast<qint64>(std::get<double>(value_));
}

Num Num::operator+(const Num& o) const {
    if (isInt() && o.isInt()) return Num(std::get<qint64>(value_) + std::get<qint64>(o.value_));
    return Num(toDouble() + o.toDouble());
}

Num Num::operator-(const Num& o) const {
    if (isInt() && o.isInt()) return Num(std::get<qint64>(value_) - std::get<qint64>(o.value_));
    return Num(toDouble() - o.toDouble());
}

Num Num::operator*(const Num& o) const {
    if (isInt() && o.isInt()) return Num(std::get<qint64>(value_) * std::get<qint64>(o.value_));
    return Num(toDouble() * o.toDouble());
}

Num Num::operator/(const Num& o) const { return Num(toDouble() / o.toDouble()); }

Num Num::operator-() const { return isInt() ? Num(-std::get<qint64>(value_)) : Num(-std::get<double>(value_)); }

QString Num::toString() const {
    return isInt() ? intText(std::get<qint64>(value_)) : realText(std::get<double>(value_));
}

Json Num::toJson() const {
    if (isInt()) return Json(std::get<qint64>(value_));
    return Json(std::get<double>(value_));
}

Num Num::fromJson(const Json& j) {
    if (j.is_number_integer()) return Num(j.get<qint64>());
    if (j.is_number_float()) return Num(j.get<double>());
    throw ModelTypeError("expected a number, got " + std::string(j.type_name()));
}

void to_json(Json& j, const Num& n) { j = n.toJson(); }
