#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/core/utils/text_controller.h"
#include "app/models/branch_model.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/presentation/common/controller/stored_reload.h"

class CashierRepository;
class CashierReturnInvoiceRepository;

struct CashierInvoiceInitial {};
struct CashierInvoiceLoading {};
struct CashierInvoiceLoaded {};
struct CashierInvoiceError {};
using CashierInvoiceState = std::variant<CashierInvoiceInitial, CashierInvoiceLoading,
                                         CashierInvoiceLoaded, CashierInvoiceError>;

// The saved cashier orders page by page, with the search text, the branch,
// date and session filters and the marks of orders that have returns.
class CashierInvoiceCubit : public StateCubit<CashierInvoiceState> {
    Q_OBJECT
public:
    CashierInvoiceCubit(std::shared_ptr<CashierRepository> orders,
                        std::shared_ptr<CashierReturnInvoiceRepository> returns);
    ~CashierInvoiceCubit() override;

    // The session narrows the list like a filter (the dialog's reset clears
    // it); the initial text only fills the search field.
    QCoro::Task<> init(std::optional<QString> initialText,
                       std::optional<qint64> sessionId = std::nullopt);
    QCoro::Task<> fetchInvoices(qint64 page = 1);
    // Pages outside 1..pages are ignored.
    void loadPage(qint64 page);
    // The branches again when none were loaded, for the filter dialog.
    QCoro::Task<> reloadBranchesIfEmpty();
    // The filter dialog's answer; none everywhere is its reset.
    void applyFilter(std::optional<qint64> branchId, std::optional<QDateTime> from,
                     std::optional<QDateTime> to);

    bool hasReturns(const CashierInvoiceModel& order) const;
    std::optional<BranchModel> branchForInvoice(const CashierInvoiceModel& order) const;
    bool isFilterActive() const;

    TextController& searchField() { return searchField_; }
    const QString& searchText() const { return searchText_; }
    const PaginationResultModel<CashierInvoiceModel>& page() const { return page_; }
    const QList<BranchModel>& branches() const { return branches_; }
    std::optional<qint64> branchFilter() const { return branchId_; }
    std::optional<QDateTime> fromDate() const { return from_; }
    std::optional<QDateTime> toDate() const { return to_; }
    std::optional<qint64> sessionFilter() const { return sessionId_; }

    void close() override;

private:
    void _applySearchQuery(const QString& text);
    void _onSearchChanged();
    void listen(bool on);
    // A quiet load shows no loading state, keeps the rows when it fails and
    // leaves the page alone when it finds it unchanged.
    QCoro::Task<> fetch(qint64 page, bool quiet);

    std::shared_ptr<CashierRepository> orders_;
    std::shared_ptr<CashierReturnInvoiceRepository> returns_;
    TextController searchField_;
    QMetaObject::Connection searchConnection_;
    QString searchText_;
    std::optional<qint64> branchId_;
    std::optional<QDateTime> from_;
    std::optional<QDateTime> to_;
    std::optional<qint64> sessionId_;
    QList<BranchModel> branches_;
    QSet<QString> codesWithReturns_;
    PaginationResultModel<CashierInvoiceModel> page_{{}, 0, 1, 1, 10};
    StoredReload* stored_;
    // Only the newest fetch applies its page and its marks: each awaits two
    // queries, so an older one could finish last.
    LoadGenerations loads_;
};
