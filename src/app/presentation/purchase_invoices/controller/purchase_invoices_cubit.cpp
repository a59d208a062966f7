/*
 * Holds the draft of a new purchase invoice and the filtered, paged list of stored ones. A draft
 * begins with initialize(), is changed through setters that check each figure, and is stored by
 * saveInvoice(), which validates it first. The list begins with init(); search, filter and page
 * changes all go through load(), where a generation number lets only the current request change
 * the result. Views learn of changes through emitted states. Since coroutines may resume after the
 * cubit has gone or been closed, they hold a QPointer to it and a shared pointer to the
 * repository.
 */
#include "app/presentation/purchase_invoices/controller/purchase_invoices_cubit.h"

#include <QPointer>
#include <algorithm>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/keypad_input.h"
#include "app/core/utils/toasts.h"
#include "app/models/figure_rules.h"
#include "app/presentation/common/controller/stored_reload.h"
#include "app/presentation/inventory/controller/busy_flag.h"
#include "app/repository/purchase_invoice_repository.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/logging.h"
#include "helper/text_forms.h"

namespace {
const QString kPurchaseInvoicesCubitSource = QStringLiteral("PurchaseInvoicesCubit");

// Gives figure_rules the cents of one line, so that its checks on a whole list needn't know the
// line type.
const auto kPurchaseLineCents = [](const PurchaseItemDto& line) { return line.cents(); };

// Thrown inside saveInvoice() to leave the try block. It isn't a std::exception, so it reaches its
// own handler and gets a different message from a failed insert.
struct PurchaseFiguresDisagree {};

void logInvalidIndex(const char* operation, qsizetype index) {
    qCWarning(logFor(QString::fromLatin1(operation))).noquote()
        << QStringLiteral("Invalid index: ") + QString::number(index);
}
}  // namespace

// The stored-data reload is quiet and repeats the page last asked for, so it doesn't throw the
// user back to page 1. It is only created here; init() starts it.
PurchaseInvoicesCubit::PurchaseInvoicesCubit(std::shared_ptr<PurchaseInvoiceRepository> repository)
    : repository_(std::move(repository)),
      searchController_(new TextController({}, this)),
      creationDate_(Clock::now()),
      stored_(new StoredReload(this, {QStringLiteral("purchase_invoices")},
                               [this] { return load(loads_.askedPage(), true); })) {
    paymentDueDate = Clock::now();
}

PurchaseInvoicesCubit::~PurchaseInvoicesCubit() { QObject::disconnect(searchConnection_); }

// ---- the draft -------------------------------------------------------------

QCoro::Task<> PurchaseInvoicesCubit::initialize() {
    QPointer<PurchaseInvoicesCubit> self(this);
    auto repository = repository_;
    // The draft starts anew before the branches are asked for: the form's
    // date fields report the dates they show once they first show, which on
    // a busy worker comes before the branches, and those dates must stay.
    resetTempData();
    QList<BranchModel> branches = co_await repository->getBranchesForEmployee();
    // The cubit may have been destroyed or closed during the wait, and members may be touched only
    // after this test.
    if (!self || isClosed()) co_return;
    // The first branch is preselected. It must be read before the list is moved into branches_ on
    // the next line.
    selectedBranch = branches.isEmpty() ? std::nullopt : std::optional(branches.first());
    branches_ = std::move(branches);
    emitState(PurchaseInvoicesInitialState{});
}

// Clears what was entered for one invoice but keeps the selected branch and the branch list. It
// emits no state, so the caller has to do that.
void PurchaseInvoicesCubit::resetTempData() {
    creationDate_ = Clock::now();
    supplierInvoiceNumber.clear();
    invoiceNotes.clear();
    paidAmount_ = Num(0);
    paymentDueDate = Clock::now();
    productDeliveryDate.reset();
    selectedSupplier.reset();
    attachments_.clear();
    draftItems_.clear();
    lineNotices_.reset();
}

// The local shared pointer keeps the repository alive while the search runs, even if the cubit
// goes. No member is used after the wait, so no self check is needed.
QCoro::Task<QList<SupplierModel>> PurchaseInvoicesCubit::searchSuppliers(QString text) {
    auto repository = repository_;
    co_return co_await repository->searchSuppliers(std::move(text));
}

