#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/branch_model.h"
#include "app/models/client_model.h"
#include "app/models/delegate_model.h"
#include "app/models/dto/offers_item_dto.h"
#include "app/models/offers_invoice_model.h"
#include "app/models/payment_method_model.h"
#include "app/models/product_model.h"
#include "app/presentation/cashier/controller/price_type_key_provider.h"
#include "app/presentation/invoices_common/controller/branch_change.h"
#include "app/presentation/invoices_common/controller/line_notices.h"

class OffersInvoiceRepository;

struct OffersInvoiceInitialState {};
struct OffersInvoiceUpdatedState {};
using CreateOffersInvoiceState = std::variant<OffersInvoiceInitialState, OffersInvoiceUpdatedState>;

// One quotation draft: its header, its lines and their totals, checked and
// stored as a new quotation. The screens change it only through the
// operations; each ends with a new state, but for typed notes.
class CreateOffersInvoiceCubit : public StateCubit<CreateOffersInvoiceState>,
                                 public PriceTypeKeyProvider {
    Q_OBJECT
public:
    static constexpr qint64 kValidationGraceSeconds = 86400;

    explicit CreateOffersInvoiceCubit(std::shared_ptr<OffersInvoiceRepository> repository);

    QCoro::Task<> initialize();
    QCoro::Task<> loadPaymentMethods();
    void updateSelectedBranch(const BranchModel& branch, bool clearProducts = false);
    // A branch picked by id; with `firstWhenUnknown` an id that is not one of
    // the branches picks the first. A change that would drop the lines is
    // only asked about: confirmBranchChange() makes it.
    BranchChange chooseBranch(qint64 id, bool firstWhenUnknown);
    void confirmBranchChange(qint64 id, bool firstWhenUnknown);
    void updateSelectedDelegate(std::optional<DelegateModel> delegate);
    void setSelectedCustomer(std::optional<ClientModel> customer);
    void setReleaseDate(const QDateTime& date);
    void setExpiryDate(const QDateTime& date);
    // Typing is no state of its own: nothing else on the form follows it.
    void setNotes(const QString& text) { notes = text; }
    void setSelectedPaymentMethod(const PaymentMethodModel& method);
    void addCustomer(ClientModel customer);
    QCoro::Task<QList<ClientModel>> searchCustomers(QString text);
    QCoro::Task<QList<DelegateModel>> searchDelegates(QString text);
    QCoro::Task<QList<ProductModel>> searchProducts(QString text);
    void addProduct(const ProductModel& product);
    void addProductWithVariable(const ProductModel& product, const ProductVariableModel& variable);
    void updateInvoicePriceType(const QString& key);
    void updateItemQuantity(int index, Num quantity);
    void updateProductUnitPrice(int index, Num price);
    void updateItemDiscount(int index, double percentage);
    void removeProduct(int index);
    void updateTotalAmount();
    bool validateInvoiceData();
    // False while an earlier save still runs (the user is told to wait), on
    // a failed check and on a failed insert; the draft is kept either way.
    QCoro::Task<bool> saveInvoice();

    // The lines' cents added up.
    LineCents figures() const;
    Num getTotalSubtotal() const;
    Num totalDiscount() const;
    Num totalTaxAmount() const;
    Num totalAmount() const;
    QString effectivePriceTypeKey() const override;

    // Each change to the lines, told before the new state.
    LineNotices* lineNotices() { return &lineNotices_; }
    bool isSaving() const { return saving_; }
    // The quotation the last successful save stored, with its id and code.
    const std::optional<OffersInvoiceModel>& savedInvoice() const { return saved_; }

    QList<BranchModel> branches;
    QList<OffersItemDto> items;
    std::optional<QString> invoicePriceTypeKey;
    QString invoiceNumber;
    std::optional<BranchModel> selectedBranch;
    std::optional<ClientModel> selectedCustomer;
    std::optional<DelegateModel> selectedDelegate;
    QDateTime releaseDate;
    QDateTime expiryDate;
    QString notes;
    QList<PaymentMethodModel> paymentMethods;
    std::optional<PaymentMethodModel> selectedPaymentMethod;

private:
    void emitUpdated();
    bool validIndex(int index) const { return index >= 0 && index < items.size(); }
    void appendLine(const ProductModel& product, const ProductVariableModel& variable);
    // The line at `index` becomes `line` unless a figure of the lines would
    // then pass the figure rule (warned); true when it did.
    bool replaceLine(int index, const OffersItemDto& line);
    std::optional<BranchModel> branchFor(qint64 id, bool firstWhenUnknown) const;

    std::shared_ptr<OffersInvoiceRepository> repository_;
    std::optional<OffersInvoiceModel> saved_;
    bool saving_ = false;
    LineNotices lineNotices_;
};
