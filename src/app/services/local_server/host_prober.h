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
    // The most one probe may take however its bytes trickle: the time-out
    // given to `get` only bounds a silence, and a host that sends a byte
    // just inside it would otherwise hold its probe, and the sweep, for hours.
    static constexpr int kDeadlineMs = 2000;

    explicit HttpHostProber(int deadlineMs = kDeadlineMs);
    ~HttpHostProber() override;
    QCoro::Task<std::optional<QByteArray>> get(QString address, quint16 port, QString path,
                                               int timeoutMs) override;

private:
    std::unique_ptr<QNetworkAccessManager> network_;
    int deadlineMs_;
    // Set while the prober goes: probes asked for then fail at once.
    bool closing_ = false;
};
