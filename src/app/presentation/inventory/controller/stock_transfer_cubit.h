#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/product_variable_model.h"
#include "app/models/stock_transfer_model.h"
#include "app/presentation/common/controller/stored_reload.h"
#include "app/presentation/inventory/controller/stock_document_cubit.h"
#include "app/repository/stock_transfer_repository.h"

class TextController;

// Requests to move stock between two branches: a draft is filled with
// quantities per product variable and submitted; the stored transfers are
// listed ten a page with a search. The screens read the fields below.
class StockTransferCubit
    : public StockDocumentCubitOf<StockTransferModel, StockTransferItemModel, StockTransferRepository> {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 10;

    explicit StockTransferCubit(std::shared_ptr<StockTransferRepository> repository);

    QCoro::Task<> init();
    QCoro::Task<> loadTransfers(qint64 page = 1);
    void selectFromBranch(std::optional<qint64> branchId);
    void selectToBranch(std::optional<qint64> branchId);
    QCoro::Task<> startTransfer();
    QCoro::Task<> resumeDraft(StockTransferModel transfer);
    QCoro::Task<> saveTransferItem() { return saveSelectedItem(); }
    QCoro::Task<> removeItem(StockTransferItemModel item);
    QCoro::Task<> submitActiveTransfer();
    void close() override;

    std::optional<Num> transferQuantityFor(qint64 productVariableId) const { return lineQuantityFor(productVariableId); }

    const std::optional<BranchModel>& fromBranch() const { return fromBranch_; }
    const std::optional<BranchModel>& toBranch() const { return toBranch_; }
    const std::optional<StockTransferModel>& activeTransfer() const { return open_; }
    const PaginationResultModel<StockTransferModel>& transfersPage() const { return page_; }
    const QList<StockTransferItemModel>& transferItems() const { return lines_; }
    const QString& transfersSearchText() const { return transfersSearch_; }
    TextController* transfersSearchController() const { return transfersSearchField_; }
    TextController* notesController() const { return notes_; }

protected:
    QString startingQuantity(const ProductVariableModel& variable) const override;
    QCoro::Task<> storeLine(const ProductVariableModel& variable, double quantity) override;
    QCoro::Task<> loadListPage(qint64 page) override { return loadTransfers(page); }

private:
    void onTransfersSearchChanged();
    // A quiet read keeps the state shown (a start or a submit under way
    // stays so) and leaves an unchanged page alone.
    QCoro::Task<> readTransfers(qint64 page, bool quiet);

    std::optional<BranchModel> fromBranch_;
    std::optional<BranchModel> toBranch_;
    QString transfersSearch_;
    TextController* transfersSearchField_;
    TextController* notes_;
    bool listening_ = false;
    // An answer overtaken by a newer load (a page, a search) is dropped.
    LoadGenerations loads_;
    StoredReload* stored_;
};
