#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

#include "app/data/database/database_check.h"

// What the run knows about the database file's health: the checks of the
// file (DatabaseCheck) go through here, one at a time, and a file found
// damaged stays known as damaged for the rest of the run. Nothing here ever
// writes to the file: a damaged file is reported, never repaired or
// replaced behind the user's back.
class DatabaseHealth : public QObject {
    Q_OBJECT
public:
    explicit DatabaseHealth(QString path, QObject* parent = nullptr);
    // Stops a check still running and waits for its thread.
    ~DatabaseHealth() override;

    // Checks the file, or joins the check already running. `why` goes into
    // the log ("after an unclean shutdown", "before a support backup").
    QCoro::Task<DatabaseCheckReport> check(QString why);

    bool isDamaged() const { return damaged_; }
    bool isChecking() const { return running_.has_value(); }
    // The last check that ran to its end; notChecked before any.
    const DatabaseCheckReport& lastReport() const { return last_; }
    QString path() const { return path_; }

signals:
    // After every check that ran to its end.
    void changed();

private:
    void record(const DatabaseCheckReport& report, const QString& why);

    QString path_;
    std::shared_ptr<std::atomic_bool> stop_ = std::make_shared<std::atomic_bool>(false);
    std::optional<QFuture<DatabaseCheckReport>> running_;
    QString runningWhy_;
    quint64 generation_ = 0;
    bool damaged_ = false;
    DatabaseCheckReport last_;
};
