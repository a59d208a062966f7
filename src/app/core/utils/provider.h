#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <typeinfo>

// Makes a value available to an object and everything below it in the parent
// chain, as a screen's controller is to the widgets inside the screen.
namespace provider_detail {
class ProvidedValue : public QObject {
    Q_OBJECT
public:
    using Make = std::function<std::shared_ptr<void>()>;
    ProvidedValue(QObject* owner, const char* type, std::shared_ptr<void> value)
        : QObject(owner), value_(std::move(value)) {
        setObjectName(QString::fromLatin1(type));
    }
    // Made on the first lookup that reaches it.
    ProvidedValue(QObject* owner, const char* type, Make make)
        : QObject(owner), make_(std::move(make)) {
        setObjectName(QString::fromLatin1(type));
    }
    const std::shared_ptr<void>& value() {
        if (!value_ && make_) value_ = make_();
        return value_;
    }

private:
    std::shared_ptr<void> value_;
    Make make_;
};

std::shared_ptr<void> lookupRaw(const QObject* from, const char* type);
}  // namespace provider_detail

template <typename T>
void provide(QObject* owner, std::shared_ptr<T> value) {
    new provider_detail::ProvidedValue(owner, typeid(T).name(), std::move(value));
}

// The same, made by `make` when something below first looks it up; `make`
// may hand out an object owned elsewhere, and may give none.
template <typename T>
void provideLazily(QObject* owner, std::function<std::shared_ptr<T>()> make) {
    new provider_detail::ProvidedValue(
        owner, typeid(T).name(),
        provider_detail::ProvidedValue::Make([make = std::move(make)]() -> std::shared_ptr<void> {
            return make();
        }));
}

// The nearest provided value of type T from `from` up its parents, or null.
template <typename T>
std::shared_ptr<T> lookup(const QObject* from) {
    return std::static_pointer_cast<T>(provider_detail::lookupRaw(from, typeid(T).name()));
}
