#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/sync_failure.h"
#include "app/repository/sync_repository.h"

class UploadGate;
class UploadRunner;
class PostSyncOperations;

struct SyncInitial {};
struct SyncLoading {};
struct SyncLoaded {};
struct SyncUploading {};
struct SyncError {
    QString message;
};
using SyncState = std::variant<SyncInitial, SyncLoading, SyncLoaded, SyncUploading, SyncError>;

// Drives the master-data downloads and its own upload runs, keeps their
// progress, the pending counts and the failures of the last run, and tells
// the screens about each change.
class SyncCubit : public StateCubit<SyncState> {
    Q_OBJECT
public:
    // The pause before a finished download is reported; a timer by default,
    // so that tests can record the pauses instead of waiting.
    using Delay = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
    static constexpr std::chrono::milliseconds kSettleDelay{800};

    // Uploads run through a runner of its own over `gate`, so that this
    // controller shows its own runs only.
    SyncCubit(std::shared_ptr<SyncRepository> repository, std::shared_ptr<UploadGate> gate,
              std::shared_ptr<PostSyncOperations> postSync, Delay delay = {});
    ~SyncCubit() override;

    // `byHand`: started by a button, so a failure is also told by a toast
    // (and a partial update's success: updated, or already up to date); the
    // first download and the automatic one show it on their own.
    QCoro::Task<> startSyncAllData(bool byHand = false);
    QCoro::Task<> startSyncData(bool byHand = false);
    QCoro::Task<> sendCasherData();
    QCoro::Task<> uploadAllData();
    QCoro::Task<> initialize();
    QCoro::Task<> refreshNotUploadedInvoicesCount();
    void clearUploadFailures();

    double progressPercent() const;
    double uploadProgressPercent() const;
    qint64 totalNotUploadedInvoices() const;

    const QStringList cashierTables;
    const QStringList masterTables;

    qint64 downloadTotal() const { return downloadTotal_; }
    qint64 downloadDone() const { return downloadDone_; }
    int uploadTotal() const { return uploadTotal_; }
    int uploadDone() const { return uploadDone_; }
    bool isSyncing() const { return isSyncing_; }
    bool isUploading() const { return isUploading_; }
    // What waits for an upload, as last counted.
    const SyncRepository::PendingCounts& pendingCounts() const { return pending_; }
    const QList<SyncFailure>& uploadFailures() const { return uploadFailures_; }

    // What the screens show; only screen tests and the screens' own previews
    // set these directly.
    struct Snapshot {
        qint64 downloadTotal = 1;
        qint64 downloadDone = 0;
        int uploadTotal = 1;
        int uploadDone = 0;
        bool isSyncing = false;
        bool isUploading = false;
        SyncRepository::PendingCounts pending{};
        QList<SyncFailure> failures{};
    };
    void showForPreview(const Snapshot& snapshot, SyncState state);

private:
    struct DownloadCallbacks {
        SyncRepository::OnCounts onCounts;
        MasterDataDownload::OnProgress onProgress;
    };
    // Opens a download on this controller: the counts set the total (and
    // tell whether any table is read), each written page adds its rows.
    DownloadCallbacks beginDownload(
        bool* hasTables, std::function<void(qint64 total, const QStringList& tables)> logCounts);

    std::shared_ptr<SyncRepository> repository_;
    std::shared_ptr<UploadRunner> runner_;
    std::shared_ptr<PostSyncOperations> postSync_;
    Delay delay_;

    qint64 downloadTotal_ = 1;
    qint64 downloadDone_ = 0;
    int uploadTotal_ = 1;
    int uploadDone_ = 0;
    bool isSyncing_ = false;
    bool isUploading_ = false;
    SyncRepository::PendingCounts pending_;
    QList<SyncFailure> uploadFailures_;
};
