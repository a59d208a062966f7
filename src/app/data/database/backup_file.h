#pragma once

#include <QString>

// A backup copy of the database in a private folder of its own. Move-only:
// the one owner removes the file and its folder when it lets go, so that a
// copy holding customer data never stays behind in the temporary folder.
class BackupFile {
public:
    BackupFile() = default;
    BackupFile(QString filePath, QString folder);
    ~BackupFile();
    BackupFile(BackupFile&& other) noexcept;
    BackupFile& operator=(BackupFile&& other) noexcept;
    BackupFile(const BackupFile&) = delete;
    BackupFile& operator=(const BackupFile&) = delete;

    QString path() const { return filePath_; }
    bool isNull() const { return filePath_.isEmpty(); }
    // Removes the file and its folder now.
    void release();

private:
    QString filePath_;
    QString folder_;
};
