#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/core/utils/line_changes.h"
#include "app/models/branch_model.h"
#include "app/models/dto/pagination_result_model.h"
#include "app/models/product_model.h"
#include "app/models/product_variable_model.h"
#include "helper/num.h"

class StockDocumentRepository;
class TextController;

// The states of a stock document's controller (a count, a transfer).
struct StockDocumentInitial {};
struct StockDocumentLoading {};
struct StockDocumentActionLoading {};
struct StockDocumentLoaded {};
struct StockDocumentError {};
using StockDocumentState = std::variant<StockDocumentInitial, StockDocumentLoading, StockDocumentActionLoading,
                                        StockDocumentLoaded, StockDocumentError>;

// The same states under the names a count's and a transfer's readers use.
using InventoryInitial = StockDocumentInitial;
using StockTransferInitial = StockDocumentInitial;
using InventoryLoading = StockDocumentLoading;
using StockTransferLoading = StockDocumentLoading;
using InventoryActionLoading = StockDocumentActionLoading;
using StockTransferActionLoading = StockDocumentActionLoading;
using InventoryLoaded = StockDocumentLoaded;
using StockTransferLoaded = StockDocumentLoaded;
using InventoryError = StockDocumentError;
using StockTransferError = StockDocumentError;
using InventoryState = StockDocumentState;
using StockTransferState = StockDocumentState;

// What a stock count and a stock transfer share: one open document of the
// employee's at a time, started and then ended (closed, submitted), its
// branch's product variables found by a search, and a quantity typed per
// variable and stored as the document's line. This part keeps the entry and
// the runs; `StockDocumentCubitOf` the typed document, lines and stored list.
class StockDocumentCubit : public StateCubit<StockDocumentState> {
    Q_OBJECT
public:
    ~StockDocumentCubit() override;

    // The open document's branch products matching `text`; newest search wins.
    QCoro::Task<> searchProducts(QString text);
    void selectProductVariable(const ProductVariableModel& variable);
    void changeQuantityBy(int step);
    void clearSelectedVariable();
    // Stores the typed quantity of the selected variable as the open
    // document's line; what was typed stays when it fails.
    QCoro::Task<> saveSelectedItem();

    // The open document's quantity of a variable; none without a line for it.
    virtual std::optional<Num> lineQuantityFor(qint64 productVariableId) const = 0;
    // The open document's id; none while no document is open.
    virtual std::optional<qint64> openDocumentId() const = 0;

    qint64 itemsCountOf(qint64 documentId) const { return itemCounts_.value(documentId, 0); }
    const QList<BranchModel>& branches() const { return branches_; }
    const QList<ProductModel>& products() const { return products_; }
    TextController* productSearchController() const { return productSearch_; }
    TextController* quantityController() const { return quantity_; }
    const std::optional<ProductVariableModel>& selectedVariable() const { return selectedVariable_; }
    const QHash<qint64, qint64>& itemCounts() const { return itemCounts_; }
    // A start or an end is under way; the buttons show it.
    bool isActionRunning() const { return starting_ || ending_; }

signals:
    // The open document's lines, told line by line right after they changed
    // (before `changed`): a line now stands at `row`, the line at `row` shows
    // other figures, the line at `row` is gone, or the list was replaced.
    void lineInserted(int row);
    void lineChanged(int row);
    void lineRemoved(int row);
    void linesReset();

protected:
    // How one kind of document stores a line: `logName` names the
    // controller in the log, `saveName` its save; a line of 0 is refused
    // unless `zeroAllowed`.
    struct LineEntry {
        QString logName;
        QString saveName;
        bool zeroAllowed = false;
    };
    StockDocumentCubit(LineEntry entry, std::shared_ptr<StockDocumentRepository> documents);

    // The branch whose products the open document takes.
    virtual std::optional<qint64> productsBranchId() const = 0;
    // The quantity the entry starts from for a chosen variable.
    virtual QString startingQuantity(const ProductVariableModel& variable) const = 0;
    // Stores a line of the open document, then reads its lines again.
    virtual QCoro::Task<> storeLine(const ProductVariableModel& variable, double quantity) = 0;
    virtual QCoro::Task<> reloadLines(qint64 documentId) = 0;
    virtual qsizetype linesCount() const = 0;

    std::optional<BranchModel> branchById(std::optional<qint64> id) const;
    // Reads the employee's branches; they stay as they were when the
    // controller is gone by then.
    QCoro::Task<> loadBranches();

