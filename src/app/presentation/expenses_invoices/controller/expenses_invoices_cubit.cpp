/*
 * Keeps a draft expense invoice that is built line by line and saved, and a searchable list of the
 * stored invoices. items_, itemKeys_ and lineNotices_ are changed together, so one index means the
 * same line in all three. New quantities and prices are tried on a copy of the lines and taken
 * over only if the figure rules accept them. load() reads the list, either visibly or quietly for
 * StoredReload, and the search filters it without another read. initialize(), load() and
 * saveInvoice() check through a QPointer after waiting that the cubit still exists.
 */
#include "app/presentation/expenses_invoices/controller/expenses_invoices_cubit.h"

#include <QPointer>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/keypad_input.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/models/figure_rules.h"
#include "app/presentation/common/controller/stored_reload.h"
#include "app/presentation/inventory/controller/busy_flag.h"
#include "app/repository/expense_invoice_repository.h"
#include "helper/clock.h"
#include "helper/logging.h"

namespace {

// An expense line has no discount and no tax: its total is its only figure.
const auto kExpenseLineCents = [](const ExpenseInvoiceItemDto& line) {
    LineCents cents;
    cents.subtotal = cents.total = line.total();
    return cents;
};

template <typename E>
QString errorText(const E& e) {
    return QString::fromUtf8(e.what());
}

// What a listed expense shows: its stored form, its upload and its failure.
bool sameListedExpenses(const QList<ExpenseInvoiceModel>& a, const QList<ExpenseInvoiceModel>& b) {
    // Compared position by position, so the same expenses in another order count as a change. The
    // plain fields are tested first, and the JSON forms are built only when those agree.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].remoteId != b[i].remoteId || a[i].syncError != b[i].syncError ||
            a[i].toUploadJson() != b[i].toUploadJson())
            return false;
    return true;
}

}  // namespace

ExpensesInvoicesCubit::ExpensesInvoicesCubit(std::shared_ptr<ExpenseInvoiceRepository> repository)
    : repository_(std::move(repository)),
      expenseDate_(Clock::now()),
      search_(new TextController({}, this)),
      stored_(new StoredReload(this, {QStringLiteral("expense_invoices"), QStringLiteral("expense_invoice_items")},
                               [this] { return load(true); })) {}

ExpensesInvoicesCubit::~ExpensesInvoicesCubit() = default;

// On success both lists are replaced and a fresh draft is started; on failure the lists and the
// draft stay as they were and no new state is emitted.
QCoro::Task<> ExpensesInvoicesCubit::initialize() {
    QPointer<ExpensesInvoicesCubit> self(this);
    try {
        // Both reads are under way before either is awaited.
        auto branchesRead = repository_->getBranchesForEmployee();
        auto typesRead = repository_->getActiveExpenseTypes();
        QList<BranchModel> branches = co_await std::move(branchesRead);
        QList<ExpenseTypeModel> types = co_await std::move(typesRead);
        if (!self) co_return;
        // Assigned only after both reads have succeeded, so a failure of the second cannot leave
        // new branches beside old expense types.
        branches_ = std::move(branches);
        expenseTypes_ = std::move(types);
    } catch (const std::exception& e) {
        // The form stays usable with what it has; the user learns that the
        // lists could not be read.
        if (!self) co_return;
        qCWarning(logFor(QStringLiteral("ExpensesInvoicesCubit.initialize")))
            << "Failed to initialize expense invoice:" << e.what();
        setErrorMassage(t.main.somethingErrorTryAgain);
        co_return;
    }
    // Has to follow the assignment of branches_, because the draft preselects the first branch.
    resetDraft();
    emitState(ExpensesInvoicesInitialState{});
}

// Emits nothing itself; the caller does. nextKey_ is left running, so a new draft does not reuse
// the keys of the old one.
void ExpensesInvoicesCubit::resetDraft() {
    payee_.clear();
    notes_.clear();
    expenseDate_ = Clock::now();
    items_.clear();
    itemKeys_.clear();
    lineNotices_.reset();
    selectedBranch_ = branches_.isEmpty() ? std::nullopt : std::optional(branches_.first());
}

