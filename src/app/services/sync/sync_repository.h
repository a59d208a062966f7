#pragma once

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <memory>

#include "app/data/database/database.h"

// The cloud sync of the device's data. Holds for now the pending counts of
// the cashier documents; the download and the upload run join it.
class SyncRepository {
public:
    explicit SyncRepository(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // The rows of each table, in order, that have no cloud id yet (NULL or
    // empty text, as the sync screen counts them). Only `sessions`,
    // `cashier_invoices` and `cashier_invoice_returns` are taken: any other
    // name fails before a single query runs, since a name goes into the SQL.
    QCoro::Task<QList<qint64>> getNotUploadedInvoicesCount(QStringList tables);

private:
    std::shared_ptr<Database> db_;
};
