#pragma once

#include <QString>

// Folders the program writes to for the user. Tests give a temporary folder:
// Qt's test mode does not redirect Documents.
class AppPaths {
public:
    virtual ~AppPaths() = default;
    // Where downloads go for the user to open; created when missing.
    virtual QString documentsFolder() = 0;
};

class SystemAppPaths : public AppPaths {
public:
    QString documentsFolder() override;
};
