/*
 * Builds a text entry from a caption, a painted outline around a one-line or multi-line editor,
 * and an error line. An edit goes through onEdited, which normalises the text, writes it back if
 * that changed it, then passes it to the controller, the change callback and, when the form asks
 * for it, validation. Controller changes travel the other way into the editor, and the applying_
 * flag keeps the two directions from triggering one another. An event filter on the editor keeps
 * outline and hint in step with focus and size. The form validator holds guarded pointers to the
 * fields registered with it.
 */
#include "app/core/widgets/text_fields/custom_text_form_field.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/keypad_input.h"
#include "app/core/utils/text_controller.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/svg_icon.h"
#include "helper/english_digits_validator.h"
#include "helper/layout_tests.h"

// ---- FieldOutline ----

void FieldOutline::setState(State s) {
    // Repeated calls with the same state stop here, so focus events that change nothing cause no
    // repaint.
    if (s == state_) return;
    state_ = s;
    // Mirrors the enum as text for readers of the dynamic property. It stays unset until the first
    // real change, because a new outline is already idle and returns above.
    setProperty("state", s == State::idle ? "idle" : s == State::focused ? "focused" : "error");
    update();
}

QColor FieldOutline::outlineColor() const {
    switch (state_) {
    case State::error: return AppTextFieldBorderStyles::errorBorder().color;
    case State::focused: return AppTextFieldBorderStyles::border().color;
    case State::idle: break;
    }
    // A caller's border side replaces the idle colour alone; error and focus returned their own
    // colours above.
    return idle_ ? idle_->color : AppTextFieldBorderStyles::unselect().color;
}

double FieldOutline::outlineWidth() const {
    // The custom width also applies to the idle state alone, so an outline with a wide idle side
    // goes back to the standard width on focus or error.
    if (state_ == State::idle && idle_) return idle_->width;
    return AppTextFieldBorderStyles::unselect().width;
}

void FieldOutline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = outlineWidth();
    p.setPen(QPen(outlineColor(), w));
    p.setBrush(AppColors::white);
    const double r = AppTextFieldBorderStyles::unselect().radius;
    // A pen is centred on its path, so the rectangle is pulled in by half the width to keep the
    // whole stroke inside the widget. A width of 1.5 moves each edge in by 0.75; without that the
    // outer half would be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), r, r);
}

// ---- NumberFieldValidator ----

NumberFieldValidator::NumberFieldValidator(QLineEdit* line, QValidator* inner)
    : QValidator(line), inner_(inner) {
    // Ownership moves here, so the inner rule lives exactly as long as this validator, which the
    // line in turn owns as its parent.
    if (inner_) inner_->setParent(this);
    // Only a refused edit warns, and only one refused for its digits: the
    // inner rule's refusals and the length limit's are silent.
    connect(line, &QLineEdit::inputRejected, this, [this, line] {
        // The line may have been given another validator since, while this one lives on as its
        // child; the comparison keeps the replaced one silent.
        if (refusedDigits_ && line->validator() == this) warnNumberTooLong();
        refusedDigits_ = false;
    });
}

NumberFieldValidator* NumberFieldValidator::install(QLineEdit* line, QValidator* inner) {
    auto* validator = new NumberFieldValidator(line, inner);
    // QLineEdit does not take ownership of a validator it is given; the parent passed in the
    // constructor is what frees it.
    line->setValidator(validator);
    return validator;
}

QValidator::State NumberFieldValidator::validate(QString& input, int& pos) const {
    // The flag is mutable because validate is const. Clearing it on entry keeps an earlier digit
    // refusal from being blamed for a later rejection with another cause.
    refusedDigits_ = false;
    State state = Acceptable;
    if (inner_) {
        // The inner rule may rewrite input and pos, so the digit check below sees its result.
        state = inner_->validate(input, pos);
        if (state == Invalid) return Invalid;
    }
    if (!fitsNumberDigits(input)) {
        refusedDigits_ = true;
        return Invalid;
    }
    // Passes on the inner rule's Intermediate, so text that is unfinished by that rule is not
    // reported as acceptable.
    return state;
}

// ---- CustomTextFormField ----

