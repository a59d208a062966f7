#include "helper/text_forms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "helper/num.h"

namespace {

std::string shortestDigits(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// Rounds the decimal text of value to `decimals` places, half away from zero.
// Works on the text so that ties are exact decimal ties, not binary ones.
std::string roundedFixed(double value, int decimals) {
    char buf[512];
    // Fixed notation of the shortest round-trip representation.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string text(buf, res.ptr);
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    auto dot = text.find('.');
    std::string intPart = dot == std::string::npos ? text : text.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    bool roundUp = frac.size() > static_cast<size_t>(decimals) && frac[decimals] >= '5';
    frac.resize(decimals, '0');
    std::string digits = intPart + frac;
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0) {
            if (digits[i] == '9') {
                digits[i] = '0';
                --i;
            } else {
                ++digits[i];
                break;
            }
        }
        if (i < 0) digits.insert(digits.begin(), '1');
    }
    std::string out = digits.substr(0, digits.size() - decimals);
    if (decimals > 0) {
        out += '.';
        out.append(digits, digits.size() - decimals, std::string::npos);
    }
    bool allZero = digits.find_first_not_of('0') == std::string::npos;
    if (negative && !allZero) out.insert(out.begin(), '-');
    return out;
}

// The shortest fixed-notation text of value at the 15 significant digits a
// double holds for sure. Any decimal of up to 15 digits that was stored as a
// double comes back as it was typed (4.9 stored as 4.8999999999999995 reads
// 4.9, 0.1 + 0.2 reads 0.3), and the text reads back as the same double
// whenever the value has no more digits than that. Whole numbers up to 2^53
// are exact and keep every digit.
std::string noiselessDigits(double value) {
    char buf[512];
    if (std::fabs(value) < 9007199254740992.0 && std::trunc(value) == value) {
        const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        return std::string(buf, res.ptr);
    }
    // d.dddddddddddddde±x: the digits, rounded to nearest by to_chars.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string sci(buf, res.ptr);
    const bool negative = sci[0] == '-';
    const size_t start = negative ? 1 : 0;
    const size_t e = sci.find('e');
    std::string digits = sci.substr(start, 1) + sci.substr(start + 2, e - start - 2);
    const int exponent = std::stoi(sci.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // The decimal point sits after digit number exponent + 1.
    const int point = exponent + 1;
    std::string out;
    if (point <= 0) {
        out = "0." + std::string(size_t(-point), '0') + digits;
    } else if (size_t(point) >= digits.size()) {
        out = digits + std::string(size_t(point) - digits.size(), '0');
    } else {
        out = digits.substr(0, size_t(point)) + '.' + digits.substr(size_t(point));
    }
    return negative ? '-' + out : out;
}

}  // namespace

QString realText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    std::string s = shortestDigits(value);
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return QString::fromStdString(s);
}

QString intText(qint64 value) { return QString::number(value); }

QString toPrice(double value) {
    if (!std::isfinite(value)) return realText(value);
    // Whole reals are written from their digits, not through an integer:
    // 1e300 is whole too and fits no integer type.
    return QString::fromStdString(roundedFixed(value, std::fmod(value, 1.0) == 0.0 ? 0 : 2));
}

QString toPrice(const Num& value) {
    return value.isInt() ? intText(value.toInt()) : toPrice(value.toDouble());
}

QString figureText(double value, Figure kind) {
    if (kind == Figure::money) return toPrice(value);
    QString text;
    if (!std::isfinite(value)) {
        text = realText(value);
    } else if (value == 0) {
        // -0 reads as 0.
        text = QStringLiteral("0");
    } else {
        text = QString::fromStdString(noiselessDigits(value));
    }
    return kind == Figure::percent ? text + QLatin1Char('%') : text;
}

QString figureText(const Num& value, Figure kind) {
    if (value.isInt() && kind != Figure::money) {
        const QString text = intText(value.toInt());
        return kind == Figure::percent ? text + QLatin1Char('%') : text;
    }
    return kind == Figure::money ? toPrice(value) : figureText(value.toDouble(), kind);
}

double roundHalfAwayFromZero(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    // Past 330 places no double has digits left to round. from_chars, unlike
    // stod, neither throws on a tiny result nor follows the C locale.
    const std::string text = roundedFixed(value, std::clamp(decimals, 0, 330));
    double out = value;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

double toCents(double value) { return roundHalfAwayFromZero(value, 2); }

double computedCents(double value) {
    return toCents(roundHalfAwayFromZero(value, 6));
}

double plusCents(double total, double amount) {
    return toCents(computedCents(total) + computedCents(amount));
}

double centsLeftToPay(double total, double paid) {
    // Rounded again: the difference of two cent amounts carries binary noise
    // (29.1 - 29.09 is 0.010000000000001563).
    return toCents(toCents(total) - toCents(paid));
}
