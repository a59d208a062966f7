/*
 * Supplies a confirm question, a number keypad and a quantity counter whose value opens that
 * keypad. The show functions hand their content to the dialog host and return without waiting, so
 * callers hear the outcome through callbacks. Buttons inside a dialog end it through popDialog. On
 * the keypad, tapped and typed keys meet in onKeyTap, which changes the input and redraws the
 * display, while Enter passes the number to the callback and then closes. The counter checks steps
 * and typed numbers before it reports them through onChanged; values set by the caller are neither
 * checked nor reported.
 */
#include "app/core/widgets/dialogs/kit_dialogs.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/navigation/ui/navigation.h"
#include "app/navigation/ui/navigator.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

// Goes through the navigator when its own host has a dialog open, else straight to the window's
// host. That second way closes whichever dialog is on top, not the one holding `context`, and does
// nothing when no host exists or no dialog is open.
void popDialog(const QWidget* context, std::optional<QVariant> result) {
    Navigator* nav = ContextExtentions::navigator(context);
    if (nav && nav->dialogHost() && nav->dialogHost()->hasDialog()) {
        ContextExtentions::pop(context, std::move(result));
        return;
    }
    if (DialogHost* host = DialogHost::instance()) host->closeTop(std::move(result));
}

namespace {
// Drops the dialog's result: what the user chose reaches the caller only through the callbacks
// given to the content.
QCoro::Task<> showAlert(QWidget* content, const QWidget* opener = nullptr) {
    co_await showCustomAlertDialog(content, opener);
}
}  // namespace

// ---- ConfirmDialog ----

