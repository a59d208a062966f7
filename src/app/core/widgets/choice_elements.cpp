#include "app/core/widgets/choice_elements.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "helper/layout_tests.h"

// ---- CustomDropList ----

CustomDropList::CustomDropList(CustomDropListParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("customDropList"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    if (params_.label) {
        label_ = new PlainLabel(*params_.label);
        label_->setObjectName(QStringLiteral("dropListLabel"));
        alignToStart(label_);
        col->addWidget(label_);
    }
    outline_ = new FieldOutline;
    outline_->setFixedHeight(48);
    auto* box = new QHBoxLayout(outline_);
    box->setContentsMargins(2, 2, 2, 2);
    combo_ = new QComboBox;
    combo_->setObjectName(QStringLiteral("dropListCombo"));
    // The styled delegate draws the entries by the style sheet's item rules.
    combo_->setItemDelegate(new QStyledItemDelegate(combo_));
    combo_->setFocusPolicy(Qt::StrongFocus);
    combo_->installEventFilter(this);
    box->addWidget(combo_);
    col->addWidget(outline_);
    arrow_ = new SvgLabel(QStringLiteral("assets/svg/arrow-down.svg"), {20, 20}, AppColors::placeholderText,
                          outline_);
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        const int v = combo_->itemData(index).toInt();
        std::optional<DropItem> picked;
        for (const DropItem& item : params_.items)
            if (item.value == v) {
                picked = item;
                break;
            }
        // A copy runs: a screen that redraws while it runs gives new
        // parameters, which would free the one running.
        const auto onChanged = params_.onChanged;
        if (onChanged) onChanged(picked);
    });
    fill();
    showValue(params_.selectedValue);
    onLayoutAnswerChanged(this, [this] { restyle(); });
    restyle();
    retranslate();
}

void CustomDropList::setParams(CustomDropListParams params) {
    const bool newValue = params.selectedValue != params_.selectedValue;
    const bool newItems = !(params.items == params_.items);
    params_ = std::move(params);
    if (newItems) fill();
    if (newValue || newItems) showValue(params_.selectedValue);
    restyle();
    retranslate();
}

void CustomDropList::fill() {
    const QSignalBlocker block(combo_);
    combo_->clear();
    // An entry too wide for the list is cut there; its whole text is its tooltip.
    for (const DropItem& item : params_.items) {
        combo_->addItem(item.label, item.value);
        combo_->setItemData(combo_->count() - 1, item.label, Qt::ToolTipRole);
    }
}

void CustomDropList::showValue(std::optional<int> value) {
    const QSignalBlocker block(combo_);
    combo_->setCurrentIndex(value ? combo_->findData(*value) : -1);
}

void CustomDropList::pick(int index) {
    combo_->setCurrentIndex(index);
    emit combo_->activated(index);
}

void CustomDropList::restyle() {
    const QColor line = params_.accentColor.value_or(AppColors::placeholderText);
    setProperty("accent", params_.accentColor ? QVariant(*params_.accentColor) : QVariant());
    outline_->setIdleSide(BorderSide{line, 1.5});
    arrow_->setTint(line);
    if (label_) styleLabel(label_, isMobileView() ? TextStyles::medium14Primary() : TextStyles::semiBold16Primary());
    const TextStyle entry = TextStyles::medium14MainText();
    const QColor text = params_.accentColor.value_or(entry.color);
    const QColor hint = params_.accentColor.value_or(TextStyles::medium14SubText().color);
    combo_->setFont(entry.font);
    // No colour rule for the field: the palette carries the text and the
    // hint colours. The opened list is framed, and its highlighted entry
    // (under the pointer or the keys) is dark text on a light tint: the
    // theme's highlight is the dark brand colour, under which the entries'
    // own dark text would vanish. It opens under the field as a list of at
    // most `maxVisibleItems` entries with a scroll bar: the style's own popup
    // grows to the screen's height and scrolls only by hovering arrows that
    // the rules here do not draw, so entries past the window were out of
    // reach.
    combo_->setStyleSheet(
        QStringLiteral("QComboBox { combobox-popup: 0; border: none; background: transparent;"
                       " padding: 0 32px 0 12px; }"
                       "QComboBox::drop-down { border: none; width: 0px; }"
                       "QComboBox::down-arrow { image: none; }"
                       "QComboBox QAbstractItemView { background: %2; color: %1; border: 1px solid %3;"
                       " border-radius: 4px; padding: 4px 0; outline: 0;"
                       " selection-background-color: %4; selection-color: %5; }"
                       "QComboBox QAbstractItemView::item { min-height: 36px; color: %1; }"
                       "QComboBox QAbstractItemView::item:hover,"
                       " QComboBox QAbstractItemView::item:selected { background: %4; color: %5; }")
            .arg(cssColor(text), cssColor(AppColors::white), cssColor(AppColors::placeholderText),
                 cssColor(AppColors::primaryLight), cssColor(AppColors::primary)));
    // The list took the style's popup rule when it was made: no scroll bar.
    combo_->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette pal = combo_->palette();
    pal.setColor(QPalette::PlaceholderText, hint);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::ButtonText, text);
    combo_->setPalette(pal);
}

