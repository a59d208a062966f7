#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "app/data/database/database.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/stock_transfer_model.h"
#include "app/services/local/unreadable_rows.h"

struct StockTransfersPage {
    // Transfer id → its number of lines.
    QHash<qint64, qint64> itemsCounts;
    PaginationResultModel<StockTransferModel> pagination;
};

// Stock transfers between branches (table stock_transfers). Changed only by
// targeted writes, never by rewriting the whole row from a copy.
class StockTransferLocalService {
public:
    explicit StockTransferLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // Gives the new transfer's id.
    QCoro::Task<qint64> startNewTransfer(qint64 employeeId, qint64 fromBranchId, QString notes,
                                         qint64 toBranchId);
    QCoro::Task<std::optional<StockTransferModel>> getCurrentDraft(qint64 employeeId);
    QCoro::Task<> submitTransfer(StockTransferModel transfer);
    QCoro::Task<> setRemoteId(qint64 id, qint64 remoteId);
    QCoro::Task<> markSubmittedUploaded(qint64 id);
    QCoro::Task<std::optional<StockTransferModel>> getById(qint64 id);
    QCoro::Task<StockTransfersPage> getTransfersPaginated(qint64 page, QString search);
    // With `setAside`, a row that does not read is listed there and the
    // others are still given (the upload run); without, it fails the read.
    QCoro::Task<QList<StockTransferModel>> getAllPendingSync(UnreadableRows setAside = nullptr);
    // Transfers still to send whose employee or either branch row is gone:
    // the list above never shows them. Each as (local id, code).
    QCoro::Task<QList<std::pair<qint64, QString>>> getPendingWithoutEmployeeOrBranch();
    QCoro::Task<qint64> getNotUploadedCount();

private:
    QCoro::Task<QList<StockTransferModel>> list(QString tail, Params params = {},
                                                UnreadableRows setAside = nullptr);
    std::shared_ptr<Database> db_;
};
