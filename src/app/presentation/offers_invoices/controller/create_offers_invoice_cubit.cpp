/*
 * Builds a quotation draft in memory and stores it through the repository. Adding a line, changing
 * one or switching the price type works on a copy of the list, has the figure rules check the
 * copy, and only then swaps it in, tells the line notices and emits a state. Totals are never
 * kept: they are summed from the lines when asked for. initialize() fills the branches, the number
 * and the payment methods, which the checks before a save rely on. After an await in the loading
 * and saving code the cubit may be gone, so a guarded pointer is tested before members are
 * touched.
 */
#include "app/presentation/offers_invoices/controller/create_offers_invoice_cubit.h"

#include <QPointer>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/keypad_input.h"
#include "app/core/utils/toasts.h"
#include "app/models/figure_rules.h"
#include "app/models/local_setting_model.h"
#include "app/presentation/inventory/controller/busy_flag.h"
#include "app/repository/config_repository.h"
#include "app/repository/offers_invoice_repository.h"
#include "app/repository/repository_support.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/logging.h"

namespace {
const QString kCustomPriceKey = QStringLiteral("custom_price");
// Gives the figure rules the same per-line cents that figures() adds up, so what is checked on an
// edit is what the totals show.
const auto kOffersLineCents = [](const OffersItemDto& line) { return line.cents(); };
}  // namespace

CreateOffersInvoiceCubit::CreateOffersInvoiceCubit(
    std::shared_ptr<OffersInvoiceRepository> repository)
    : releaseDate(Clock::now()), expiryDate(Clock::now()), repository_(std::move(repository)) {}

void CreateOffersInvoiceCubit::emitUpdated() {
    emitState(OffersInvoiceUpdatedState{});
}

// The awaits run one after another, and the first state goes out once the payment methods are in,
// so listeners then find the branches and the number already set. Running it again puts the
// selection back to the first branch.
QCoro::Task<> CreateOffersInvoiceCubit::initialize() {
    QPointer<CreateOffersInvoiceCubit> self(this);
    QList<BranchModel> found = co_await repository_->getBranchesForEmployee();
    if (!self) co_return;
    branches = std::move(found);
    selectedBranch = branches.isEmpty() ? std::nullopt : std::optional(branches.first());
    // Once, from the year the draft was opened with: a later change of the
    // release date keeps the number the user has already seen.
    QString number = co_await repository_->generateNextInvoiceNumber(releaseDate.date().year());
    if (!self) co_return;
    invoiceNumber = std::move(number);
    co_await loadPaymentMethods();
    if (!self) co_return;
    emitUpdated();
}

// A reload does not keep the user's choice: the first method is selected again, or none when the
// list came back empty.
QCoro::Task<> CreateOffersInvoiceCubit::loadPaymentMethods() {
    QPointer<CreateOffersInvoiceCubit> self(this);
    QList<PaymentMethodModel> methods = co_await repository_->getPaymentMethods();
    if (!self) co_return;
    paymentMethods = std::move(methods);
    qCInfo(logFor(QStringLiteral("CreateOffersInvoiceCubit"))).noquote()
        << QStringLiteral("Payment Methods Loaded: ") + QString::number(paymentMethods.size());
    selectedPaymentMethod =
        paymentMethods.isEmpty() ? std::nullopt : std::optional(paymentMethods.first());
    emitUpdated();
}

// Choosing the branch already selected changes nothing, and the lines stay even when clearProducts
// is set. When the lines do go, the notices are reset with them, since their indexes refer to
// lines that no longer exist.
void CreateOffersInvoiceCubit::updateSelectedBranch(const BranchModel& branch, bool clearProducts) {
    if (selectedBranch && selectedBranch->id == branch.id) return;
    selectedBranch = branch;
    if (clearProducts) {
        items.clear();
        lineNotices_.reset();
        updateTotalAmount();
    }
    emitUpdated();
}

std::optional<BranchModel> CreateOffersInvoiceCubit::branchFor(qint64 id,
                                                               bool firstWhenUnknown) const {
    for (const BranchModel& b : branches)
        if (b.id == id) return b;
    if (firstWhenUnknown && !branches.isEmpty()) return branches.first();
    return std::nullopt;
}

