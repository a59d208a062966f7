#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <mutex>

// Tells the UI thread which tables a database job wrote, after each job
// that wrote any (rolled-back writes included: a needless re-read is cheap,
// a missed one leaves a figure stale). Screens follow it through
// `followTables` rather than re-reading only when they are opened.
class TableChanges : public QObject {
    Q_OBJECT
public:
    // Lives on the application's thread, whichever thread asks first.
    static TableChanges& instance();
    // Safe from any thread: the notice goes out on the application's thread.
    static void post(QStringList tables);
    // On the application's thread, the notice on its way goes out now;
    // elsewhere nothing happens.
    static void deliverHere();

signals:
    // Table names as the engine gave them.
    void tablesChanged(const QStringList& tables);

private:
    TableChanges();
    void deliver();

    // Names gathered until the notice on its way goes out: however many
    // jobs write meanwhile, one notice at a time waits in the queue.
    std::mutex guard_;
    QStringList pending_;
};

// Calls `refresh` on `owner`'s thread once a write to any of `tables` (any
// case) was noticed, at most once per `coalesceMs`, so a download writing
// row after row costs a few re-reads rather than one per row. Ends with
// `owner`.
void followTables(QObject* owner, QStringList tables, std::function<void()> refresh,
                  int coalesceMs = 100);