ConfirmDialog::ConfirmDialog(ConfirmDialogParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("confirmDialog"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* circle = new QFrame;
    circle->setObjectName(QStringLiteral("confirmIconCircle"));
    // secondaryColor tints both the icon and the confirm text, but without it they differ: the
    // icon falls back to primary, the text to mainText.
    icon_ = new SvgLabel(params_.iconPath, {24, 24}, params_.secondaryColor.value_or(AppColors::primary));
    auto* circleLayout = new QVBoxLayout(circle);
    circleLayout->setContentsMargins(8, 8, 8, 8);
    circleLayout->addWidget(icon_);
    // The 24 px icon and 8 px margins on each side make 40, and the radius of 20 is half of that,
    // which gives a circle.
    circle->setFixedSize(40, 40);
    circle->setStyleSheet(QStringLiteral("QFrame#confirmIconCircle { background: %1; border-radius: 20px; }")
                              .arg(cssColor(params_.color)));
    col->addWidget(circle, 0, Qt::AlignHCenter);
    col->addSpacing(16);
    auto* title = styledLabel(params_.title, TextStyles::semiBold18MainText());
    title->setObjectName(QStringLiteral("confirmTitle"));
    auto* description = styledLabel(params_.description, TextStyles::regular14SubText());
    description->setObjectName(QStringLiteral("confirmDescription"));
    for (QLabel* l : {title, description}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    col->addWidget(title);
    col->addSpacing(4);
    col->addWidget(description);
    col->addSpacing(24);

    PrimaryButtonParams confirm;
    confirm.textStyle = TextStyles::medium16().withColor(params_.secondaryColor.value_or(AppColors::mainText));
    confirm.backgroundColor = params_.color;
    confirm.borderColor = Qt::transparent;
    confirm.onTap = [this] {
        // The caller's action may delete this dialog's owner; take it first.
        auto action = params_.onConfirm;
        // Closes before the action runs: the action may open a dialog of its own, which would then
        // be the top one and be closed in place of this.
        popDialog(this);
        if (action) action();
    };
    confirm_ = new PrimaryButton(confirm);
    confirm_->setObjectName(QStringLiteral("primaryButton"));
    PrimaryButtonOutlinedParams cancel;
    cancel.textColor = params_.color;
    cancel.borderColor = params_.color;
    // Cancel closes with no result and calls nothing, so to the caller it looks the same as Esc or
    // a tap on the barrier.
    cancel.onTap = [this] { popDialog(this); };
    cancel_ = new PrimaryButtonOutlined(cancel);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // First child: at the right on a right-to-left screen.
    row->addWidget(confirm_, 1);
    row->addWidget(cancel_, 1);
    col->addLayout(row);
    // The buttons were made without text and get it here, so this has to come after both exist.
    retranslate();
}

void ConfirmDialog::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(e);
}

// Texts given by the caller win and stay as they are when the language changes; only the default
// ones follow the new language.
void ConfirmDialog::retranslate() {
    confirm_->setLabelText(params_.confirmText.value_or(t.main.confirm));
    cancel_->setLabelText(params_.cancelText.value_or(t.main.close));
}

// On a mobile view 90 % of the layout width, so 360 for a width of 400; elsewhere a fixed 400.
int ConfirmDialog::dialogWidth() {
    return isMobileView() ? qRound(layoutWindowSize().width() * 0.9) : 400;
}

// The first argument is not used, so the dialog has no opener and the keyboard goes back to
// whatever held it before. The width is worked out once, at opening, and does not follow a later
// resize of the window.
void ConfirmDialog::show(const QWidget*, ConfirmDialogParams params) {
    auto* dialog = new ConfirmDialog(std::move(params));
    dialog->setFixedWidth(dialogWidth());
    detach(showAlert(dialog), QStringLiteral("ConfirmDialog"));
}

// ---- KeyboardNumber ----

namespace {
// The display's border (2 px) and padding (16 px) on each side.
constexpr int kDisplayChrome = 2 * (2 + 16);
// Kept free beside the number inside the padding.
constexpr int kDisplayIndent = 8;
// Fifteen digits and a point fit the keypad's width at this size.
constexpr int kSmallestDisplayPixels = 20;

// The rule is tied to the object name because the label inside the key is a QFrame as well and
// would otherwise draw a second border.
QString keyStyle(const QColor& fill, const QColor& border) {
    return QStringLiteral("QFrame#keypadKey { background: %1; border: 2px solid %2; border-radius: 12px; }")
        .arg(cssColor(fill), cssColor(border));
}
}  // namespace

KeyboardNumber::KeyboardNumber(OnSubmitted onSubmitted, QWidget* parent)
    : QWidget(parent), onSubmitted_(std::move(onSubmitted)) {
    setObjectName(QStringLiteral("keyboardNumber"));
    // showInput reads this width back through maximumWidth(), so it must be set before the call at
    // the end of the constructor.
    setFixedWidth(300);
    // StrongFocus includes TabFocus, which showCustomAlertDialog looks for before it makes the
    // frame pass its focus on to the content. Without it, typed keys would not reach keyPressEvent
    // when the dialog opens.
    setFocusPolicy(Qt::StrongFocus);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* closeIcon = new SvgLabel(QStringLiteral("assets/svg/closeCircle.svg"), {30, 30});
    // `this->` is needed: inside this initializer a bare `close` already names the local pointer,
    // not the method.
    auto* close = new CustomInkWell([this] { this->close(); }, closeIcon);
    close->setObjectName(QStringLiteral("keypadClose"));
    close->setFixedSize(30, 30);
    col->addWidget(close, 0, Qt::AlignTrailing);
    col->addSpacing(16);

    display_ = styledLabel({}, TextStyles::medium40Primary());
    display_->setObjectName(QStringLiteral("keypadDisplay"));
    // AlignAbsolute keeps the number at the right on a right-to-left screen too, where Qt would
    // otherwise mirror AlignRight to the left.
    display_->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    // Set rather than left to the frame's font, so the room a number has is known.
    display_->setIndent(kDisplayIndent);
    display_->setStyleSheet(QStringLiteral("QLabel#keypadDisplay { color: %1; background: white;"
                                           " border: 2px solid %2; border-radius: 8px; padding: 12px 16px; }")
                                .arg(cssColor(AppColors::primary), cssColor(AppColors::primaryLight)));
    col->addWidget(display_);
    col->addSpacing(30);

    auto makeTop = [this](const QString& key, const QColor& fill, const QString& icon, const QColor& tint) {
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("keypadTopKey"));
        box->setFixedHeight(60);
        box->setStyleSheet(QStringLiteral("QFrame#keypadTopKey { background: %1; border-radius: 12px; }")
                               .arg(cssColor(fill)));
        auto* l = new QHBoxLayout(box);
        auto* svg = new SvgLabel(icon, {35, 35}, tint);
        // The backspace arrow points left whatever the language.
        svg->setLayoutDirection(Qt::LeftToRight);
        l->addWidget(svg, 0, Qt::AlignCenter);
        auto* well = new CustomInkWell([this, key] { onKeyTap(key); }, box);
        well->setProperty("key", key);
        return well;
    };
    auto* topRow = new QHBoxLayout;
    topRow->setSpacing(20);
    clearKey_ = makeTop(KeypadInput::kClear, AppColors::dangerLight, QStringLiteral("assets/svg/close.svg"),
                        AppColors::danger);
    backKey_ = makeTop(KeypadInput::kBackspace, AppColors::primaryLight,
                       QStringLiteral("assets/svg/backspace.svg"), AppColors::primary);
    backKey_->setLayoutDirection(Qt::LeftToRight);
    topRow->addWidget(clearKey_, 1);
    topRow->addWidget(backKey_, 1);
    col->addLayout(topRow);
    col->addSpacing(30);

    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    // Fills the grid row by row, three to a row: Enter at index 9 lands in row 3, column 0, and
    // "0" at index 11 in row 3, column 2.
    const QStringList keys{"9", "8", "7", "6", "5", "4", "3", "2", "1", KeypadInput::kEnter, ".", "0"};
    for (int i = 0; i < keys.size(); ++i) {
        QWidget* key = buildButton(keys[i]);
        grid_.append(key);
        grid->addWidget(key, i / 3, i % 3);
    }
    col->addLayout(grid);
    showInput();
}

