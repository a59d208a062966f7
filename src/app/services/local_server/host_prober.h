#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Asks one host of the local network for a path, giving up after a time-out.
class HostProber {
public:
    virtual ~HostProber() = default;
    // The body of a 2xx answer; none on any failure.
    virtual QCoro::Task<std::optional<QByteArray>> get(QString address, quint16 port, QString path,
                                                       int timeoutMs) = 0;
};

// Plain HTTP without any proxy; every target passes LanTargets first.
class HttpHostProber : public HostProber {
public:
    // Answers larger than this are failures: a discovery answer is tiny.
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

    HttpHostProber();
    ~HttpHostProber() override;
    QCoro::Task<std::optional<QByteArray>> get(QString address, quint16 port, QString path,
                                               int timeoutMs) override;

private:
    std::unique_ptr<QNetworkAccessManager> network_;
    // Set while the prober goes: probes asked for then fail at once.
    bool closing_ = false;
};
