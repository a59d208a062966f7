#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/core/utils/text_controller.h"
#include "app/models/branch_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/dto/purchase_item_dto.h"
#include "app/models/figure_rules.h"
#include "app/models/product_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/supplier_model.h"
#include "app/presentation/common/controller/stored_reload.h"
#include "app/presentation/invoices_common/controller/branch_change.h"
#include "app/presentation/invoices_common/controller/line_notices.h"
#include "helper/num.h"

class PurchaseInvoiceRepository;

struct PurchaseInvoicesInitialState {};
struct PurchaseUpdatedState {};
struct PurchaseInvoicesErrorState {};
struct PurchaseInvoicesListLoading {};
struct PurchaseInvoicesListLoaded {};
struct PurchaseInvoicesListEmpty {};
struct PurchaseInvoicesListError {};
struct InvoicesLoadedState {};
using PurchaseInvoicesState =
    std::variant<PurchaseInvoicesInitialState, PurchaseUpdatedState, PurchaseInvoicesErrorState,
                 PurchaseInvoicesListLoading, PurchaseInvoicesListLoaded,
                 PurchaseInvoicesListEmpty, PurchaseInvoicesListError, InvoicesLoadedState>;

// Purchase invoices from suppliers: the draft of a new invoice with its lines
// and payment, and the stored invoices page by page with a search and a
// branch and date filter. One instance per screen.
class PurchaseInvoicesCubit : public StateCubit<PurchaseInvoicesState> {
    Q_OBJECT
public:
    explicit PurchaseInvoicesCubit(std::shared_ptr<PurchaseInvoiceRepository> repository);
    ~PurchaseInvoicesCubit() override;

    // ---- the draft -------------------------------------------------------
    QCoro::Task<> initialize();
    void resetTempData();
    QCoro::Task<QList<SupplierModel>> searchSuppliers(QString text);
    QCoro::Task<QList<ProductModel>> searchProducts(QString text);
    void addProduct(const ProductModel& product);
    void addProductWithVariable(const ProductModel& product, const ProductVariableModel& variable);
    void updateProductQuantity(qsizetype index, Num value);
    void updateProductPurchasePrice(qsizetype index, Num value);
    void updateProductMinSalePrice(qsizetype index, Num value);
    void removeProduct(qsizetype index);
    void updatePaidAmount(Num value);
    void setCreationDate(const QDateTime& date);
    // A branch picked by id; an id that is not one of the branches picks the
    // first.
    BranchChange chooseBranch(qint64 id);
    void setSelectedSupplier(std::optional<SupplierModel> supplier);
    void setPaymentDueDate(const QDateTime& date);
    void setProductDeliveryDate(const QDateTime& date);
    // Typing is no state of its own: nothing else on the form follows it.
    void setSupplierInvoiceNumber(const QString& number) { supplierInvoiceNumber = number; }
    void setInvoiceNotes(const QString& notes) { invoiceNotes = notes; }
    Num totalAmount() const;
    // What is left to pay, in cents as the paid amount is.
    Num supplierAmountDue() const;
    bool validateInvoiceData();
    // True when stored; a call while another save runs is refused.
    QCoro::Task<bool> saveInvoice();
    // The invoice the last successful save stored, with its id and code.
    const std::optional<PurchaseInvoiceModel>& savedInvoice() const { return saved_; }
    // Each change to the lines, told before the new state.
    LineNotices* lineNotices() { return &lineNotices_; }
    bool isSaving() const { return saving_; }

    const QList<BranchModel>& branches() const { return branches_; }
    const QList<PurchaseItemDto>& draftItems() const { return draftItems_; }
    Num paidAmount() const { return paidAmount_; }
    const QDateTime& creationDate() const { return creationDate_; }
    const QStringList& attachments() const { return attachments_; }

    // Read by the save; the form writes them through the setters above.
    std::optional<BranchModel> selectedBranch;
    std::optional<SupplierModel> selectedSupplier;
    QString supplierInvoiceNumber;
    QString invoiceNotes;
    QDateTime paymentDueDate;
    std::optional<QDateTime> productDeliveryDate;
    // The mobile creation date field writes here without a state.

    // ---- the list --------------------------------------------------------
    QCoro::Task<> init();
    QCoro::Task<> loadInvoices(qint64 page = 1);
    void onPageChanged(qint64 page);
    // The filter dialog's branches, read again when none were read.
    QCoro::Task<> reloadFilterBranchesIfEmpty();
    // The filter dialog's answer; none everywhere is its reset.
    void applyFilter(std::optional<qint64> branchId, std::optional<QDateTime> from,
                     std::optional<QDateTime> to);
    bool isFilterActive() const { return filterBranchId || fromDate || toDate; }
    QCoro::Task<> getAllInvoices();

    TextController* searchController() const { return searchController_; }
    const QString& searchQuery() const { return searchQuery_; }
    const QList<BranchModel>& filterBranches() const { return filterBranches_; }
    const PaginationResultModel<PurchaseInvoiceModel>& pageResult() const { return pageResult_; }
    // Newest first.
    const QList<PurchaseInvoiceModel>& allInvoices() const { return allInvoices_; }
    std::optional<qint64> filterBranchId;
    std::optional<QDateTime> fromDate;
    std::optional<QDateTime> toDate;

    void close() override;

private:
    void appendLine(const ProductModel& product, const ProductVariableModel& variable);
    bool validIndex(qsizetype index, const char* operation) const;
    // One figure of a line as entered: refused (the line keeps its value)
    // when the entry or the figures it makes break the line rules.
    bool changeLine(qsizetype index, const char* operation, figure_rules::LineEntry entry,
                    Num PurchaseItemDto::*field, Num value);
    void _onSearchChanged();
    // A quiet load shows no loading state, keeps the rows when it fails and
    // leaves the page alone when it finds it unchanged.
    QCoro::Task<> load(qint64 page, bool quiet);

    std::shared_ptr<PurchaseInvoiceRepository> repository_;
    QList<BranchModel> branches_;
    QList<PurchaseItemDto> draftItems_;
    QList<PurchaseInvoiceModel> allInvoices_;
    TextController* searchController_;
    QMetaObject::Connection searchConnection_;
    QString searchQuery_;
    QList<BranchModel> filterBranches_;
    PaginationResultModel<PurchaseInvoiceModel> pageResult_{{}, 0, 1, 1, 10};
    QDateTime creationDate_;
    Num paidAmount_ = Num(0);
    QStringList attachments_;
    std::optional<PurchaseInvoiceModel> saved_;
    bool saving_ = false;
    LineNotices lineNotices_;
    // Each page load takes a new number; an answer of an older one is
    // dropped, so a slow search cannot overwrite a newer one's rows.
    LoadGenerations loads_;
    StoredReload* stored_;
};