void KeyboardNumber::showInput() {
    // The whole number shows, however many digits it has: a long one is
    // drawn smaller rather than cut at its start.
    const QString text = input_.display();
    // The room for the text is 300 - 36 - 16 = 248 px: the keypad's width less border and padding,
    // less the indent counted on both sides.
    display_->setFont(fontFitting(TextStyles::medium40Primary().font, text,
                                  maximumWidth() - kDisplayChrome - 2 * kDisplayIndent, kSmallestDisplayPixels));
    display_->setText(text);
}

QWidget* KeyboardNumber::buildButton(const QString& key) {
    const bool enter = key == KeypadInput::kEnter;
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("keypadKey"));
    box->setFixedHeight(70);
    box->setStyleSheet(enter ? keyStyle(AppColors::primaryDark, AppColors::primaryDark)
                             : keyStyle(AppColors::white, AppColors::primaryLight));
    auto* l = new QVBoxLayout(box);
    auto* text = styledLabel(key, enter ? TextStyles::regular24White() : TextStyles::regular24PrimaryDark());
    text->setAlignment(Qt::AlignCenter);
    l->addWidget(text);
    // Both branches are wrapped in std::function because two lambdas have different types and the
    // conditional operator needs a common one. Enter goes to onSubmit and never reaches the input
    // as a key.
    auto* well = new CustomInkWell(enter ? std::function<void()>([this] { onSubmit(); })
                                         : std::function<void()>([this, key] { onKeyTap(key); }),
                                   box);
    well->setProperty("key", key);
    well->layout()->setContentsMargins(4, 4, 4, 4);
    return well;
}

// Grid keys are found by the "key" property that buildButton sets, Enter among them; an unknown
// key gives nullptr.
QWidget* KeyboardNumber::keyButton(const QString& key) const {
    if (key == KeypadInput::kClear) return clearKey_;
    if (key == KeypadInput::kBackspace) return backKey_;
    for (QWidget* w : grid_)
        if (w->property("key").toString() == key) return w;
    return nullptr;
}