QCoro::Task<QList<ProductModel>> PurchaseInvoicesCubit::searchProducts(QString text) {
    qCInfo(logFor(kPurchaseInvoicesCubitSource)).noquote() << QStringLiteral("Cubit: Searching Products for query: ") + text;
    auto repository = repository_;
    // No branch chosen: the repository's "any branch".
    const qint64 branchId = selectedBranch ? selectedBranch->id : 0;
    co_return co_await repository->searchProducts(std::move(text), branchId);
}

// Adds a line with quantity 1 and the variable's own prices. The change is made on a copy that
// replaces the draft only once the figure rules accept it, so a refusal leaves draft, notices and
// paid amount untouched.
void PurchaseInvoicesCubit::appendLine(const ProductModel& product,
                                       const ProductVariableModel& variable) {
    PurchaseItemDto line;
    line.product = product;
    line.variable = variable;
    line.localId = 0;
    line.quantity = Num(1);
    line.purchasePrice = variable.purchasePrice;
    line.minSalePrice = variable.minSalePrice;
    QList<PurchaseItemDto> next = draftItems_;
    next.append(std::move(line));
    if (!figure_rules::acceptLines(next, kPurchaseLineCents)) return;
    draftItems_ = std::move(next);
    // lineNotices_ works by line index, so it has to be told of each insertion, change and removal
    // right after the list itself changes.
    lineNotices_.inserted(int(draftItems_.size()) - 1);
    // The paid amount follows the new total and replaces a smaller one entered before: with 20 of
    // 50 paid, adding a line of 10 sets it to 60.
    updatePaidAmount(totalAmount());
    emitState(PurchaseUpdatedState{});
}

// A product already in the draft is ignored silently, whichever variable its line has. Otherwise
// its first variable is used, so a product without variables gets a warning instead.
void PurchaseInvoicesCubit::addProduct(const ProductModel& product) {
    const bool present = std::any_of(draftItems_.cbegin(), draftItems_.cend(),
                                     [&](const PurchaseItemDto& l) { return l.product.id == product.id; });
    if (present) return;
    if (product.vars.isEmpty()) {
        setWarningMassage(t.productHasNoVariables);
        return;
    }
    appendLine(product, product.vars.first());
}

// Skips the duplicate check of addProduct(), so several variables of one product can have lines of
// their own.
void PurchaseInvoicesCubit::addProductWithVariable(const ProductModel& product,
                                                   const ProductVariableModel& variable) {
    appendLine(product, variable);
}

bool PurchaseInvoicesCubit::validIndex(qsizetype index, const char* operation) const {
    if (index >= 0 && index < draftItems_.size()) return true;
    logInvalidIndex(operation, index);
    return false;
}

// Common path for editing one number of a line; the member pointer selects which. The index, the
// digits and the entry limits are checked in that order, then the whole list with the new value.
// False means the draft is unchanged, and callers then emit nothing.
bool PurchaseInvoicesCubit::changeLine(qsizetype index, const char* operation,
                                       figure_rules::LineEntry entry, Num PurchaseItemDto::*field,
                                       Num value) {
    if (!validIndex(index, operation) || !acceptNumberDigits(value) ||
        !figure_rules::acceptEntry(entry, value.toDouble()))
        return false;
    QList<PurchaseItemDto> next = draftItems_;
    next[index].*field = value;
    if (!figure_rules::acceptLines(next, kPurchaseLineCents)) return false;
    draftItems_ = std::move(next);
    lineNotices_.changed(int(index));
    return true;
}

// No state is emitted here directly, because updatePaidAmount() does so after fitting the paid
// amount to the new total.
void PurchaseInvoicesCubit::updateProductQuantity(qsizetype index, Num value) {
    if (changeLine(index, "Update Product Quantity", figure_rules::LineEntry::quantity,
                   &PurchaseItemDto::quantity, value))
        updatePaidAmount(totalAmount());
}

void PurchaseInvoicesCubit::updateProductPurchasePrice(qsizetype index, Num value) {
    if (changeLine(index, "Update Product Purchase Price", figure_rules::LineEntry::price,
                   &PurchaseItemDto::purchasePrice, value))
        updatePaidAmount(totalAmount());
}

// Leaves the paid amount alone, so it has to emit the state itself.
void PurchaseInvoicesCubit::updateProductMinSalePrice(qsizetype index, Num value) {
    if (changeLine(index, "Update Product Min Sale Price", figure_rules::LineEntry::price,
                   &PurchaseItemDto::minSalePrice, value))
        emitState(PurchaseUpdatedState{});
}

