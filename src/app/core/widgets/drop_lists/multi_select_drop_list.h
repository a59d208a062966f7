#pragma once

#include <QCoroTask>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <any>
#include <concepts>
#include <functional>
#include <optional>
#include <vector>

class FieldOutline;
class FlowLayout;
class QLabel;
class QLineEdit;
class QToolButton;

// The whole text of a suggestion, whose shown text may be cut to the box.
constexpr int kSuggestionFullTextRole = Qt::UserRole + 1;
// The room around a suggestion's text.
constexpr int kSuggestionPadding = 8;

// The suggestions box of the kit's type-ahead fields: a list on the overlay
// layer of `anchor`'s window, made on first use.
QListWidget* makeSuggestionsBox(QWidget* anchor, const QString& objectName);
// Fills the box with `labels` ("No items found" when there are none), puts
// it under `outline` at most `maxHeight` tall and shows it above the page.
void showSuggestionsBox(QListWidget* box, const QStringList& labels, QWidget* outline, int maxHeight);
// Moves the box under `outline` again, as tall as its rows (at most maxHeight).
void placeSuggestionsBox(QListWidget* box, QWidget* outline, int maxHeight);
// What a type-ahead field does its own way with its line's events: `enter`
// answers Return and Enter (`open` tells whether the box shows; true when it
// took the key), `press` a press on the line.
struct SuggestionLineHooks {
    std::function<void()> hideBox;
    std::function<bool(bool open)> enter;
    std::function<void(bool open)> press{};
};
// The events of a type-ahead field, alike in the kit's fields, as its event
// filter sees them (on the line, and on the application while the box shows):
// the outline follows the line's focus; the box closes on Escape, on a press
// beside it and its field (a press on the box must not, even when it moves
// the focus) and when the focus leaves other than by a click; Up and Down
// move its marked row among `rows`. True when the event was taken.
bool filterSuggestionLineEvent(const QObject* watched, QEvent* event, const QObject* line,
                               QListWidget* box, FieldOutline* outline, int rows,
                               const SuggestionLineHooks& hooks);

// One item as the pick list sees it: its label, its identity (invalid when
// the item itself is its identity) and the caller's item.
struct DropEntry {
    QString label;
    QVariant key;
    std::any item;
};

// The type-free body of CustomMultiSelectDropList: type-ahead field,
// suggestions box, chips and the selection rules.
class MultiSelectDropListCore : public QWidget {
    Q_OBJECT
public:
    using Search = std::function<QCoro::Task<QList<DropEntry>>(QString)>;
    using Equal = std::function<bool(const std::any&, const std::any&)>;
    using Changed = std::function<void(const QList<DropEntry>&)>;
    struct Params {
        QString label{};
        std::optional<QString> hint{};
        std::optional<int> maxSelection{};
    };
    static constexpr int kDebounceMs = 300;
    static constexpr int kMaxBoxHeight = 200;

    MultiSelectDropListCore(Params params, Search search, Equal equal, Changed changed, QWidget* parent);
    ~MultiSelectDropListCore() override;

    // The caller's list: taken at once on the first call, later only when its
    // identities differ from the previous list's, and then after the frame.
    void setInitialSelection(std::optional<QList<DropEntry>> items);
    const QList<DropEntry>& selectionEntries() const { return selection_; }
    bool isSingleSelect() const { return params_.maxSelection == 1; }
    bool sameIdentity(const DropEntry& a, const DropEntry& b) const;
    bool contains(const DropEntry& entry) const;
    bool listsEqualByKey(const std::optional<QList<DropEntry>>& a, const std::optional<QList<DropEntry>>& b) const;

    QLineEdit* lineEdit() const { return line_; }
    FieldOutline* outline() const { return outline_; }
    QLabel* labelWidget() const { return label_; }
    // The suggestions box (none before the first search answered).
    QListWidget* suggestionsBox() const { return box_; }
    QStringList suggestionLabels() const;
    QWidget* chipsArea() const { return chips_; }
    QList<QWidget*> chipWidgets() const;
    QToolButton* chipCloseButton(int index) const;
    int searchesStarted() const { return searchesStarted_; }
    // Picks the suggestion at `row` as a user would.
    void pickSuggestion(int row);

protected:
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* e) override;

