#include "app/presentation/inventory/controller/inventory_cubit.h"

#include <QPointer>
#include <exception>
#include <utility>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/repository/inventory_session_repository.h"
#include "app/services/sync/sync_triggers.h"
#include "helper/logging.h"
#include "helper/text_forms.h"

InventoryCubit::InventoryCubit(std::shared_ptr<InventorySessionRepository> repository)
    : StockDocumentCubit({QStringLiteral("InventoryCubit"), QStringLiteral("saveCountedItem"), true}),
      repository_(std::move(repository)) {
    connect(this, &StockDocumentCubit::lineInserted, this, &InventoryCubit::sessionItemInserted);
    connect(this, &StockDocumentCubit::lineChanged, this, &InventoryCubit::sessionItemChanged);
    connect(this, &StockDocumentCubit::lineRemoved, this, &InventoryCubit::sessionItemRemoved);
    connect(this, &StockDocumentCubit::linesReset, this, &InventoryCubit::sessionItemsReset);
}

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

namespace {

bool sameCountedFigures(const InventorySessionItemModel& a, const InventorySessionItemModel& b) {
    return a.id == b.id && a.productVariableId == b.productVariableId && a.oldQuantity == b.oldQuantity &&
           a.newQuantity == b.newQuantity && a.difference == b.difference && a.isUploaded == b.isUploaded &&
           a.productVariable.has_value() == b.productVariable.has_value() &&
           (!a.productVariable || a.productVariable->name() == b.productVariable->name());
}

}  // namespace

QCoro::Task<> InventoryCubit::loadSessionItems(qint64 sessionId) {
    QPointer<InventoryCubit> self(this);
    QList<InventorySessionItemModel> items = co_await repository_->getSessionItems(sessionId);
    if (!self) co_return;
    replaceLines(sessionItems_, std::move(items), sameCountedFigures);
    emitState(InventoryLoaded{});
}

std::optional<qint64> InventoryCubit::openDocumentId() const {
    return activeSession_ ? std::optional<qint64>(activeSession_->id) : std::nullopt;
}

std::optional<qint64> InventoryCubit::productsBranchId() const {
    return activeSession_ ? std::optional<qint64>(activeSession_->branch.id) : std::nullopt;
}

QCoro::Task<QList<ProductModel>> InventoryCubit::findProducts(qint64 branchId, QString text) {
    return repository_->searchProducts(branchId, std::move(text));
}

QString InventoryCubit::startingQuantity(const ProductVariableModel& variable) const {
    // The stock is a real number, so a whole stock shows as "5.0".
    return realText(variable.stockQuantity.toDouble());
}

QCoro::Task<> InventoryCubit::storeLine(const ProductVariableModel& variable, double quantity) {
    return repository_->addCountedItem(activeSession_->branch.id, quantity, activeSession_->id, variable);
}

void InventoryCubit::selectBranch(std::optional<qint64> branchId) {
    selectedBranch_ = branchById(branchId);
    emitState(InventoryLoaded{});
}

QCoro::Task<> InventoryCubit::startSession() {
    if (starting_ || ending_) co_return;
    if (!selectedBranch_) {
        setWarningMassage(t.pleaseSelectBranchBeforeStartingSession);
        co_return;
    }
    QPointer<InventoryCubit> self(this);
    const qint64 branchId = selectedBranch_->id;
    QCoro::Task<> run = runDocumentAction(
        &starting_, QStringLiteral("startSession"), t.sessionsErrorStartingSession,
        [this, self, branchId]() -> QCoro::Task<> {
            InventorySessionModel started = co_await repository_->startSession(branchId);
            if (!self) co_return;
            activeSession_ = std::move(started);
            replaceLines(sessionItems_, {}, sameCountedFigures);
            co_await loadSessions();
            if (!self) co_return;
            co_await searchProducts(QString());
            if (!self) co_return;
            setSuccessMassage(t.startInventorySession);
        });
    // Awaited apart from the call, so that no temporary of the call lives
    // across the await.
    co_await std::move(run);
}

QCoro::Task<> InventoryCubit::resumeSession(InventorySessionModel session) {
    if (!session.isOpen()) co_return;
    QPointer<InventoryCubit> self(this);
    activeSession_ = session;
    co_await loadSessionItems(session.id);
    if (!self) co_return;
    emitState(InventoryLoaded{});
}

QCoro::Task<> InventoryCubit::closeActiveSession() {
    if (!activeSession_ || starting_ || ending_) co_return;
    if (sessionItems_.isEmpty()) {
        setWarningMassage(t.noProductsAddedYet);
        co_return;
    }
    QPointer<InventoryCubit> self(this);
    QCoro::Task<> run = runDocumentAction(
        &ending_, QStringLiteral("closeActiveSession"), t.errorClosingSession, [this, self]() -> QCoro::Task<> {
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
            replaceLines(sessionItems_, {}, sameCountedFigures);
        });
    // Awaited apart from the call, so that no temporary of the call lives
    // across the await.
    co_await std::move(run);
}

std::optional<Num> InventoryCubit::countedQuantityFor(qint64 productVariableId) const {
    return quantityIn(sessionItems_, productVariableId,
                      [](const InventorySessionItemModel& item) { return item.newQuantity; });
}

int InventoryCubit::differencesCount() const {
    int n = 0;
    for (const InventorySessionItemModel& item : sessionItems_) {
        if (item.difference != Num(0)) ++n;
    }
    return n;
}