void ExpensesInvoicesCubit::addItem(const ExpenseTypeModel& type) {
    ExpenseInvoiceItemDto line;
    // localId is the line's position counted from 1, while the key added below stays with the line
    // for as long as it exists.
    line.localId = items_.size() + 1;
    line.expenseType = type;
    line.quantity = 1;
    line.unitPrice = 0;
    items_.append(line);
    itemKeys_.append(nextKey_++);
    lineNotices_.inserted(int(items_.size()) - 1);
    emitState(ExpensesUpdatedState{});
}

void ExpensesInvoicesCubit::removeItem(int index) {
    if (!validIndex(index)) return;
    items_.removeAt(index);
    itemKeys_.removeAt(index);
    for (qsizetype i = 0; i < items_.size(); ++i) items_[i].localId = i + 1;
    lineNotices_.removed(index);
    emitState(ExpensesUpdatedState{});
}

void ExpensesInvoicesCubit::updateItemName(int index, const QString& name) {
    if (!validIndex(index)) return;
    items_[index].name = name;
    lineNotices_.changed(index);
    emitState(ExpensesUpdatedState{});
}

void ExpensesInvoicesCubit::updateItemExpenseType(int index, const ExpenseTypeModel& type) {
    if (!validIndex(index)) return;
    items_[index].expenseType = type;
    lineNotices_.changed(index);
    emitState(ExpensesUpdatedState{});
}

void ExpensesInvoicesCubit::updateItemQuantity(int index, qint64 quantity) {
    if (!validIndex(index) || !acceptNumberDigits(Num(quantity))) return;
    // The rules judge the whole list with the new figure in it. Trying it on a copy means a
    // refusal leaves items_, the notices and the state untouched.
    QList<ExpenseInvoiceItemDto> next = items_;
    // Zero and negative quantities become 1, the same quantity a new line starts with.
    next[index].quantity = quantity < 1 ? 1 : quantity;
    if (!figure_rules::acceptLines(next, kExpenseLineCents)) return;
    items_ = std::move(next);
    lineNotices_.changed(index);
    emitState(ExpensesUpdatedState{});
}

// True says only that the number was whole. updateItemQuantity() may still turn it down, for a bad
// index or by the figure rules, and then the line keeps its old quantity.
bool ExpensesInvoicesCubit::enterItemQuantity(int index, Num quantity) {
    const std::optional<qint64> whole = wholeNumber(quantity);
    if (!whole) {
        setWarningMassage(t.quantityMustBeWhole);
        return false;
    }
    updateItemQuantity(index, *whole);
    return true;
}

void ExpensesInvoicesCubit::updateItemUnitPrice(int index, double unitPrice) {
    if (!validIndex(index)) return;
    // NaN skips the digit check and ends up as 0 below, as does a negative price such as -3.
    if (!std::isnan(unitPrice) && !acceptNumberDigits(Num(unitPrice))) return;
    // NaN fails every comparison; it is no price either.
    QList<ExpenseInvoiceItemDto> next = items_;
    next[index].unitPrice = unitPrice >= 0 ? unitPrice : 0;
    if (!figure_rules::acceptLines(next, kExpenseLineCents)) return;
    items_ = std::move(next);
    lineNotices_.changed(index);
    emitState(ExpensesUpdatedState{});
}

void ExpensesInvoicesCubit::updateSelectedBranch(const BranchModel& branch) {
    selectedBranch_ = branch;
    emitState(ExpensesUpdatedState{});
}

// Looks only among the branches already loaded. An unknown id changes nothing and emits nothing,
// while choosing the current branch again still counts as changed.
BranchChange ExpensesInvoicesCubit::chooseBranch(qint64 id) {
    for (const BranchModel& b : branches_)
        if (b.id == id) {
            updateSelectedBranch(b);
            return BranchChange::changed;
        }
    return BranchChange::none;
}