// The one way into the input for taps, typed keys and the text show() starts with, so the digit
// limit holds for them all. A refused key leaves the number and the display as they were.
void KeyboardNumber::onKeyTap(const QString& key) {
    if (!input_.applyKey(key)) {
        setWarningMassage(t.numberTooLong(KeypadInput::kMaxDigits));
        return;
    }
    showInput();
}

void KeyboardNumber::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: onSubmit(); return;
        case Qt::Key_Backspace: onKeyTap(KeypadInput::kBackspace); return;
        case Qt::Key_Delete: onKeyTap(KeypadInput::kClear); return;
        default: break;
    }
    const QChar key = typedKey(e);
    if (!key.isNull()) {
        onKeyTap(QString(key));
        return;
    }
    // The base class ignores the event, so Esc travels up through the parents to
    // DialogHost::keyPressEvent, which dismisses the dialog.
    QWidget::keyPressEvent(e);
}

// Gives an ASCII digit or point, or a null character for anything else, such as a comma or Ctrl+1.
// The keypad modifier is not among those refused, so the number pad works as well.
QChar KeyboardNumber::typedKey(const QKeyEvent* e) {
    const QString typed = e->text();
    if (typed.size() != 1 || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return {};
    const QChar c = typed.front();
    // An Arabic keyboard types Arabic-Indic digits and its own decimal
    // separator; the entered text keeps ASCII, which the number reads.
    if (c.isDigit() && c.digitValue() >= 0) return QChar(u'0' + c.digitValue());
    if (c == u'.' || c == u'\u066B') return QChar(u'.');
    return {};
}

QString KeyboardNumber::displayText() const { return display_->text(); }

// Unlike ConfirmDialog, the callback runs first and the keypad closes after it. The number is also
// the dialog's result, as qint64 when it is an integer and double otherwise, for code that awaits
// the dialog itself.
void KeyboardNumber::onSubmit() {
    const Num n = input_.submitValue();
    auto submitted = onSubmitted_;
    if (submitted) submitted(n);
    popDialog(this, n.isInt() ? QVariant(qint64(n.toInt())) : QVariant(n.toDouble()));
}

void KeyboardNumber::close() { popDialog(this); }

// Replays `typed` key by key before the dialog opens, without the digit conversion of typedKey, so
// it should hold the keypad's own keys. `context` is the opener that gets the keyboard back. The
// returned keypad belongs to the dialog's frame and is deleted after closing, so the pointer must
// not be kept beyond that.
KeyboardNumber* KeyboardNumber::show(const QWidget* context, OnSubmitted onSubmitted, const QString& typed) {
    auto* keypad = new KeyboardNumber(std::move(onSubmitted));
    for (QChar key : typed) keypad->onKeyTap(QString(key));
    detach(showAlert(keypad, context), QStringLiteral("KeyboardNumber"));
    return keypad;
}

// ---- UpdateCounter ----

namespace {
QToolButton* roundButton(const QString& icon, const QColor& fill) {
    auto* b = new QToolButton;
    b->setObjectName(QStringLiteral("counterButton"));
    b->setFixedSize(24, 24);
    b->setIconSize({20, 20});
    b->setIcon(tintedSvgIcon(icon, {20, 20}, AppColors::white));
    b->setCursor(Qt::PointingHandCursor);
    // A radius of 12 on a 24 px button makes it round; darker(115) divides the fill's brightness
    // by 1.15 while it is pressed.
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }"
                                    "QToolButton:pressed { background: %2; }")
                         .arg(cssColor(fill), cssColor(fill.darker(115))));
    return b;
}
}  // namespace

