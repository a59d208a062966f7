/*
 * Lets the user pick several items: the field shows the picks as chips, and a tap on it opens a
 * panel of check boxes on the overlay layer. Ticks and chip removals both end in applySelection,
 * which stores the list, redraws the chips, tells the caller and brings the boxes into line. Items
 * are matched by value, not by label. A non-null panel_ means the list is open, and the event
 * filters that move or close the panel are installed and removed together with it.
 */
#include "app/core/widgets/drop_lists/custom_multi_drop_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/drop_lists/overlay_layer.h"
#include "app/core/widgets/drop_lists/removable_chip.h"
#include "app/core/widgets/field_column.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "helper/layout_tests.h"

namespace {
// A dense check-box tile: the whole row ticks, not just the box and label.
class TileCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
}  // namespace

// Letting go outside the field, after dragging off it, is no tap.
void MultiDropField::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit tapped();
}

void MultiDropField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::placeholderText, 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
}

// selected_ is filled from params_, since params has been moved from by then; params_ must
// therefore be declared before it.
CustomMultiDropList::CustomMultiDropList(CustomMultiDropListParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), selected_(params_.selectedItems) {
    setObjectName(QStringLiteral("customMultiDropList"));
    QVBoxLayout* col = fieldColumn(this, params_.label, &label_);
    field_ = new MultiDropField;
    field_->setObjectName(QStringLiteral("multiDropField"));
    field_->setMinimumHeight(48);
    field_->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(field_);
    row->setContentsMargins(12, 8, 12, 8);
    chips_ = new QWidget;
    chips_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    flow_ = new FlowLayout(chips_, 6);
    row->addWidget(chips_, 1);
    row->addWidget(new SvgLabel(QStringLiteral("assets/svg/arrow-down.svg"), {20, 20}, AppColors::placeholderText));
    col->addWidget(field_);
    connect(field_, &MultiDropField::tapped, this, &CustomMultiDropList::toggleOverlay);
    rebuildField();
}

// The panel hangs on the overlay layer and the application holds a filter, so both have to be
// cleared here.
CustomMultiDropList::~CustomMultiDropList() { closeOverlay(); }

// The caller's new selection is compared with the caller's previous one, not with the user's. If
// the caller passes {1, 2} again after the user has added 3, the user's {1, 2, 3} stays.
void CustomMultiDropList::setParams(CustomMultiDropListParams params) {
    const bool newSelection = !sameSelection(params_.selectedItems, params.selectedItems);
    params_ = std::move(params);
    label_->setText(params_.label);
    if (newSelection) selected_ = params_.selectedItems;
    rebuildField();
    if (panel_) {
        // The items may have changed, so an open panel is built anew at its old width.
        const int width = panel_->width();
        closeOverlay();
        insertOverlay(width);
    }
}

// Order does not matter: 1, 2 equals 2, 1. Once the list sizes match, repeats do not count either,
// so 1, 1, 2 equals 1, 2, 2.
bool CustomMultiDropList::sameSelection(const QList<DropItem>& a, const QList<DropItem>& b) {
    if (a.size() != b.size()) return false;
    QSet<int> va;
    QSet<int> vb;
    for (const DropItem& i : a) va.insert(i.value);
    for (const DropItem& i : b) vb.insert(i.value);
    return va.size() == vb.size() && va.contains(vb);
}

bool CustomMultiDropList::isSelected(const DropItem& item) const {
    for (const DropItem& s : selected_)
        if (s.value == item.value) return true;
    return false;
}

// A new pick goes to the end, so the chips stand in the order of picking: with 3, 1 selected,
// ticking 2 gives 3, 1, 2.
void CustomMultiDropList::toggle(const DropItem& item) {
    QList<DropItem> copy = selected_;
    const auto at = std::find_if(copy.begin(), copy.end(), [&](const DropItem& s) { return s.value == item.value; });
    if (at == copy.end())
        copy.append(item);
    else
        copy.erase(at);
    applySelection(copy);
}

