/*
 * Provides the building blocks of the product form: an inherited compact flag, an equal-column
 * grid, cards, a switch row and a round icon button. The parts take ready-made widgets or
 * callbacks, arrange them in their constructors and keep no product data. The compact flag is
 * found by walking up the parent chain, whereas the grid is told its mode directly.
 */
#include "app/presentation/products/widgets/product_form_widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"

ProductFormLayoutScope::ProductFormLayoutScope(bool compact, QWidget* child, QWidget* parent)
    : QWidget(parent), compact_(compact) {
    setObjectName(QStringLiteral("productFormLayoutScope"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) layout->addWidget(child);
}

// The walk starts at the widget itself, so a scope answers with its own flag, and with nested
// scopes the innermost wins. A widget not yet placed under its scope gets the default of true, so
// ask only after it has been parented.
bool ProductFormLayoutScope::isCompactOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* scope = qobject_cast<const ProductFormLayoutScope*>(w)) return scope->compact();
    }
    return true;
}

// Compact mode or a request of 1 or less gives one column, and larger requests are capped: 3 stays
// 3, while 6 becomes 4. The children must not be null, as the grid branch reads their size
// policies.
ProductFormGrid::ProductFormGrid(QList<QWidget*> children, int columns, bool compact,
                                 QWidget* parent)
    : QWidget(parent), columns_(compact || columns <= 1 ? 1 : std::clamp(columns, 1, 4)) {
    if (columns_ == 1) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(kGap);
        for (QWidget* child : children) layout->addWidget(child);
        // A plain column leaves the children's size policies untouched.
        return;
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kGap);
    grid->setVerticalSpacing(kGap);
    for (int c = 0; c < columns_; ++c) grid->setColumnStretch(c, 1);
    // Fills row by row: with 3 columns, the fifth child has index 4 and lands in row 1, column 1,
    // counted from zero.
    for (int i = 0; i < children.size(); ++i) {
        // Equal shares whatever a child would like.
        QSizePolicy policy = children[i]->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        children[i]->setSizePolicy(policy);
        grid->addWidget(children[i], i / columns_, i % columns_, Qt::AlignTop);
    }
}

// The stretch on the title pushes the optional button to the far end; button and content may both
// be null and are then left out.
ProductFormSectionCard::ProductFormSectionCard(const QString& title, QWidget* content,
                                               QWidget* button, QWidget* parent)
    : QFrame(parent) {
    paintCard(this, QStringLiteral("productFormSectionCard"), AppColors::white, AppColors::borders);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    auto* head = new QHBoxLayout;
    title_ = styledLabel(title, TextStyles::semiBold16PrimaryDark());
    alignToStart(title_);
    head->addWidget(title_, 1);
    if (button) head->addWidget(button, 0, Qt::AlignVCenter);
    layout->addLayout(head);
    if (content) layout->addWidget(content);
}

// The tile passes the starting value and the callback to the switch and keeps no copy of the
// value, so the switch holds the state.
ProductFormSwitchTile::ProductFormSwitchTile(const QString& label, bool value,
                                             std::function<void(bool)> onChanged, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("productFormSwitchTile"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    label_ = styledLabel(label, TextStyles::medium14MainText());
    label_->setWordWrap(true);
    alignToStart(label_);
    switch_ = new SwitchButton(SwitchButtonParams{value, std::move(onChanged)});
    layout->addWidget(label_, 1);
    layout->addWidget(switch_, 0, Qt::AlignVCenter);
}

ProductFormBodyCard::ProductFormBodyCard(QList<QWidget*> sections, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("productFormBodyCard"));
    // The selector names this object, so the background and rounded corners don't spread to the
    // sections inside.
    setStyleSheet(QStringLiteral("#productFormBodyCard{background:%1;border-radius:16px;}")
                      .arg(cssColor(AppColors::white)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    for (QWidget* section : sections) layout->addWidget(section);
}

// A corner radius of 20 on a 40 by 40 frame makes the circle. The danger flag changes the fill,
// and one tone serves both border and icon.
CircleActionButton::CircleActionButton(const QString& icon, const QString& tooltip,
                                       std::function<void()> onTap, bool danger, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("circleActionButton"));
    setFixedSize(40, 40);
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    const QColor tone = danger ? AppColors::danger : AppColors::primary;
    setStyleSheet(QStringLiteral("#circleActionButton{background:%1;border:1px solid %2;"
                                 "border-radius:20px;}")
                      .arg(cssColor(danger ? AppColors::dangerLight : AppColors::primaryLight),
                           cssColor(tone)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* glyph = new SvgLabel(icon, {18, 18}, tone);
    layout->addWidget(glyph, 0, Qt::AlignCenter);
}

// Public, so code can trigger the same action as a tap; without a callback it does nothing.
void CircleActionButton::click() {
    if (onTap_) onTap_();
}

void CircleActionButton::mouseReleaseEvent(QMouseEvent* e) {
    // Qt sends the release to the widget that was pressed even if the pointer has left it. Testing
    // the position lets a user cancel by dragging away: a release at (45, 10) lies outside the 40
    // by 40 area.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) click();
}