void ExpensesInvoicesCubit::setPayee(const QString& payee) {
    payee_ = payee;
    emitState(ExpensesUpdatedState{});
}

void ExpensesInvoicesCubit::setNotes(const QString& notes) {
    notes_ = notes;
    emitState(ExpensesUpdatedState{});
}

void ExpensesInvoicesCubit::setExpenseDate(const QDateTime& date) {
    expenseDate_ = date;
    emitState(ExpensesUpdatedState{});
}

double ExpensesInvoicesCubit::totalPrice() const {
    return ExpenseInvoiceModel::linesTotal(items_);
}

// Stops at the first problem, so the user gets one warning at a time: the branch, then missing
// lines, then each line's name before its price.
bool ExpensesInvoicesCubit::validateInvoiceData() {
    if (!selectedBranch_) {
        setWarningMassage(t.pleaseSelectBranch);
        return false;
    }
    if (items_.isEmpty()) {
        setWarningMassage(t.noExpensesAddedYet);
        return false;
    }
    for (const ExpenseInvoiceItemDto& line : items_) {
        // A name made only of blanks counts as missing.
        if (line.name.trimmed().isEmpty()) {
            setWarningMassage(t.expenseName);
            return false;
        }
        // Written as a negation so that NaN fails too; a plain "<= 0" would let it pass.
        if (!(line.unitPrice > 0)) {
            setWarningMassage(t.unitPrice);
            return false;
        }
    }
    return figure_rules::acceptLines(items_, kExpenseLineCents);
}

