/*
 * Types into and taps form text fields in a test window, then reads back the bound TextController,
 * widget properties or drawn pixels. Typed text is followed from the keyboard through the Arabic
 * digit filter and a caller's own filter to the controller, while FormValidator decides when a
 * field's message appears. Controllers and validators are passed by address, so the tests declare
 * them before the field that uses them. Where the locale, window size, focus or validity changes,
 * the same live field usually has to follow without being rebuilt.
 */
#include <QAction>
#include <QHBoxLayout>
#include <QtMath>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/core/theme/app_colors.h"
#include "app/core/utils/text_controller.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "kit_test_support.h"

namespace {
using kit::KitTest;
using kit::labelColor;

// A point on the outline's left edge, halfway down.
QPoint outlineEdge(FieldOutline* o) { return {0, o->height() / 2}; }

TEST_F(KitTest, ArabicDigitsBecomeAsciiWithTheCursorAtTheEnd) {
    TextController controller;
    auto* f = put(new CustomTextFormField({.controller = &controller}));
    f->lineEdit()->setFocus();
    kit::typeText(f->lineEdit(), QStringLiteral("١٢٣"));
    EXPECT_EQ(controller.text(), "123");
    EXPECT_EQ(controller.cursor(), 3);
    // Typing on shows where the cursor really is: had it stayed at the start, the text would now
    // be ab123.
    kit::typeText(f->lineEdit(), QStringLiteral("ab"));
    EXPECT_EQ(controller.text(), "123ab");
    // The caller writing the controller reaches the field.
    controller.setText(QStringLiteral("x"));
    EXPECT_EQ(f->lineEdit()->text(), "x");
}

// A notes field's hint keeps the kit's 12 px from both borders, in either
// reading direction, as the one-line fields' text does.
TEST_F(KitTest, MultiLineHintsKeepTheirPaddingFromBothBorders) {
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        SCOPED_TRACE(locale == AppLocale::ar ? "ar" : "en");
        test::await(LocaleSettings::setLocale(locale));
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        // A hint longer than the field wraps, so it reaches both sides.
        auto* f = new CustomTextFormField(
            {.hint = locale == AppLocale::ar ? QStringLiteral("اكتب ملاحظاتك هنا ملاحظات طويلة جدا تلتف")
                                             : QStringLiteral("Write your notes here, long enough to wrap"),
             .minLines = 3,
             .maxLines = 3});
        // The fixed 160 px makes the hint wrap, and the stretch takes the rest of the row so that
        // the layout has no reason to widen the field.
        f->setFixedWidth(160);
        row->addWidget(f);
        row->addStretch();
        put(holder);
        // A focused editor draws a caret, whose dark pixels the scan below would count as hint
        // text.
        f->textEdit()->clearFocus();
        settle();
        FieldOutline* box = f->outline();
        const QImage shot = box->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        // Both values start outside the image. If no dark pixel is found, right stays at -1 and
        // the ASSERT_GE ends the test; without it an empty field would pass both padding checks.
        int left = shot.width(), right = -1;
        // Inside the outline's 1.5 px line and round corners.
        const int edge = qCeil(4 * dpr);
        for (int y = edge; y < shot.height() - edge; ++y)
            for (int x = edge; x < shot.width() - edge; ++x)
                if (qGray(shot.pixel(x, y)) < 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << "no hint drawn";
        EXPECT_GE(left / dpr, 12.0);
        // right is the last dark column, so width - 1 - right columns after it are blank. In an
        // image 160 wide at a ratio of 1, right may be at most 147, since 160 - 1 - 147 = 12.
        EXPECT_GE((shot.width() - 1 - right) / dpr, 12.0);
    }
}

TEST_F(KitTest, MaxLengthRefusesMoreWithoutACounter) {
    TextController controller;
    auto* f = put(new CustomTextFormField({.controller = &controller, .maxLength = 11}));
    // Twelve digits meet a limit of 11, so the final 2 is refused and the first eleven stay.
    kit::typeText(f->lineEdit(), QStringLiteral("123456789012"));
    EXPECT_EQ(controller.text(), "12345678901");
    EXPECT_EQ(f->findChildren<QLabel*>().size(), 1);  // the hidden error line only
}

TEST_F(KitTest, CallerFiltersRunAfterTheDigitFilter) {
    TextController controller;
    QString seen;
    // Records the text it was handed before changing it, so the test can tell what earlier
    // filtering had already done.
    auto upper = [&](const QString& text, int cursor) {
        seen = text;
        return std::pair{text.toUpper(), cursor};
    };
    auto* f = put(new CustomTextFormField({.controller = &controller, .inputFormatters = {upper}}));
    // The filter runs again as typing goes on: it turns a into A first, then receives the whole
    // text A5, with the earlier capital and the converted digit both in place.
    kit::typeText(f->lineEdit(), QStringLiteral("a٥"));
    EXPECT_EQ(seen, "A5");  // digits already ASCII when the caller's filter runs
    EXPECT_EQ(controller.text(), "A5");
}

TEST_F(KitTest, HintDefaultsToEnterAndTheLabelInTheCurrentLanguage) {
    auto* f = put(new CustomTextFormField({.label = QStringLiteral("Name")}));
    EXPECT_EQ(f->placeholder(), "Enter Name");
    // The placeholder was built in English and must be rebuilt on the language change. Only the
    // word for Enter is translated; the caller's label stays as given.
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    settle();
    EXPECT_EQ(f->placeholder(), QStringLiteral("أدخل Name"));
    auto* given = put(new CustomTextFormField({.label = QStringLiteral("Name"), .hint = QStringLiteral("Who")}));
    EXPECT_EQ(given->placeholder(), "Who");
}

TEST_F(KitTest, LabelStyleFollowsTheLayout) {
    auto* f = put(new CustomTextFormField({.label = QStringLiteral("Name")}));
    EXPECT_EQ(f->labelWidget()->font().pixelSize(), 16);
    EXPECT_EQ(f->labelWidget()->font().weight(), QFont::DemiBold);
    // The narrow window restyles the existing label from 16 px demi-bold to 14 px medium.
    resizeWindow({400, 800});
    EXPECT_EQ(f->labelWidget()->font().pixelSize(), 14);
    EXPECT_EQ(f->labelWidget()->font().weight(), QFont::Medium);
    EXPECT_EQ(labelColor(f->labelWidget()).rgba(), AppColors::primary.rgba());
}

TEST_F(KitTest, OutlineIsIdleFocusedOrError) {
    // The validator captures this by reference, so the test makes the field invalid later just by
    // assigning a message.
    std::optional<QString> message;
    FormValidator form;
    auto* f = put(new CustomTextFormField({.validator = [&](const QString&) { return message; },
                                           .borderSide = BorderSide{AppColors::secondary, 1.5},
                                           .form = &form}));
    // A second editor takes the focus away, so the first colour check sees the idle outline, which
    // here is the caller's borderSide.
    auto* other = new QLineEdit(host.get());
    other->show();
    other->setFocus();
    settle();
    EXPECT_EQ(rgb(f->outline(), outlineEdge(f->outline())), AppColors::secondary.rgb());
    f->lineEdit()->setFocus();
    settle();
    EXPECT_EQ(f->outline()->property("state").toString(), "focused");
    EXPECT_EQ(rgb(f->outline(), outlineEdge(f->outline())), rgb(0xFF122E3E));
    message = QStringLiteral("Required");
    // The field still has the focus at this point, so the red outline also shows that an error
    // wins over the focused colour.
    EXPECT_FALSE(form.validate());
    settle();
    EXPECT_EQ(rgb(f->outline(), outlineEdge(f->outline())), rgb(0xFFE92727));
    EXPECT_EQ(f->errorLabel()->text(), "Required");
    EXPECT_TRUE(f->errorLabel()->isVisible());

    // With no borderSide given, the idle outline falls back to the default grey.
    auto* plain = put(new CustomTextFormField({}));
    EXPECT_EQ(rgb(plain->outline(), outlineEdge(plain->outline())), rgb(0xFFC1C2C3));
}

TEST_F(KitTest, SuffixWithoutActionIsShownAndIgnoresTaps) {
    auto* f = put(new CustomTextFormField({.suffixIcon = QStringLiteral("assets/svg/copy.svg")}));
    ASSERT_TRUE(f->suffixAction());
    EXPECT_TRUE(f->suffixAction()->isVisible());
    f->suffixAction()->trigger();  // must not crash or change anything
    EXPECT_TRUE(f->text().isEmpty());
}

TEST_F(KitTest, PasswordEyeTogglesHidingAndLeavesTheText) {
    TextController controller(QStringLiteral("secret"));
    auto* p = put(new CustomPasswordTextFormField(QStringLiteral("Password"), &controller));
    QLineEdit* edit = p->field()->lineEdit();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(edit->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_TRUE(edit->inputMethodHints() & Qt::ImhNoPredictiveText);
    EXPECT_EQ(p->field()->suffixAction()->property("iconPath").toString(), "assets/svg/eye_on.svg");
    // Tap the eye as the user does.
    auto buttons = edit->findChildren<QToolButton*>();
    // QLineEdit puts its actions on child tool buttons, and there may be several, so the eye is
    // found by its action and not by position.
    QToolButton* eye = nullptr;
    for (auto* b : buttons)
        if (b->defaultAction() == p->field()->suffixAction()) eye = b;
    ASSERT_TRUE(eye);
    tap(eye);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(p->field()->suffixAction()->property("iconPath").toString(), "assets/svg/eye-off.svg");
    // The second switch goes through the action itself, which must do the same as a tap on its
    // button.
    p->field()->suffixAction()->trigger();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(controller.text(), "secret");
    EXPECT_EQ(p->field()->placeholder(), "Enter Password");
}

TEST_F(KitTest, FormValidatorShowsEveryMessageAndAutovalidates) {
    FormValidator form;
    auto required = [](const QString& s) -> std::optional<QString> {
        if (s.isEmpty()) return QStringLiteral("Required");
        return std::nullopt;
    };
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    TextController filled(QStringLiteral("ok"));
    auto* a = new CustomTextFormField({.validator = required, .form = &form});
    auto* b = new CustomTextFormField({.validator = required, .form = &form});
    auto* c = new CustomTextFormField({.controller = &filled, .validator = required, .form = &form});
    auto* hidden = new CustomTextFormField({.validator = required, .form = &form});
    for (auto* f : {a, b, c, hidden}) col->addWidget(f);
    // An explicit hide() survives the parent being shown, so this empty field is registered with
    // the form but not visible, and validate() must leave it without a message.
    hidden->hide();
    put(box);
    EXPECT_FALSE(form.validate());
    // Both empty fields carry a message, so validation goes on after the first failure.
    EXPECT_TRUE(a->errorText() && b->errorText());
    EXPECT_FALSE(c->errorText());
    EXPECT_FALSE(hidden->errorText());

    // Without autovalidation a message stays until the next validate().
    kit::typeText(a->lineEdit(), QStringLiteral("x"));
    // The field now holds x and would pass, yet its old message remains because nothing has
    // validated it again.
    EXPECT_TRUE(a->errorText());
    form.setAutovalidate(true);
    kit::typeText(b->lineEdit(), QStringLiteral("y"));
    EXPECT_FALSE(b->errorText());
    EXPECT_FALSE(b->errorLabel()->isVisible());
}

TEST_F(KitTest, ManyLinesUseATextEditorThatStillFiltersDigits) {
    TextController controller;
    // More than one line switches the field to a text editor, and lineEdit() is then null, so
    // callers must pick the accessor that fits.
    auto* f = put(new CustomTextFormField({.controller = &controller, .minLines = 2, .maxLines = 4, .maxLength = 5}));
    ASSERT_TRUE(f->textEdit());
    EXPECT_EQ(f->lineEdit(), nullptr);
    f->textEdit()->setFocus();
    // Six digits against a limit of 5: they are converted to ASCII and the sixth is dropped, as in
    // the one-line field.
    kit::typeText(f->textEdit(), QStringLiteral("١٢٣٤٥٦"));
    EXPECT_EQ(controller.text(), "12345");
}

}  // namespace
