/*
 * Draws a button from one parameter struct and keeps its size in step with its label. Most changes
 * store a parameter and call rebuild(), which reapplies colours, icons, visibility and size
 * policy; a new label text alone takes a shorter path. Width decides how the label wraps, the
 * wrapped label decides the height, and updateGeometry passes that on to the surrounding layout.
 * Mouse and keyboard both end in tap(). The outlined, secondary and text buttons differ just in
 * how they translate their parameters before construction.
 */
#include "app/core/widgets/buttons/primary_button.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <algorithm>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/svg_icon.h"

PrimaryButton::PrimaryButton(PrimaryButtonParams params, QWidget* parent)
    : QPushButton(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("primaryButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    row->addStretch(1);
    leading_ = new SvgLabel(QString(), {20, 20});
    label_ = new PlainLabel;
    label_->setObjectName(QStringLiteral("primaryButtonLabel"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    // Clicks on the label pass through to the button beneath it; the spinner gets the same
    // treatment.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    trailing_ = new SvgLabel(QString(), {20, 20});
    spinner_ = new CircularProgress(params_.textColor, 12);
    spinnerColor_ = params_.textColor;
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(leading_);
    row->addWidget(label_);
    row->addWidget(trailing_);
    row->addWidget(spinner_);
    row->addStretch(1);
    connect(this, &QPushButton::clicked, this, &PrimaryButton::tap);
    rebuild();
}

void PrimaryButton::setParams(PrimaryButtonParams params) {
    params_ = std::move(params);
    rebuild();
}

void PrimaryButton::setLoading(bool loading) {
    params_.isLoading = loading;
    rebuild();
}

// Skips rebuild() because colours and icons stay as they are, but the label's minimum width and
// the button's hints depend on the text and must follow it.
void PrimaryButton::setLabelText(const QString& text) {
    params_.text = text;
    label_->setText(text);
    fitLabel();
    updateGeometry();
}

void PrimaryButton::setDisabledState(bool disabled) {
    params_.isDisabled = disabled;
    rebuild();
}

// Busy is tested before disabled, so a button that is both still shows the warning.
void PrimaryButton::tap() {
    if (params_.isLoading) {
        setWarningMassage(t.main.pleaseWaitForProcessing);
        return;
    }
    if (params_.isDisabled) return;
    if (params_.onTap) params_.onTap();
}

// Reads the icons from the parameters, not from their visibility, so the result stays the same
// while a busy button hides them. With one icon 20 px wide: 8 + 8 + 20 + 8 = 44.
int PrimaryButton::besideLabelWidth() const {
    const auto* row = static_cast<const QHBoxLayout*>(layout());
    const QMargins margins = row->contentsMargins();
    int width = margins.left() + margins.right();
    int gaps = 0;
    for (const SvgLabel* icon : {leading_, trailing_})
        if (!(icon == leading_ ? params_.leadingIcon : params_.trailingIcon).isEmpty()) {
            width += icon->minimumWidth();
            ++gaps;
        }
    return width + row->spacing() * gaps;
}

// Measured on the label whether or not it shows, so that a busy button keeps
// its size.
int PrimaryButton::oneLineWidth() const {
    return params_.text.isEmpty() ? 0 : QFontMetrics(label_->font()).size(0, params_.text).width();
}

// A button that fills its row hints as a plain one does, so that buttons
// side by side share the row alike whatever their labels.
QSize PrimaryButton::sizeHint() const {
    // A width of 100 with 44 px beside a 120 px label hints at 164. The height comes from the
    // current width instead, so it matches the label as it is wrapped now.
    const int width = params_.width ? std::max(*params_.width, besideLabelWidth() + oneLineWidth())
                                    : QPushButton::sizeHint().width();
    return {width, heightForButtonWidth(this->width())};
}

// A wrapping label hints at a few words a line: the label is held to one
// line while the button has the room.
void PrimaryButton::fitLabel() {
    // With 44 px beside a 120 px label, a 200 px button holds the label at 120, on one line; a 120
    // px button leaves it 76 and it wraps. Under 44 px the clamp stops at 0.
    label_->setMinimumWidth(std::clamp(width() - besideLabelWidth(), 0, oneLineWidth()));
}

QSize PrimaryButton::minimumSizeHint() const {
    // Never narrower than the width asked for; below the label's one line it
    // wraps.
    const int text = params_.text.isEmpty() ? 0 : label_->minimumSizeHint().width();
    return {std::max(params_.width.value_or(0), besideLabelWidth() + text),
            heightForButtonWidth(width())};
}

int PrimaryButton::heightForButtonWidth(int width) const {
    if (params_.text.isEmpty()) return params_.height;
    const int lines = label_->heightForWidth(std::max(1, width - besideLabelWidth()));
    // Wrapped lines keep a gap from the rounded edges.
    return std::max(params_.height, lines + 8);
}

void PrimaryButton::resizeEvent(QResizeEvent* e) {
    QPushButton::resizeEvent(e);
    fitLabel();
    // hasHeightForWidth() is false, so the layout does not ask for a height per width; it learns
    // of a changed wrap through updateGeometry. Comparing the two heights spares it a new pass on
    // resizes that leave the wrap as it was.
    if (heightForButtonWidth(e->size().width()) != heightForButtonWidth(e->oldSize().width()))
        updateGeometry();
}

// Return and Enter tap directly and stop here. Other keys go on to QPushButton, where Space raises
// clicked, which is connected to tap() as well.
void PrimaryButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        tap();
        return;
    }
    QPushButton::keyPressEvent(e);
}

void PrimaryButton::rebuild() {
    const auto& p = params_;
    QColor fill = p.isDisabled ? AppColors::placeholderText : p.backgroundColor.value_or(AppColors::primary);
    QColor border = p.isDisabled ? AppColors::placeholderText : p.borderColor;
    // A text button greys its label only.
    if (p.flat) fill = border = Qt::transparent;
    setProperty("state", p.isLoading ? "busy" : p.isDisabled ? "disabled" : "enabled");
    setStyleSheet(QStringLiteral("QPushButton#primaryButton { background: %1; border: 1px solid %2;"
                                 " border-radius: 8px; padding: 0px; }")
                      .arg(cssColor(fill), cssColor(border)));
    // The hints size the button; a wrapped label makes it taller.
    setMinimumSize(0, p.height);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Maximum lets a button with a given width shrink but not grow past its hint, while Expanding
    // fills the row. Fixed holds the height to sizeHint(), which is how wrapped lines make the
    // button taller.
    setSizePolicy(p.width ? QSizePolicy::Maximum : QSizePolicy::Expanding, QSizePolicy::Fixed);

    // A text style from the caller is used as it is, so its colour stays even when the button is
    // disabled.
    TextStyle style = p.textStyle ? *p.textStyle
                                  : TextStyles::medium16().withColor(p.isDisabled ? AppColors::subText : p.textColor);
    styleLabel(label_, style);
    label_->setText(p.text);
    if (!p.leadingIcon.isEmpty())
        leading_->setIcon(p.leadingIcon, p.isDisabled ? AppColors::subText : p.leadingIconColor);
    if (!p.trailingIcon.isEmpty())
        trailing_->setIcon(p.trailingIcon, p.isDisabled ? AppColors::subText : p.trailingIconColor);
    // besideLabelWidth() reads these fixed widths, so they have to be set before fitLabel() below.
    if (!p.leadingIcon.isEmpty()) leading_->setFixedSize(svgSizeForHeight(p.leadingIcon, 20));
    if (!p.trailingIcon.isEmpty()) trailing_->setFixedSize(svgSizeForHeight(p.trailingIcon, 20));

    leading_->setVisible(!p.isLoading && !p.leadingIcon.isEmpty());
    trailing_->setVisible(!p.isLoading && !p.trailingIcon.isEmpty());
    label_->setVisible(!p.isLoading);
    spinner_->setVisible(p.isLoading);
    // The spinner gets its colour at construction, so another colour needs a new spinner. An idle
    // button puts the exchange off until it is next busy.
    if (p.isLoading && spinnerColor_ != p.textColor) {
        // The spinner takes the label's colour of the moment.
        auto* row = static_cast<QHBoxLayout*>(layout());
        auto* fresh = new CircularProgress(p.textColor, 12);
        fresh->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The layout hands back the old item, which is ours to delete.
        delete row->replaceWidget(spinner_, fresh);
        delete spinner_;
        spinner_ = fresh;
        spinnerColor_ = p.textColor;
        spinner_->show();
    }
    // Comes after the font, text and icon sizes are set, since it measures all three.
    fitLabel();
    updateGeometry();
    // A button no layout places takes its hinted size itself.
    if (!testAttribute(Qt::WA_LaidOut)) resize(sizeHint());
}

// Fills the missing colours and height with the outlined defaults. setParams() takes the primary
// form, so a later update has to be converted here again or it falls back to the primary defaults.
PrimaryButtonParams PrimaryButtonOutlined::toPrimary(const PrimaryButtonOutlinedParams& p) {
    PrimaryButtonParams out;
    out.text = p.text;
    out.textColor = p.textColor.value_or(AppColors::primary);
    out.textStyle = p.textStyle;
    out.backgroundColor = p.backgroundColor.value_or(Qt::transparent);
    out.width = p.width;
    out.height = p.height.value_or(48);
    out.onTap = p.onTap ? p.onTap : [] {};
    out.leadingIcon = p.leadingIcon;
    out.borderColor = p.borderColor.value_or(AppColors::primary);
    out.leadingIconColor = p.leadingIconColor.value_or(AppColors::primary);
    out.trailingIconColor = AppColors::primary;
    return out;
}

PrimaryButtonOutlined::PrimaryButtonOutlined(PrimaryButtonOutlinedParams params, QWidget* parent)
    : PrimaryButton(toPrimary(params), parent) {}

// Carries busy and disabled over as well, unlike the outlined form, which has no such fields and
// starts with both false.
PrimaryButtonParams SecondaryButton::toPrimary(const SecondaryButtonParams& p) {
    PrimaryButtonParams out;
    out.text = p.text;
    out.width = p.width;
    out.height = p.height;
    out.onTap = p.onTap;
    out.textStyle = p.textStyle;
    out.isDisabled = p.isDisabled;
    out.isLoading = p.isLoading;
    out.leadingIcon = p.leadingIcon;
    out.textColor = p.textColor.value_or(AppColors::primary);
    out.backgroundColor = p.backgroundColor.value_or(AppColors::primaryLight);
    out.borderColor = p.borderColor.value_or(AppColors::primaryLight);
    out.leadingIconColor = p.leadingIconColor.value_or(AppColors::primary);
    out.trailingIconColor = AppColors::primary;
    return out;
}

SecondaryButton::SecondaryButton(SecondaryButtonParams params, QWidget* parent)
    : PrimaryButton(toPrimary(params), parent) {}

// White is the default in PrimaryButtonParams, so it is read as "no colour given" and becomes
// primary; a white passed on purpose is treated alike. Other colours are kept.
PrimaryButtonParams CustomTextButton::toText(PrimaryButtonParams p) {
    p.flat = true;
    if (p.textColor == AppColors::white) p.textColor = AppColors::primary;
    if (p.leadingIconColor == AppColors::white) p.leadingIconColor = AppColors::primary;
    if (p.trailingIconColor == AppColors::white) p.trailingIconColor = AppColors::primary;
    return p;
}

CustomTextButton::CustomTextButton(PrimaryButtonParams params, QWidget* parent)
    : PrimaryButton(toText(std::move(params)), parent) {
}
