/*
 * Runs one upload under the gate and tells its end both as a return value and as signals. The run
 * takes the gate or leaves with nothing, passes progress on while the repository sends, turns an
 * exception into outcome.error, frees the gate and then emits finished or failed. A separate
 * function turns an outcome into one toast.
 */
#include "app/services/sync/upload_runner.h"

#include <QPointer>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/services/sync/document_upload.h"
#include "app/services/sync/upload_gate.h"
#include "helper/async.h"

UploadRunner::UploadRunner(std::shared_ptr<DocumentUpload> repository,
                           std::shared_ptr<UploadGate> gate)
    : repository_(std::move(repository)), gate_(std::move(gate)) {}

UploadRunner::~UploadRunner() = default;

QCoro::Task<std::optional<UploadOutcome>> UploadRunner::run() {
    // The gate is held by this frame: a runner destroyed mid-run, an
    // exception or a time-out all end the frame and free it.
    std::optional<UploadGate::Guard> guard = gate_->tryEnter();
    if (!guard) co_return std::nullopt;
    // This object may be destroyed while the upload is suspended, so what follows uses local
    // copies and reaches the object only through self, which then reads null.
    QPointer<UploadRunner> self(this);
    std::shared_ptr<DocumentUpload> repository = repository_;
    emit started();

    const DocumentUpload::OnUploadProgress onProgress = [self](int done, int total) {
        if (self) emit self->progress(done, total);
    };
    UploadOutcome outcome;
    // Told while the call below runs, inside this frame.
    const DocumentUpload::OnPending onPending = [&outcome](int pending) {
        outcome.nothingPending = pending == 0;
    };
    try {
        outcome.failures = co_await repository->uploadCasherData(*guard, onProgress, onPending);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    // Must come before the signals: a slot that calls run directly would otherwise find the gate
    // held and get nothing.
    guard.reset();
    if (self) {
        if (outcome.error)
            emit self->failed(exceptionText(outcome.error));
        else
            emit self->finished(outcome.failures);
    }
    co_return outcome;
}

void announceUploadOutcome(const UploadOutcome& outcome) {
    // The order decides: an error hides any failures, and nothingPending counts only when there is
    // neither.
    if (outcome.error)
        setErrorMassage(t.failedToUpload);
    else if (!outcome.failures.isEmpty())
        setWarningMassage(t.someDataFailedToUpload(int(outcome.failures.size())));
    else if (outcome.nothingPending)
        setSuccessMassage(t.nothingToUpload);
    else
        setSuccessMassage(t.dataUploadedSuccessfully);
}
