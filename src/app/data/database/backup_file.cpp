/*
 * Passes ownership by emptying the source, so a moved-from object has no folder left to delete
 * when it is destroyed.
 */
#include "app/data/database/backup_file.h"

#include <QDir>
#include <utility>

BackupFile::BackupFile(QString filePath, QString folder)
    : filePath_(std::move(filePath)), folder_(std::move(folder)) {}

BackupFile::~BackupFile() {
    release();
}

BackupFile::BackupFile(BackupFile&& other) noexcept
    : filePath_(std::exchange(other.filePath_, {})), folder_(std::exchange(other.folder_, {})) {}

BackupFile& BackupFile::operator=(BackupFile&& other) noexcept {
    if (this != &other) {
        // The old copy goes first: once the members are overwritten, nothing remembers which
        // folder to delete.
        release();
        filePath_ = std::exchange(other.filePath_, {});
        folder_ = std::exchange(other.folder_, {});
    }
    return *this;
}

void BackupFile::release() {
    // The folder was made for this copy alone, so all of it goes.
    if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
    filePath_.clear();
    folder_.clear();
}
