#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QString>
#include <optional>

#include "app/services/local_server/local_http.h"

// The main device's HTTP and WebSocket server on the local network. At most
// one runs in the process; its services come from the registry.
class LocalServer {
public:
    LocalServer() = delete;

    // The start-up step: opens the server when this device is the enabled
    // main device. A failure to listen is logged and kept for the settings;
    // start-up goes on without the server.
    static QCoro::Task<> bootstrap();
    // Throws when listening fails; harmless when not main, disabled or
    // already running.
    static QCoro::Task<> open(std::optional<QString> deviceName = std::nullopt);
    static QCoro::Task<> close();
    static QCoro::Task<std::optional<QString>> getLocalIp();
    static bool isRunning();
    // The port the running server listens on; 0 when stopped.
    static quint16 port();
    // Why the last start-up attempt failed; none after a start that worked.
    static std::optional<QString> lastStartError();

    static QCoro::Task<QString> _defaultDeviceName();
    // How many nonces the next server opened remembers (lan-harness sets it
    // small, so that tests fill it quickly).
    static void _setSeenNonces(qsizetype capacity);
    static LocalResponse _jsonResponse(const Json& map);
    // The address the start-up line names: the one the server is bound to,
    // or this device's own (else "unknown") when it listens on every one.
    static QString _listeningOn(const QHostAddress& bound, const std::optional<QString>& served);
    // This device's address: the [lan] local_address, else the system's
    // IPv4 address, else (for the server only) its Wi-Fi IPv6 address.
    static std::optional<QString> _resolveLocalIp();
};
