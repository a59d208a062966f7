#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace test {

// Collects every log line ("category: message") while it lives. Lines logged
// from the database worker arrive on another thread, hence the lock.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    QStringList captured() const { return lines(); }
    // Lines equal to the text.
    int count(const QString& line) const;
    // Lines that start with the text.
    int countStarting(const QString& prefix) const;
    bool has(const QString& prefix) const { return countStarting(prefix) > 0; }

private:
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message);
    mutable QMutex mutex_;
    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
    LogCapture* outer_ = nullptr;
};

}  // namespace test
