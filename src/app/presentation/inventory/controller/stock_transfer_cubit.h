#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/branch_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "app/models/stock_transfer_model.h"

class StockTransferRepository;
class TextController;

struct StockTransferInitial {};
struct StockTransferLoading {};
struct StockTransferActionLoading {};
struct StockTransferLoaded {};
struct StockTransferError {};
using StockTransferState =
    std::variant<StockTransferInitial, StockTransferLoading, StockTransferActionLoading,
                 StockTransferLoaded, StockTransferError>;

// Requests to move stock between two branches: a draft is filled with
// quantities per product variable and submitted; the stored transfers are
// listed ten a page with a search. The screens read the fields below.
class StockTransferCubit : public StateCubit<StockTransferState> {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 10;

    explicit StockTransferCubit(std::shared_ptr<StockTransferRepository> repository);
    ~StockTransferCubit() override;

    QCoro::Task<> init();
    QCoro::Task<> loadTransfers(qint64 page = 1);
    QCoro::Task<> loadTransfersPage(qint64 page);
    QCoro::Task<> loadTransferItems(qint64 transferId);
    QCoro::Task<> searchProducts(QString text);
    void selectFromBranch(std::optional<qint64> branchId);
    void selectToBranch(std::optional<qint64> branchId);
    QCoro::Task<> startTransfer();
    QCoro::Task<> resumeDraft(StockTransferModel transfer);
    void selectProductVariable(const ProductVariableModel& variable);
    void changeQuantityBy(int step);
    void clearSelectedVariable();
    QCoro::Task<> saveTransferItem();
    QCoro::Task<> removeItem(StockTransferItemModel item);
    QCoro::Task<> submitActiveTransfer();
    void close() override;

    std::optional<Num> transferQuantityFor(qint64 productVariableId) const;
    qint64 itemsCountOf(qint64 transferId) const { return itemCounts_.value(transferId, 0); }

    const QList<BranchModel>& branches() const { return branches_; }
    const std::optional<BranchModel>& fromBranch() const { return fromBranch_; }
    const std::optional<BranchModel>& toBranch() const { return toBranch_; }
    const std::optional<StockTransferModel>& activeTransfer() const { return activeTransfer_; }
    const PaginationResultModel<StockTransferModel>& transfersPage() const { return page_; }
    const QList<StockTransferItemModel>& transferItems() const { return transferItems_; }
    const QList<ProductModel>& products() const { return products_; }
    const QHash<qint64, qint64>& itemCounts() const { return itemCounts_; }
    const QString& transfersSearchText() const { return transfersSearch_; }
    TextController* transfersSearchController() const { return transfersSearchField_; }
    TextController* productSearchController() const { return productSearch_; }
    TextController* quantityController() const { return quantity_; }
    TextController* notesController() const { return notes_; }
    const std::optional<ProductVariableModel>& selectedVariable() const {
        return selectedVariable_;
    }
    // A start or a submission is under way; the buttons show it.
    bool isActionRunning() const { return starting_ || submitting_; }

signals:
    // The draft's items, told line by line right after they changed (before
    // `changed`): a line now stands at `row`, the line at `row` shows other
    // figures, the line at `row` is gone, or the list was replaced.
    void transferItemInserted(int row);
    void transferItemChanged(int row);
    void transferItemRemoved(int row);
    void transferItemsReset();

private:
    // Takes the freshly read items and tells the views what moved.
    void replaceTransferItems(QList<StockTransferItemModel> items);
    void onTransfersSearchChanged();
    std::optional<BranchModel> branchById(std::optional<qint64> id) const;
    QCoro::Task<> reloadItemsAfterChange(qint64 transferId);

    std::shared_ptr<StockTransferRepository> repository_;
    QList<BranchModel> branches_;
    std::optional<BranchModel> fromBranch_;
    std::optional<BranchModel> toBranch_;
    std::optional<StockTransferModel> activeTransfer_;
    PaginationResultModel<StockTransferModel> page_;
    QList<StockTransferItemModel> transferItems_;
    QList<ProductModel> products_;
    QHash<qint64, qint64> itemCounts_;
    QString transfersSearch_;
    TextController* transfersSearchField_;
    TextController* productSearch_;
    TextController* quantity_;
    TextController* notes_;
    std::optional<ProductVariableModel> selectedVariable_;

    // Each product search and each list load takes a new number; an answer
    // of an older one is dropped.
    quint64 searchGeneration_ = 0;
    quint64 listGeneration_ = 0;
    bool listening_ = false;
    bool starting_ = false;
    bool submitting_ = false;
    bool editing_ = false;
};