// value_ is read from params_, not from the moved argument, so params_ must be declared before
// value_ in the class.
UpdateCounter::UpdateCounter(UpdateCounterParams params, QWidget* parent)
    : QFrame(parent), params_(std::move(params)), value_(params_.initialValue) {
    setObjectName(QStringLiteral("updateCounter"));
    setStyleSheet(QStringLiteral("QFrame#updateCounter { background: %1; border-radius: 18px; }")
                      .arg(cssColor(AppColors::secondaryLight2)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(8);
    auto* plus = roundButton(QStringLiteral("assets/svg/plus_counter.svg"), AppColors::secondaryDark);
    auto* minus = roundButton(QStringLiteral("assets/svg/minus_counter.svg"), AppColors::secondaryLight);
    connect(plus, &QToolButton::clicked, this, &UpdateCounter::plus);
    connect(minus, &QToolButton::clicked, this, &UpdateCounter::minus);
    plus_ = plus;
    minus_ = minus;
    valueLabel_ = styledLabel({}, TextStyles::medium14SecondaryDark());
    valueLabel_->setObjectName(QStringLiteral("counterValue"));
    valueLabel_->setAlignment(Qt::AlignCenter);
    valueLabel_->setStyleSheet(QStringLiteral("QLabel#counterValue { color: %1; border: 1px solid %1;"
                                              " border-radius: 6px; padding: 2px 6px; background: transparent; }")
                                   .arg(cssColor(AppColors::secondaryDark)));
    valueTap_ = new CustomInkWell([this] { openKeypad(); }, valueLabel_);
    row->addWidget(plus_);
    row->addWidget(valueTap_);
    row->addWidget(minus_);
    setValue(value_);
}

void UpdateCounter::setParams(UpdateCounterParams params) {
    // Compares with the previous initialValue, not with the value on show. Opened at 2 and stepped
    // to 5, the counter keeps 5 when a rebuild passes 2 again, but takes 3 if that is passed. New
    // bounds alone do not alter the value shown.
    const bool replace = !(params.initialValue == params_.initialValue);
    params_ = std::move(params);
    if (replace) setValue(params_.initialValue);
}

// Keeps the value and its label in step. It neither checks bounds nor calls onChanged; callers
// that act for the user do both.
void UpdateCounter::setValue(Num v) {
    value_ = v;
    valueLabel_->setText(figureText(v, Figure::plain));
}

void UpdateCounter::warnAbove() {
    setWarningMassage(t.quantityCannotBeGreaterThan + QLatin1Char(' ') + QString::number(params_.maxValue));
}

// Steps stay within the bounds: a typed 4.5 under a maximum of 5 must not
// step to 5.5.
void UpdateCounter::plus() {
    // Only the upper bound is checked, and it is inclusive: under a maximum of 5, 4 steps to 5 and
    // 5 stays with a warning.
    const Num next = value_ + Num(1);
    if (next <= Num(params_.maxValue)) {
        setValue(next);
        if (params_.onChanged) params_.onChanged(next);
    } else {
        warnAbove();
    }
}

void UpdateCounter::minus() {
    // Only the lower bound matters here, so a value above a lowered maximum can still come down: 8
    // under a maximum of 5 steps to 7 and is reported.
    const Num next = value_ - Num(1);
    if (next >= Num(params_.minValue)) {
        setValue(next);
        if (params_.onChanged) params_.onChanged(next);
    } else {
        setWarningMassage(t.quantityCannotBeLessThan + QLatin1Char(' ') + QString::number(params_.minValue));
    }
}

void UpdateCounter::openKeypad() {
    // The counter may be deleted while the keypad is open; the guarded pointer then turns null and
    // the number is dropped.
    QPointer<UpdateCounter> self(this);
    KeyboardNumber::show(this, [self](Num n) {
        if (self) self->applyTyped(n);
    });
}

// The first check that fails picks the warning and leaves the old value, with no onChanged. The
// lower limit is 1 whatever minValue is: 0.5 is refused as below one, or as not whole when `whole`
// is set, since that is tested first.
void UpdateCounter::applyTyped(Num n) {
    if (params_.whole && !wholeNumber(n)) {
        setWarningMassage(t.quantityMustBeWhole);
    } else if (n < Num(1)) {
        setWarningMassage(t.quantityCannotBeLessThanOne);
    } else if (n <= Num(params_.maxValue)) {
        setValue(n);
        if (params_.onChanged) params_.onChanged(n);
    } else {
        warnAbove();
    }
}
