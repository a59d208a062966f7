#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

// What the engine's quick check found in a database file.
struct DatabaseCheckReport {
    enum class Outcome {
        // The engine found nothing wrong.
        whole,
        // The engine reported damage, or could not read the file as a
        // database at all.
        damaged,
        // The check did not run to its end: no file, a lock held past the
        // time-out, a file whose journal mode would let the check hold back
        // writes, or a stop asked for.
        notChecked,
    };
    Outcome outcome = Outcome::notChecked;
    // The engine's lines about the damage (at most kMaxProblems), or why the
    // check did not run.
    QStringList details;
};

namespace DatabaseCheck {

constexpr int kMaxProblems = 20;

struct Options {
    // Read between the engine's steps: once true, the check ends as
    // notChecked (the program is closing).
    std::shared_ptr<std::atomic_bool> stop;
    // Called on the check's thread once its read snapshot is taken and
    // before the pages are read.
    std::function<void()> onSnapshot;
};

// Runs PRAGMA quick_check over the file at `path` on a read-only connection
// of its own, never the program's database worker. In write-ahead-log mode
// the check reads a snapshot while the worker goes on committing, so a sale
// never waits for it; a file in any other journal mode is left unchecked,
// because there a reader holds back every commit for as long as it reads.
// Nothing is written to the file.
DatabaseCheckReport runNow(const QString& path, const Options& options = {});
// runNow on a thread of its own, at the lowest processor and disk priority
// where the system has them (Linux).
QFuture<DatabaseCheckReport> start(QString path, Options options = {});

// Makes the calling thread the machine's last in line for the processor and
// the disk where the system has that (Linux): for a reader of the whole file
// (the check, the support copy), whose seconds of work must not come before
// the sales' commits. Lasts for the thread's life.
void yieldThreadToSales();

}  // namespace DatabaseCheck
