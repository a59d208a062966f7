/*
 * Runs the quantity entry that stock counts and transfers share: a search fills the product list,
 * choosing a variable fills the quantity text, and saving checks that text, stores the line, reads
 * the lines again and empties the entry. Derived classes supply the open document and the reads
 * and writes of its lines through virtual methods. Both runners raise a busy flag around a
 * coroutine body and turn its exceptions into messages. After an await, a QPointer tells whether
 * the controller still exists before its members are touched.
 */
#include "app/presentation/inventory/controller/stock_document_cubit.h"

#include <QPointer>
#include <exception>
#include <utility>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/keypad_input.h"
#include "app/core/utils/my_exception.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/presentation/inventory/controller/busy_flag.h"
#include "app/presentation/inventory/controller/quantity_text.h"
#include "app/repository/repository_support.h"
#include "helper/logging.h"

StockDocumentCubit::StockDocumentCubit(LineEntry entry, std::shared_ptr<StockDocumentRepository> documents)
    : entry_(std::move(entry)),
      documents_(std::move(documents)),
      productSearch_(new TextController({}, this)),
      quantity_(new TextController({}, this)) {}

StockDocumentCubit::~StockDocumentCubit() = default;

QString StockDocumentCubit::logSource(const QString& operation) const {
    return entry_.logName + u'.' + operation;
}

// With no open document there is no branch to search in, so the call returns and the products
// found before stay.
QCoro::Task<> StockDocumentCubit::searchProducts(QString text) {
    const std::optional<qint64> branchId = productsBranchId();
    if (!branchId) co_return;
    QPointer<StockDocumentCubit> self(this);
    const quint64 generation = ++searchGeneration_;
    QList<ProductModel> found = co_await documents_->searchProducts(*branchId, text.trimmed());
    // If "a" took number 1 and "ab" number 2, a late answer to "a" compares 1 with 2 and leaves
    // the list alone.
    if (!self || generation != searchGeneration_) co_return;
    products_ = std::move(found);
    emitState(StockDocumentLoaded{});
}

std::optional<BranchModel> StockDocumentCubit::branchById(std::optional<qint64> id) const {
    if (!id) return std::nullopt;
    for (const BranchModel& b : branches_) {
        if (b.id == *id) return b;
    }
    return std::nullopt;
}

QCoro::Task<> StockDocumentCubit::loadBranches() {
    QPointer<StockDocumentCubit> self(this);
    QList<BranchModel> branches = co_await documents_->getBranchesForEmployee();
    if (!self) co_return;
    branches_ = std::move(branches);
}

void StockDocumentCubit::selectProductVariable(const ProductVariableModel& variable) {
    selectedVariable_ = variable;
    quantity_->setText(startingQuantity(variable));
    emitState(StockDocumentLoaded{});
}

void StockDocumentCubit::changeQuantityBy(int step) {
    const QString stepped = steppedQuantityText(quantity_->text(), step);
    // A stepped text that is refused leaves the old text in place, and no state is emitted.
    if (!acceptNumberDigits(stepped)) return;
    quantity_->setText(stepped);
    emitState(StockDocumentLoaded{});
}

void StockDocumentCubit::clearSelectedVariable() {
    selectedVariable_.reset();
    quantity_->clear();
    emitState(StockDocumentLoaded{});
}

QCoro::Task<> StockDocumentCubit::saveSelectedItem() {
    const std::optional<qint64> documentId = openDocumentId();
    if (!documentId || !selectedVariable_ || savingLine_) co_return;
    if (!acceptNumberDigits(quantity_->text())) co_return;
    const std::optional<Num> quantity = readQuantityText(quantity_->text());
    // Tested before the general check so that -1 gets its own message; unreadable text, and 0
    // where zero is not allowed, get the one below.
    if (quantity && *quantity < Num(0)) {
        setWarningMassage(t.lineQuantityBelowZero);
        co_return;
    }
    if (!quantity || (!entry_.zeroAllowed && *quantity == Num(0))) {
        setWarningMassage(t.pleaseEnterValidQuantity);
        co_return;
    }
    QPointer<StockDocumentCubit> self(this);
    // Copied before the first await, because another variable can be selected while the write
    // runs. The copies live in the body, which runLineChange holds until it ends, so the reference
    // handed to storeLine stays valid.
    const ProductVariableModel variable = *selectedVariable_;
    const double typed = quantity->toDouble();
    QCoro::Task<> run = runLineChange(entry_.saveName, [this, self, variable, typed, id = *documentId]() -> QCoro::Task<> {
        co_await storeLine(variable, typed);
        if (!self) co_return;
        co_await reloadLines(id);
        if (!self) co_return;
        // Updates the stored list's count without reading its page again: after a third line is
        // stored, the document shows 3.
        itemCounts_.insert(id, linesCount());
        selectedVariable_.reset();
        quantity_->clear();
        setSuccessMassage(t.dataUpdatedSuccessfully);
        emitState(StockDocumentLoaded{});
    });
    // Awaited apart from the call, so that no temporary of the call lives
    // across the await.
    co_await std::move(run);
}

QCoro::Task<> StockDocumentCubit::runDocumentAction(bool* flag, QString operation, QString fallback,
                                                    std::function<QCoro::Task<>()> body) {
    QPointer<StockDocumentCubit> self(this);
    // Named now: the controller may be gone when a failure is logged.
    const QString source = logSource(operation);
    BusyFlag busy(this, flag);
    emitState(StockDocumentActionLoading{});
    // Carries the message out of the handlers, so that success and failure share one ending; it
    // stays empty when the body succeeds.
    std::optional<QString> failure;
    try {
        co_await body();
    } catch (const MyException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        qCWarning(logFor(source)) << e.what();
        failure = fallback;
    }
    if (!self) co_return;
    // Released before the last state goes out, so that a screen reading isActionRunning() on that
    // state no longer finds the action busy.
    busy.release();
    if (failure) setErrorMassage(*failure);
    emitState(StockDocumentLoaded{});
}

// Sets savingLine_ but does not test it: callers must return early while it is set, as
// saveSelectedItem does. It emits no state of its own, so the body emits one once the lines are
// stored.
QCoro::Task<> StockDocumentCubit::runLineChange(QString operation, std::function<QCoro::Task<>()> body) {
    QPointer<StockDocumentCubit> self(this);
    const QString source = logSource(operation);
    BusyFlag busy(this, &savingLine_);
    try {
        co_await body();
    } catch (const MyException& e) {
        if (self) setErrorMassage(e.message);
    } catch (const std::exception& e) {
        // A database failure must not pass in silence.
        qCWarning(logFor(source)) << e.what();
        if (self) setErrorMassage(t.main.somethingErrorTryAgain);
    }
}
