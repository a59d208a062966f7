#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <functional>

#include "support/raw_http_server.h"

namespace lanclient {

// The answer that completes a WebSocket upgrade: its accept key is made from
// the request's.
inline QByteArray switchingProtocols(const QByteArray& requestHead) {
    QByteArray key;
    for (const QByteArray& line : requestHead.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "sec-websocket-key")
            key = line.mid(colon + 1).trimmed();
    }
    const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                       QCryptographicHash::Sha1)
                                  .toBase64();
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           accept + "\r\n\r\n";
}

inline test::RawAnswer healthOk() {
    return test::RawAnswer::http(200, "application/json", R"({"status":"ok"})");
}

// A main device on 127.0.0.1 that answers its health "ok", the stream's
// upgrade and every other call by script.
struct FakeMain {
    std::function<test::RawAnswer()> health = healthOk;
    // Given the upgrade request's head.
    std::function<test::RawAnswer(const QByteArray&)> events = [](const QByteArray&) {
        return test::RawAnswer::http(503, "text/plain", "busy");
    };
    std::function<test::RawAnswer(const QByteArray&)> calls = [](const QByteArray&) {
        return test::RawAnswer::http(200, "application/json", "[]");
    };
    int upgrades = 0;
    test::RawHttpServer server{[this](const QByteArray&, const QByteArray& path) {
        if (path == "/local/health") return health();
        if (path == "/local/events") {
            ++upgrades;
            return events(server.requestHead());
        }
        return calls(path);
    }};
};

// An upgrade that completes, then `after` in the same write; the connection
// stays.
inline std::function<test::RawAnswer(const QByteArray&)> upgradeThen(QByteArray after) {
    return [after](const QByteArray& head) {
        test::RawAnswer answer;
        answer.bytes = switchingProtocols(head) + after;
        answer.closeAfter = false;
        return answer;
    };
}

}  // namespace lanclient
