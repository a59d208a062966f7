/*
 * Turns table changes and direct requests into a single re-read loop. request sets pending_, run
 * clears it before each pass, and running_ stops a second loop from starting.
 */
#include "app/presentation/common/controller/stored_reload.h"

#include <QPointer>
#include <utility>

#include "app/core/utils/cubit.h"
#include "app/data/database/table_changes.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {
const QString kStoredReloadSource = QStringLiteral("StoredReload");
}

StoredReload::StoredReload(QObject* owner, QStringList tables, Reread reread, int coalesceMs)
    : QObject(owner), owner_(qobject_cast<Cubit*>(owner)), reread_(std::move(reread)) {
    followTables(this, std::move(tables), [this] { request(); }, coalesceMs);
}

void StoredReload::start() { started_ = true; }

bool StoredReload::ownerClosed() const { return owner_ && owner_->isClosed(); }

bool StoredReload::mayRun() const { return started_ && !paused_ && !ownerClosed(); }

void StoredReload::request() {
    if (!started_ || ownerClosed()) return;
    // Set even while paused, so setPaused can start the missed read on resuming.
    pending_ = true;
    if (!running_ && mayRun()) detach(run(), kStoredReloadSource);
}

void StoredReload::setPaused(bool paused) {
    paused_ = paused;
    if (pending_ && !running_ && mayRun()) detach(run(), kStoredReloadSource);
}

QCoro::Task<> StoredReload::run() {
    QPointer<StoredReload> self(this);
    running_ = true;
    while (pending_ && mayRun()) {
        // Cleared before the read: a write that arrives during the await sets it again and earns
        // another pass.
        pending_ = false;
        try {
            QCoro::Task<> reread = reread_();
            co_await std::move(reread);
        } catch (...) {
            if (!self) co_return;
            qCWarning(logFor(kStoredReloadSource)).noquote() << exceptionText(std::current_exception());
        }
        // This object may be destroyed during the await, so no member may be touched before this
        // test.
        if (!self) co_return;
    }
    running_ = false;
}
