#include "app/core/widgets/buttons/primary_button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/kit_style.h"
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
    label_ = new QLabel;
    label_->setObjectName(QStringLiteral("primaryButtonLabel"));
    label_->setAlignment(Qt::AlignCenter);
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

void PrimaryButton::setLabelText(const QString& text) {
    params_.text = text;
    label_->setText(text);
}

void PrimaryButton::setDisabledState(bool disabled) {
    params_.isDisabled = disabled;
    rebuild();
}

void PrimaryButton::tap() {
    if (params_.isLoading) {
        setWarningMassage(t.main.pleaseWaitForProcessing);
        return;
    }
    if (params_.isDisabled) return;
    if (params_.onTap) params_.onTap();
}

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
    setFixedHeight(p.height);
    if (p.width) {
        setFixedWidth(*p.width);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    TextStyle style = p.textStyle ? *p.textStyle
                                  : TextStyles::medium16().withColor(p.isDisabled ? AppColors::subText : p.textColor);
    styleLabel(label_, style);
    label_->setText(p.text);
    if (!p.leadingIcon.isEmpty())
        leading_->setIcon(p.leadingIcon, p.isDisabled ? AppColors::subText : p.leadingIconColor);
    if (!p.trailingIcon.isEmpty())
        trailing_->setIcon(p.trailingIcon, p.isDisabled ? AppColors::subText : p.trailingIconColor);
    if (!p.leadingIcon.isEmpty()) leading_->setFixedSize(svgSizeForHeight(p.leadingIcon, 20));
    if (!p.trailingIcon.isEmpty()) trailing_->setFixedSize(svgSizeForHeight(p.trailingIcon, 20));

    leading_->setVisible(!p.isLoading && !p.leadingIcon.isEmpty());
    trailing_->setVisible(!p.isLoading && !p.trailingIcon.isEmpty());
    label_->setVisible(!p.isLoading);
    spinner_->setVisible(p.isLoading);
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
}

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
