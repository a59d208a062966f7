#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>
#include <stdexcept>

class SecretStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where secrets live at rest when the platform has a keystore.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Whether a keystore answers within the time limit.
    virtual QCoro::Task<bool> isAvailable(std::chrono::milliseconds timeout) = 0;
    // None when nothing is stored under the key; other failures throw.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a missing entry is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The platform keystore through QtKeychain, service "Tovan Cashier". There is
// no insecure fallback: without a keystore every call fails.
class KeychainSecretStore : public SecretStore {
public:
    static constexpr const char* kService = "Tovan Cashier";

    QCoro::Task<bool> isAvailable(std::chrono::milliseconds timeout) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};
