/*
 * Supplies the building blocks of the entry forms: a logo, a grouped digit field, a status page
 * and a notice dialog. The digit field works in two steps: a filter strips everything but digits
 * while typing, then a queued slot writes the dashes back through the shared text controller. The
 * status page is laid out once, in its constructor, from a Params value; two factories fill that
 * value for the pending and the rejected case.
 */
#include "app/presentation/auth/widgets/auth_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/text_controller.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"

// The picture is fitted into a square without distortion: at size 110 a 200 x 100 image becomes
// 110 x 55, centred in a 110 x 110 label. The label has no parent yet, so the caller must place it
// in a layout or own it.
QLabel* authLogo(int size) {
    auto* logo = new PlainLabel;
    logo->setObjectName(QStringLiteral("authLogo"));
    logo->setPixmap(QPixmap(QStringLiteral(":/png/logo.png"))
                        .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setFixedSize(size, size);
    logo->setAlignment(Qt::AlignCenter);
    return logo;
}

ActivityCodeTextField::ActivityCodeTextField(TextController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("activityCodeField"));
    // Returns the kept text with the cursor moved to match, by counting the kept characters before
    // it: "12-3" with the cursor at 3 becomes "123" with the cursor at 2. Dashes are dropped here
    // as well.
    const InputFilter digitsOnly = [](const QString& text, int cursor) {
        QString out;
        int newCursor = 0;
        for (int i = 0; i < text.size(); ++i) {
            // isDigit also accepts digits of other scripts, so the range check limits the code to
            // ASCII 0 to 9.
            if (!text[i].isDigit() || text[i].unicode() > 127) continue;
            out += text[i];
            if (i < cursor) ++newCursor;
        }
        return std::pair{out, newCursor};
    };
    CustomTextFormFieldParams p;
    p.label = t.businessActivityCode;
    p.hint = t.main.ex + QStringLiteral(" 123-456-789");
    p.controller = controller;
    p.keyboardType = Qt::ImhDigitsOnly;
    // The limit has to count the dashes: nine digits and two dashes make 11.
    p.maxLength = kMaxLength;
    p.inputFormatters = {digitsOnly};
    field_ = new CustomTextFormField(p);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field_);
    // Queued: the field is still applying its own edit to the controller
    // when the change is announced, and would ignore a text set inside it.
    connect(controller_, &TextController::changed, this, &ActivityCodeTextField::_formatText,
            Qt::QueuedConnection);
}

// Old dashes are removed first, so formatting a formatted text changes nothing. A dash is written
// just before a digit that follows a full group: "123" stays "123", and "1234567" becomes
// "123-456-7". Other characters are not filtered and the length is not cut.
QString ActivityCodeTextField::formatted(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('-'));
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && i % 3 == 0) out += QLatin1Char('-');
        out += digits[i];
    }
    return out;
}

void ActivityCodeTextField::_formatText() {
    const QString result = formatted(controller_->text());
    // Without this comparison each setText that announces a change would queue the slot again;
    // with it the second run finds the text already grouped and stops.
    if (result != controller_->text()) controller_->setText(result);
}

