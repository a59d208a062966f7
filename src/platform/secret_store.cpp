/*
 * Reads, writes and removes secrets as QtKeychain jobs wrapped in coroutines. Each method builds a
 * job, runs it under a time limit, and takes ownership only if it finished. A timeout does not
 * cancel the job: it goes on alone, so a write reported as failed may still take effect.
 */
#include "platform/secret_store.h"

#include <qt6keychain/keychain.h>

#include <memory>

#include "helper/wait_once.h"

namespace {

template <typename JobT>
JobT* makeJob(const QString& key) {
    auto* job = new JobT(QString::fromLatin1(KeychainSecretStore::kService));
    // The result is read after the job finishes, so the job must not have deleted itself by then.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs the job to its end (or the time limit) and gives whether it finished.
// A job still running at the limit deletes itself when it ends.
QCoro::Task<bool> run(QKeychain::Job* job, std::chrono::milliseconds timeout) {
    job->start();
    const bool finished = co_await waitForSignal(job, &QKeychain::Job::finished, timeout);
    if (!finished) {
        // From here the job owns itself; callers must not touch it after a false result.
        job->setAutoDelete(true);
        co_return false;
    }
    co_return true;
}

struct JobDeleter {
    // Deferred, since the coroutine may be resumed while the job is still emitting its signal.
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

constexpr std::chrono::milliseconds kCallLimit{10000};

[[noreturn]] void fail(const QKeychain::Job& job, const char* what) {
    throw SecretStoreError(std::string(what) + ": " + job.errorString().toStdString());
}

}  // namespace

QCoro::Task<bool> KeychainSecretStore::isAvailable(std::chrono::milliseconds timeout) {
    auto* job = makeJob<QKeychain::ReadPasswordJob>(QStringLiteral("device_token"));
    if (!co_await run(job, timeout)) co_return false;
    std::unique_ptr<QKeychain::Job, JobDeleter> owned(job);
    // The key is only a probe: a missing entry still proves that the keystore answered.
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
    auto* job = makeJob<QKeychain::ReadPasswordJob>(key);
    if (!co_await run(job, kCallLimit)) throw SecretStoreError("The keystore did not answer");
    std::unique_ptr<QKeychain::ReadPasswordJob, JobDeleter> owned(job);
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    // owned schedules the job's deletion as the exception leaves, after fail has read its error
    // text.
    if (job->error() != QKeychain::NoError) fail(*job, "Cannot read from the keystore");
    co_return job->textData();
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString value) {
    auto* job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    if (!co_await run(job, kCallLimit)) throw SecretStoreError("The keystore did not answer");
    std::unique_ptr<QKeychain::WritePasswordJob, JobDeleter> owned(job);
    if (job->error() != QKeychain::NoError) fail(*job, "Cannot write to the keystore");
}

QCoro::Task<> KeychainSecretStore::remove(QString key) {
    auto* job = makeJob<QKeychain::DeletePasswordJob>(key);
    if (!co_await run(job, kCallLimit)) throw SecretStoreError("The keystore did not answer");
    std::unique_ptr<QKeychain::DeletePasswordJob, JobDeleter> owned(job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        fail(*job, "Cannot remove from the keystore");
    }
}
