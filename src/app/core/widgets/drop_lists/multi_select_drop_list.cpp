/*
 * Runs a type-ahead field whose picks become either the field's text (single choice) or removable
 * chips. A keystroke restarts a timer; when it runs out, a coroutine searches, and its answer
 * fills a floating list unless a newer search has started. A pick by click or Enter goes through
 * the limit check into selection_, then the chips are rebuilt and the caller is told. The free
 * functions hold the behaviour of the list and the line without knowing the selection, and reach
 * the field through hooks. Rows of the list match suggestions_ by index, so both must be filled
 * together.
 */
#include "app/core/widgets/drop_lists/multi_select_drop_list.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QScrollBar>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/drop_lists/overlay_layer.h"
#include "app/core/widgets/drop_lists/removable_chip.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "helper/async.h"
#include "helper/logging.h"

MultiSelectDropListCore::MultiSelectDropListCore(Params params, Search search, Equal equal, Changed changed,
                                                 QWidget* parent)
    : QWidget(parent),
      params_(std::move(params)),
      search_(std::move(search)),
      equal_(std::move(equal)),
      changed_(std::move(changed)) {
    setObjectName(QStringLiteral("customMultiSelectDropList"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    label_ = styledLabel(params_.label, TextStyles::semiBold16Primary());
    col->addWidget(label_);

    outline_ = new FieldOutline;
    outline_->setFixedHeight(48);
    outline_->setIdleSide(BorderSide{AppColors::placeholderText, 1.5});
    auto* row = new QHBoxLayout(outline_);
    row->setContentsMargins(12, 2, 12, 2);
    line_ = new QLineEdit;
    line_->setObjectName(QStringLiteral("multiSelectField"));
    line_->setFrame(false);
    line_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    line_->setFont(TextStyles::medium14MainText().font);
    line_->installEventFilter(this);
    row->addWidget(line_, 1);
    auto* arrow = new SvgLabel(QStringLiteral("assets/svg/arrow-down.svg"), {20, 20}, AppColors::placeholderText);
    row->addWidget(arrow);
    col->addWidget(outline_);

    chips_ = new QWidget;
    chips_->setObjectName(QStringLiteral("multiSelectChips"));
    flow_ = new FlowLayout(chips_, 8);
    chips_->hide();
    col->addWidget(chips_);

    // Each edit restarts the timer: keys at 0, 100 and 200 ms give one search at 500 ms.
    debounce_.setSingleShot(true);
    debounce_.setInterval(kDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, &MultiSelectDropListCore::startSearch);
    // Typed text only searches; the selection changes on a pick alone.
    connect(line_, &QLineEdit::textEdited, this, [this] { debounce_.start(); });
    retranslate();
}

// The box hangs on the overlay layer, not on this widget, so it must be deleted here; box_ is a
// QPointer and is null if the layer went first.
MultiSelectDropListCore::~MultiSelectDropListCore() {
    qApp->removeEventFilter(this);
    delete box_;
}

// Keys decide as soon as either side has one, so an entry with a key never equals one without.
// When both lack a key the caller's comparison decides; with no comparison they count as
// different.
bool MultiSelectDropListCore::sameIdentity(const DropEntry& a, const DropEntry& b) const {
    if (a.key.isValid() || b.key.isValid()) return a.key.isValid() && b.key.isValid() && a.key == b.key;
    return equal_ && equal_(a.item, b.item);
}

bool MultiSelectDropListCore::contains(const DropEntry& entry) const {
    for (const DropEntry& s : selection_)
        if (sameIdentity(s, entry)) return true;
    return false;
}

// Compares as sets, after a size check on the raw lists: 1, 2, 2 equals 2, 1, 1, but 1, 1 differs
// from 1. A missing list equals nothing, not even another missing one.
bool MultiSelectDropListCore::listsEqualByKey(const std::optional<QList<DropEntry>>& a,
                                              const std::optional<QList<DropEntry>>& b) const {
    if (!a || !b || a->size() != b->size()) return false;
    const auto has = [this](const QList<DropEntry>& list, const DropEntry& e) {
        for (const DropEntry& x : list)
            if (sameIdentity(x, e)) return true;
        return false;
    };
    const auto distinct = [&](const QList<DropEntry>& list) {
        QList<DropEntry> out;
        for (const DropEntry& e : list)
            if (!has(out, e)) out.append(e);
        return out;
    };
    const QList<DropEntry> sa = distinct(*a);
    const QList<DropEntry> sb = distinct(*b);
    if (sa.size() != sb.size()) return false;
    for (const DropEntry& e : sb)
        if (!has(sa, e)) return false;
    return true;
}

void MultiSelectDropListCore::setInitialSelection(std::optional<QList<DropEntry>> items) {
    if (!started_) {
        started_ = true;
        lastInitial_ = items;
        if (items) selection_ = *items;
        syncControllerText();
        rebuildChips();
        return;
    }
    // Compared with the caller's previous list, not with the current selection, so a rebuild with
    // the same list keeps the user's picks. A missing list leaves the selection alone but is
    // remembered, so the next list given is applied even if it repeats an earlier one.
    const bool same = listsEqualByKey(lastInitial_, items);
    lastInitial_ = items;
    if (same || !items) return;
    // After the current frame, and only while this element lives.
    QTimer::singleShot(0, this, [this, list = *items] {
        selection_ = list;
        syncControllerText();
        rebuildChips();
    });
}

void MultiSelectDropListCore::startSearch() {
    ++searchesStarted_;
    // The coroutine gets a QPointer and its own copies of the search and the text, as it may
    // outlive this widget. The new generation number makes answers to earlier searches stale.
    detach(runSearch(this, search_, line_->text(), ++generation_), QStringLiteral("CustomMultiSelectDropList"));
}

QCoro::Task<> MultiSelectDropListCore::runSearch(QPointer<MultiSelectDropListCore> self, Search search, QString q,
                                                 int generation) {
    // Stays empty when the search throws, so a failure shows the same box as no match.
    QList<DropEntry> result;
    try {
        result = co_await search(q);
    } catch (const std::exception& e) {
        qCWarning(logFor(QStringLiteral("CustomMultiSelectDropList"))) << "search failed:" << e.what();
    } catch (...) {
        qCWarning(logFor(QStringLiteral("CustomMultiSelectDropList"))) << "search failed";
    }
    // A newer search owns the box.
    if (!self || generation != self->generation_) co_return;
    // With several choices the picked entries are left out; with a single choice the current one
    // stays in the list.
    if (!self->isSingleSelect()) {
        QList<DropEntry> open;
        for (const DropEntry& e : result)
            if (!self->contains(e)) open.append(e);
        result = open;
    }
    self->showSuggestions(std::move(result));
}

QStringList MultiSelectDropListCore::suggestionLabels() const {
    QStringList out;
    if (!box_ || !box_->isVisible()) return out;
    for (int i = 0; i < box_->count(); ++i) {
        const QVariant full = box_->item(i)->data(kSuggestionFullTextRole);
        out.append(full.isValid() ? full.toString() : box_->item(i)->text());
    }
    return out;
}

QListWidget* makeSuggestionsBox(QWidget* anchor, const QString& objectName) {
    auto* box = new QListWidget(overlayLayerFor(anchor));
    box->setObjectName(objectName);
    // The line keeps the keyboard focus while rows are clicked.
    box->setFocusPolicy(Qt::NoFocus);
    box->setFont(TextStyles::medium14MainText().font);
    box->setStyleSheet(QStringLiteral("QListWidget { background: white; border: 1px solid %1;"
                                      " border-radius: 8px; } QListWidget::item { padding: %2px; }")
                           .arg(cssColor(AppColors::placeholderText))
                           .arg(kSuggestionPadding));
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return box;
}

void showSuggestionsBox(QListWidget* box, const QStringList& labels, QWidget* outline, int maxHeight) {
    // Also drops the marked row, so Enter picks nothing until Up or Down marks one.
    box->clear();
    // An entry wider than the box is cut in its middle, so that both its
    // start (a name) and its end (a phone after it) stay in sight; the whole
    // text is its tooltip and its data.
    const QFontMetrics metrics(box->font());
    // Room for the scroll bar is set aside even when none shows. A 300 pixel outline with a 1
    // pixel frame and a 16 pixel bar leaves 300 - 2 - 16 - 16 = 266.
    const int room = std::max(0, outline->width() - 2 * box->frameWidth() - 2 * kSuggestionPadding -
                                     box->verticalScrollBar()->sizeHint().width());
    for (const QString& label : labels) {
        auto* item = new QListWidgetItem(metrics.elidedText(label, Qt::ElideMiddle, room));
        item->setData(kSuggestionFullTextRole, label);
        item->setToolTip(label);
        box->addItem(item);
    }
    if (labels.isEmpty()) {
        auto* none = new QListWidgetItem(t.main.noItemsFound);
        none->setFlags(Qt::NoItemFlags);
        box->addItem(none);
    }
    placeSuggestionsBox(box, outline, maxHeight);
    box->show();
    box->raise();
}

// The box's parent must be an ancestor of the outline, as mapTo requires. Three rows of 30 with a
// 1 pixel frame give 90 + 2 + 4 = 96 pixels; ten give 306, cut to a maxHeight of 200, and the list
// scrolls.
void placeSuggestionsBox(QListWidget* box, QWidget* outline, int maxHeight) {
    QWidget* layer = box->parentWidget();
    const QPoint at = outline->mapTo(layer, QPoint(0, outline->height() + 4));
    int rows = 0;
    for (int i = 0; i < box->count(); ++i) rows += box->sizeHintForRow(i);
    const int height = std::min(maxHeight, rows + 2 * box->frameWidth() + 4);
    box->setGeometry(at.x(), at.y(), outline->width(), height);
}

namespace {

// Global coordinates are used because the press may arrive on a widget whose local position says
// nothing about the box.
bool isPressBesideSuggestions(QEvent* event, const QListWidget* box, const QWidget* outline) {
    if (event->type() != QEvent::MouseButtonPress || !box || !box->isVisible()) return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    const auto hits = [at](const QWidget* w) { return w->rect().contains(w->mapFromGlobal(at)); };
    return !hits(box) && !hits(outline);
}

bool moveSuggestionMark(QListWidget* box, int key, int rows) {
    if (key != Qt::Key_Down && key != Qt::Key_Up) return false;
    const int step = key == Qt::Key_Down ? 1 : -1;
    // An unmarked box has row -1, so Down gives 0 and Up gives -2, clamped to 0. With no rows the
    // upper bound is held at 0, since std::clamp needs it not below the lower one.
    box->setCurrentRow(std::clamp(box->currentRow() + step, 0, std::max(0, rows - 1)));
    return true;
}

}  // namespace

bool filterSuggestionLineEvent(const QObject* watched, QEvent* event, const QObject* line,
                               QListWidget* box, FieldOutline* outline, int rows,
                               const SuggestionLineHooks& hooks) {
    // An application filter sees the same press on its QWindow too, so only the widget's event
    // counts. The press is not taken here and still does its work beneath.
    if (watched->isWidgetType() && isPressBesideSuggestions(event, box, outline)) hooks.hideBox();
    if (watched != line) return false;
    const bool open = box && box->isVisible();
    switch (event->type()) {
        case QEvent::FocusIn: outline->setState(FieldOutline::State::focused); break;
        case QEvent::FocusOut:
            outline->setState(FieldOutline::State::idle);
            // A click elsewhere is judged by the press check above, which can tell the box from
            // the rest of the page.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) hooks.hideBox();
            break;
        case QEvent::MouseButtonPress:
            if (hooks.press) hooks.press(open);
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape && open) {
                hooks.hideBox();
                return true;
            }
            if (open && moveSuggestionMark(box, key, rows)) return true;
            if (key == Qt::Key_Return || key == Qt::Key_Enter) return hooks.enter(open);
            break;
        }
        default: break;
    }
    return false;
}

