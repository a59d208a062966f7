#include "platform/quit_signals.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QtGlobal>
#include <utility>

#include "helper/logging.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace {

// Both touched only on the event loop's thread.
int quitHoldsAlive = 0;
QuitSignals* liveQuitSignals = nullptr;

#ifdef Q_OS_UNIX

const QLoggingCategory& quitSignalsLog() {
    return logFor(QStringLiteral("QuitSignals"));
}

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read by the event loop; -1 while no object lives.
volatile sig_atomic_t quitSignalWriteEnd = -1;
int quitSignalReadEnd = -1;
// Set by the first signal: the next one ends the process.
volatile sig_atomic_t quitSignalSeen = 0;
struct sigaction quitSignalsBefore[3];

// Only async-signal-safe calls here.
void onQuitSignal(int signalNumber) {
    const int savedErrno = errno;
    if (quitSignalSeen) {
        // A second ask: end as the signal would have without this handler.
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        errno = savedErrno;
        return;
    }
    quitSignalSeen = 1;
    const int fd = quitSignalWriteEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // Nothing to do when it fails: the socket pair is only ever full of
        // signals already on their way.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

#endif

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
#ifdef Q_OS_UNIX
    if (quitSignalWriteEnd >= 0) {
        qCWarning(quitSignalsLog()) << "Quit signals are already handled";
        return;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        qCWarning(quitSignalsLog()) << "No socket pair for quit signals:" << qt_error_string(errno);
        return;
    }
    quitSignalReadEnd = pair[1];
    quitSignalWriteEnd = pair[0];
    quitSignalSeen = 0;
    notifier_ = std::make_unique<QSocketNotifier>(quitSignalReadEnd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Calls the signal cuts short go on where they were.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) ::sigaction(kQuitSignals[i], &action, &quitSignalsBefore[i]);
    active_ = true;
    liveQuitSignals = this;
#endif
}

QuitSignals::~QuitSignals() {
#ifdef Q_OS_UNIX
    if (!active_) return;
    liveQuitSignals = nullptr;
    for (int i = 0; i < 3; ++i) ::sigaction(kQuitSignals[i], &quitSignalsBefore[i], nullptr);
    notifier_.reset();
    const int writeEnd = quitSignalWriteEnd;
    quitSignalWriteEnd = -1;
    ::close(writeEnd);
    ::close(quitSignalReadEnd);
    quitSignalReadEnd = -1;
#endif
}

void QuitSignals::readSignal() {
#ifdef Q_OS_UNIX
    unsigned char byte = 0;
    if (::read(quitSignalReadEnd, &byte, 1) != 1) return;
    const int signalNumber = byte;
    if (quitHoldsAlive > 0) {
        deferred_ = signalNumber;
        qCWarning(quitSignalsLog()).noquote()
            << QStringLiteral("%1 received: quitting once the work under way ends")
                   .arg(nameOf(signalNumber));
        return;
    }
    qCWarning(quitSignalsLog()).noquote()
        << QStringLiteral("%1 received: quitting as when closed").arg(nameOf(signalNumber));
    emit received(signalNumber);
#endif
}

void QuitSignals::releaseDeferred() {
    // Another hold may have begun since the last one went.
    if (deferred_ == 0 || quitHoldsAlive > 0) return;
    const int signalNumber = deferred_;
    deferred_ = 0;
    qCWarning(logFor(QStringLiteral("QuitSignals"))).noquote()
        << QStringLiteral("%1 received: quitting now that the work under way has ended")
               .arg(nameOf(signalNumber));
    emit received(signalNumber);
}

QuitHold::QuitHold(QString what) : what_(std::move(what)) {
    if (quitHoldsAlive++ == 0)
        qCInfo(logFor(QStringLiteral("QuitSignals"))).noquote()
            << QStringLiteral("A quit signal now waits for ") + what_;
}

QuitHold::~QuitHold() {
    if (--quitHoldsAlive > 0 || !liveQuitSignals || liveQuitSignals->deferred_ == 0) return;
    // Queued: whatever the held work does next in this same turn (report its
    // end, above all) comes before the quit.
    QMetaObject::invokeMethod(liveQuitSignals, &QuitSignals::releaseDeferred, Qt::QueuedConnection);
}

QString QuitSignals::nameOf(int signalNumber) {
#ifdef Q_OS_UNIX
    switch (signalNumber) {
        case SIGTERM: return QStringLiteral("SIGTERM");
        case SIGINT: return QStringLiteral("SIGINT");
        case SIGHUP: return QStringLiteral("SIGHUP");
        default: break;
    }
#endif
    return QString::number(signalNumber);
}
