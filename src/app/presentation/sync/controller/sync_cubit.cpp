/*
 * Runs downloads and uploads as coroutines and turns their callbacks and signals into states for
 * the screens. A download starts in beginDownload, which resets the progress and builds the
 * callbacks the repository reports through; uploads report through the runner's signals, connected
 * in the constructor. Progress fields are written before emitState, so a listener that reads the
 * getters sees values that match the state. The controller can be destroyed while a run is
 * suspended, so each run keeps what it still needs in its own frame and checks a QPointer after
 * waiting, before it touches members.
 */
#include "app/presentation/sync/controller/sync_cubit.h"

#include <QCoroTimer>
#include <QPointer>
#include <algorithm>
#include <exception>
#include <optional>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/data/api/exceptions.h"
#include "app/data/database/schemas.h"
#include "app/repository/sync_repository.h"
#include "app/services/sync/post_sync_operations.h"
#include "app/services/sync/upload_gate.h"
#include "app/services/sync/upload_runner.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {

QCoro::Task<> syncTimerDelay(std::chrono::milliseconds duration) {
    co_await QCoro::sleepFor(duration);
}

QString listText(const QStringList& names) {
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The tables worth reading (count above 0, in the answer's order) and the sum
// of every count.
struct Kept {
    QStringList tables;
    qint64 total = 0;
};
// Zero counts add nothing to the total and drop their table: counts of 3, 0 and 5 give a total of
// 8 and two table names. An empty list gives no tables and a total of 0.
Kept keepNonEmpty(const TableCounts& counts) {
    Kept kept;
    for (const TableCount& c : counts) {
        kept.total += c.count;
        if (c.count > 0) kept.tables.append(c.table);
    }
    return kept;
}

// The message a failed run as a whole shows: the cloud's own text for the
// API failures, otherwise the generic error in the interface language. The
// engine's or library's own text (English, and meaningless to a cashier) is
// only logged, under the operation's name.
QString failureMessage(std::exception_ptr error, const QString& source, const QString& logLead) {
    // Rethrowing is how the stored exception's type is found. `error` must not be null, as
    // rethrowing a null pointer is undefined. Types other than ApiException fall through the empty
    // handler to the log and the generic text.
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.text();
    } catch (...) {
    }
    qCWarning(logFor(source)).noquote() << logLead + exceptionText(error);
    return t.main.somethingErrorTryAgain;
}

// The divisor is at least 1, so a total of 0 never divides by zero. 30 of 120 gives 0.25; 5 of 0
// becomes 5 / 1 and is clamped to 1.0.
double fraction(qint64 done, qint64 total) {
    const double value = double(done) / double(std::max<qint64>(total, 1));
    return std::clamp(value, 0.0, 1.0);
}

}  // namespace

// The runner is built from the member repository_, not the parameter, which has already been moved
// from; this relies on repository_ being declared before runner_ in the class. An empty `delay`
// falls back to the timer.
SyncCubit::SyncCubit(std::shared_ptr<SyncRepository> repository, std::shared_ptr<UploadGate> gate,
                     std::shared_ptr<PostSyncOperations> postSync, Delay delay)
    : cashierTables{QStringLiteral("sessions"), QStringLiteral("cashier_invoices"),
                    QStringLiteral("cashier_invoice_returns")},
      masterTables(Schemas::downloadOrder()),
      repository_(std::move(repository)),
      runner_(std::make_shared<UploadRunner>(repository_, std::move(gate))),
      postSync_(std::move(postSync)),
      delay_(delay ? std::move(delay) : Delay(syncTimerDelay)) {
    // A total of 1 with nothing done reads as 0% until the first progress signal brings the real
    // numbers. The previous run's failures go here, so they don't stay listed beside a new run.
    connect(runner_.get(), &UploadRunner::started, this, [this] {
        isUploading_ = true;
        uploadDone_ = 0;
        uploadTotal_ = 1;
        uploadFailures_.clear();
        emitState(SyncUploading{});
    });
    connect(runner_.get(), &UploadRunner::progress, this, [this](int done, int total) {
        uploadDone_ = done;
        uploadTotal_ = total;
        emitState(SyncUploading{});
    });
}

SyncCubit::~SyncCubit() = default;

