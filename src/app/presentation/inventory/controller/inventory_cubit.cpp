#include "app/presentation/inventory/controller/inventory_cubit.h"

#include <QPointer>
#include <utility>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/line_changes.h"
#include "app/core/utils/my_exception.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/presentation/inventory/controller/busy_flag.h"
#include "app/presentation/inventory/controller/quantity_text.h"
#include "app/repository/inventory_session_repository.h"
#include "app/services/sync/sync_triggers.h"
#include "helper/logging.h"
#include "helper/text_forms.h"

InventoryCubit::InventoryCubit(std::shared_ptr<InventorySessionRepository> repository)
    : repository_(std::move(repository)),
      productSearch_(new TextController({}, this)),
      quantity_(new TextController({}, this)) {}

InventoryCubit::~InventoryCubit() = default;

QCoro::Task<> InventoryCubit::init() {
    QPointer<InventoryCubit> self(this);
    emitState(InventoryLoading{});
    try {
        QList<BranchModel> branches = co_await repository_->getBranchesForEmployee();
        if (!self) co_return;
        branches_ = std::move(branches);
        if (!branches_.isEmpty()) selectedBranch_ = branches_.first();
        std::optional<InventorySessionModel> open = co_await repository_->getCurrentOpenSession();
        if (!self) co_return;
        activeSession_ = std::move(open);
        co_await loadSessions();
        if (!self) co_return;
        if (activeSession_) {
            co_await loadSessionItems(activeSession_->id);
            if (!self) co_return;
            co_await searchProducts(QString());
            if (!self) co_return;
        }
        emitState(InventoryLoaded{});
    } catch (const std::exception& e) {
        if (!self) co_return;
        qCWarning(logFor(QStringLiteral("InventoryCubit.init"))) << e.what();
        emitState(InventoryError{});
    }
}

QCoro::Task<> InventoryCubit::loadSessions(qint64 page) {
    QPointer<InventoryCubit> self(this);
    // An answer overtaken by a newer load (a page, a search) is dropped.
    const quint64 generation = ++listGeneration_;
    InventorySessionsPage loaded =
        co_await repository_->getSessionsPage(page, sessionsSearch_, kPageSize);
    if (!self || generation != listGeneration_) co_return;
    page_ = std::move(loaded.pagination);
    itemCounts_ = std::move(loaded.itemsCounts);
    numbers_ = std::move(loaded.numbers);
    sessionsTotal_ = loaded.total;
    emitState(InventoryLoaded{});
}

QCoro::Task<> InventoryCubit::loadSessionsPage(qint64 page) {
    if (page < 1 || page > page_.numberOfPages) co_return;
    QPointer<InventoryCubit> self(this);
    try {
        co_await loadSessions(page);
    } catch (const std::exception& e) {
        if (!self) co_return;
        qCWarning(logFor(QStringLiteral("InventoryCubit.loadSessionsPage"))) << e.what();
        setErrorMassage(t.main.somethingErrorTryAgain);
    }
}

QCoro::Task<> InventoryCubit::searchSessions(QString text) {
    text = text.trimmed();
    if (text == sessionsSearch_) co_return;
    sessionsSearch_ = std::move(text);
    QPointer<InventoryCubit> self(this);
    try {
        co_await loadSessions(1);
    } catch (const std::exception& e) {
        if (!self) co_return;
        qCWarning(logFor(QStringLiteral("InventoryCubit.searchSessions"))) << e.what();
        setErrorMassage(t.main.somethingErrorTryAgain);
    }
}

QCoro::Task<> InventoryCubit::loadSessionItems(qint64 sessionId) {
    QPointer<InventoryCubit> self(this);
    QList<InventorySessionItemModel> items = co_await repository_->getSessionItems(sessionId);
    if (!self) co_return;
    replaceSessionItems(std::move(items));
    emitState(InventoryLoaded{});
}

namespace {

bool sameCountedFigures(const InventorySessionItemModel& a, const InventorySessionItemModel& b) {
    return a.id == b.id && a.productVariableId == b.productVariableId && a.oldQuantity == b.oldQuantity &&
           a.newQuantity == b.newQuantity && a.difference == b.difference && a.isUploaded == b.isUploaded &&
           a.productVariable.has_value() == b.productVariable.has_value() &&
           (!a.productVariable || a.productVariable->name() == b.productVariable->name());
}

}  // namespace

void InventoryCubit::replaceSessionItems(QList<InventorySessionItemModel> items) {
    const QList<InventorySessionItemModel> old = std::exchange(sessionItems_, std::move(items));
    announceLineChanges(
        old, sessionItems_,
        [](const InventorySessionItemModel& a, const InventorySessionItemModel& b) { return a.id == b.id; },
        sameCountedFigures,
        {[this](int row) { emit sessionItemInserted(row); }, [this](int row) { emit sessionItemChanged(row); },
         [this](int row) { emit sessionItemRemoved(row); }, [this] { emit sessionItemsReset(); }});
}

QCoro::Task<> InventoryCubit::searchProducts(QString text) {
    if (!activeSession_) co_return;
    QPointer<InventoryCubit> self(this);
    const quint64 generation = ++searchGeneration_;
    QList<ProductModel> found =
        co_await repository_->searchProducts(activeSession_->branch.id, text.trimmed());
    if (!self || generation != searchGeneration_) co_return;
    products_ = std::move(found);
    emitState(InventoryLoaded{});
}

