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
#include "app/models/inventory_session_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"

class InventorySessionRepository;
class TextController;

struct InventoryInitial {};
struct InventoryLoading {};
struct InventoryActionLoading {};
struct InventoryLoaded {};
struct InventoryError {};
using InventoryState = std::variant<InventoryInitial, InventoryLoading, InventoryActionLoading,
                                    InventoryLoaded, InventoryError>;

// Stock counts of a branch: starts a count, finds the branch's product
// variables, stores the quantities found on the shelf and closes the count;
// the stored counts are listed a page at a time with a search. The screens
// read the fields below on every state.
class InventoryCubit : public StateCubit<InventoryState> {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 20;

    explicit InventoryCubit(std::shared_ptr<InventorySessionRepository> repository);
    ~InventoryCubit() override;

    QCoro::Task<> init();
    // The stored counts' page `page` under the current search; past the
    // last page, the last one.
    QCoro::Task<> loadSessions(qint64 page = 1);
    // Another page of the list; one that does not exist is not asked for.
    QCoro::Task<> loadSessionsPage(qint64 page);
    // The list's search (code, branch or employee name; trimmed, blank for
    // all), from its first page. The same text again asks nothing.
    QCoro::Task<> searchSessions(QString text);
    QCoro::Task<> loadSessionItems(qint64 sessionId);
    QCoro::Task<> searchProducts(QString text);
    void selectBranch(std::optional<qint64> branchId);
    QCoro::Task<> startSession();
    QCoro::Task<> resumeSession(InventorySessionModel session);
    void selectProductVariable(const ProductVariableModel& variable);
    void changeQuantityBy(int step);
    void clearSelectedVariable();
    QCoro::Task<> saveCountedItem();
    QCoro::Task<> closeActiveSession();

    std::optional<Num> countedQuantityFor(qint64 productVariableId) const;
    int countedItemsCount() const { return int(sessionItems_.size()); }
    int differencesCount() const;
    qint64 itemsCountOf(qint64 sessionId) const { return itemCounts_.value(sessionId, 0); }
    // A listed count's number in the whole list (the oldest is 1), which a
    // search leaves as it is; 0 for a count not on the page.
    qint64 numberOf(qint64 sessionId) const { return numbers_.value(sessionId, 0); }

    const QList<BranchModel>& branches() const { return branches_; }
    const std::optional<BranchModel>& selectedBranch() const { return selectedBranch_; }
    const std::optional<InventorySessionModel>& activeSession() const { return activeSession_; }
    // The counts of the page shown.
    const QList<InventorySessionModel>& sessions() const { return page_.items; }
    const PaginationResultModel<InventorySessionModel>& sessionsPage() const { return page_; }
    // Every stored count, whatever the search.
    qint64 sessionsTotal() const { return sessionsTotal_; }
    const QString& sessionsSearchText() const { return sessionsSearch_; }
    const QList<InventorySessionItemModel>& sessionItems() const { return sessionItems_; }
    const QList<ProductModel>& products() const { return products_; }
    TextController* productSearchController() const { return productSearch_; }
    TextController* quantityController() const { return quantity_; }
    const std::optional<ProductVariableModel>& selectedVariable() const {
        return selectedVariable_;
    }
    const QHash<qint64, qint64>& itemCounts() const { return itemCounts_; }
    // A start or a close is under way; the buttons show it.
    bool isActionRunning() const { return starting_ || closing_; }

signals:
    // The counted items, told line by line right after they changed (before
    // `changed`): a line now stands at `row`, the line at `row` shows other
    // figures, the line at `row` is gone, or the list was replaced.
    void sessionItemInserted(int row);
    void sessionItemChanged(int row);
    void sessionItemRemoved(int row);
    void sessionItemsReset();

private:
    // Takes the freshly read lines and tells the views what moved.
    void replaceSessionItems(QList<InventorySessionItemModel> items);

    std::shared_ptr<InventorySessionRepository> repository_;
    QList<BranchModel> branches_;
    std::optional<BranchModel> selectedBranch_;
    std::optional<InventorySessionModel> activeSession_;
    PaginationResultModel<InventorySessionModel> page_;
    QHash<qint64, qint64> numbers_;
    qint64 sessionsTotal_ = 0;
    QString sessionsSearch_;
    QList<InventorySessionItemModel> sessionItems_;
    QList<ProductModel> products_;
    TextController* productSearch_;
    TextController* quantity_;
    std::optional<ProductVariableModel> selectedVariable_;
    QHash<qint64, qint64> itemCounts_;

    // Each search takes a new number; an answer of an older one is dropped,
    // so text typed quickly never ends with a stale list.
    quint64 searchGeneration_ = 0;
    quint64 listGeneration_ = 0;
    bool starting_ = false;
    bool closing_ = false;
    bool saving_ = false;
};