// `hasTables` is written from inside onCounts, so the caller must keep that variable alive until
// the download has ended. `logCounts` lets each kind of download word its own log lines.
SyncCubit::DownloadCallbacks SyncCubit::beginDownload(
    bool* hasTables, std::function<void(qint64 total, const QStringList& tables)> logCounts) {
    isSyncing_ = true;
    downloadDone_ = 0;
    downloadTotal_ = 1;
    emitState(SyncLoading{});
    // The callbacks can fire after the controller is gone, because the run holds the repository
    // itself. The counts are then still logged and `hasTables` still set, but no member is
    // touched.
    QPointer<SyncCubit> self(this);
    DownloadCallbacks callbacks;
    // `hasTables` lives in the download's frame, which outlives both calls.
    callbacks.onCounts = [self, hasTables, logCounts](const TableCounts& counts) {
        const Kept kept = keepNonEmpty(counts);
        *hasTables = !kept.tables.isEmpty();
        logCounts(kept.total, kept.tables);
        // No state is emitted here; listeners get the new total with the next progress report.
        if (self) self->downloadTotal_ = kept.total;
    };
    callbacks.onProgress = [self](int rows) {
        if (!self) return;
        // `rows` is the size of one step, not a running sum: reports of 100 and 50 leave 150 done.
        self->downloadDone_ += rows;
        self->emitState(SyncLoading{});
    };
    return callbacks;
}

QCoro::Task<> SyncCubit::startSyncAllData(bool byHand) {
    // Static storage lets the logging lambda below use the name without capturing it.
    static const QString source = QStringLiteral("SyncCubit.startSyncAllData");
    QPointer<SyncCubit> self(this);
    // Held by the frame: the run goes on to its end if the controller goes.
    std::shared_ptr<SyncRepository> repository = repository_;
    std::shared_ptr<PostSyncOperations> postSync = postSync_;
    Delay delay = delay_;
    bool hasTables = false;
    const DownloadCallbacks callbacks =
        beginDownload(&hasTables, [](qint64, const QStringList& tables) {
            qCInfo(logFor(source)).noquote()
                << QStringLiteral("Tables to sync: ") + listText(tables);
        });
    std::exception_ptr error;
    try {
        co_await repository->fullDownload(masterTables, callbacks.onCounts, callbacks.onProgress);
        // The pause is skipped when no table had rows to read. It sits inside the try, so
        // isSyncing_ stays true until it ends.
        if (hasTables) co_await delay(kSettleDelay);
    } catch (...) {
        // Only stored here, because co_await is not allowed inside a catch handler and the failure
        // path below has to await the post-sync step.
        error = std::current_exception();
    }
    if (self) {
        // Cleared before the last state, so its listeners see the download over.
        self->isSyncing_ = false;
        if (error) {
            const QString message =
                failureMessage(error, source, QStringLiteral("Error during sync: "));
            self->emitState(SyncError{message});
            if (byHand) setErrorMassage(message);
        } else {
            self->emitState(SyncLoaded{});
        }
    }
    // A completed download has run the post-sync step itself; after a failed
    // one it still runs, as it always has.
    if (error && postSync) {
        std::exception_ptr postError;
        try {
            co_await postSync->runAll();
        } catch (...) {
            postError = std::current_exception();
        }
        // A post-sync failure is only logged; the SyncError already emitted keeps the download's
        // message.
        if (postError) logMainError(source, postError);
    }
}

