/*
 * Gathers written table names from any thread and announces them on one. post() fills a locked
 * list and queues a delivery; deliver() empties it and emits; followTables() turns the signal into
 * delayed refreshes.
 */
#include "app/data/database/table_changes.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

TableChanges::TableChanges() {
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

TableChanges& TableChanges::instance() {
    // Never deleted, so a late post() during shutdown still finds it.
    static TableChanges* changes = new TableChanges;
    return *changes;
}

void TableChanges::post(QStringList tables) {
    TableChanges& changes = instance();
    bool queued = false;
    {
        const std::lock_guard<std::mutex> lock(changes.guard_);
        // Names already waiting mean a delivery is queued, so no second is needed.
        queued = !changes.pending_.isEmpty();
        for (QString& name : tables)
            if (!changes.pending_.contains(name)) changes.pending_.append(std::move(name));
    }
    if (!queued) QMetaObject::invokeMethod(&changes, [&changes] { changes.deliver(); }, Qt::QueuedConnection);
}

void TableChanges::deliverHere() {
    TableChanges& changes = instance();
    if (QThread::currentThread() == changes.thread()) changes.deliver();
}

void TableChanges::deliver() {
    QStringList tables;
    {
        const std::lock_guard<std::mutex> lock(guard_);
        // Taken under the lock but emitted outside it, so a slot may call post() without deadlock.
        tables.swap(pending_);
    }
    if (!tables.isEmpty()) emit tablesChanged(tables);
}

void followTables(QObject* owner, QStringList tables, std::function<void()> refresh, int coalesceMs) {
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(coalesceMs);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(refresh));
    // The timer is the connection's context, so both end with owner.
    QObject::connect(&TableChanges::instance(), &TableChanges::tablesChanged, timer,
                     [timer, tables = std::move(tables)](const QStringList& written) {
                         // A running timer is not restarted: writes at 0, 40 and 80 ms give one
                         // refresh near 100.
                         if (timer->isActive()) return;
                         for (const QString& name : written)
                             if (tables.contains(name, Qt::CaseInsensitive)) {
                                 timer->start();
                                 return;
                             }
                     });
}