// The notices are shifted after the line is gone, and the paid amount is then raised or lowered to
// what the remaining lines add up to.
void PurchaseInvoicesCubit::removeProduct(qsizetype index) {
    if (!validIndex(index, "Remove Product")) return;
    draftItems_.removeAt(index);
    lineNotices_.removed(int(index));
    updatePaidAmount(totalAmount());
    emitState(PurchaseUpdatedState{});
}

// Normalises the entry as money before comparing it, then caps it at the total: 120 entered
// against 100 gives a warning and stores 100. Refused digits change nothing and emit nothing.
void PurchaseInvoicesCubit::updatePaidAmount(Num value) {
    if (!acceptNumberDigits(value)) return;
    value = figure_rules::enteredMoney(value);
    const Num total = totalAmount();
    if (value > total) {
        setWarningMassage(t.paidAmountCannotExceedTotalAmount);
        paidAmount_ = total;
    } else {
        paidAmount_ = value;
    }
    emitState(PurchaseUpdatedState{});
}

void PurchaseInvoicesCubit::setCreationDate(const QDateTime& date) {
    // A date field that reports the date already held causes no new state.
    if (creationDate_ == date) return;
    creationDate_ = date;
    emitState(PurchaseUpdatedState{});
}

// An id that isn't in the list selects the first branch: with branches 3 and 5, asking for 9 gives
// 3. The result is none when there are no branches or the outcome is the branch already selected.
BranchChange PurchaseInvoicesCubit::chooseBranch(qint64 id) {
    if (branches_.isEmpty()) return BranchChange::none;
    BranchModel chosen = branches_.first();
    for (const BranchModel& b : branches_)
        if (b.id == id) chosen = b;
    if (selectedBranch && selectedBranch->id == chosen.id) return BranchChange::none;
    selectedBranch = chosen;
    emitState(PurchaseUpdatedState{});
    return BranchChange::changed;
}

// An empty optional clears the supplier. There is no comparison with the previous one, so each
// call emits a state.
void PurchaseInvoicesCubit::setSelectedSupplier(std::optional<SupplierModel> supplier) {
    selectedSupplier = std::move(supplier);
    emitState(PurchaseUpdatedState{});
}

void PurchaseInvoicesCubit::setPaymentDueDate(const QDateTime& date) {
    if (paymentDueDate == date) return;
    paymentDueDate = date;
    emitState(PurchaseUpdatedState{});
}

void PurchaseInvoicesCubit::setProductDeliveryDate(const QDateTime& date) {
    // An unset delivery date compares unequal to a real one, so the first choice always gets
    // through.
    if (productDeliveryDate == date) return;
    productDeliveryDate = date;
    emitState(PurchaseUpdatedState{});
}

Num PurchaseInvoicesCubit::supplierAmountDue() const {
    const Num total = totalAmount();
    // Whole numbers subtract exactly, so 100 with 40 paid gives 60 without the detour through
    // cents.
    if (total.isInt() && paidAmount_.isInt()) return total - paidAmount_;
    // Taken again in cents: 4 - 1.01 in binary is not 2.99.
    return Num(centsLeftToPay(total.toDouble(), paidAmount_.toDouble()));
}

// Computed from the lines at each call, so there is no stored total that could fall out of step
// with the draft.
Num PurchaseInvoicesCubit::totalAmount() const {
    return PurchaseItemDto::linesTotal(draftItems_);
}

// Stops at the first missing part, so the user sees one warning at a time. saveInvoice() relies on
// a true result when it dereferences the supplier and the branch.
bool PurchaseInvoicesCubit::validateInvoiceData() {
    if (!selectedSupplier) {
        setWarningMassage(t.pleaseSelectSupplier);
        return false;
    }
    if (!selectedBranch) {
        setWarningMassage(t.pleaseSelectBranch);
        return false;
    }
    qCInfo(logFor(kPurchaseInvoicesCubitSource)).noquote()
        << QStringLiteral("Creation Date: ") + creationDate_.toString(Qt::ISODateWithMs);
    // As typed: a number of spaces is a number the supplier may well print.
    if (supplierInvoiceNumber.isEmpty()) {
        setWarningMassage(t.pleaseEnterSupplierInvoiceNumber);
        return false;
    }
    if (draftItems_.isEmpty()) {
        setWarningMassage(t.pleaseAddAtLeastOneProduct);
        return false;
    }
    if (!productDeliveryDate) {
        setWarningMassage(t.pleaseSelectProductDeliveryDate);
        return false;
    }
    return figure_rules::acceptTotal(totalAmount().toDouble());
}