    // Runs a start or an end of the document (`flag` is `starting_` or
    // `ending_`): the buttons show it busy, a typed failure shows its own
    // text, any other one `fallback` after a log under `operation`; the
    // last state is loaded. `body` stops after any await at which the
    // controller is gone.
    QCoro::Task<> runDocumentAction(bool* flag, QString operation, QString fallback,
                                    std::function<QCoro::Task<>()> body);
    // Runs a change to the open document's lines, one at a time: a failure
    // shows its text, and what was typed stays so that it can be tried again.
    QCoro::Task<> runLineChange(QString operation, std::function<QCoro::Task<>()> body);

    // Takes freshly read lines and tells the views what moved; `sameFigures`
    // says a line shows the same.
    template <typename Item, typename SameFigures>
    void replaceLines(QList<Item>& lines, QList<Item> fresh, SameFigures sameFigures) {
        const QList<Item> old = std::exchange(lines, std::move(fresh));
        announceLineChanges(
            old, lines, [](const Item& a, const Item& b) { return a.id == b.id; }, sameFigures,
            {[this](int row) { emit lineInserted(row); }, [this](int row) { emit lineChanged(row); },
             [this](int row) { emit lineRemoved(row); }, [this] { emit linesReset(); }});
    }
    // The first line's quantity for a variable.
    template <typename Item, typename Quantity>
    static std::optional<Num> quantityIn(const QList<Item>& lines, qint64 productVariableId, Quantity quantity) {
        for (const Item& item : lines) {
            if (item.productVariableId == productVariableId) return quantity(item);
        }
        return std::nullopt;
    }

    QString logSource(const QString& operation) const;

    const LineEntry entry_;
    std::shared_ptr<StockDocumentRepository> documents_;
    QList<BranchModel> branches_;
    QList<ProductModel> products_;
    TextController* productSearch_;
    TextController* quantity_;
    std::optional<ProductVariableModel> selectedVariable_;
    QHash<qint64, qint64> itemCounts_;

    // Each product search takes a new number; an answer of an older one is
    // dropped, so text typed quickly never ends with a stale list.
    quint64 searchGeneration_ = 0;
    bool starting_ = false;
    bool ending_ = false;
    bool savingLine_ = false;
};

// A stock document controller over its stored documents (`Document`, with an
// `id`) and their lines (`Item`, with an `id` and a `productVariableId`),
// read through `Repository`: the open document, its lines and the stored
// list's page shown.
template <typename Document, typename Item, typename Repository>
class StockDocumentCubitOf : public StockDocumentCubit {
public:
    std::optional<qint64> openDocumentId() const override {
        return open_ ? std::optional<qint64>(open_->id) : std::nullopt;
    }
    std::optional<Num> lineQuantityFor(qint64 productVariableId) const override {
        return quantityIn(lines_, productVariableId, [this](const Item& item) { return item.*shape_.quantity; });
    }
    // Another page of the stored list; one that does not exist is not asked for.
    QCoro::Task<> loadPage(qint64 page) {
        if (page < 1 || page > page_.numberOfPages) co_return;
        co_await loadListPage(page);
    }

protected:
    // What differs between the kinds of document: how the lines are read
    // and compared, which figure is a line's quantity, whose branch's
    // products the open document takes.
    struct Shape {
        QCoro::Task<QList<Item>> (Repository::*readLines)(qint64);
        bool (*sameFigures)(const Item&, const Item&);
        Num Item::*quantity;
        BranchModel Document::*productsBranch;
    };

    StockDocumentCubitOf(LineEntry entry, std::shared_ptr<Repository> repository, Shape shape)
        : StockDocumentCubit(std::move(entry), repository), repository_(std::move(repository)), shape_(shape) {}

    // The page asked for by `loadPage`, which exists.
    virtual QCoro::Task<> loadListPage(qint64 page) = 0;

    std::optional<qint64> productsBranchId() const override {
        return open_ ? std::optional<qint64>((*open_.*shape_.productsBranch).id) : std::nullopt;
    }
    // Reads the lines of document `documentId` again.
    QCoro::Task<> reloadLines(qint64 documentId) override {
        QPointer<StockDocumentCubit> self(this);
        QList<Item> items = co_await ((*repository_).*shape_.readLines)(documentId);
        if (!self) co_return;
        replaceLines(lines_, std::move(items), shape_.sameFigures);
        emitState(StockDocumentLoaded{});
    }
    qsizetype linesCount() const override { return lines_.size(); }
    // Drops the lines, telling the views.
    void clearLines() { replaceLines(lines_, {}, shape_.sameFigures); }

    std::shared_ptr<Repository> repository_;
    std::optional<Document> open_;
    QList<Item> lines_;
    PaginationResultModel<Document> page_;

private:
    const Shape shape_;
};