// item belongs to the callback of the chip being removed, so it is read to the end before
// applySelection clears the chips.
void CustomMultiDropList::remove(const DropItem& item) {
    QList<DropItem> kept;
    for (const DropItem& s : selected_)
        if (s.value != item.value) kept.append(s);
    applySelection(kept);
}

// selected_ has to be set first, as the later steps read it. onChanged may call setParams and so
// replace the panel, which is why syncChecks comes last and looks the boxes up afresh.
void CustomMultiDropList::applySelection(QList<DropItem> items) {
    selected_ = std::move(items);
    rebuildField();
    if (params_.onChanged) params_.onChanged(selected_);
    syncChecks();
}

void CustomMultiDropList::rebuildField() {
    flow_->clear();
    if (selected_.isEmpty()) {
        flow_->addWidget(styledLabel(params_.hint, TextStyles::medium14SubText()));
        return;
    }
    // The callback holds its own copy of the item, because selected_ is replaced while the
    // callback runs.
    for (const DropItem& item : selected_) flow_->addWidget(new RemovableChip(item.label, [this, item] { remove(item); }));
    // The new chips can change the field's height, which is known only after the layout has run.
    // With panel_ as context, the call is dropped if the panel is deleted first.
    if (panel_) QTimer::singleShot(0, panel_, [this] { placePanel(); });
}

QList<QWidget*> CustomMultiDropList::chipWidgets() const {
    QList<QWidget*> out;
    // With nothing selected the flow holds the hint label, which is no chip; chipCloseButton's
    // cast relies on its being left out.
    if (selected_.isEmpty()) return out;
    for (int i = 0; i < flow_->count(); ++i)
        if (QWidget* w = flow_->itemAt(i)->widget()) out.append(w);
    return out;
}

QToolButton* CustomMultiDropList::chipCloseButton(int index) const {
    const QList<QWidget*> chips = chipWidgets();
    return index < chips.size() ? static_cast<RemovableChip*>(chips[index])->closeButton() : nullptr;
}

QList<QCheckBox*> CustomMultiDropList::checkBoxes() const {
    return panel_ ? panel_->findChildren<QCheckBox*>() : QList<QCheckBox*>{};
}

void CustomMultiDropList::toggleOverlay() {
    if (panel_) {
        closeOverlay();
        return;
    }
    if (field_->isVisible()) {
        insertOverlay(field_->width());
        return;
    }
    // Not laid out yet: after the frame, with whatever width is known then.
    QTimer::singleShot(0, this, [this] {
        // Two taps before the event loop runs queue two calls; the first opens the panel and the
        // second stops here.
        if (panel_) return;
        insertOverlay(field_->isVisible() ? field_->width() : kDefaultPanelWidth);
    });
}

// The panel comes first: eventFilter does no work without it, and placePanel needs it to exist.
void CustomMultiDropList::insertOverlay(int width) {
    if (panel_) return;
    buildOverlay(width);
    qApp->installEventFilter(this);
    watchAncestors(true);
    placePanel();
}

