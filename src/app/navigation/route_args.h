#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "helper/text_forms.h"

// Raised when a route cannot be turned into a page: a required argument record
// is missing, or a parameter does not parse.
class RouteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Base of every route's argument record: text form "Name{field: value, ...}",
// equality over every field (models, controllers and callbacks by identity)
// and a hash that is the XOR of the fields' hashes.
class RouteArgs {
public:
    virtual ~RouteArgs() = default;
    virtual QString toString() const = 0;
    virtual bool equals(const RouteArgs& other) const = 0;
    virtual size_t hash() const = 0;
    bool operator==(const RouteArgs& other) const { return equals(other); }
};

namespace route_args_detail {

inline QString text(const QString& v) { return v; }
inline QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
inline QString text(int v) { return QString::number(v); }
inline QString text(qint64 v) { return QString::number(v); }
inline QString text(double v) { return realText(v); }
template <typename T>
QString text(const std::shared_ptr<T>& p) {
    if (!p) return QStringLiteral("null");
    if constexpr (requires { p->toString(); }) return p->toString();
    else return QStringLiteral("Instance");
}
template <typename T>
QString text(const std::optional<T>& v) {
    return v ? text(*v) : QStringLiteral("null");
}

template <typename T>
size_t hashOf(const T& v) {
    return qHash(v);
}
template <typename T>
size_t hashOf(const std::shared_ptr<T>& p) {
    return std::hash<const void*>()(p.get());
}
template <typename T>
size_t hashOf(const std::optional<T>& v) {
    return v ? hashOf(*v) : 0;
}

template <typename T>
bool same(const T& a, const T& b) {
    return a == b;  // shared_ptr compares the pointer: identity
}

}  // namespace route_args_detail

// A named field of an argument record.
template <typename T>
struct ArgField {
    const char* name;
    const T& value;
};

// CRTP helper: Derived provides `static constexpr const char* kName` and
// `auto fields() const` returning a tuple of ArgField.
template <typename Derived>
class ArgsRecord : public RouteArgs {
public:
    QString toString() const override {
        QString out = QString::fromLatin1(Derived::kName) + QLatin1Char('{');
        bool first = true;
        std::apply(
            [&](const auto&... f) {
                ((out += (first ? QString() : QStringLiteral(", ")) + QString::fromLatin1(f.name) +
                         QStringLiteral(": ") + route_args_detail::text(f.value),
                  first = false),
                 ...);
            },
            self().fields());
        return out + QLatin1Char('}');
    }

    bool equals(const RouteArgs& other) const override {
        auto* o = dynamic_cast<const Derived*>(&other);
        if (!o) return false;
        return std::apply(
            [&](const auto&... a) {
                return std::apply(
                    [&](const auto&... b) { return (route_args_detail::same(a.value, b.value) && ...); },
                    o->fields());
            },
            self().fields());
    }

    size_t hash() const override {
        size_t h = 0;
        std::apply([&](const auto&... f) { ((h ^= route_args_detail::hashOf(f.value)), ...); },
                   self().fields());
        return h;
    }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};