void InventoryCubit::selectBranch(std::optional<qint64> branchId) {
    selectedBranch_.reset();
    if (branchId) {
        for (const BranchModel& b : branches_) {
            if (b.id == *branchId) {
                selectedBranch_ = b;
                break;
            }
        }
    }
    emitState(InventoryLoaded{});
}

QCoro::Task<> InventoryCubit::startSession() {
    if (starting_ || closing_) co_return;
    if (!selectedBranch_) {
        setWarningMassage(t.pleaseSelectBranchBeforeStartingSession);
        co_return;
    }
    QPointer<InventoryCubit> self(this);
    BusyFlag busy(this, &starting_);
    emitState(InventoryActionLoading{});
    const qint64 branchId = selectedBranch_->id;
    std::optional<QString> failure;
    try {
        InventorySessionModel started = co_await repository_->startSession(branchId);
        if (!self) co_return;
        activeSession_ = std::move(started);
        replaceSessionItems({});
        co_await loadSessions();
        if (!self) co_return;
        co_await searchProducts(QString());
        if (!self) co_return;
        setSuccessMassage(t.startInventorySession);
    } catch (const MyException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        qCWarning(logFor(QStringLiteral("InventoryCubit.startSession"))) << e.what();
        failure = t.sessionsErrorStartingSession;
    }
    if (!self) co_return;
    busy.release();
    if (failure) setErrorMassage(*failure);
    emitState(InventoryLoaded{});
}

QCoro::Task<> InventoryCubit::resumeSession(InventorySessionModel session) {
    if (!session.isOpen()) co_return;
    QPointer<InventoryCubit> self(this);
    activeSession_ = session;
    co_await loadSessionItems(session.id);
    if (!self) co_return;
    emitState(InventoryLoaded{});
}

void InventoryCubit::selectProductVariable(const ProductVariableModel& variable) {
    selectedVariable_ = variable;
    // The stock is a real number, so a whole stock shows as "5.0".
    quantity_->setText(realText(variable.stockQuantity.toDouble()));
    emitState(InventoryLoaded{});
}

void InventoryCubit::changeQuantityBy(int step) {
    quantity_->setText(steppedQuantityText(quantity_->text(), step));
    emitState(InventoryLoaded{});
}

void InventoryCubit::clearSelectedVariable() {
    selectedVariable_.reset();
    quantity_->clear();
    emitState(InventoryLoaded{});
}

QCoro::Task<> InventoryCubit::saveCountedItem() {
    if (!activeSession_ || !selectedVariable_ || saving_) co_return;
    const std::optional<Num> quantity = readQuantityText(quantity_->text());
    if (!quantity || *quantity < Num(0)) {
        setWarningMassage(t.pleaseEnterValidQuantity);
        co_return;
    }
    QPointer<InventoryCubit> self(this);
    BusyFlag busy(this, &saving_);
    const InventorySessionModel session = *activeSession_;
    const ProductVariableModel variable = *selectedVariable_;
    try {
        co_await repository_->addCountedItem(session.branch.id, quantity->toDouble(), session.id,
                                             variable);
        if (!self) co_return;
        co_await loadSessionItems(session.id);
        if (!self) co_return;
        itemCounts_.insert(session.id, sessionItems_.size());
        selectedVariable_.reset();
        quantity_->clear();
        setSuccessMassage(t.dataUpdatedSuccessfully);
        emitState(InventoryLoaded{});
    } catch (const MyException& e) {
        if (self) setErrorMassage(e.message);
    } catch (const std::exception& e) {
        // A database failure must not pass in silence: the typed count stays
        // so that the user can try again.
        qCWarning(logFor(QStringLiteral("InventoryCubit.saveCountedItem"))) << e.what();
        if (self) setErrorMassage(t.main.somethingErrorTryAgain);
    }
}

QCoro::Task<> InventoryCubit::closeActiveSession() {
    if (!activeSession_ || starting_ || closing_) co_return;
    if (sessionItems_.isEmpty()) {
        setWarningMassage(t.noProductsAddedYet);
        co_return;
    }
    QPointer<InventoryCubit> self(this);
    BusyFlag busy(this, &closing_);
    emitState(InventoryActionLoading{});
    std::optional<QString> failure;
    try {
        InventorySessionModel closed = co_await repository_->closeSession(*activeSession_);
        if (!self) co_return;
        activeSession_ = std::move(closed);
        co_await loadSessions();
        if (!self) co_return;
        // The list is fresh, but the close is not done until the upload is.
        emitState(InventoryActionLoading{});
        co_await SyncTriggers::uploadIfAutomaticAndWait();
        if (!self) co_return;
        setSuccessMassage(t.sessionClosedSuccessfully);
        activeSession_.reset();
        replaceSessionItems({});
    } catch (const MyException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        qCWarning(logFor(QStringLiteral("InventoryCubit.closeActiveSession"))) << e.what();
        failure = t.errorClosingSession;
    }
    if (!self) co_return;
    busy.release();
    if (failure) setErrorMassage(*failure);
    emitState(InventoryLoaded{});
}

std::optional<Num> InventoryCubit::countedQuantityFor(qint64 productVariableId) const {
    for (const InventorySessionItemModel& item : sessionItems_) {
        if (item.productVariableId == productVariableId) return item.newQuantity;
    }
    return std::nullopt;
}

int InventoryCubit::differencesCount() const {
    int n = 0;
    for (const InventorySessionItemModel& item : sessionItems_) {
        if (item.difference != Num(0)) ++n;
    }
    return n;
}
