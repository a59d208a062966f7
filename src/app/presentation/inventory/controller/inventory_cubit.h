#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/inventory_session_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "app/presentation/inventory/controller/stock_document_cubit.h"

class InventorySessionRepository;

// Stock counts of a branch: starts a count, finds the branch's product
// variables, stores the quantities found on the shelf and closes the count;
// the stored counts are listed a page at a time with a search. The screens
// read the fields below on every state.
class InventoryCubit : public StockDocumentCubit {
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
    void selectBranch(std::optional<qint64> branchId);
    QCoro::Task<> startSession();
    QCoro::Task<> resumeSession(InventorySessionModel session);
    QCoro::Task<> saveCountedItem() { return saveSelectedItem(); }
    QCoro::Task<> closeActiveSession();

    std::optional<Num> countedQuantityFor(qint64 productVariableId) const;
    std::optional<Num> lineQuantityFor(qint64 productVariableId) const override {
        return countedQuantityFor(productVariableId);
    }
    std::optional<qint64> openDocumentId() const override;
    int countedItemsCount() const { return int(sessionItems_.size()); }
    int differencesCount() const;
    // A listed count's number in the whole list (the oldest is 1), which a
    // search leaves as it is; 0 for a count not on the page.
    qint64 numberOf(qint64 sessionId) const { return numbers_.value(sessionId, 0); }

    const std::optional<BranchModel>& selectedBranch() const { return selectedBranch_; }
    const std::optional<InventorySessionModel>& activeSession() const { return activeSession_; }
    // The counts of the page shown.
    const QList<InventorySessionModel>& sessions() const { return page_.items; }
    const PaginationResultModel<InventorySessionModel>& sessionsPage() const { return page_; }
    // Every stored count, whatever the search.
    qint64 sessionsTotal() const { return sessionsTotal_; }
    const QString& sessionsSearchText() const { return sessionsSearch_; }
    const QList<InventorySessionItemModel>& sessionItems() const { return sessionItems_; }

signals:
    // The counted items' line notices (see `lineInserted`).
    void sessionItemInserted(int row);
    void sessionItemChanged(int row);
    void sessionItemRemoved(int row);
    void sessionItemsReset();

protected:
    std::optional<qint64> productsBranchId() const override;
    QCoro::Task<QList<ProductModel>> findProducts(qint64 branchId, QString text) override;
    QString startingQuantity(const ProductVariableModel& variable) const override;
    QCoro::Task<> storeLine(const ProductVariableModel& variable, double quantity) override;
    QCoro::Task<> reloadLines(qint64 documentId) override { return loadSessionItems(documentId); }
    qsizetype linesCount() const override { return sessionItems_.size(); }

private:
    std::shared_ptr<InventorySessionRepository> repository_;
    std::optional<BranchModel> selectedBranch_;
    std::optional<InventorySessionModel> activeSession_;
    PaginationResultModel<InventorySessionModel> page_;
    QHash<qint64, qint64> numbers_;
    qint64 sessionsTotal_ = 0;
    QString sessionsSearch_;
    QList<InventorySessionItemModel> sessionItems_;
};