// Returns the stored invoice, or nullopt when a save is already running, the draft is not valid or
// the store failed.
QCoro::Task<std::optional<ExpenseInvoiceModel>> ExpensesInvoicesCubit::saveInvoice() {
    // A second tap while the first save runs would store the invoice twice.
    if (saving_) {
        setWarningMassage(t.main.pleaseWaitForProcessing);
        co_return std::nullopt;
    }
    // Checked before the busy flag is taken, so a rejected draft can be corrected and saved
    // straight away.
    if (!validateInvoiceData()) co_return std::nullopt;
    QPointer<ExpensesInvoicesCubit> self(this);
    BusyFlag busy(this, &saving_);
    emitState(ExpensesUpdatedState{});

    // A snapshot of the draft: edits made while the store is working do not reach the invoice
    // being saved, and its total belongs to the same lines.
    ExpenseInvoiceModel invoice;
    invoice.branch = selectedBranch_;
    // An empty payee or note is stored as none.
    invoice.payee = payee_.trimmed();
    invoice.expenseDate = expenseDate_;
    invoice.totalPrice = totalPrice();
    invoice.notes = notes_.trimmed();
    invoice.items = items_;

    // Both handlers only note the reason; whether the save failed is decided afterwards by stored
    // being empty.
    std::optional<ExpenseInvoiceModel> stored;
    QString failure;
    try {
        stored = co_await repository_->saveExpenseInvoice(invoice);
    } catch (const std::exception& e) {
        failure = errorText(e);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // The invoice may be stored although the cubit is gone, so the caller still gets the result,
    // but no message or state follows.
    if (!self) co_return stored;
    if (!stored) {
        qCDebug(logFor(QStringLiteral("ExpensesInvoicesCubit.saveInvoice"))).noquote()
            << QStringLiteral("Failed to save expense invoice: ") + failure;
        setErrorMassage(t.failedToUpload);
        emitState(ExpensesInvoicesErrorState{});
        co_return std::nullopt;
    }
    setSuccessMassage(t.expensesInvoiceAddedSuccessfully);
    currentInvoice_ = stored;
    // Cleared before the state goes out, so listeners that look at the flag see the save as
    // finished.
    saving_ = false;
    emitState(ExpensesUpdatedState{});
    co_return stored;
}

QCoro::Task<> ExpensesInvoicesCubit::initList() {
    // A second call must not connect again, or each change of the search text would be handled
    // twice. close() undoes this.
    if (!listening_) {
        listening_ = true;
        connect(search_, &TextController::changed, this, &ExpensesInvoicesCubit::onSearchChanged);
    }
    stored_->start();
    co_await loadInvoices();
}

QCoro::Task<> ExpensesInvoicesCubit::loadInvoices() { return load(false); }

QCoro::Task<> ExpensesInvoicesCubit::load(bool quiet) {
    QPointer<ExpensesInvoicesCubit> self(this);
    // A quiet load shows no loading state, so the list stays on screen while it is read again.
    if (!quiet) emitState(ExpensesInvoicesListLoading{});
    try {
        QList<ExpenseInvoiceModel> all = co_await repository_->getAllExpenseInvoices();
        if (!self) co_return;
        // An unchanged list is passed over only while a list or the empty notice is showing. From
        // a loading or error state the result has to be emitted even if the data is the same, or
        // that state would remain.
        if (quiet && (is<ExpensesInvoicesListLoaded>() || is<ExpensesInvoicesListEmpty>()) &&
            sameListedExpenses(all, invoices_))
            co_return;
        invoices_ = std::move(all);
    } catch (const std::exception& e) {
        if (!self) co_return;
        qCDebug(logFor(QStringLiteral("ExpensesInvoicesCubit.loadInvoices"))).noquote()
            << QStringLiteral("Failed to load expense invoices: ") + errorText(e);
        // A failed quiet load keeps the list already shown. If the loading state is up, though, it
        // must give way to the error, or it would never end.
        if (!quiet || is<ExpensesInvoicesListLoading>()) emitState(ExpensesInvoicesListError{});
        co_return;
    }
    // Judged after filtering, so a search without hits gives the empty state even when invoices
    // are stored.
    if (filteredInvoices().isEmpty())
        emitState(ExpensesInvoicesListEmpty{});
    else
        emitState(ExpensesInvoicesListLoaded{});
}

QList<ExpenseInvoiceModel> ExpensesInvoicesCubit::filteredInvoices() const {
    return filterInvoices(invoices_);
}

QList<ExpenseInvoiceModel> ExpensesInvoicesCubit::filterInvoices(
    const QList<ExpenseInvoiceModel>& list) const {
    if (searchText_.isEmpty()) return list;
    const QString needle = searchText_.toLower();
    QList<ExpenseInvoiceModel> kept;
    for (const ExpenseInvoiceModel& invoice : list) {
        // An invoice without a branch gets an empty name, which cannot contain the non-empty
        // needle, so it can still match by code or payee.
        const QString branchName = invoice.branch ? invoice.branch->name : QString();
        if (invoice.code.toLower().contains(needle) || invoice.payee.toLower().contains(needle) ||
            branchName.toLower().contains(needle))
            kept.append(invoice);
    }
    return kept;
}

void ExpensesInvoicesCubit::onSearchChanged() {
    const QString text = search_->text().trimmed();
    // The text is compared after trimming, so typing a space after "ab" causes no new state.
    if (text == searchText_) return;
    searchText_ = text;
    if (filteredInvoices().isEmpty())
        emitState(ExpensesInvoicesListEmpty{});
    else
        emitState(ExpensesInvoicesListLoaded{});
}

void ExpensesInvoicesCubit::setInvoice(const ExpenseInvoiceModel& invoice) {
    currentInvoice_ = invoice;
    emitState(ExpensesInvoiceSelectedState{});
}

void ExpensesInvoicesCubit::close() {
    // Disconnected before the base class closes, so a late change of the search text no longer
    // emits a state from here.
    if (listening_) {
        disconnect(search_, &TextController::changed, this, &ExpensesInvoicesCubit::onSearchChanged);
        listening_ = false;
    }
    Cubit::close();
}
