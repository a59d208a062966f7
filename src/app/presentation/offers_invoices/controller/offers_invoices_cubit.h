#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/offers_invoice_model.h"
#include "app/presentation/common/controller/stored_reload.h"

class OffersInvoiceRepository;
class TextController;

struct OffersInvoicesListInitial {};
struct OffersInvoicesListLoading {};
struct OffersInvoicesListLoaded {};
struct OffersInvoicesListEmpty {};
struct OffersInvoicesListError {};
struct OffersInvoiceSelected {};
using OffersInvoicesState =
    std::variant<OffersInvoicesListInitial, OffersInvoicesListLoading, OffersInvoicesListLoaded,
                 OffersInvoicesListEmpty, OffersInvoicesListError, OffersInvoiceSelected>;

// The stored quotations ten a page with a search as you type, or the one
// quotation a display screen shows.
class OffersInvoicesCubit : public StateCubit<OffersInvoicesState> {
    Q_OBJECT
public:
    // One page of quotations for a search text.
    using Loader = std::function<QCoro::Task<PaginationResultModel<OffersInvoiceModel>>(
        qint64 page, QString search)>;

    explicit OffersInvoicesCubit(std::shared_ptr<OffersInvoiceRepository> repository);
    // Pages from elsewhere than the repository, as tests that decide when
    // each answer comes.
    explicit OffersInvoicesCubit(Loader loader);
    ~OffersInvoicesCubit() override;

    QCoro::Task<> init();
    QCoro::Task<> loadInvoices(qint64 page = 1);
    void onPageChanged(qint64 page);
    QCoro::Task<> refresh();
    QCoro::Task<> setInvoice(OffersInvoiceModel invoice);
    void close() override;

    TextController* searchController() const { return search_; }
    const QString& searchText() const { return searchText_; }
    const std::optional<OffersInvoiceModel>& selectedInvoice() const { return selected_; }
    const PaginationResultModel<OffersInvoiceModel>& result() const { return result_; }

private:
    void onSearchChanged();
    // A quiet load shows no loading state, keeps the rows when it fails and
    // leaves the page alone when it finds it unchanged.
    QCoro::Task<> load(qint64 page, bool quiet);

    Loader loader_;
    TextController* search_;
    QString searchText_;
    std::optional<OffersInvoiceModel> selected_;
    PaginationResultModel<OffersInvoiceModel> result_{{}, 0, 1, 1, 10};
    // Loads are not awaited by typing; each takes a number and only the
    // newest may replace the result, whichever order the answers come in.
    LoadGenerations loads_;
    bool listening_ = false;
    StoredReload* stored_;
};
