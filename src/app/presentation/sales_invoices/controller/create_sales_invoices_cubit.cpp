/*
 * Holds the draft of one sales invoice in memory and turns it into a stored invoice. Line edits
 * build a changed copy of the list, have the figure rules judge it, and only then replace items_,
 * send a line notice and reset the paid amount to the new total, which emits the state. Totals are
 * not kept but added up from the lines on each call, and the paid amount lives as text in its
 * field. initialize fills the branches, payment methods and number that saveInvoice later needs.
 * Coroutines that touch the draft after waiting check first that it still exists.
 */
#include "app/presentation/sales_invoices/controller/create_sales_invoices_cubit.h"

#include <QPointer>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/keypad_input.h"
#include "app/core/utils/my_exception.h"
#include "app/core/utils/toasts.h"
#include "app/models/figure_rules.h"
#include "app/models/local_setting_model.h"
#include "app/repository/config_repository.h"
#include "app/repository/customer_repository.h"
#include "app/repository/repository_support.h"
#include "app/repository/sales_invoice_repository.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "helper/clock.h"
#include "helper/logging.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

namespace {

const QString kCreateSalesSource = QStringLiteral("CreateSalesInvoicesCubit");

// Shared by the checks of a changed line list, so a list is judged by the same per-line cents that
// figures() adds up.
const auto kSalesLineCents = [](const SalesItemDto& line) { return line.cents(); };

// Rethrows the error so that the catch clauses can sort it by type. The pointer must not be null,
// since rethrowing a null one is undefined; callers pass std::current_exception() from inside a
// handler, where it is set.
QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const MyException& e) {
        return e.message;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

CreateSalesInvoicesCubit::CreateSalesInvoicesCubit(
    std::shared_ptr<SalesInvoiceRepository> repository,
    std::shared_ptr<CustomerRepository> customers)
    : creationDate(Clock::now()),
      dueDate(Clock::now()),
      repository_(std::move(repository)),
      customers_(std::move(customers)) {}

// The three reads run side by side, but their results are stored only after the last has finished,
// so the draft never shows half of them. A failed read of the payment methods or of the number is
// logged and the rest goes on.
QCoro::Task<> CreateSalesInvoicesCubit::initialize() {
    QPointer<CreateSalesInvoicesCubit> self(this);
    auto repository = repository_;
    const int year = creationDate.date().year();
    // All three start before any is awaited.
    auto methodsRead = repository->getPaymentMethods();
    auto branchesRead = repository->getBranchesForEmployee();
    auto numberRead = repository->generateNextInvoiceNumber(year);
    // Stays empty when the read fails, which keeps a failure apart from a list that was read and
    // has no entries.
    std::optional<QList<PaymentMethodModel>> methods;
    try {
        methods = co_await std::move(methodsRead);
    } catch (...) {
        qCWarning(logFor(QStringLiteral("SalesInvoiceRepository"))).noquote()
            << QStringLiteral("Failed to load payment methods: ") +
                   errorText(std::current_exception());
    }
    QList<BranchModel> branches = co_await std::move(branchesRead);
    QString number;
    try {
        number = co_await std::move(numberRead);
    } catch (...) {
        // An empty number stops the save with its own warning.
        qCWarning(logFor(kCreateSalesSource)).noquote()
            << QStringLiteral("Failed to generate the invoice number: ") +
                   errorText(std::current_exception());
    }
    // The draft may have been destroyed or closed during the waits. Members must not be touched
    // before this check; the locals above it are the coroutine's own.
    if (!self || isClosed()) co_return;
    // Only an empty field is filled, so a number typed while the read was running is kept.
    if (invoiceNumber.text().isEmpty()) invoiceNumber.setText(number);
    // After a failed read of the payment methods the lists and selections stay as they were and no
    // state is emitted; the number has been set by then.
    if (!methods) co_return;
    paymentMethods_ = std::move(*methods);
    branches_ = std::move(branches);
    // The first entry of each list becomes the selection. An empty list leaves none, and the save
    // then refuses the draft.
    selectedBranch_ = branches_.isEmpty() ? std::nullopt : std::optional(branches_.first());
    selectedPaymentMethod_ =
        paymentMethods_.isEmpty() ? std::nullopt : std::optional(paymentMethods_.first());
    emitState(SalesInvoicesInitialState{});
}

void CreateSalesInvoicesCubit::updateSelectedBranch(const BranchModel& branch) {
    selectedBranch_ = branch;
    emitState(SalesUpdatedState{});
}

// With branches 3 and 5 and branch 3 selected, id 3 gives none, id 5 selects 5, and an unknown id
// 9 falls back to 3. That last case still counts as changed and emits, although 3 was selected
// before, because the branch asked for is not the one in effect.
BranchChange CreateSalesInvoicesCubit::chooseBranch(qint64 id) {
    if (branches_.isEmpty()) return BranchChange::none;
    BranchModel chosen = branches_.first();
    for (const BranchModel& b : branches_)
        if (b.id == id) {
            chosen = b;
            break;
        }
    if (selectedBranch_ && selectedBranch_->id == chosen.id && chosen.id == id)
        return BranchChange::none;
    updateSelectedBranch(chosen);
    return BranchChange::changed;
}

// Setting the value it already has emits nothing, so a form that writes back what it shows causes
// no further round of updates. The two date setters do the same.
void CreateSalesInvoicesCubit::setInvoiceType(InvoiceType type) {
    if (invoiceType == type) return;
    invoiceType = type;
    emitState(SalesUpdatedState{});
}

void CreateSalesInvoicesCubit::setCreationDate(const QDateTime& date) {
    if (creationDate == date) return;
    creationDate = date;
    emitState(SalesUpdatedState{});
}

void CreateSalesInvoicesCubit::setDueDate(const QDateTime& date) {
    if (dueDate == date) return;
    dueDate = date;
    emitState(SalesUpdatedState{});
}

void CreateSalesInvoicesCubit::setSelectedCustomer(std::optional<ClientModel> customer) {
    selectedCustomer = std::move(customer);
    emitState(SalesUpdatedState{});
}

// The old selection is dropped first, so no id, or one that is not in the list, leaves no payment
// method. saveInvoice fails while that is so.
void CreateSalesInvoicesCubit::selectPaymentMethodById(std::optional<qint64> id) {
    selectedPaymentMethod_.reset();
    if (id)
        for (const PaymentMethodModel& method : paymentMethods_)
            if (method.id == *id) {
                selectedPaymentMethod_ = method;
                break;
            }
    emitState(SalesUpdatedState{});
}

QCoro::Task<QList<ClientModel>> CreateSalesInvoicesCubit::searchCustomers(QString text) {
    auto repository = repository_;
    co_return co_await repository->searchCustomers(std::move(text));
}

QCoro::Task<QList<ProductModel>> CreateSalesInvoicesCubit::searchProducts(QString text) {
    qCInfo(logFor(kCreateSalesSource)).noquote()
        << QStringLiteral("Cubit: Searching Products for query: ") + text;
    auto repository = repository_;
    // Without a selected branch the search is made with branch id 0.
    const qint64 branchId = selectedBranch_ ? selectedBranch_->id : 0;
    co_return co_await repository->searchProducts(std::move(text), branchId);
}

// The customer is taken by value because it is used again after the wait, when the caller's own
// object may be gone. It becomes the draft's customer only once the repository call has succeeded.
QCoro::Task<> CreateSalesInvoicesCubit::addCustomer(ClientModel customer) {
    QPointer<CreateSalesInvoicesCubit> self(this);
    auto customers = customers_;
    try {
        co_await customers->addCustomer(customer);
    } catch (...) {
        // The customers service has logged it; the draft keeps its customer.
        co_return;
    }
    if (!self || isClosed()) co_return;
    selectedCustomer = std::move(customer);
    setSuccessMassage(t.customerAddedSuccessfully);
    emitState(SalesUpdatedState{});
}

// The key chosen for this invoice counts only in variable price mode. Otherwise the key from the
// local settings applies, or "default_price" when they hold none.
QString CreateSalesInvoicesCubit::effectivePriceTypeKey() const {
    const LocalSettingModel settings = localSettingOrDefault();
    const QString fallback =
        settings.selectedPriceTypeKey.value_or(QStringLiteral("default_price"));
    if (settings.priceMode == PriceMode::variable && invoicePriceTypeKey_)
        return *invoicePriceTypeKey_;
    return fallback;
}

// Adds a line of quantity 1 without discount, priced by the key in effect now and taxed at the
// product's own rate. If the figure rules refuse the longer list, the draft stays untouched.
void CreateSalesInvoicesCubit::appendLine(const ProductModel& product,
                                          const ProductVariableModel& variable) {
    const QString key = effectivePriceTypeKey();
    SalesItemDto line;
    line.product = product;
    line.variable = variable;
    line.localId = 0;
    line.quantity = Num(1);
    line.sellingPrice = SalesItemDto::startingSellingPrice(variable.priceByKey(key));
    line.wholesalePrice = Num(-1);
    line.purchasePrice = variable.purchasePrice;
    line.discountPercentage = Num(0);
    line.taxPercentage = product.tax;
    line.priceTypeKey = key;
    QList<SalesItemDto> next = items_;
    next.append(line);
    if (!figure_rules::acceptLines(next, kSalesLineCents)) return;
    items_ = std::move(next);
    // Sent after items_ has been replaced, so the index points at a line that is already there:
    // the third line is announced as 2.
    lineNotices_.inserted(int(items_.size()) - 1);
    afterLinesChanged();
}

// The index must have been checked by the caller, as next[index] does not check it. Working on a
// copy means a refused change needs no undoing.
bool CreateSalesInvoicesCubit::replaceLine(int index, const SalesItemDto& line) {
    QList<SalesItemDto> next = items_;
    next[index] = line;
    if (!figure_rules::acceptLines(next, kSalesLineCents)) return false;
    items_ = std::move(next);
    lineNotices_.changed(index);
    afterLinesChanged();
    return true;
}

void CreateSalesInvoicesCubit::afterLinesChanged() {
    // The paid amount follows the new total, whatever was typed before.
    updatePaidAmount(totalAmount());
}

// A product already in the lines, whatever its variable, is passed over without a warning.
// addProductWithVariable makes no such check, so one product can have several lines through it.
void CreateSalesInvoicesCubit::addProduct(const ProductModel& product) {
    for (const SalesItemDto& line : items_)
        if (line.product.id == product.id) return;
    if (product.vars.isEmpty()) {
        setWarningMassage(t.productHasNoVariables);
        return;
    }
    appendLine(product, product.vars.first());
}

void CreateSalesInvoicesCubit::addProductWithVariable(const ProductModel& product,
                                                      const ProductVariableModel& variable) {
    appendLine(product, variable);
}

bool CreateSalesInvoicesCubit::validIndex(int index, const char* operation) const {
    if (index >= 0 && index < items_.size()) return true;
    qCWarning(logFor(QString::fromLatin1(operation))).noquote()
        << QStringLiteral("Invalid index: ") + QString::number(index);
    return false;
}

// The index in the notice is the place the line had before it was taken out; the lines after it
// have moved up by one.
void CreateSalesInvoicesCubit::removeProduct(int index) {
    if (!validIndex(index, "Remove Product")) return;
    items_.removeAt(index);
    lineNotices_.removed(index);
    afterLinesChanged();
}

// The checks stop at the first that refuses, and the index goes first because items_[index] is
// read below. The edit is made on a copy of the line, and replaceLine decides whether it enters
// the draft.
void CreateSalesInvoicesCubit::updateProductQuantity(int index, double value) {
    if (!validIndex(index, "Update Product Quantity") || !acceptNumberDigits(Num(value)) ||
        !figure_rules::acceptEntry(figure_rules::LineEntry::quantity, value))
        return;
    SalesItemDto line = items_[index];
    line.quantity = Num(value);
    replaceLine(index, line);
}

// The typed price replaces the one taken from the price type, while the line keeps its
// priceTypeKey. It lasts until updateInvoicePriceType prices the line anew.
void CreateSalesInvoicesCubit::updateProductSellingPrice(int index, double value) {
    if (!validIndex(index, "Update Product Selling Price") || !acceptNumberDigits(Num(value)) ||
        !figure_rules::acceptEntry(figure_rules::LineEntry::price, value))
        return;
    SalesItemDto line = items_[index];
    line.sellingPrice = Num(value);
    replaceLine(index, line);
}

void CreateSalesInvoicesCubit::updateProductDiscount(int index, double value) {
    if (!validIndex(index, "Update Product Discount") || !acceptNumberDigits(Num(value)) ||
        !figure_rules::acceptEntry(figure_rules::LineEntry::discount, value))
        return;
    SalesItemDto line = items_[index];
    line.discountPercentage = Num(value);
    replaceLine(index, line);
}

// Changes this line only; the product's own rate, from which the line started, stays as it is.
void CreateSalesInvoicesCubit::updateProductTax(int index, double value) {
    if (!validIndex(index, "Update Product Tax") || !acceptNumberDigits(Num(value)) ||
        !figure_rules::acceptEntry(figure_rules::LineEntry::tax, value))
        return;
    SalesItemDto line = items_[index];
    line.taxPercentage = Num(value);
    replaceLine(index, line);
}

// Prices all lines anew from their variables, which overwrites prices typed by hand. It is all or
// nothing: if the new list is refused, neither the key nor a single price changes.
void CreateSalesInvoicesCubit::updateInvoicePriceType(const QString& key) {
    QList<SalesItemDto> next = items_;
    for (SalesItemDto& line : next) {
        line.priceTypeKey = key;
        line.sellingPrice = SalesItemDto::startingSellingPrice(line.variable.priceByKey(key));
    }
    if (!figure_rules::acceptLines(next, kSalesLineCents)) return;
    invoicePriceTypeKey_ = key;
    items_ = std::move(next);
    // All lines are announced before afterLinesChanged emits the state, so listeners learn which
    // rows changed ahead of the new totals.
    for (int i = 0; i < items_.size(); ++i) lineNotices_.changed(i);
    afterLinesChanged();
}

void CreateSalesInvoicesCubit::updatePaidAmount(double amount) {
    if (!acceptNumberDigits(Num(amount))) return;
    // The total as it is paid: 29.10 settles a total of 29.095 in full.
    const double total = toCents(totalAmount());
    // Brought to its money form before the comparison, so the limit judges the very figure that is
    // written to the field. With a total of 50, an entry of 80 warns and leaves 50.
    amount = figure_rules::enteredMoney(amount);
    if (amount > total) {
        setWarningMassage(t.paidAmountCannotExceedTotalAmount);
        amount = total;
    }
    paidAmountText.setText(toPrice(amount));
    emitState(SalesUpdatedState{});
}

// The text field is the only place the paid amount is kept, so what is typed there counts without
// a call to updatePaidAmount.
double CreateSalesInvoicesCubit::paidAmount() const {
    return Parse::toNumOrZero(Json(paidAmountText.text().toStdString())).toDouble();
}

double CreateSalesInvoicesCubit::customerAmountDue() const {
    return centsLeftToPay(totalAmount(), paidAmount());
}

LineCents CreateSalesInvoicesCubit::figures() const {
    return LineCents::sum(items_, [](const SalesItemDto& line) { return line.cents(); });
}

double CreateSalesInvoicesCubit::totalAmount() const {
    return figures().total;
}

double CreateSalesInvoicesCubit::totalBeforeTax() const {
    return figures().subtotal;
}

double CreateSalesInvoicesCubit::totalTax() const {
    return figures().tax;
}

double CreateSalesInvoicesCubit::totalDiscount() const {
    return figures().discount;
}

// Warns about the first thing that is wrong and stops there. The payment method is not looked at
// here; saveInvoice checks it itself.
bool CreateSalesInvoicesCubit::validateInvoiceData() {
    if (invoiceNumber.text().isEmpty()) {
        setWarningMassage(t.invoiceNumberWasNotAutomaticallyGenerated);
        return false;
    }
    if (!selectedBranch_) {
        setWarningMassage(t.pleaseSelectBranch);
        return false;
    }
    if (items_.isEmpty()) {
        setWarningMassage(t.pleaseAddAtLeastOneProduct);
        return false;
    }
    return figure_rules::acceptTotal(totalAmount());
}

// Being refused here, by a running save or by validation, emits no state. Once past these checks,
// a save that fails emits the error state, and one that succeeds the updated state.
QCoro::Task<bool> CreateSalesInvoicesCubit::saveInvoice() {
    if (saving_) {
        setWarningMassage(t.main.pleaseWaitForProcessing);
        co_return false;
    }
    if (!validateInvoiceData()) co_return false;
    QPointer<CreateSalesInvoicesCubit> self(this);
    // Set before the first wait, so a second call made during the save meets the check above.
    // Everything that can throw from here on lies inside the try, so the flag is cleared again
    // after a failure.
    saving_ = true;
    auto repository = repository_;
    std::optional<SalesInvoiceModel> stored;
    bool duplicate = false;
    bool disagrees = false;
    QString failure;
    try {
        SalesInvoiceModel invoice;
        invoice.id = -1;
        invoice.employeeId = repo::requireSignedIn(*config());
        // Thrown rather than returned, so it takes the same way out as other failures: its text
        // goes to the log and the user sees the general error message.
        if (!selectedPaymentMethod_) throw MyException(t.selectPaymentMethod);
        // validateInvoiceData has made sure that a branch is selected, and nothing has waited
        // since, so it can be read without another check.
        invoice.branchId = selectedBranch_->id;
        invoice.invoiceNumber = invoiceNumber.text().trimmed();
        invoice.invoiceType = invoiceType;
        invoice.customer = selectedCustomer;
        invoice.branch = *selectedBranch_;
        invoice.creationDate = creationDate;
        invoice.dueDate = dueDate;
        // The draft keeps the numbers its lines are stored with.
        for (qsizetype i = 0; i < items_.size(); ++i) items_[i].localId = i + 1;
        invoice.items = items_;
        invoice.paymentMethod = *selectedPaymentMethod_;
        invoice.paidAmount = Num(paidAmount());
        invoice.customerAmountDue = Num(customerAmountDue());
        invoice.invoiceNotes = notes.text().trimmed();
        invoice.remoteId = std::nullopt;
        invoice.countOfReturns = 0;
        // An invoice whose figures do not agree is never handed to the repository. The flag
        // carries that to the messages below, since this is no exception.
        if (invoice.figuresAgree()) {
            stored = co_await repository->addSalesInvoice(std::move(invoice));
        } else {
            disagrees = true;
        }
    } catch (const DuplicateInvoiceNumber&) {
        duplicate = true;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // If the draft was destroyed during the save, no member may be touched, not even saving_. The
    // caller still learns whether the invoice was stored.
    if (!self) co_return stored.has_value();
    saving_ = false;
    if (stored) {
        lastSaved_ = std::move(stored);
        setSuccessMassage(t.salesInvoiceAddedSuccessfully);
        emitState(SalesUpdatedState{});
        co_return true;
    }
    if (duplicate) {
        setWarningMassage(t.invalidInvoiceNumber);
    } else if (disagrees) {
        figure_rules::refuseDisagreeingFigures();
    } else {
        qCWarning(logFor(QStringLiteral("Save Sales Invoice"))).noquote() << failure;
        setErrorMassage(t.failedToAddSalesInvoice);
    }
    emitState(SalesInvoicesErrorState{});
    co_return false;
}
