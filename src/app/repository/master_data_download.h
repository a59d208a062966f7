#pragma once

#include <QCoroTask>
#include <QStringList>
#include <functional>

// Downloads whole master tables from the cloud, page by page. The sync
// repository implements it; the product repository reloads through it.
class MasterDataDownload {
public:
    // Called with the number of rows of each page written.
    using OnProgress = std::function<void(int rows)>;

    virtual ~MasterDataDownload() = default;
    virtual QCoro::Task<> syncAllTables(QStringList tables, OnProgress onProgress) = 0;
};
