/*
 * Places items in rows, starting a new row when the next item would not fit. One routine,
 * doLayout, serves both as a dry run that only measures the height and as the pass that moves the
 * items, so the measured and the real rows agree. The layout owns its QLayoutItem objects, while
 * the widgets in them belong to the parent widget.
 */
#include "app/core/widgets/drop_lists/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

void FlowLayout::clear() {
    // Later: the tap that asked for this may still be running in an item.
    while (QLayoutItem* item = takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden now, since the widget stays alive until the event loop deletes it.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // With width 100, spacing 8 and items 40 wide, the second ends at 88 and stays, the third
        // would end at 136 and wraps. The first item of a row never wraps, so one wider than the
        // area cannot leave an empty row.
        if (x + hint.width() > area.right() + 1 && lineHeight > 0) {
            x = area.x();
            y += lineHeight + spacing_;
            lineHeight = 0;
        }
        if (!testOnly) {
            const int left = rtl ? area.x() + area.right() + 1 - (x - area.x()) - hint.width() : x;
            item->setGeometry(QRect(QPoint(left, y), hint));
        }
        x += hint.width() + spacing_;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}
