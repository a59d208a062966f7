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
#include "app/models/product_variable_model.h"
#include "app/presentation/common/controller/stored_reload.h"
#include "app/presentation/inventory/controller/stock_document_cubit.h"
#include "app/repository/inventory_session_repository.h"

// Stock counts of a branch: starts a count, finds the branch's product
// variables, stores the quantities found on the shelf and closes the count;
// the stored counts are listed a page at a time with a search. The screens
// read the fields below on every state.
class InventoryCubit
    : public StockDocumentCubitOf<InventorySessionModel, InventorySessionItemModel, InventorySessionRepository> {
    Q_OBJECT
public:
    explicit InventoryCubit(std::shared_ptr<InventorySessionRepository> repository);

    QCoro::Task<> init();
    // The stored counts' page `page` under the current search; past the
    // last page, the last one.
    QCoro::Task<> loadSessions(qint64 page = 1);
    // The list's search (code, branch or employee name; trimmed, blank for
    // all), from its first page. The same text again asks nothing.
    QCoro::Task<> searchSessions(QString text);
    void selectBranch(std::optional<qint64> branchId);
    QCoro::Task<> startSession();
    QCoro::Task<> resumeSession(InventorySessionModel session);
    QCoro::Task<> saveCountedItem() { return saveSelectedItem(); }
    QCoro::Task<> closeActiveSession();

    std::optional<Num> countedQuantityFor(qint64 productVariableId) const { return lineQuantityFor(productVariableId); }
    int countedItemsCount() const { return int(lines_.size()); }
    int differencesCount() const;
    // A listed count's number in the whole list (the oldest is 1), which a
    // search leaves as it is; 0 for a count not on the page.
    qint64 numberOf(qint64 sessionId) const { return numbers_.value(sessionId, 0); }

    const std::optional<BranchModel>& selectedBranch() const { return selectedBranch_; }
    const std::optional<InventorySessionModel>& activeSession() const { return open_; }
    // The counts of the page shown.
    const QList<InventorySessionModel>& sessions() const { return page_.items; }
    const PaginationResultModel<InventorySessionModel>& sessionsPage() const { return page_; }
    // Every stored count, whatever the search.
    qint64 sessionsTotal() const { return sessionsTotal_; }
    const QString& sessionsSearchText() const { return sessionsSearch_; }
    const QList<InventorySessionItemModel>& sessionItems() const { return lines_; }

protected:
    QString startingQuantity(const ProductVariableModel& variable) const override;
    QCoro::Task<> storeLine(const ProductVariableModel& variable, double quantity) override;
    QCoro::Task<> loadListPage(qint64 page) override;

private:
    static constexpr qint64 kPageSize = 20;

    // A quiet read keeps the state shown (a start or a close under way stays
    // so) and leaves an unchanged page alone.
    QCoro::Task<> readSessions(qint64 page, bool quiet);

    std::optional<BranchModel> selectedBranch_;
    QHash<qint64, qint64> numbers_;
    qint64 sessionsTotal_ = 0;
    QString sessionsSearch_;
    // An answer overtaken by a newer load (a page, a search) is dropped.
    LoadGenerations loads_;
    StoredReload* stored_;
};