QCoro::Task<bool> PurchaseInvoicesCubit::saveInvoice() {
    // A second tap while the first insert runs would store the invoice twice.
    if (saving_) {
        setWarningMassage(t.main.pleaseWaitForProcessing);
        co_return false;
    }
    if (!validateInvoiceData()) co_return false;
    QPointer<PurchaseInvoicesCubit> self(this);
    // Placed after validation, so a refused draft doesn't touch saving_.
    BusyFlag busy(this, &saving_);
    auto repository = repository_;
    std::optional<QString> failure;
    bool disagrees = false;
    // The handlers only record what went wrong; the message, the log entry and the error state
    // follow together after the try block.
    try {
        PaymentDetailsModel payment;
        payment.paidAmount = paidAmount_;
        payment.supplierAmountDue = supplierAmountDue();
        payment.paymentDueDate = paymentDueDate;
        payment.productDeliveryDate = productDeliveryDate;
        // The draft's lines take the numbers the stored row gets.
        for (qsizetype i = 0; i < draftItems_.size(); ++i) draftItems_[i].localId = i + 1;
        PurchaseInvoiceModel invoice;
        invoice.id = 0;
        invoice.items = draftItems_;
        invoice.supplierInvoiceNumber = supplierInvoiceNumber;
        invoice.supplier = *selectedSupplier;
        invoice.branch = *selectedBranch;
        invoice.invoiceNotes = invoiceNotes;
        invoice.attachments = attachments_;
        invoice.paymentDetails = payment;
        invoice.totalAmount = totalAmount();
        invoice.remoteId = 0;
        invoice.code.clear();
        invoice.creationDate = creationDate_;
        // Checked before the repository is called, so an invoice whose figures disagree with its
        // lines isn't stored.
        if (!invoice.figuresAgree()) throw PurchaseFiguresDisagree{};
        PurchaseInvoiceModel stored = co_await repository->addPurchaseInvoice(std::move(invoice));
        // The insert has succeeded by now, so the answer is true even though the cubit is gone and
        // can't keep the stored invoice.
        if (!self) co_return true;
        saved_ = std::move(stored);
    } catch (const PurchaseFiguresDisagree&) {
        failure = QStringLiteral("figures disagree with the lines");
        disagrees = true;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (failure) {
        if (disagrees) {
            figure_rules::refuseDisagreeingFigures();
        } else {
            setErrorMassage(t.failedToAddPurchaseInvoice);
        }
        qCWarning(logFor(QStringLiteral("Save Purchase Invoice"))).noquote() << *failure;
        // A failed insert may also come back after the cubit is gone, so the state is emitted only
        // if it still exists.
        if (self) emitState(PurchaseInvoicesErrorState{});
        co_return false;
    }
    // The draft isn't cleared here; that happens when initialize() next calls resetTempData().
    setSuccessMassage(t.purchaseInvoiceAddedSuccessfully);
    emitState(PurchaseUpdatedState{});
    co_return true;
}

// ---- the list --------------------------------------------------------------

QCoro::Task<> PurchaseInvoicesCubit::init() {
    QPointer<PurchaseInvoicesCubit> self(this);
    // Dropping the earlier connection first lets init() run again without each search change being
    // handled twice.
    QObject::disconnect(searchConnection_);
    searchConnection_ = connect(searchController_, &TextController::changed, this,
                                &PurchaseInvoicesCubit::_onSearchChanged);
    stored_->start();
    auto repository = repository_;
    QList<BranchModel> branches = co_await repository->getBranchesForEmployee();
    if (!self || isClosed()) co_return;
    // The filter keeps a branch list of its own, apart from the one the draft chooses from.
    filterBranches_ = std::move(branches);
    co_await loadInvoices(1);
}

QCoro::Task<> PurchaseInvoicesCubit::loadInvoices(qint64 page) { return load(page, false); }

// Loads one page with the current filter and search. A quiet load is meant for background
// refreshes: it shows no loading state and keeps the present list if it fails.
QCoro::Task<> PurchaseInvoicesCubit::load(qint64 page, bool quiet) {
    QPointer<PurchaseInvoicesCubit> self(this);
    // Taken before the wait and compared after it. If page 3 is asked for while page 2 is still
    // loading, the late answer for page 2 no longer matches and is dropped.
    const quint64 generation = loads_.begin(page, quiet);
    if (!quiet) emitState(PurchaseInvoicesListLoading{});
    auto repository = repository_;
    std::optional<QString> failure;
    try {
        PaginationResultModel<PurchaseInvoiceModel> loaded = co_await repository->getPurchaseInvoices(
            filterBranchId, fromDate, page, searchQuery_, toDate);
        if (!self || isClosed() || !loads_.current(generation)) co_return;
        // A quiet reload that brings the same page emits nothing, so the view isn't redrawn. This
        // holds only while a list or the empty view is showing; a loading or error state still has
        // to be replaced.
        if (quiet && (is<PurchaseInvoicesListLoaded>() || is<PurchaseInvoicesListEmpty>()) &&
            sameStoredPage(loaded, pageResult_))
            co_return;
        pageResult_ = std::move(loaded);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // Tested again because a throwing wait skips the check inside the try block, and an outdated
    // failure mustn't replace a newer result.
    if (!self || isClosed() || !loads_.current(generation)) co_return;
    if (failure) {
        qCWarning(logFor(QStringLiteral("PurchaseInvoicesCubit.loadInvoices"))).noquote()
            << QStringLiteral("Failed to load invoices: ") + *failure;
        // A quiet failure is shown only if the state is loading, which would otherwise stay with
        // no result to end it.
        if (!quiet || is<PurchaseInvoicesListLoading>()) emitState(PurchaseInvoicesListError{});
        co_return;
    }
    if (pageResult_.count == 0)
        emitState(PurchaseInvoicesListEmpty{});
    else
        emitState(PurchaseInvoicesListLoaded{});
}

void PurchaseInvoicesCubit::_onSearchChanged() {
    const QString text = searchController_->text().trimmed();
    // Compares trimmed text, so typing a space after "abc" starts no new search.
    if (text == searchQuery_) return;
    // Must be set before the load, which reads it; a new search starts at page 1, since the old
    // page number belongs to another result.
    searchQuery_ = text;
    detach(loadInvoices(1), kPurchaseInvoicesCubitSource);
}

void PurchaseInvoicesCubit::onPageChanged(qint64 page) { detach(loadInvoices(page), kPurchaseInvoicesCubitSource); }

QCoro::Task<> PurchaseInvoicesCubit::reloadFilterBranchesIfEmpty() {
    // Asks again only if no branches are held, for instance when the earlier answer was empty. No
    // state is emitted when they arrive.
    if (!filterBranches_.isEmpty()) co_return;
    QPointer<PurchaseInvoicesCubit> self(this);
    auto repository = repository_;
    QList<BranchModel> branches = co_await repository->getBranchesForEmployee();
    if (self) filterBranches_ = std::move(branches);
}

// Replaces all three filter values together, so an omitted one drops its earlier setting, and
// starts again at page 1.
void PurchaseInvoicesCubit::applyFilter(std::optional<qint64> branchId,
                                        std::optional<QDateTime> from,
                                        std::optional<QDateTime> to) {
    filterBranchId = branchId;
    fromDate = std::move(from);
    toDate = std::move(to);
    detach(loadInvoices(1), kPurchaseInvoicesCubitSource);
}

QCoro::Task<> PurchaseInvoicesCubit::getAllInvoices() {
    QPointer<PurchaseInvoicesCubit> self(this);
    auto repository = repository_;
    bool failed = false;
    try {
        QList<PurchaseInvoiceModel> all = co_await repository->getAllPurchaseInvoices();
        if (!self || isClosed()) co_return;
        // Puts the highest id first: 3, 7, 5 becomes 7, 5, 3.
        std::sort(all.begin(), all.end(),
                  [](const PurchaseInvoiceModel& a, const PurchaseInvoiceModel& b) {
                      return a.id > b.id;
                  });
        allInvoices_ = std::move(all);
    } catch (...) {
        // A failure leaves the previously fetched list in place; only the state tells of the
        // error.
        failed = true;
    }
    if (!self || isClosed()) co_return;
    if (failed)
        emitState(PurchaseInvoicesErrorState{});
    else
        emitState(InvoicesLoadedState{});
}

void PurchaseInvoicesCubit::close() {
    // Disconnected first, so changes to the search text start no loads on a closed cubit.
    QObject::disconnect(searchConnection_);
    Cubit::close();
}
