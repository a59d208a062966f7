#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/core/utils/text_controller.h"
#include "app/models/branch_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/presentation/common/controller/stored_reload.h"

class SalesInvoiceRepository;

struct SalesInvoicesInitial {};
struct SalesInvoicesLoading {};
struct SalesInvoicesLoaded {};
struct SalesInvoicesEmpty {};
struct SalesInvoicesError {};
struct SalesInvoiceSelected {};
using SalesInvoicesState =
    std::variant<SalesInvoicesInitial, SalesInvoicesLoading, SalesInvoicesLoaded,
                 SalesInvoicesEmpty, SalesInvoicesError, SalesInvoiceSelected>;

// The stored sales invoices ten a page, newest first, searched as the user
// types and narrowed by the filter dialog; the display screen uses the same
// class for its one invoice.
class SalesInvoicesCubit : public StateCubit<SalesInvoicesState> {
    Q_OBJECT
public:
    explicit SalesInvoicesCubit(std::shared_ptr<SalesInvoiceRepository> repository);
    ~SalesInvoicesCubit() override;

    QCoro::Task<> init();
    QCoro::Task<> loadInvoices(qint64 page = 1);
    void onPageChanged(qint64 page);
    QCoro::Task<> refresh();
    QCoro::Task<> setInvoice(SalesInvoiceModel invoice);
    // The branches of the signed-in employee, for the filter dialog.
    QCoro::Task<> loadBranches();
    // The dialog's answer; none everywhere is its reset.
    void applyFilter(std::optional<qint64> branchId, std::optional<QDateTime> from,
                     std::optional<QDateTime> to);
    bool isFilterActive() const;

    TextController& searchController() { return search_; }
    const QString& searchText() const { return searchText_; }
    const std::optional<SalesInvoiceModel>& selectedInvoice() const { return selected_; }
    const PaginationResultModel<SalesInvoiceModel>& result() const { return result_; }
    const QList<BranchModel>& branches() const { return branches_; }
    std::optional<qint64> branchFilter() const { return branchId_; }
    std::optional<QDateTime> fromDate() const { return from_; }
    std::optional<QDateTime> toDate() const { return to_; }

    void close() override;

private:
    void onSearchChanged();
    // A quiet load shows no loading state, keeps the rows when it fails and
    // leaves the page alone when it finds it unchanged.
    QCoro::Task<> load(qint64 page, bool quiet);

    std::shared_ptr<SalesInvoiceRepository> repository_;
    TextController search_;
    QMetaObject::Connection listener_;
    QString searchText_;
    std::optional<SalesInvoiceModel> selected_;
    PaginationResultModel<SalesInvoiceModel> result_{{}, 0, 1, 1, 10};
    QList<BranchModel> branches_;
    std::optional<qint64> branchId_;
    std::optional<QDateTime> from_;
    std::optional<QDateTime> to_;
    // Loads overlap while the user types; only the newest may set the rows.
    LoadGenerations loads_;
    StoredReload* stored_;
};