void CustomDropList::retranslate() { combo_->setPlaceholderText(params_.hint.value_or(t.main.select)); }

void CustomDropList::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(e);
}

void CustomDropList::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int x = layoutDirection() == Qt::RightToLeft ? 12 : outline_->width() - 32;
    arrow_->move(x, (outline_->height() - arrow_->height()) / 2);
    arrow_->raise();
}

namespace {

// Hands a wheel turned over a widget to the widgets beneath it, as Qt does
// with a wheel no widget takes (Qt itself only passes on the system's own
// events), until one takes it: the scroll area around a form scrolls.
void passWheelOn(QWidget* from, QWheelEvent* e) {
    for (QWidget* w = from->parentWidget(); w; w = w->parentWidget()) {
        QWheelEvent passed(w->mapFromGlobal(e->globalPosition()), e->globalPosition(), e->pixelDelta(),
                           e->angleDelta(), e->buttons(), e->modifiers(), e->phase(), e->inverted(),
                           e->source(), e->pointingDevice());
        passed.setAccepted(true);
        if (QCoreApplication::sendEvent(w, &passed) && passed.isAccepted()) return;
        if (w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation)) return;
    }
}

}  // namespace

bool CustomDropList::eventFilter(QObject* watched, QEvent* event) {
    // A closed list changes only through its open list or the keys: a wheel
    // turned to scroll a long form would otherwise pick another entry
    // unseen, and the form would save it.
    if (watched == combo_ && event->type() == QEvent::Wheel && !combo_->view()->isVisible()) {
        passWheelOn(combo_, static_cast<QWheelEvent*>(event));
        return true;
    }
    if (watched == combo_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        outline_->setState(combo_->hasFocus() ? FieldOutline::State::focused : FieldOutline::State::idle);
    if (watched == combo_ && event->type() == QEvent::LayoutDirectionChange) {
        QResizeEvent re(size(), size());
        resizeEvent(&re);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- CustomRadioButtons ----

CustomRadioButtons::CustomRadioButtons(CustomRadioButtonsParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("customRadioButtons"));
    group_->setExclusive(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < params_.options.size(); ++i) {
        auto* cell = new QWidget;
        auto* cellRow = new QHBoxLayout(cell);
        cellRow->setContentsMargins(0, 0, 0, 0);
        cellRow->setSpacing(4);
        auto* radio = new QRadioButton;
        QPalette pal = radio->palette();
        pal.setColor(QPalette::Text, AppColors::secondaryDark);
        pal.setColor(QPalette::Highlight, AppColors::secondaryDark);
        radio->setPalette(pal);
        group_->addButton(radio, i);
        buttons_.append(radio);
        auto* text = styledLabel(params_.options[i], TextStyles::medium16Primary());
        text->setWordWrap(true);
        alignToStart(text);
        auto* well = new CustomInkWell([this, i] { pick(i); }, text);
        cellRow->addWidget(radio);
        cellRow->addWidget(well, 1);
        row->addWidget(cell, 1);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { pick(id); });
    selected_ = params_.initialIndex;
    if (auto* b = button(selected_)) b->setChecked(true);
}

void CustomRadioButtons::setParams(CustomRadioButtonsParams params) {
    const bool changed = params.initialIndex != params_.initialIndex;
    params_.onChanged = std::move(params.onChanged);
    params_.initialIndex = params.initialIndex;
    if (!changed) return;
    selected_ = params_.initialIndex;
    if (auto* b = button(selected_)) b->setChecked(true);
}

void CustomRadioButtons::pick(int i) {
    selected_ = i;
    if (auto* b = button(i)) b->setChecked(true);
    // A copy, as the drop list's.
    const auto onChanged = params_.onChanged;
    if (onChanged) onChanged(i);
}

// ---- SwitchButton ----

SwitchButton::SwitchButton(SwitchButtonParams params, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("switchButton"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    params_.value = !params.value;  // forces the first take
    setParams(std::move(params));
    connect(this, &QAbstractButton::clicked, this, [this](bool on) {
        // A copy, as the drop list's.
        const auto onChanged = params_.onChanged;
        if (onChanged) onChanged(on);
    });
}

void SwitchButton::setParams(SwitchButtonParams params) {
    const bool changed = params.value != params_.value;
    params_ = std::move(params);
    if (changed) setChecked(params_.value);
    setEnabled(static_cast<bool>(params_.onChanged));
    update();
}

QColor SwitchButton::trackColor() const { return isChecked() ? AppColors::secondaryMain : AppColors::placeholderText; }
QColor SwitchButton::thumbColor() const { return isChecked() ? AppColors::white : AppColors::primary; }

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor());
    const QRectF track(0, 4, width(), height() - 8);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double d = isChecked() ? 20 : 16;
    const bool onSide = isChecked() != (layoutDirection() == Qt::RightToLeft);
    const double cx = onSide ? width() - track.height() / 2 : track.height() / 2;
    p.setBrush(thumbColor());
    p.drawEllipse(QPointF(cx, height() / 2.0), d / 2, d / 2);
}
