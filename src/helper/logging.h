#pragma once

#include <QLoggingCategory>
#include <QString>

// The logging category of one source name ("ConfigRepository",
// "SyncRepository.uploadCasherData"), created once and kept for the run.
// Use as: qCInfo(logFor("LocalServer")) << ...; secrets are never logged.
const QLoggingCategory& logFor(const QString& source);