void MultiSelectDropListCore::showSuggestions(QList<DropEntry> entries) {
    suggestions_ = std::move(entries);
    if (!box_) {
        box_ = makeSuggestionsBox(this, QStringLiteral("multiSelectSuggestions"));
        connect(box_, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { pickSuggestion(box_->row(item)); });
    }
    QStringList labels;
    for (const DropEntry& e : suggestions_) labels.append(e.label);
    showSuggestionsBox(box_, labels, outline_, kMaxBoxHeight);
    // The application-wide filter goes on here and off in hideBox, since a press beside the box
    // lands on widgets this field does not otherwise watch.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

void MultiSelectDropListCore::placeBox() {
    if (box_) placeSuggestionsBox(box_, outline_, kMaxBoxHeight);
}

void MultiSelectDropListCore::hideBox() {
    qApp->removeEventFilter(this);
    if (box_) box_->hide();
}

void MultiSelectDropListCore::pickSuggestion(int row) {
    // Also stops the row that says nothing was found: it is row 0 while suggestions_ is empty.
    if (row < 0 || row >= suggestions_.size()) return;
    const DropEntry entry = suggestions_[row];
    hideBox();
    pick(entry);
}

void MultiSelectDropListCore::pick(const DropEntry& entry) {
    const auto max = params_.maxSelection;
    // A limit of 1 passes because addItem replaces the choice. With a limit of 3, the third pick
    // is added (2 < 3) and a fourth only shows the warning and clears the typed text.
    if (!max || *max == 1 || selection_.size() < *max) {
        addItem(entry);
        return;
    }
    setWarningMassage(t.maxSelectionReached(*max));
    line_->clear();
}

void MultiSelectDropListCore::addItem(const DropEntry& entry) {
    if (contains(entry)) return;
    if (isSingleSelect()) selection_.clear();
    selection_.append(entry);
    rebuildChips();
    notify();
    // setText and clear do not emit textEdited, so neither starts a search.
    if (isSingleSelect())
        line_->setText(entry.label);
    else
        line_->clear();
}

// Called from the lambda given to a chip, which also holds entry. FlowLayout::clear defers the
// deletion of the chips, so the reference stays valid through rebuildChips and notify.
void MultiSelectDropListCore::removeItem(const DropEntry& entry) {
    QList<DropEntry> kept;
    for (const DropEntry& s : selection_)
        if (!sameIdentity(s, entry)) kept.append(s);
    selection_ = kept;
    rebuildChips();
    notify();
}

void MultiSelectDropListCore::notify() {
    if (changed_) changed_(selection_);
}

void MultiSelectDropListCore::syncControllerText() {
    if (!isSingleSelect()) return;
    if (selection_.isEmpty())
        line_->clear();
    else
        line_->setText(selection_.first().label);
}

QList<QWidget*> MultiSelectDropListCore::chipWidgets() const {
    QList<QWidget*> out;
    for (int i = 0; i < flow_->count(); ++i)
        if (QWidget* w = flow_->itemAt(i)->widget()) out.append(w);
    return out;
}

// The cast holds because rebuildChips puts only RemovableChip widgets into flow_. The index
// follows the order of the selection and must not be negative.
QToolButton* MultiSelectDropListCore::chipCloseButton(int index) const {
    const QList<QWidget*> chips = chipWidgets();
    return index < chips.size() ? static_cast<RemovableChip*>(chips[index])->closeButton() : nullptr;
}

void MultiSelectDropListCore::rebuildChips() {
    flow_->clear();
    const bool show = !isSingleSelect() && !selection_.isEmpty();
    chips_->setVisible(show);
    if (!show) return;
    // Each lambda keeps its own copy of the entry, so removal goes by identity and not by a
    // position that shifts.
    for (const DropEntry& entry : selection_)
        flow_->addWidget(new RemovableChip(entry.label, [this, entry] { removeItem(entry); }));
    chips_->updateGeometry();
}

void MultiSelectDropListCore::retranslate() {
    line_->setPlaceholderText(params_.hint.value_or(t.main.select));
    for (QWidget* chip : chipWidgets()) static_cast<RemovableChip*>(chip)->closeButton()->setToolTip(t.removeThisItem);
}

void MultiSelectDropListCore::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(e);
}

// The box is not a child of this widget, so it would stay on screen when the field hides.
void MultiSelectDropListCore::hideEvent(QHideEvent* e) {
    hideBox();
    QWidget::hideEvent(e);
}

bool MultiSelectDropListCore::eventFilter(QObject* watched, QEvent* event) {
    // Enter is taken only with a marked row in an open box; otherwise it passes on. A press on the
    // line with the box closed starts the timer, so the list for the present text opens without
    // typing.
    const SuggestionLineHooks hooks{[this] { hideBox(); },
                                    [this](bool open) {
                                        if (!open || box_->currentRow() < 0) return false;
                                        pickSuggestion(box_->currentRow());
                                        return true;
                                    },
                                    [this](bool open) {
                                        if (!open) debounce_.start();
                                    }};
    return filterSuggestionLineEvent(watched, event, line_, box_, outline_,
                                     int(suggestions_.size()), hooks) ||
           QWidget::eventFilter(watched, event);
}