void CustomMultiDropList::buildOverlay(int width) {
    panel_ = new QFrame(overlayLayerFor(this));
    panel_->setObjectName(QStringLiteral("multiDropPanel"));
    panel_->setStyleSheet(QStringLiteral("QFrame#multiDropPanel { background: white; border: 1px solid %1;"
                                         " border-radius: 8px; }")
                              .arg(cssColor(AppColors::borders)));
    panel_->setFixedWidth(width);
    auto* outer = new QVBoxLayout(panel_);
    // One pixel on each side keeps the content off the panel's border.
    outer->setContentsMargins(1, 1, 1, 1);
    if (params_.items.isEmpty()) {
        QLabel* none = styledLabel(t.main.noItemsFound, TextStyles::medium14SubText());
        none->setObjectName(QStringLiteral("multiDropNoItems"));
        none->setContentsMargins(12, 12, 12, 12);
        outer->addWidget(none);
    } else {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("multiDropRows"));
        list->setStyleSheet(QStringLiteral("QWidget#multiDropRows { background: white; }"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (int i = 0; i < params_.items.size(); ++i) {
            const DropItem item = params_.items[i];
            if (i > 0) {
                auto* line = new QFrame;
                line->setFixedHeight(1);
                line->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(AppColors::borders)));
                rows->addWidget(line);
            }
            auto* box = new TileCheckBox(item.label);
            box->setFont(TextStyles::medium14Primary().font);
            box->setContentsMargins(12, 8, 12, 8);
            box->setMinimumHeight(40);
            box->setChecked(isSelected(item));
            // syncChecks finds the item of a box through this property.
            box->setProperty("value", item.value);
            // Connected only after setChecked, or the initial tick would call toggle and take the
            // item out again.
            connect(box, &QCheckBox::toggled, this, [this, item] { toggle(item); });
            rows->addWidget(box);
        }
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(list);
        // The 2 stands for the panel's top and bottom margins. Three rows of 40 with two lines
        // between them need 122, which makes a panel of 124 if that is under the limit; longer
        // lists scroll.
        scroll->setFixedHeight(std::min(kMaxPanelHeight - 2, list->sizeHint().height()));
        outer->addWidget(scroll);
    }
    panel_->setFixedHeight(std::min(kMaxPanelHeight, panel_->sizeHint().height()));
}

void CustomMultiDropList::syncChecks() {
    for (QCheckBox* box : checkBoxes()) {
        // Unblocked, setChecked would emit toggled, and toggle() would undo the change that is
        // being shown.
        const QSignalBlocker block(box);
        box->setChecked(isSelected(DropItem{QString(), box->property("value").toInt()}));
    }
}

// Puts the panel kPanelGap below the field, in the coordinates of the panel's parent, which mapTo
// requires to be an ancestor of the field. While the field is hidden the panel is only hidden, not
// closed, so a later Show event brings it back.
void CustomMultiDropList::placePanel() {
    if (!panel_) return;
    if (!field_->isVisible()) {
        panel_->hide();
        return;
    }
    panel_->move(field_->mapTo(panel_->parentWidget(), QPoint(0, field_->height() + kPanelGap)));
    panel_->show();
    panel_->raise();
}

// Deleting the panel is what marks the list as closed: panel_ must read null afterwards, or the
// insertOverlay that follows in setParams would return at once. It also drops the pending
// placePanel calls.
void CustomMultiDropList::closeOverlay() {
    if (!panel_) return;
    qApp->removeEventFilter(this);
    watchAncestors(false);
    delete panel_;
}

// A moved parent shifts the field without the field getting a Move event, so the whole chain up to
// the window is watched. Old filters go first; the guarded pointers skip widgets destroyed
// meanwhile.
void CustomMultiDropList::watchAncestors(bool on) {
    for (const QPointer<QWidget>& w : watched_)
        if (w) w->removeEventFilter(this);
    watched_.clear();
    if (!on) return;
    for (QWidget* w = field_; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.append(w);
    }
}

bool CustomMultiDropList::eventFilter(QObject* watched, QEvent* event) {
    if (!panel_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Outside the panel and the field: close, and let the press through.
        // Judged by position: a press a child ignores travels up to parents.
        if (watched->isWidgetType()) {
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            const auto hits = [at](const QWidget* w) { return w->rect().contains(w->mapFromGlobal(at)); };
            // A press on the field is left alone because its release toggles the panel; closing it
            // here would make that release open it again.
            if (!hits(panel_) && !hits(field_)) closeOverlay();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // Waits one turn of the event loop so that the surrounding layout has settled before the
        // position is taken.
        if (watched != panel_ && watched_.contains(qobject_cast<QWidget*>(watched)))
            QTimer::singleShot(0, panel_, [this] { placePanel(); });
        break;
    default:
        break;
    }
    // The base class returns false, so no event is swallowed, not even the press that closed the
    // panel.
    return QWidget::eventFilter(watched, event);
}
