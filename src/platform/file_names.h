#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The one cleaner for file names built from data (document codes, typed
// invoice numbers): the result never leaves the folder it is joined to and
// is valid on Windows too.
QString sanitizeFileName(const QString& name);

// The absolute path of `fileName` inside `folder`, or none when the cleaned
// path would not lie directly in that folder.
std::optional<QString> pathDirectlyIn(const QString& folder, const QString& fileName);

// Writes the bytes in one step (nothing half-written on failure); throws
// std::runtime_error with the reason.
void writeFileAtomically(const QString& path, const QByteArray& bytes);