// The argument is moved into params_ before the body runs, so everything below must read params_.
// The optional parts, icon and hints, are left out entirely when not given.
DeviceSetupStatusBody::DeviceSetupStatusBody(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("deviceSetupStatus"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    col->addWidget(authLogo(), 0, Qt::AlignHCenter);
    if (params_.iconPath) {
        auto* circle = new QWidget;
        circle->setObjectName(QStringLiteral("statusIconCircle"));
        circle->setFixedSize(88, 88);
        // The id selector keeps the background and the radius off the icon inside; 44 is half of
        // 88, which makes the square a circle.
        circle->setStyleSheet(
            QStringLiteral("#statusIconCircle { background: %1; border-radius: 44px; }")
                .arg(params_.circleColor.name()));
        auto* icon = new SvgLabel(*params_.iconPath, {44, 44}, params_.iconColor);
        icon->setObjectName(QStringLiteral("statusIcon"));
        auto* inner = new QVBoxLayout(circle);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(icon, 0, Qt::AlignCenter);
        col->addWidget(circle, 0, Qt::AlignHCenter);
    }
    auto* title = styledLabel(params_.title, TextStyles::bold24Primary());
    title->setObjectName(QStringLiteral("statusTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    col->addWidget(title);
    auto* description = styledLabel(params_.description, TextStyles::regular16SubText());
    description->setObjectName(QStringLiteral("statusDescription"));
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    col->addWidget(description);
    if (!params_.hints.isEmpty()) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("statusHints"));
        card->setStyleSheet(QStringLiteral("#statusHints { background: %1; border: 1px solid %2;"
                                           " border-radius: 12px; }")
                                .arg(AppColors::white.name(), AppColors::borders.name()));
        auto* hintCol = new QVBoxLayout(card);
        hintCol->setContentsMargins(16, 16, 16, 16);
        hintCol->setSpacing(12);
        // The badge shows i + 1, so the first hint is numbered 1.
        for (int i = 0; i < params_.hints.size(); ++i) {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            auto* number = styledLabel(QString::number(i + 1), TextStyles::bold14White());
            number->setObjectName(QStringLiteral("statusHintNumber"));
            number->setAlignment(Qt::AlignCenter);
            number->setFixedSize(26, 26);
            // setStyleSheet replaces the whole sheet, so the label's existing rules are read and
            // extended instead of lost.
            number->setStyleSheet(number->styleSheet() +
                                  QStringLiteral("background: %1; border-radius: 13px;")
                                      .arg(AppColors::primary.name()));
            auto* text = styledLabel(params_.hints[i], TextStyles::regular14PrimaryDark());
            text->setObjectName(QStringLiteral("statusHint"));
            text->setWordWrap(true);
            // Aligned to the top so the badge stays beside the first line when a long hint wraps.
            row->addWidget(number, 0, Qt::AlignTop);
            row->addWidget(text, 1);
            hintCol->addLayout(row);
        }
        col->addWidget(card);
    }
    button_ = new PrimaryButton(
        {.text = params_.buttonText, .onTap = params_.onPressed, .isLoading = params_.isLoading});
    button_->setObjectName(QStringLiteral("primaryButton"));
    button_->setProperty("statusAction", true);
    col->addWidget(button_);
}

// No icon path is given, so the circle is skipped and the hints card is shown. The loading flag is
// fixed at construction: showing another value takes a new body.
DeviceSetupStatusBody* DeviceSetupStatusBody::pending(bool isLoading,
                                                      std::function<void()> onRefresh) {
    auto* body =
        new DeviceSetupStatusBody({.title = t.devicePendingReview,
                                   .description = t.devicePendingReviewDec,
                                   .hints = {t.devicePendingReviewHint1, t.devicePendingReviewHint2,
                                             t.devicePendingReviewHint3},
                                   .buttonText = t.refresh,
                                   .onPressed = std::move(onRefresh),
                                   .isLoading = isLoading});
    // Replaces the object name set by the constructor, so a lookup or a style rule must use this
    // one.
    body->setObjectName(QStringLiteral("devicePending"));
    return body;
}

// The opposite shape to pending: an icon on its circle but no hints, hence no card, and a button
// that is not loading.
DeviceSetupStatusBody* DeviceSetupStatusBody::rejected(std::function<void()> onReset) {
    auto* body = new DeviceSetupStatusBody({.iconPath = QStringLiteral("assets/svg/Alert.svg"),
                                            .iconColor = AppColors::danger,
                                            .circleColor = AppColors::dangerLight,
                                            .title = t.deviceRejected,
                                            .description = t.deviceRejectedDec,
                                            .buttonText = t.resetSystem,
                                            .onPressed = std::move(onReset)});
    body->setObjectName(QStringLiteral("deviceRejected"));
    return body;
}

namespace AuthDialogs {

// Informs the user and nothing more: the confirm callback is empty, so no registration is changed
// or retried here.
void maxRegisterDevice(const QWidget* context) {
    ConfirmDialog::show(context, {.color = AppColors::danger,
                                  .iconPath = QStringLiteral("assets/svg/Alert.svg"),
                                  .title = t.maxRegisterDevice,
                                  .description = t.maxRegisterDeviceDec,
                                  .onConfirm = [] {},
                                  .confirmText = t.main.ok,
                                  .secondaryColor = AppColors::white});
}

}  // namespace AuthDialogs