// An unknown id without the fallback and the branch already selected both give none. With branch 1
// selected and one line in the draft, asking for branch 2 gives needsConfirmation and leaves the
// draft as it was; without lines the switch happens here.
BranchChange CreateOffersInvoiceCubit::chooseBranch(qint64 id, bool firstWhenUnknown) {
    const std::optional<BranchModel> branch = branchFor(id, firstWhenUnknown);
    if (!branch || (selectedBranch && selectedBranch->id == branch->id)) return BranchChange::none;
    if (!items.isEmpty()) return BranchChange::needsConfirmation;
    updateSelectedBranch(*branch);
    return BranchChange::changed;
}

// The question asked by chooseBranch() is not remembered, so the caller has to pass the same id
// and fallback again. The lines are dropped together with the old branch.
void CreateOffersInvoiceCubit::confirmBranchChange(qint64 id, bool firstWhenUnknown) {
    if (const std::optional<BranchModel> branch = branchFor(id, firstWhenUnknown))
        updateSelectedBranch(*branch, true);
}

void CreateOffersInvoiceCubit::setSelectedCustomer(std::optional<ClientModel> customer) {
    selectedCustomer = std::move(customer);
    emitUpdated();
}

void CreateOffersInvoiceCubit::setReleaseDate(const QDateTime& date) {
    if (releaseDate == date) return;
    releaseDate = date;
    emitUpdated();
}

void CreateOffersInvoiceCubit::setExpiryDate(const QDateTime& date) {
    if (expiryDate == date) return;
    expiryDate = date;
    emitUpdated();
}

void CreateOffersInvoiceCubit::updateSelectedDelegate(std::optional<DelegateModel> delegate) {
    selectedDelegate = std::move(delegate);
    emitUpdated();
}

void CreateOffersInvoiceCubit::setSelectedPaymentMethod(const PaymentMethodModel& method) {
    selectedPaymentMethod = method;
    emitUpdated();
}

// The insert is detached, so the state emitted here does not wait for it to finish, and the new
// customer is not selected for the draft.
void CreateOffersInvoiceCubit::addCustomer(ClientModel customer) {
    auto insert = repository_->addCustomer(std::move(customer));
    detach(std::move(insert), QStringLiteral("CreateOffersInvoiceCubit.addCustomer"));
    emitUpdated();
}

// The searches are plain functions that hand back the repository's task, so they read no member of
// the cubit once the call has returned.
QCoro::Task<QList<ClientModel>> CreateOffersInvoiceCubit::searchCustomers(QString text) {
    return repository_->searchCustomers(std::move(text));
}

QCoro::Task<QList<DelegateModel>> CreateOffersInvoiceCubit::searchDelegates(QString text) {
    return repository_->searchDelegates(std::move(text));
}

QCoro::Task<QList<ProductModel>> CreateOffersInvoiceCubit::searchProducts(QString text) {
    const qint64 branchId = selectedBranch ? selectedBranch->id : 0;
    return repository_->searchProducts(std::move(text), branchId);
}

// The new line starts with quantity 1, no discount and the price type in force now. If the figure
// rules refuse the longer list, the draft stays untouched and no state follows. The notice carries
// the index after the append: with two lines already there, the new one is 2.
void CreateOffersInvoiceCubit::appendLine(const ProductModel& product,
                                          const ProductVariableModel& variable) {
    OffersItemDto line;
    line.product = product;
    line.variable = variable;
    line.quantity = Num(1);
    line.discountPercentage = Num(0);
    line.priceTypeKey = effectivePriceTypeKey();
    QList<OffersItemDto> next = items;
    next.append(line);
    if (!figure_rules::acceptLines(next, kOffersLineCents)) return;
    items = std::move(next);
    lineNotices_.inserted(int(items.size()) - 1);
    updateTotalAmount();
    emitUpdated();
}

// Any line of the same product blocks this, whichever variable it has, whereas
// addProductWithVariable() compares the pair. With product 7 in variable A on the draft, adding 7
// here does nothing, but adding 7 with variable B makes a second line.
void CreateOffersInvoiceCubit::addProduct(const ProductModel& product) {
    for (const OffersItemDto& line : items)
        if (line.product.id == product.id) return;
    if (product.vars.isEmpty()) {
        setWarningMassage(t.productHasNoVariables);
        return;
    }
    appendLine(product, product.vars.first());
}