// Unlike the full download, this one reports its result first and pauses afterwards, with
// isSyncing_ true until the pause is over. It doesn't start the post-sync step itself after a
// failure.
QCoro::Task<> SyncCubit::startSyncData(bool byHand) {
    static const QString source = QStringLiteral("SyncCubit.startSyncData");
    QPointer<SyncCubit> self(this);
    std::shared_ptr<SyncRepository> repository = repository_;
    // A copy in the frame, so the function object outlives the pause even if the controller is
    // destroyed during it.
    Delay delay = delay_;
    bool hasTables = false;
    const DownloadCallbacks callbacks =
        beginDownload(&hasTables, [](qint64 total, const QStringList& tables) {
            qCInfo(logFor(source)).noquote()
                << QStringLiteral("TOTAL COUNT: ") + QString::number(total);
            qCInfo(logFor(source)).noquote()
                << QStringLiteral("Tables to sync (update): ") + listText(tables);
        });
    std::exception_ptr error;
    try {
        co_await repository->incrementalDownload(masterTables, callbacks.onCounts,
                                                 callbacks.onProgress);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (error) {
        const QString message = failureMessage(error, source, QStringLiteral("Error during sync: "));
        emitState(SyncError{message});
        if (byHand) setErrorMassage(message);
    } else {
        if (!hasTables) {
            downloadDone_ = downloadTotal_;
            emitState(SyncLoaded{});
        }
        emitState(SyncLoaded{});
        // By hand the user is told what came of it, as an upload tells.
        if (byHand) setSuccessMassage(hasTables ? t.dataUpdatedSuccessfully : t.dataIsUpToDate);
    }
    // An error stays on screen for the pause before the loaded state.
    co_await delay(kSettleDelay);
    if (!self) co_return;
    isSyncing_ = false;
    emitState(SyncLoaded{});
}

QCoro::Task<> SyncCubit::sendCasherData() {
    static const QString source = QStringLiteral("SyncCubit.sendCasherData");
    QPointer<SyncCubit> self(this);
    // Held by the frame: the run goes on to its end if the controller goes.
    std::shared_ptr<UploadRunner> runner = runner_;
    // The runner's started and progress signals set the uploading state.
    std::optional<UploadOutcome> outcome = co_await runner->run();
    // Without an outcome nothing is announced and the state is left as it stands.
    if (!outcome || !self) co_return;
    std::exception_ptr error = outcome->error;
    // Recounting what still waits belongs to the run: if the recount throws, the upload is
    // reported as failed through the same path as the runner's own error.
    if (!error) {
        try {
            uploadFailures_ = outcome->failures;
            co_await refreshNotUploadedInvoicesCount();
            // Checked again because the recount suspends too, and the controller may have gone
            // meanwhile.
            if (!self) co_return;
            announceUploadOutcome(*outcome);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (!self) co_return;
    if (error) {
        emitState(
            SyncError{failureMessage(error, source, QStringLiteral("Error during upload: "))});
        announceUploadOutcome(UploadOutcome{{}, error});
    }
    // The recount above emits SyncLoaded while this flag is still true, so the flag, not that
    // state, tells that the run is over.
    isUploading_ = false;
    emitState(SyncLoaded{});
}

QCoro::Task<> SyncCubit::uploadAllData() {
    co_await sendCasherData();
}

QCoro::Task<> SyncCubit::initialize() {
    co_await refreshNotUploadedInvoicesCount();
}

// The counts are replaced in one step once the repository has answered. If it throws, the old
// counts stay, no state is emitted and the exception reaches the caller.
QCoro::Task<> SyncCubit::refreshNotUploadedInvoicesCount() {
    QPointer<SyncCubit> self(this);
    std::shared_ptr<SyncRepository> r = repository_;
    SyncRepository::PendingCounts counts = co_await r->getPendingCounts();
    if (!self) co_return;
    pending_ = std::move(counts);
    emitState(SyncLoaded{});
}

// The state becomes SyncLoaded whatever it was before, so a SyncError is replaced too.
void SyncCubit::clearUploadFailures() {
    uploadFailures_.clear();
    emitState(SyncLoaded{});
}

// Writes a debug line on every call, so a screen that reads it on each state change logs each
// time.
double SyncCubit::progressPercent() const {
    qCDebug(logFor(QStringLiteral("SyncCubit.progressPercent"))).noquote()
        << QStringLiteral("Progress: ") + QString::number(downloadDone_) + QStringLiteral(" / ") +
               QString::number(downloadTotal_);
    return fraction(downloadDone_, downloadTotal_);
}

double SyncCubit::uploadProgressPercent() const {
    return fraction(uploadDone_, uploadTotal_);
}

// Adds the cashier counts to the other kinds: cashier counts of 2 and 3 with one purchase invoice
// and nothing else give 6.
qint64 SyncCubit::totalNotUploadedInvoices() const {
    qint64 total = 0;
    for (qint64 c : pending_.cashier) total += c;
    return total + pending_.purchaseInvoices + pending_.purchaseReturns + pending_.salesInvoices +
           pending_.offersInvoices + pending_.expenseInvoices + pending_.inventorySessions +
           pending_.stockTransfers;
}

// The state goes out last, so listeners find the whole snapshot in place.
void SyncCubit::showForPreview(const Snapshot& s, SyncState state) {
    downloadTotal_ = s.downloadTotal;
    downloadDone_ = s.downloadDone;
    uploadTotal_ = s.uploadTotal;
    uploadDone_ = s.uploadDone;
    isSyncing_ = s.isSyncing;
    isUploading_ = s.isUploading;
    pending_ = s.pending;
    uploadFailures_ = s.failures;
    emitState(std::move(state));
}
