#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

#include "app/models/sync_failure.h"

class DocumentUpload;
class UploadGate;

// How one upload run ended: the documents the cloud refused (the run went on
// past them), or the error that stopped the run as a whole.
struct UploadOutcome {
    QList<SyncFailure> failures;
    std::exception_ptr error;
    // The run found nothing to send.
    bool nothingPending = false;
};

// Runs the upload of every pending document through the program's upload
// gate, so that the screens and the automatic triggers share one way of
// sending and never send at the same time. Each object tells its own runs to
// whoever listens: started once the gate is held, progress after each step,
// then finished or failed once the gate is free again, so that a listener may
// start the next run at once. UI thread only.
class UploadRunner : public QObject {
    Q_OBJECT
public:
    UploadRunner(std::shared_ptr<DocumentUpload> repository, std::shared_ptr<UploadGate> gate);
    ~UploadRunner() override;

    // The run's outcome, or nothing (and no signal) when another sender holds
    // the gate. The run holds what it needs: it goes on to its end if this
    // object is destroyed meanwhile, telling no one.
    QCoro::Task<std::optional<UploadOutcome>> run();

signals:
    void started();
    void progress(int done, int total);
    // Every document was tried; `failures` lists those the cloud refused.
    void finished(const QList<SyncFailure>& failures);
    // The run stopped as a whole (its opening reads failed); `reason` is the
    // error's own text, for the log.
    void failed(const QString& reason);

private:
    std::shared_ptr<DocumentUpload> repository_;
    std::shared_ptr<UploadGate> gate_;
};

// The toast that tells the cashier how a run went, "nothing to upload"
// included: a run that sent nothing never reads as an upload.
void announceUploadOutcome(const UploadOutcome& outcome);
