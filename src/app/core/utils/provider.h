#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <typeinfo>

// Makes a value available to an object and everything below it in the parent
// chain, as a screen's controller is to the widgets inside the screen.
namespace provider_detail {
class ProvidedValue : public QObject {
    Q_OBJECT
public:
    ProvidedValue(QObject* owner, const char* type, std::shared_ptr<void> value)
        : QObject(owner), value_(std::move(value)) {
        setObjectName(QString::fromLatin1(type));
    }
    const std::shared_ptr<void>& value() const { return value_; }

private:
    std::shared_ptr<void> value_;
};

std::shared_ptr<void> lookupRaw(const QObject* from, const char* type);
}  // namespace provider_detail

template <typename T>
void provide(QObject* owner, std::shared_ptr<T> value) {
    new provider_detail::ProvidedValue(owner, typeid(T).name(), std::move(value));
}

// The nearest provided value of type T from `from` up its parents, or null.
template <typename T>
std::shared_ptr<T> lookup(const QObject* from) {
    return std::static_pointer_cast<T>(provider_detail::lookupRaw(from, typeid(T).name()));
}
