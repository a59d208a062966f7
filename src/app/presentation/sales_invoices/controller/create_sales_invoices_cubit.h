#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/enums/enums.h"
#include "app/core/utils/cubit.h"
#include "app/core/utils/text_controller.h"
#include "app/models/branch_model.h"
#include "app/models/client_model.h"
#include "app/models/dto/sales_item_dto.h"
#include "app/models/payment_method_model.h"
#include "app/models/product_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/presentation/cashier/controller/price_type_key_provider.h"
#include "app/presentation/invoices_common/controller/branch_change.h"
#include "app/presentation/invoices_common/controller/line_notices.h"

class CustomerRepository;
class SalesInvoiceRepository;

struct SalesInvoicesInitialState {};
struct SalesUpdatedState {};
struct SalesInvoicesErrorState {};
using CreateSalesInvoicesState =
    std::variant<SalesInvoicesInitialState, SalesUpdatedState, SalesInvoicesErrorState>;

// The draft of one new back-office sales invoice: its lines priced by price
// type, the paid amount kept in step with the total, validation and the save.
// The form types the number and notes into the controller's text fields;
// every other change goes through an operation that emits.
class CreateSalesInvoicesCubit : public StateCubit<CreateSalesInvoicesState>,
                                 public PriceTypeKeyProvider {
    Q_OBJECT
public:
    CreateSalesInvoicesCubit(std::shared_ptr<SalesInvoiceRepository> repository,
                             std::shared_ptr<CustomerRepository> customers);

    // Payment methods, branches and the new invoice's number, read together.
    QCoro::Task<> initialize();
    void updateSelectedBranch(const BranchModel& branch);
    // A branch picked by id; an id that is not one of the branches picks the
    // first.
    BranchChange chooseBranch(qint64 id);
    void setInvoiceType(InvoiceType type);
    void setCreationDate(const QDateTime& date);
    void setDueDate(const QDateTime& date);
    void setSelectedCustomer(std::optional<ClientModel> customer);
    void selectPaymentMethodById(std::optional<qint64> id);
    QCoro::Task<QList<ClientModel>> searchCustomers(QString text);
    QCoro::Task<QList<ProductModel>> searchProducts(QString text);
    QCoro::Task<> addCustomer(ClientModel customer);
    void addProduct(const ProductModel& product);
    void addProductWithVariable(const ProductModel& product, const ProductVariableModel& variable);
    void removeProduct(int index);
    void updateProductQuantity(int index, double value);
    void updateProductSellingPrice(int index, double value);
    void updateProductDiscount(int index, double value);
    void updateProductTax(int index, double value);
    void updateInvoicePriceType(const QString& key);
    void updatePaidAmount(double amount);
    bool validateInvoiceData();
    // True when stored. A call while another save runs is refused at once.
    QCoro::Task<bool> saveInvoice();

    QString effectivePriceTypeKey() const override;
    double paidAmount() const;
    double customerAmountDue() const;
    // The lines' cents added up; the before-tax figure is before the discount.
    LineCents figures() const;
    double totalAmount() const;
    double totalBeforeTax() const;
    double totalTax() const;
    double totalDiscount() const;

    // Each change to the lines, told before the new state.
    LineNotices* lineNotices() { return &lineNotices_; }
    bool isSaving() const { return saving_; }
    const QList<BranchModel>& branches() const { return branches_; }
    const QList<PaymentMethodModel>& paymentMethods() const { return paymentMethods_; }
    const std::optional<BranchModel>& selectedBranch() const { return selectedBranch_; }
    const std::optional<PaymentMethodModel>& selectedPaymentMethod() const {
        return selectedPaymentMethod_;
    }
    const QList<SalesItemDto>& items() const { return items_; }
    const std::optional<QString>& invoicePriceTypeKey() const { return invoicePriceTypeKey_; }
    // The invoice as the last successful save stored it.
    const std::optional<SalesInvoiceModel>& lastSavedInvoice() const { return lastSaved_; }

    // The fields below are read by the save; tests and the setters above
    // write them.
    TextController invoiceNumber;
    InvoiceType invoiceType = InvoiceType::individual;
    QDateTime creationDate;
    QDateTime dueDate;
    std::optional<ClientModel> selectedCustomer;
    TextController paidAmountText;
    TextController notes;

private:
    bool validIndex(int index, const char* operation) const;
    void appendLine(const ProductModel& product, const ProductVariableModel& variable);
    // The line at `index` becomes `line` unless a figure of the lines would
    // then pass the figure rule (warned); true when it did.
    bool replaceLine(int index, const SalesItemDto& line);
    void afterLinesChanged();

    std::shared_ptr<SalesInvoiceRepository> repository_;
    std::shared_ptr<CustomerRepository> customers_;
    QList<BranchModel> branches_;
    std::optional<BranchModel> selectedBranch_;
    QList<SalesItemDto> items_;
    std::optional<QString> invoicePriceTypeKey_;
    std::optional<PaymentMethodModel> selectedPaymentMethod_;
    QList<PaymentMethodModel> paymentMethods_;
    std::optional<SalesInvoiceModel> lastSaved_;
    bool saving_ = false;
    LineNotices lineNotices_;
};
