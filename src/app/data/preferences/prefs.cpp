/*
 * Keeps string preferences in memory, backed by an INI file. init() makes the one store of the
 * process, which loads the file once; reads then come from memory, while a write goes to both. A
 * path given to setPath() counts only for the next store init() makes, and instance() throws while
 * there is none.
 */
#include "app/data/preferences/prefs.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <memory>
#include <stdexcept>

#include "helper/logging.h"

namespace {
std::unique_ptr<Prefs>& openStore() {
    static std::unique_ptr<Prefs> store;
    return store;
}
QString& configuredPath() {
    static QString path;
    return path;
}
}  // namespace

QString Prefs::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("preferences.ini"));
}

void Prefs::setPath(const QString& path) {
    configuredPath() = path;
}

QCoro::Task<Prefs*> Prefs::init() {
    if (!openStore()) {
        const QString path = configuredPath().isEmpty() ? defaultPath() : configuredPath();
        openStore().reset(new Prefs(path));
    }
    co_return openStore().get();
}

Prefs& Prefs::instance() {
    if (!openStore()) throw std::logic_error("The preferences are read before Prefs.init()");
    return *openStore();
}

// Pointers and references handed out earlier dangle after this; the next init() reads the file
// again.
void Prefs::close() {
    openStore().reset();
}

Prefs::Prefs(QString path) : path_(std::move(path)) {
    // With no file yet, the store starts empty and getString() gives nullopt for every key.
    if (!QFileInfo(path_).isFile()) return;
    QSettings file(path_, QSettings::IniFormat);
    for (const QString& key : file.childKeys()) values_.insert(key, file.value(key).toString());
}

std::optional<QString> Prefs::getString(const QString& key) const {
    auto it = values_.constFind(key);
    if (it == values_.constEnd()) return std::nullopt;
    return *it;
}

QCoro::Task<bool> Prefs::setString(QString key, QString value) {
    // Memory changes first, so getString() sees the new value even when the result is false.
    values_.insert(key, value);
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSettings file(path_, QSettings::IniFormat);
    file.setValue(key, value);
    // QSettings otherwise delays writing, and status() below could not yet tell of a failed write.
    file.sync();
    const bool written = file.status() == QSettings::NoError && QFileInfo(path_).isFile();
    if (!written) {
        qCWarning(logFor(QStringLiteral("Prefs")))
            << "Could not write the preferences file" << path_;
    }
    co_return written;
}