void CreateOffersInvoiceCubit::addProductWithVariable(const ProductModel& product,
                                                      const ProductVariableModel& variable) {
    for (const OffersItemDto& line : items)
        if (line.product.id == product.id && line.variable.id == variable.id) return;
    appendLine(product, variable);
}

// All lines take the key or none does: the invoice's own key is set after the check, so a refused
// switch leaves both as they were. Each line is then reported as changed, because its price may
// depend on the key.
void CreateOffersInvoiceCubit::updateInvoicePriceType(const QString& key) {
    // A typed price stays: the variable's custom price wins over any key.
    QList<OffersItemDto> next = items;
    for (OffersItemDto& line : next) line.priceTypeKey = key;
    if (!figure_rules::acceptLines(next, kOffersLineCents)) return;
    invoicePriceTypeKey = key;
    items = std::move(next);
    for (int i = 0; i < items.size(); ++i) lineNotices_.changed(i);
    updateTotalAmount();
    emitUpdated();
}

// The index is used unchecked here, so callers must test it with validIndex() first.
bool CreateOffersInvoiceCubit::replaceLine(int index, const OffersItemDto& line) {
    QList<OffersItemDto> next = items;
    next[index] = line;
    if (!figure_rules::acceptLines(next, kOffersLineCents)) return false;
    items = std::move(next);
    lineNotices_.changed(index);
    updateTotalAmount();
    emitUpdated();
    return true;
}

// The index test stands first because items[index] is read right after these checks. A refused
// entry leaves the line as it was and emits no state; the figure rules then judge the whole list
// again in replaceLine(), since an acceptable quantity can still push a sum too far.
void CreateOffersInvoiceCubit::updateItemQuantity(int index, Num quantity) {
    if (!validIndex(index) || !acceptNumberDigits(quantity) ||
        !figure_rules::acceptEntry(figure_rules::LineEntry::quantity, quantity.toDouble()))
        return;
    OffersItemDto line = items[index];
    line.quantity = quantity;
    replaceLine(index, line);
}

// The typed price goes into this line's own copy of the variable, and the key marks the line as
// custom priced. Lines of other variables keep their prices.
void CreateOffersInvoiceCubit::updateProductUnitPrice(int index, Num price) {
    if (!validIndex(index) || !acceptNumberDigits(price) ||
        !figure_rules::acceptEntry(figure_rules::LineEntry::price, price.toDouble()))
        return;
    OffersItemDto line = items[index];
    line.variable = line.variable.copyWith(price);
    line.priceTypeKey = kCustomPriceKey;
    replaceLine(index, line);
}

void CreateOffersInvoiceCubit::updateItemDiscount(int index, double percentage) {
    if (!validIndex(index) || !acceptNumberDigits(Num(percentage)) ||
        !figure_rules::acceptEntry(figure_rules::LineEntry::discount, percentage))
        return;
    OffersItemDto line = items[index];
    line.discountPercentage = Num(percentage);
    replaceLine(index, line);
}

void CreateOffersInvoiceCubit::removeProduct(int index) {
    if (!validIndex(index)) return;
    items.removeAt(index);
    lineNotices_.removed(index);
    updateTotalAmount();
    emitUpdated();
}

// There is no stored total to refresh, as the getters sum the lines anew; this announces that they
// may read differently.
void CreateOffersInvoiceCubit::updateTotalAmount() {
    emitUpdated();
}

// Checks run in this order and stop at the first failure, so the user gets one warning at a time.
// The form's header and lines come before the total, which is judged last.
bool CreateOffersInvoiceCubit::validateInvoiceData() {
    const auto fail = [](const QString& message) {
        setWarningMassage(message);
        return false;
    };
    if (!selectedBranch) return fail(t.pleaseSelectBranch);
    // The release date is set when the draft is opened, so it already lies in the past at saving;
    // without the grace an untouched draft would fail. At noon, noon yesterday still passes and a
    // second earlier does not.
    if (releaseDate < Clock::now().addSecs(-kValidationGraceSeconds))
        return fail(t.pleaseSelectValidReleaseDate);
    // An expiry equal to the release date passes.
    if (expiryDate < releaseDate) return fail(t.pleaseSelectAValidExpiryDate);
    if (items.isEmpty()) return fail(t.pleaseAddAtLeastOneProduct);
    if (!selectedCustomer) return fail(t.pleaseSelectCustomer);
    if (invoiceNumber.isEmpty()) return fail(t.invalidInvoiceNumber);
    if (!selectedDelegate) return fail(t.selectDelegate);
    if (!selectedPaymentMethod) return fail(t.pleaseSelectPaymentMethod);
    return figure_rules::acceptTotal(totalAmount().toDouble());
}

