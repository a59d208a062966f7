#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <optional>

// The key-value preferences: preferences.ini in the per-user application-data
// folder. It holds only "device_id". Entries stay in memory for the run, so a
// failed write still leaves the value readable until the program ends.
class Prefs {
public:
    // Opens the process-wide store once; later calls give the same store.
    static QCoro::Task<Prefs*> init();
    // The open store; throws std::logic_error before init().
    static Prefs& instance();
    // Drops the open store so that the next init() reads the file again.
    static void close();
    // Where the store lives; tests point it elsewhere before init().
    static QString defaultPath();
    static void setPath(const QString& path);

    std::optional<QString> getString(const QString& key) const;
    // Keeps the value in memory and writes the file; false when the write
    // failed (the value is still kept for this run).
    QCoro::Task<bool> setString(QString key, QString value);

private:
    explicit Prefs(QString path);

    QString path_;
    QMap<QString, QString> values_;
};
