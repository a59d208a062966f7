/*
 * Finds the Documents folder, falling back to one under home, and creates it when missing.
 */
#include "platform/app_paths.h"

#include <QDir>
#include <QStandardPaths>

QString SystemAppPaths::documentsFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/Documents");
    QDir().mkpath(folder);
    return folder;
}