private:
    static QCoro::Task<> runSearch(QPointer<MultiSelectDropListCore> self, Search search, QString q, int generation);
    void startSearch();
    void showSuggestions(QList<DropEntry> entries);
    void placeBox();
    void hideBox();
    void pick(const DropEntry& entry);
    void addItem(const DropEntry& entry);
    void removeItem(const DropEntry& entry);
    void syncControllerText();
    void rebuildChips();
    void retranslate();
    void notify();

    Params params_;
    Search search_;
    Equal equal_;
    Changed changed_;
    QList<DropEntry> selection_;
    QList<DropEntry> suggestions_;
    std::optional<QList<DropEntry>> lastInitial_;
    bool started_ = false;
    int generation_ = 0;
    int searchesStarted_ = 0;
    QTimer debounce_;
    QLabel* label_;
    FieldOutline* outline_;
    QLineEdit* line_;
    QWidget* chips_;
    FlowLayout* flow_;
    QPointer<QListWidget> box_;
};

template <typename T>
struct CustomMultiSelectDropListParams {
    QString label{};
    std::optional<QString> hint{};
    std::optional<int> maxSelection{};
    std::optional<std::vector<T>> initialSelectedItems{};
    std::function<QString(const T&)> itemLabel{};
    std::function<void(const std::vector<T>&)> onChanged{};
    std::function<QCoro::Task<std::vector<T>>(QString)> onSearch{};
    // Identity of an item; none, or an invalid value, makes the item its own.
    std::function<QVariant(const T&)> itemKey{};
};

// A searchable pick list over items of type T: one choice when
// maxSelection is 1 (the label stands in the field), else chips.
template <typename T>
class CustomMultiSelectDropList : public MultiSelectDropListCore {
public:
    using Params = CustomMultiSelectDropListParams<T>;

    explicit CustomMultiSelectDropList(Params p, QWidget* parent = nullptr)
        : MultiSelectDropListCore({p.label, p.hint, p.maxSelection}, searchOf(p.onSearch, entryMaker(p)),
                                  &CustomMultiSelectDropList::equal, changedOf(p.onChanged, selection_), parent),
          makeEntry_(entryMaker(p)) {
        setInitialSelectedItems(p.initialSelectedItems);
    }

    // A caller's rebuild.
    void setInitialSelectedItems(const std::optional<std::vector<T>>& items) {
        setInitialSelection(items ? std::optional<QList<DropEntry>>(toEntries(makeEntry_, *items)) : std::nullopt);
    }
    std::vector<T> selection() const { return toItems(selectionEntries()); }

private:
    using MakeEntry = std::function<DropEntry(const T&)>;

    static MakeEntry entryMaker(const Params& p) {
        return [label = p.itemLabel, key = p.itemKey](const T& item) {
            return DropEntry{label ? label(item) : QString(), key ? key(item) : QVariant(), std::any(item)};
        };
    }
    static QList<DropEntry> toEntries(const MakeEntry& make, const std::vector<T>& items) {
        QList<DropEntry> out;
        for (const T& item : items) out.append(make(item));
        return out;
    }
    static std::vector<T> toItems(const QList<DropEntry>& entries) {
        std::vector<T> out;
        for (const DropEntry& e : entries) out.push_back(std::any_cast<const T&>(e.item));
        return out;
    }
    static bool equal(const std::any& a, const std::any& b) {
        if constexpr (std::equality_comparable<T>)
            return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
        else
            return false;
    }
    // The caller's search, answered as entries; parameters, not captures, so
    // they live in the coroutine frame.
    static QCoro::Task<QList<DropEntry>> convert(std::function<QCoro::Task<std::vector<T>>(QString)> onSearch,
                                                 MakeEntry make, QString q) {
        if (!onSearch) co_return QList<DropEntry>{};
        std::vector<T> items = co_await onSearch(q);
        co_return toEntries(make, items);
    }
    static Search searchOf(std::function<QCoro::Task<std::vector<T>>(QString)> onSearch, MakeEntry make) {
        return [onSearch, make](QString q) { return convert(onSearch, make, std::move(q)); };
    }
    // The same list object on every call.
    static Changed changedOf(std::function<void(const std::vector<T>&)> onChanged, std::vector<T>& store) {
        return [onChanged, &store](const QList<DropEntry>& entries) {
            store = toItems(entries);
            if (onChanged) onChanged(store);
        };
    }

    std::vector<T> selection_;
    MakeEntry makeEntry_;
};
