#pragma once

#include <QString>

// One document the upload run could not send; the run records it and goes on.
struct SyncFailure {
    // The document kind in the interface language.
    QString kind;
    // The document's code or number; may be empty.
    QString reference;
    QString error;

    bool operator==(const SyncFailure&) const = default;
};