CustomTextFormField::CustomTextFormField(CustomTextFormFieldParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), controller_(params_.controller), form_(params_.form) {
    // controller_ and form_ are initialised from params_ after the argument has been moved into
    // it, so params_ must stay declared ahead of both in the class.
    setObjectName(QStringLiteral("customTextFormField"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (params_.label) {
        label_ = new PlainLabel(*params_.label);
        label_->setObjectName(QStringLiteral("fieldLabel"));
        label_->setContentsMargins(8, 0, 0, 8);
        alignToStart(label_);
        col->addWidget(label_);
    }
    outline_ = new FieldOutline;
    outline_->setObjectName(QStringLiteral("fieldOutline"));
    outline_->setIdleSide(params_.borderSide);
    auto* box = new QVBoxLayout(outline_);
    // Leaves room for the outline's stroke, since the editor is a child and is drawn on top of it.
    box->setContentsMargins(2, 2, 2, 2);
    const QString editorCss = QStringLiteral("border: none; background: transparent; selection-background-color: %1;")
                                  .arg(cssColor(AppColors::primary));
    Qt::InputMethodHints hints = params_.keyboardType | Qt::ImhNoPredictiveText;
    // maxLines decides which editor exists for the life of the field: exactly one of plain_ and
    // line_ is set, and the other methods branch on line_ being null.
    if (params_.maxLines > 1) {
        plain_ = new QPlainTextEdit;
        // The padding insets the whole page, so that the hint, which the
        // editor draws with the document's margin on its leading side only,
        // keeps clear of both borders in either direction.
        const QMargins inset = params_.contentPadding;
        plain_->setStyleSheet(editorCss + QStringLiteral(" padding: %1px %2px %3px %4px;")
                                              .arg(inset.top())
                                              .arg(inset.right())
                                              .arg(inset.bottom())
                                              .arg(inset.left()));
        plain_->setReadOnly(params_.readOnly);
        plain_->setInputMethodHints(hints);
        plain_->document()->setDocumentMargin(0);
        const int lineHeight = plain_->fontMetrics().lineSpacing();
        // With the default padding of 8 above and 8 below, pad is 24. A line height of 20 with
        // minLines 1 and maxLines 4 then gives a minimum of 44 and a maximum of 104.
        const int pad = params_.contentPadding.top() + params_.contentPadding.bottom() + 8;
        plain_->setMinimumHeight(std::max(1, params_.minLines) * lineHeight + pad);
        plain_->setMaximumHeight(params_.maxLines * lineHeight + pad);
        connect(plain_, &QPlainTextEdit::textChanged, this, &CustomTextFormField::onEdited);
        box->addWidget(plain_);
    } else {
        line_ = new QLineEdit;
        line_->setObjectName(QStringLiteral("fieldEditor"));
        line_->setStyleSheet(editorCss);
        line_->setReadOnly(params_.readOnly);
        line_->setAlignment(params_.textAlign | Qt::AlignVCenter);
        line_->setTextMargins(params_.contentPadding);
        line_->setMinimumHeight(44);
        if (params_.maxLength) line_->setMaxLength(*params_.maxLength);
        // The digit rule is installed for one-line editors; the multi-line branch does not look at
        // the number flag.
        if (params_.number) NumberFieldValidator::install(line_);
        line_->setEchoMode(params_.obscureText ? QLineEdit::Password : QLineEdit::Normal);
        line_->setInputMethodHints(hints | (params_.obscureText ? Qt::ImhSensitiveData : Qt::ImhNone));
        if (!params_.prefixIcon.isEmpty()) {
            prefix_ = line_->addAction(tintedSvgIcon(params_.prefixIcon, {20, 20}, AppColors::placeholderText),
                                       QLineEdit::LeadingPosition);
            prefix_->setProperty("iconPath", params_.prefixIcon);
        }
        if (!params_.suffixIcon.isEmpty()) setSuffixIcon(params_.suffixIcon);
        // textEdited fires for user edits and not for setText, so text written by the code does
        // not come back through this connection. The multi-line editor has just textChanged, which
        // fires for both, and there applying_ does the filtering.
        connect(line_, &QLineEdit::textEdited, this, &CustomTextFormField::onEdited);
        box->addWidget(line_);
    }
    editor()->installEventFilter(this);
    if (params_.style) {
        editor()->setFont(params_.style->font);
    }
    col->addWidget(outline_);
    errorLabel_ = styledLabel({}, TextStyles::regular12().withColor(AppColors::danger));
    errorLabel_->setObjectName(QStringLiteral("fieldError"));
    errorLabel_->setContentsMargins(8, 4, 0, 0);
    errorLabel_->setWordWrap(true);
    errorLabel_->hide();
    col->addWidget(errorLabel_);

    // The initial text is set after the error label exists, because setPlainText emits textChanged
    // and so runs onEdited, which can reach validate and the label.
    if (controller_) {
        if (line_) line_->setText(controller_->text());
        else plain_->setPlainText(controller_->text());
        connect(controller_, &TextController::changed, this, [this] {
            // Skips the echo of this field's own edit and changes that leave the text equal;
            // rewriting equal text would needlessly disturb the cursor.
            if (applying_ || !controller_ || text() == controller_->text()) return;
            applying_ = true;
            if (line_) line_->setText(controller_->text()), line_->setCursorPosition(controller_->cursor());
            else plain_->setPlainText(controller_->text());
            applying_ = false;
        });
    }
    // A field without a validator is not registered, so the form has nothing to ask it.
    if (form_ && params_.validator) form_->registerField(this);
    onLayoutAnswerChanged(this, [this] { restyle(); });
    // Styling comes before the hint text, so that retranslate measures the hint with the final
    // font.
    restyle();
    retranslate();
}

CustomTextFormField::~CustomTextFormField() {
    // form_ is a guarded pointer, so a form destroyed first reads as null here. For a field that
    // was not registered the call removes nothing.
    if (form_) form_->unregisterField(this);
}

QWidget* CustomTextFormField::editor() const {
    return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(plain_);
}

QString CustomTextFormField::text() const { return line_ ? line_->text() : plain_->toPlainText(); }

QString CustomTextFormField::placeholder() const {
    return line_ ? line_->placeholderText() : plain_->placeholderText();
}

void CustomTextFormField::setSuffixIcon(const QString& path) {
    // The multi-line editor has no place for actions, so the call leaves it unchanged.
    if (!line_) return;
    params_.suffixIcon = path;
    // The action is created once and later calls just swap its icon; adding a new one each time
    // would pile up buttons in the line. The callback is looked up at the moment of the tap.
    if (!suffix_) {
        suffix_ = line_->addAction(QIcon(), QLineEdit::TrailingPosition);
        connect(suffix_, &QAction::triggered, this, [this] {
            if (params_.onSuffixTap) params_.onSuffixTap();
        });
    }
    suffix_->setIcon(tintedSvgIcon(path, {20, 20}));
    suffix_->setProperty("iconPath", path);
}

void CustomTextFormField::setObscureText(bool obscure) {
    params_.obscureText = obscure;
    if (line_) line_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

void CustomTextFormField::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(e);
}

void CustomTextFormField::retranslate() {
    // Without an explicit hint, the translated word for entering is joined to the label, so this
    // part follows a language change.
    const QString hint = params_.hint ? *params_.hint
                                      : t.main.enter + QLatin1Char(' ') + params_.label.value_or(QString());
    fullHint_ = hint;
    if (line_) fitHint();
    else plain_->setPlaceholderText(hint);
}

// A hint longer than the line is cut after its last word that fits, with
// three dots: the line's own cut ends it with "…", which the Arabic face
// draws as one dot, so a cut hint looked whole.
void CustomTextFormField::fitHint() {
    if (!line_) return;
    int room = line_->width() - line_->textMargins().left() - line_->textMargins().right() - 4;
    // The icons inside the line take their room and a margin.
    for (const QWidget* side : line_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (side->isVisibleTo(line_) && side->inherits("QToolButton")) room -= side->width() + 8;
    const QFontMetrics metrics(line_->font());
    QString shown = fullHint_;
    if (metrics.horizontalAdvance(shown) > room) {
        const QString dots = QStringLiteral("...");
        QStringList words = fullHint_.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        shown = dots;
        // For a hint of four words this tries the first three, then two, then one, and takes the
        // first candidate that fits. If none fits, or the hint is a single word, the three dots
        // alone remain.
        while (words.size() > 1) {
            words.removeLast();
            const QString candidate = words.join(QLatin1Char(' ')) + dots;
            if (metrics.horizontalAdvance(candidate) <= room) {
                shown = candidate;
                break;
            }
        }
    }
    if (line_->placeholderText() != shown) line_->setPlaceholderText(shown);
}

void CustomTextFormField::restyle() {
    const bool mobile = isMobileView();
    if (label_) styleLabel(label_, mobile ? TextStyles::medium14Primary() : TextStyles::semiBold16Primary());
    const TextStyle hint = params_.hintStyle ? *params_.hintStyle
                                             : (mobile ? TextStyles::regular14SubText() : TextStyles::medium14SubText());
    QPalette pal = editor()->palette();
    // The hint colour goes through the palette, which leaves the colour of typed text alone unless
    // the caller gave a style.
    pal.setColor(QPalette::PlaceholderText, hint.color);
    if (params_.style) pal.setColor(QPalette::Text, params_.style->color);
    editor()->setPalette(pal);
    if (!params_.style) editor()->setFont(hint.font);
    // A new font changes the measured widths, so the cut has to be worked out again.
    fitHint();
}

void CustomTextFormField::onEdited() {
    // Text written by this class can emit a change signal too; returning here prevents endless
    // recursion.
    if (applying_) return;
    QString value = text();
    int cursor = line_ ? line_->cursorPosition() : plain_->textCursor().position();
    const QString before = value;
    EnglishDigitsInputFormatter digits;
    // Works on value and cursor in place, ahead of the length cut and the caller's filters, so
    // these receive its result.
    digits.validate(value, cursor);
    // QLineEdit enforces its own maximum; QPlainTextEdit has none, so the cut is made here. With a
    // limit of 10, a paste giving 12 characters keeps the first 10 and a cursor at 12 moves to 10.
    if (plain_ && params_.maxLength && value.size() > *params_.maxLength) {
        value.truncate(*params_.maxLength);
        cursor = std::min(cursor, int(value.size()));
    }
    // Filters run in list order, each taking the text and cursor left by the one before.
    for (const InputFilter& f : params_.inputFormatters) std::tie(value, cursor) = f(value, cursor);
    // The editor is rewritten just when something changed, because setting the text resets the
    // cursor and the undo history. The cursor is then put back by hand.
    if (value != before) {
        applying_ = true;
        if (line_) {
            line_->setText(value);
            line_->setCursorPosition(cursor);
        } else {
            plain_->setPlainText(value);
            QTextCursor c = plain_->textCursor();
            c.setPosition(std::min(cursor, int(value.size())));
            plain_->setTextCursor(c);
        }
        applying_ = false;
    }
    if (controller_) {
        applying_ = true;
        // The flag is up so that a change signal from the controller does not write the same text
        // into the editor again.
        controller_->setValue(value, cursor);
        applying_ = false;
    }
    if (params_.onChanged) params_.onChanged(value);
    // Comes last because validate reads the text from the editor, which by now holds the
    // normalised value.
    if (form_ && form_->autovalidate() && params_.validator) validate();
}

bool CustomTextFormField::validate() {
    if (!params_.validator) {
        setErrorText(std::nullopt);
        return true;
    }
    auto message = params_.validator(text());
    setErrorText(message);
    // The presence of a message decides, not its content: an empty string still counts as a
    // failure and turns the outline to error.
    return !message.has_value();
}

void CustomTextFormField::setErrorText(std::optional<QString> message) {
    error_ = std::move(message);
    errorLabel_->setText(error_.value_or(QString()));
    errorLabel_->setVisible(error_.has_value());
    refreshOutline();
}

void CustomTextFormField::refreshOutline() {
    // An error outranks focus, so the outline stays in the error state while the user corrects the
    // text, until the error is cleared.
    if (error_) outline_->setState(FieldOutline::State::error);
    else if (editor()->hasFocus()) outline_->setState(FieldOutline::State::focused);
    else outline_->setState(FieldOutline::State::idle);
}

bool CustomTextFormField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor()) {
        switch (event->type()) {
        // Qt has already moved the focus when these events arrive, so hasFocus gives the new
        // answer.
        case QEvent::FocusIn:
        case QEvent::FocusOut: refreshOutline(); break;
        case QEvent::Resize: fitHint(); break;
        case QEvent::MouseButtonPress:
            if (params_.onTap) params_.onTap();
            break;
        default: break;
        }
    }
    // The base class returns false, so the editor still handles the events seen here.
    return QWidget::eventFilter(watched, event);
}

// ---- CustomPasswordTextFormField ----

CustomPasswordTextFormField::CustomPasswordTextFormField(const QString& label, TextController* controller,
                                                         QWidget* parent)
    : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    CustomTextFormFieldParams p;
    p.label = label;
    p.controller = controller;
    p.obscureText = true;
    p.suffixIcon = QStringLiteral("assets/svg/eye_on.svg");
    // The callback captures this wrapper, which is the field's parent through the layout and so
    // outlives it in normal teardown.
    p.onSuffixTap = [this] { toggle(); };
    field_ = new CustomTextFormField(p);
    col->addWidget(field_);
}

void CustomPasswordTextFormField::toggle() {
    obscured_ = !obscured_;
    field_->setObscureText(obscured_);
    // The icon shows the current state: eye_on while the text is hidden, eye-off while it is
    // readable. It must change together with the echo mode.
    field_->setSuffixIcon(obscured_ ? QStringLiteral("assets/svg/eye_on.svg") : QStringLiteral("assets/svg/eye-off.svg"));
}

// ---- FormValidator ----

void FormValidator::registerField(CustomTextFormField* field) {
    // A field listed twice would have its validator run twice per check.
    if (!fields_.contains(field)) fields_.append(field);
}

void FormValidator::unregisterField(CustomTextFormField* field) { fields_.removeAll(field); }

bool FormValidator::validate() {
    bool ok = true;
    for (const auto& field : fields_) {
        // Skips destroyed fields and those hidden within their window. Visibility is asked
        // relative to the window, so fields still count while the window itself is not shown.
        if (!field || !field->isVisibleTo(field->window())) continue;
        // The field is validated before ok is consulted; the other order would short-circuit after
        // the first failure and leave later messages unshown.
        ok = field->validate() && ok;
    }
    return ok;
}