QCoro::Task<bool> CreateOffersInvoiceCubit::saveInvoice() {
    if (saving_) {
        // A second tap while the first insert runs would store the draft twice.
        setWarningMassage(t.main.pleaseWaitForProcessing);
        co_return false;
    }
    if (!validateInvoiceData()) co_return false;
    QPointer<CreateOffersInvoiceCubit> self(this);
    // The model is a copy of the draft as it stands now, so edits made while the insert runs do
    // not reach the stored quotation.
    OffersInvoiceModel invoice;
    invoice.invoiceNumber = invoiceNumber;
    invoice.customer = selectedCustomer;
    invoice.branch = *selectedBranch;
    invoice.releaseDate = releaseDate;
    invoice.expiryDate = expiryDate;
    invoice.invoiceNotes = notes;
    invoice.items = items;
    invoice.totalAmount = totalAmount();
    invoice.totalDiscount = totalDiscount();
    invoice.finalAmount = totalAmount();
    invoice.totalTaxAmount = totalTaxAmount();
    invoice.delegate = selectedDelegate;
    invoice.paymentMethod = selectedPaymentMethod;
    // The header totals and the lines are compared once more before anything is stored; on a
    // mismatch the draft stays open for changes.
    if (!invoice.figuresAgree()) {
        figure_rules::refuseDisagreeingFigures();
        emitUpdated();
        co_return false;
    }
    std::optional<OffersInvoiceModel> saved;
    {
        // Released before the state that ends the save, so the buttons it
        // redraws are no longer busy.
        BusyFlag busy(this, &saving_);
        emitUpdated();
        // A throw leaves saved empty, which is the sign of failure the code after this block looks
        // for.
        try {
            saved = co_await repository_->addOffersInvoice(std::move(invoice));
        } catch (...) {
            repo::logFailure(QStringLiteral("OffersInvoiceCubit.saveInvoice"),
                             QStringLiteral("Failed to save offers invoice: "),
                             std::current_exception());
        }
    }
    if (!saved) {
        setErrorMassage(QStringLiteral("Failed to save offer invoice"));
        if (self) emitUpdated();
        co_return false;
    }
    // The stored quotation is set before the state goes out, so a listener can read savedInvoice()
    // at once. The success message and the result do not depend on the cubit still being there.
    if (self) {
        saved_ = std::move(saved);
        emitUpdated();
    }
    setSuccessMassage(t.offerInvoiceAddedSuccessfully);
    co_return true;
}

LineCents CreateOffersInvoiceCubit::figures() const {
    return LineCents::sum(items, [](const OffersItemDto& line) { return line.cents(); });
}

// No lines: the integer 0 the figures were always stored with.
Num CreateOffersInvoiceCubit::getTotalSubtotal() const {
    return items.isEmpty() ? Num(0) : Num(figures().subtotal);
}

Num CreateOffersInvoiceCubit::totalDiscount() const {
    return items.isEmpty() ? Num(0) : Num(figures().discount);
}

Num CreateOffersInvoiceCubit::totalTaxAmount() const {
    return items.isEmpty() ? Num(0) : Num(figures().tax);
}

Num CreateOffersInvoiceCubit::totalAmount() const {
    return items.isEmpty() ? Num(0) : Num(figures().total);
}

// The invoice's own key counts only while the settings are in variable price mode; in another mode
// a key set earlier is ignored. Otherwise the key from the settings applies, or the default when
// none is chosen there.
QString CreateOffersInvoiceCubit::effectivePriceTypeKey() const {
    const LocalSettingModel settings = localSettingOrDefault();
    if (settings.priceMode == PriceMode::variable && invoicePriceTypeKey)
        return *invoicePriceTypeKey;
    return settings.selectedPriceTypeKey.value_or(kDefaultPriceKey);
}
