#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "app/models/stock_transfer_model.h"
#include "app/presentation/inventory/controller/stock_document_cubit.h"

class StockTransferRepository;
class TextController;

// Requests to move stock between two branches: a draft is filled with
// quantities per product variable and submitted; the stored transfers are
// listed ten a page with a search. The screens read the fields below.
class StockTransferCubit : public StockDocumentCubit {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 10;

    explicit StockTransferCubit(std::shared_ptr<StockTransferRepository> repository);
    ~StockTransferCubit() override;

    QCoro::Task<> init();
    QCoro::Task<> loadTransfers(qint64 page = 1);
    QCoro::Task<> loadTransfersPage(qint64 page);
    QCoro::Task<> loadTransferItems(qint64 transferId);
    void selectFromBranch(std::optional<qint64> branchId);
    void selectToBranch(std::optional<qint64> branchId);
    QCoro::Task<> startTransfer();
    QCoro::Task<> resumeDraft(StockTransferModel transfer);
    QCoro::Task<> saveTransferItem() { return saveSelectedItem(); }
    QCoro::Task<> removeItem(StockTransferItemModel item);
    QCoro::Task<> submitActiveTransfer();
    void close() override;

    std::optional<Num> transferQuantityFor(qint64 productVariableId) const;
    std::optional<Num> lineQuantityFor(qint64 productVariableId) const override {
        return transferQuantityFor(productVariableId);
    }
    std::optional<qint64> openDocumentId() const override;

    const std::optional<BranchModel>& fromBranch() const { return fromBranch_; }
    const std::optional<BranchModel>& toBranch() const { return toBranch_; }
    const std::optional<StockTransferModel>& activeTransfer() const { return activeTransfer_; }
    const PaginationResultModel<StockTransferModel>& transfersPage() const { return page_; }
    const QList<StockTransferItemModel>& transferItems() const { return transferItems_; }
    const QString& transfersSearchText() const { return transfersSearch_; }
    TextController* transfersSearchController() const { return transfersSearchField_; }
    TextController* notesController() const { return notes_; }

signals:
    // The draft's items' line notices (see `lineInserted`).
    void transferItemInserted(int row);
    void transferItemChanged(int row);
    void transferItemRemoved(int row);
    void transferItemsReset();

protected:
    std::optional<qint64> productsBranchId() const override;
    QCoro::Task<QList<ProductModel>> findProducts(qint64 branchId, QString text) override;
    QString startingQuantity(const ProductVariableModel& variable) const override;
    QCoro::Task<> storeLine(const ProductVariableModel& variable, double quantity) override;
    QCoro::Task<> reloadLines(qint64 documentId) override { return loadTransferItems(documentId); }
    qsizetype linesCount() const override { return transferItems_.size(); }

private:
    void onTransfersSearchChanged();

    std::shared_ptr<StockTransferRepository> repository_;
    std::optional<BranchModel> fromBranch_;
    std::optional<BranchModel> toBranch_;
    std::optional<StockTransferModel> activeTransfer_;
    PaginationResultModel<StockTransferModel> page_;
    QList<StockTransferItemModel> transferItems_;
    QString transfersSearch_;
    TextController* transfersSearchField_;
    TextController* notes_;
    bool listening_ = false;
};
