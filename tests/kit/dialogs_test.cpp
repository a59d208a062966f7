/*
 * Opens the confirm dialog and the number keypad in the fixture's dialog host, drives the quantity
 * counter, and checks results, focus, warnings, layout and colours. The two open helpers show a
 * dialog, let it settle and look it up in the host's top panel. Confirming or submitting hands
 * control to the caller's function and closes the dialog, while cancel, the barrier, the close
 * button and Esc close it with no call. The counter's bounds run as a table of cases, and a later
 * test joins both halves: a tap on the value opens the keypad, whose number goes back into the
 * counter.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/invoices_common/widgets/field_lines_table.h"
#include "kit_test_support.h"

namespace {
using kit::KitTest;
using kit::labelColor;

// Sets only what a question needs. The button texts and the secondary colour keep their defaults,
// which the test of defaults and colours relies on.
ConfirmDialogParams deleteQuestion(std::function<void()> onConfirm) {
    return {.color = AppColors::danger,
            .iconPath = QStringLiteral("assets/svg/delete_icon.svg"),
            .title = QStringLiteral("Delete?"),
            .description = QStringLiteral("It goes for good."),
            .onConfirm = std::move(onConfirm)};
}

ConfirmDialog* openConfirm(DialogHost* host, const QWidget* context, ConfirmDialogParams params) {
    ConfirmDialog::show(context, std::move(params));
    KitTest::settle();
    // Null when no dialog is open or the top one is of another kind, so a test can stop with a
    // clear failure.
    return host->topPanel() ? host->topPanel()->findChild<ConfirmDialog*>() : nullptr;
}

// A window size and the dialog width expected in it.
struct WidthCase {
    QSize window;
    int width;
};
class ConfirmWidth : public KitTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(ConfirmWidth, FollowsTheWindow) {
    resizeWindow(GetParam().window);
    auto* dialog = openConfirm(dialogs(), host.get(), deleteQuestion([] {}));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->width(), GetParam().width);
}
// The first two widths are nine tenths of the window: 360 gives 324 and 1300 gives 1170. At 1366
// and above the width is a fixed 400, so the change lies somewhere between 1300 and 1366.
INSTANTIATE_TEST_SUITE_P(Windows, ConfirmWidth,
                         ::testing::Values(WidthCase{{360, 640}, 324}, WidthCase{{1300, 800}, 1170},
                                           WidthCase{{1366, 768}, 400}, WidthCase{{1920, 1080}, 400}));

TEST_F(KitTest, ConfirmClosesTheDialogBeforeTheActionRuns) {
    // Starts at -1 so that an action that never ran cannot pass for one that ran with 0 dialogs
    // open.
    int openWhenConfirmed = -1;
    auto* dialog = openConfirm(dialogs(), host.get(), deleteQuestion([&] {
                                   openWhenConfirmed = dialogs()->dialogCount();
                                   // Reports from inside the action, after the dialog has gone, to
                                   // show that the message still reaches the user.
                                   setSuccessMassage(QStringLiteral("Deleted"));
                               }));
    ASSERT_TRUE(dialog);
    tap(dialog->confirmButton());
    EXPECT_EQ(openWhenConfirmed, 0);
    EXPECT_FALSE(dialogs()->isVisible());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, "Deleted");
}

TEST_F(KitTest, CancelAndBarrierCallNothing) {
    int calls = 0;
    auto* dialog = openConfirm(dialogs(), host.get(), deleteQuestion([&] { ++calls; }));
    tap(dialog->cancelButton());
    EXPECT_FALSE(dialogs()->hasDialog());
    // Cancel closed the first dialog, so a new one is opened to try the barrier. Both share the
    // same count of calls.
    openConfirm(dialogs(), host.get(), deleteQuestion([&] { ++calls; }));
    // A point 3 px from the host's corner lies outside the dialog, so the click lands on the
    // barrier.
    QTest::mouseClick(dialogs(), Qt::LeftButton, {}, {3, 3});
    settle();
    EXPECT_FALSE(dialogs()->hasDialog());
    EXPECT_EQ(calls, 0);
}

TEST_F(KitTest, ConfirmDefaultsAndColours) {
    auto* dialog = openConfirm(dialogs(), host.get(), deleteQuestion([] {}));
    EXPECT_EQ(dialog->confirmButton()->label()->text(), "Confirm");
    EXPECT_EQ(dialog->cancelButton()->label()->text(), "Close");
    EXPECT_EQ(dialog->icon()->tint()->rgba(), 0xFF122E3Eu);
    EXPECT_EQ(labelColor(dialog->confirmButton()->label()).rgba(), 0xFF12161Cu);
    EXPECT_EQ(labelColor(dialog->cancelButton()->label()).rgba(), AppColors::danger.rgba());
    // Six pixels in from the left at row 24 is the button's fill, clear of its label.
    EXPECT_EQ(rgb(dialog->confirmButton(), {6, 24}), AppColors::danger.rgb());
    EXPECT_LT(dialog->confirmButton()->x(), dialog->cancelButton()->x());
    dialogs()->closeTop();

    auto params = deleteQuestion([] {});
    // One colour recolours both the icon and the confirm label, which have two different defaults
    // above.
    params.secondaryColor = AppColors::white;
    params.confirmText = QStringLiteral("Yes");
    auto* white = openConfirm(dialogs(), host.get(), params);
    EXPECT_EQ(white->icon()->tint()->rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(labelColor(white->confirmButton()->label()).rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(white->confirmButton()->label()->text(), "Yes");
}

TEST_F(KitTest, InArabicTheConfirmButtonStandsAtTheRight) {
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    settle();
    auto* dialog = openConfirm(dialogs(), host.get(), deleteQuestion([] {}));
    // Compared with the English test the order is turned round: confirm comes first in reading
    // direction in both languages.
    EXPECT_GT(dialog->confirmButton()->x(), dialog->cancelButton()->x());
    EXPECT_EQ(dialog->confirmButton()->label()->text(), QStringLiteral("تأكيد"));
}

// ---- keypad ----

KeyboardNumber* openKeypad(DialogHost* host, std::function<void(Num)> onSubmitted) {
    KeyboardNumber::show(nullptr, std::move(onSubmitted));
    KitTest::settle();
    return host->topPanel() ? host->topPanel()->findChild<KeyboardNumber*>() : nullptr;
}

TEST_F(KitTest, KeypadTapsBuildTheNumberAndEnterSubmitsAndCloses) {
    // An empty optional tells "nothing submitted" apart from a submitted 0.
    std::optional<Num> submitted;
    auto* keypad = openKeypad(dialogs(), [&](Num n) { submitted = n; });
    ASSERT_TRUE(keypad);
    EXPECT_EQ(keypad->displayText(), "0");
    for (const char* key : {"1", ".", "5"}) tap(keypad->keyButton(QString::fromUtf8(key)));
    EXPECT_EQ(keypad->displayText(), "1.5");
    // Two backspaces take the 5 and then the point from 1.5, leaving 1, and the 2 makes it 12. The
    // submitted number must therefore be an integer again, with no trace of the deleted point.
    tap(keypad->keyButton(KeypadInput::kBackspace));
    tap(keypad->keyButton(KeypadInput::kBackspace));
    tap(keypad->keyButton(QStringLiteral("2")));
    EXPECT_EQ(keypad->displayText(), "12");
    tap(keypad->keyButton(KeypadInput::kEnter));
    ASSERT_TRUE(submitted);
    EXPECT_EQ(*submitted, Num(12));
    EXPECT_TRUE(submitted->isInt());
    EXPECT_FALSE(dialogs()->hasDialog());
}

// Twenty 9s once gave 0: the keypad takes the digits a field can hold,
// says so at the first one too many and submits what it shows.
TEST_F(KitTest, KeypadRefusesDigitsBeyondWhatItCanReadAndSaysSo) {
    std::optional<Num> submitted;
    auto* keypad = openKeypad(dialogs(), [&](Num n) { submitted = n; });
    ASSERT_TRUE(keypad);
    // Of the twenty taps fifteen are taken and five refused. Each refusal warns once, which makes
    // five toasts.
    for (int i = 0; i < 20; ++i) tap(keypad->keyButton(QStringLiteral("9")));
    EXPECT_EQ(keypad->displayText(), QString(15, u'9'));
    ASSERT_EQ(toasts.size(), 5u);
    EXPECT_EQ(toasts.front().kind, ToastKind::warning);
    EXPECT_EQ(toasts.front().text, QStringLiteral("A number can have at most 15 digits"));
    tap(keypad->keyButton(KeypadInput::kEnter));
    ASSERT_TRUE(submitted);
    // The submitted number must equal the fifteen digits on display. It exceeds 32 bits, hence the
    // 64-bit integer.
    EXPECT_EQ(*submitted, Num(qint64(999999999999999)));
}

TEST_F(KitTest, KeypadCloseCallsNothing) {
    int calls = 0;
    auto* keypad = openKeypad(dialogs(), [&](Num) { ++calls; });
    tap(keypad->findChild<CustomInkWell*>(QStringLiteral("keypadClose")));
    EXPECT_FALSE(dialogs()->hasDialog());
    EXPECT_EQ(calls, 0);
}

// The keys of a keyboard work the keypad as its buttons do, with the same
// limit: digits of either script, the point, Backspace, Delete as X, Enter
// to submit; Esc closes it with nothing typed.
TEST_F(KitTest, KeypadTakesTheKeyboard) {
    const auto nines = [](QWidget* keys) { kit::typeText(keys, QString(20, u'9')); };
    // One row per way of typing: the keys to send, the text expected on display, the number of
    // warnings, the key that ends the entry, and the number submitted, or none after Esc. In the
    // second row Arabic digits 0 and 4, the Arabic point and a 2 show as 4.2, so the leading zero
    // goes and the script is unified.
    const struct {
        const char* name;
        std::function<void(QWidget*)> type;
        QString shown;
        int warnings;
        Qt::Key last;
        std::optional<Num> submitted;
    } cases[] = {
        {"both scripts and backspace",
         [](QWidget* keys) {
             // Typed as 1, 2, Arabic 3, a point and Arabic 5, which reads 123.5. Backspace takes
             // the 5 and the 7 makes it 123.7.
             kit::typeText(keys, QStringLiteral("12\u0663.\u0665"));
             QTest::keyClick(keys, Qt::Key_Backspace);
             kit::typeText(keys, QStringLiteral("7"));
         },
         QStringLiteral("123.7"), 0, Qt::Key_Return, Num(123.7)},
        {"the arabic point and the keypad enter",
         [](QWidget* keys) { kit::typeText(keys, QStringLiteral("\u0660\u0664\u066B\u0662")); },
         QStringLiteral("4.2"), 0, Qt::Key_Enter, Num(4.2)},
        {"delete clears",
         [](QWidget* keys) {
             kit::typeText(keys, QStringLiteral("58"));
             // Delete empties the entry at once where Backspace would take one digit, so the 6
             // stands alone and not as 586.
             QTest::keyClick(keys, Qt::Key_Delete);
             kit::typeText(keys, QStringLiteral("6"));
         },
         QStringLiteral("6"), 0, Qt::Key_Return, Num(6)},
        {"sixteen digits and more", nines, QString(15, u'9'), 5, Qt::Key_Escape, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The toasts gather over the whole test, so they are cleared for each row to count its own
        // warnings.
        toasts.clear();
        std::optional<Num> submitted;
        auto* keypad = openKeypad(dialogs(), [&](Num n) { submitted = n; });
        ASSERT_TRUE(keypad);
        // Typed keys go where the window's focus is.
        QWidget* keys = host->focusWidget();
        // The keypad must have taken the focus by itself on opening, as nothing here gives it.
        ASSERT_EQ(keys, keypad);
        c.type(keys);
        EXPECT_EQ(keypad->displayText(), c.shown);
        EXPECT_EQ(toasts.size(), size_t(c.warnings));
        for (const auto& toast : toasts)
            EXPECT_EQ(toast.text, QStringLiteral("A number can have at most 15 digits"));
        QTest::keyClick(keys, c.last);
        settle();
        EXPECT_FALSE(dialogs()->hasDialog());
        EXPECT_EQ(submitted, c.submitted);
        // Checked apart from the value, so that a whole number must also come back as an integer
        // and a fraction as a fraction.
        if (submitted) EXPECT_EQ(submitted->isInt(), c.submitted->isInt());
    }
}

// A keypad opened from a cell of a table that had not taken the keys (a tap
// or a key on a drawn cell opens it at once): closed, it hands them to the
// table, not to the field used before.
TEST_F(KitTest, AKeypadGivesTheKeysBackToTheTableItWasOpenedFrom) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* before = new QLineEdit;
    auto* table = new QTableWidget(2, 2);
    column->addWidget(before);
    column->addWidget(table);
    put(page);
    // Gives the keys to the field, so the table has never held them when the keypad opens.
    before->setFocus();
    settle();
    ASSERT_EQ(host->focusWidget(), before);
    const struct {
        const char* name;
        Qt::Key close;
    } cases[] = {{"esc", Qt::Key_Escape}, {"enter", Qt::Key_Return}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before left the focus on the table. Without this step the second round would
        // pass even if the keypad merely restored the last focus.
        before->setFocus();
        // The context is the viewport, the part of a table that receives taps, yet the focus is
        // expected on the table itself.
        KeyboardNumber::show(table->viewport(), [](Num) {});
        settle();
        ASSERT_TRUE(dialogs()->hasDialog());
        QTest::keyClick(host->focusWidget(), c.close);
        settle();
        EXPECT_FALSE(dialogs()->hasDialog());
        EXPECT_EQ(host->focusWidget(), table);
        // Typing goes to whichever widget now has the focus, and the field must stay empty.
        kit::typeText(host->focusWidget(), QStringLiteral("42"));
        EXPECT_EQ(before->text(), QString());
    }
}

// However many digits it holds, the display shows the number whole: a long
// one is drawn smaller rather than cut at its start; the cells it goes to
// keep it whole as well.
TEST_F(KitTest, KeypadShowsALongNumberWhole) {
    // The longest whole number, the same length in digits with a point, and a short one that fits
    // at full size.
    for (const QString& typed : {QString(15, u'9'), QStringLiteral("99999999999999.9"), QStringLiteral("12")}) {
        SCOPED_TRACE(typed.toStdString());
        auto* keypad = openKeypad(dialogs(), [](Num) {});
        kit::typeText(keypad, typed);
        settle();
        auto* display = keypad->findChild<QLabel*>(QStringLiteral("keypadDisplay"));
        ASSERT_TRUE(display);
        EXPECT_EQ(display->text(), typed);
        // Inside the border (2), the padding (16) and the indent on each side.
        EXPECT_LE(QFontMetrics(display->font()).horizontalAdvance(typed),
                  display->width() - 36 - 2 * display->indent());
        // A short number must keep the full 40 px, so the display shrinks its font only for need.
        if (typed.size() < 3) {
            EXPECT_EQ(display->font().pixelSize(), 40);
        }
        QTest::keyClick(keypad, Qt::Key_Escape);
        settle();
        ASSERT_FALSE(dialogs()->hasDialog());
    }
    const QFont cell = TextStyles::medium16SecondaryDark().font;
    // A number is returned uncut even for a width of only 60, while the text further down is
    // shortened and ends in an ellipsis. A number with missing digits would read as another
    // number.
    EXPECT_EQ(fieldLineElided(QStringLiteral("999999999999999.0"), QFontMetrics(cell), 60), "999999999999999.0");
    // The number is made to fit by a smaller font instead: drawn with the returned font it takes
    // at most 120 px.
    EXPECT_LE(QFontMetrics(fontFitting(cell, QStringLiteral("999999999999999.0"), 120))
                  .horizontalAdvance(QStringLiteral("999999999999999.0")),
              120);
    EXPECT_EQ(fieldLineElided(QStringLiteral("Chocolate cake"), QFontMetrics(cell), 40).right(1), u'\u2026');
}

TEST_F(KitTest, KeypadLayout) {
    auto* keypad = openKeypad(dialogs(), [](Num) {});
    EXPECT_EQ(keypad->width(), 300);
    QStringList order;
    // Reads the keys from the grid in order, by the property each carries, so the test pins their
    // order and not just their presence.
    for (QWidget* key : keypad->gridKeys()) order << key->property("key").toString();
    EXPECT_EQ(order, (QStringList{"9", "8", "7", "6", "5", "4", "3", "2", "1", "→", ".", "0"}));
    QWidget* enter = keypad->keyButton(KeypadInput::kEnter);
    QWidget* five = keypad->keyButton(QStringLiteral("5"));
    EXPECT_EQ(enter->height(), 78);  // 70 and a margin of 4 around
    // Twenty pixels below the centre is inside the key but clear of its sign.
    EXPECT_EQ(rgb(enter, enter->rect().center() + QPoint(0, 20)), rgb(0xFF0E2532));
    EXPECT_EQ(rgb(five, five->rect().center() + QPoint(0, 20)), rgb(0xFFFFFFFF));
    // The margin of 4 puts the border at columns 4 and 5, so column 5 is still border.
    EXPECT_EQ(rgb(five, {5, five->height() / 2}), rgb(0xFFE7EAEC));  // the 2 px border
    // Rows of three: 9 8 7 across the first row.
    EXPECT_EQ(keypad->keyButton("9")->y(), keypad->keyButton("7")->y());
    // Three keys later the next row begins, so 9 stands above 6.
    EXPECT_LT(keypad->keyButton("9")->y(), keypad->keyButton("6")->y());
    EXPECT_EQ(keypad->keyButton(KeypadInput::kBackspace)->layoutDirection(), Qt::LeftToRight);
}

// ---- counter ----

struct CounterCase {
    // A start value, one action, and the value and warning expected after it. An empty toast means
    // that the action is accepted.
    Num start;
    std::function<void(UpdateCounter*)> action;
    Num value;
    QString toast;
};

class Counter : public KitTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(Counter, StepsAndTypedValuesStayWithinBounds) {
    const auto& c = GetParam();
    QList<Num> changes;
    auto* counter = put(new UpdateCounter(
        {.onChanged = [&](Num n) { changes << n; }, .initialValue = c.start, .maxValue = 5, .minValue = 0}));
    c.action(counter);
    EXPECT_EQ(counter->value(), c.value);
    EXPECT_EQ(counter->valueLabel()->text(), c.value.toString());
    // An accepted action reports the new value with no warning. A refused one warns once, reports
    // nothing and leaves the value as it was.
    if (c.toast.isEmpty()) {
        EXPECT_TRUE(toasts.empty());
        // last() needs a non-empty list, so the test stops here if nothing was reported.
        ASSERT_FALSE(changes.isEmpty());
        EXPECT_EQ(changes.last(), c.value);
    } else {
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].kind, ToastKind::warning);
        EXPECT_EQ(toasts[0].text, c.toast);
        EXPECT_TRUE(changes.isEmpty());
    }
}

// Plain functions, so that a step can be stored in a case as its action.
void plus(UpdateCounter* c) { c->plus(); }
void minus(UpdateCounter* c) { c->minus(); }
// Wraps a typed number as an action. The number is captured by copy, because the case runs long
// after this function has returned.
std::function<void(UpdateCounter*)> typed(Num n) {
    return [n](UpdateCounter* c) { c->applyTyped(n); };
}

INSTANTIATE_TEST_SUITE_P(
    MaxFiveMinZero, Counter,
    ::testing::Values(CounterCase{Num(5), plus, Num(5), "Quantity cannot be greater than 5"},
                      CounterCase{Num(1), typed(Num(6)), Num(1), "Quantity cannot be greater than 5"},
                      CounterCase{Num(1), [](UpdateCounter* c) { c->applyTyped(Num(2.5)), c->plus(); }, Num(3.5), ""},
                      CounterCase{Num(4.5), plus, Num(4.5), "Quantity cannot be greater than 5"},
                      CounterCase{Num(1), minus, Num(0), ""},
                      CounterCase{Num(0.5), minus, Num(0.5), "Quantity cannot be less than 0"},
                      CounterCase{Num(3), typed(Num(0)), Num(3), "Quantity cannot be less than one"},
                      CounterCase{Num(3), typed(Num(5)), Num(5), ""}));

TEST_F(KitTest, CounterTypesThroughTheKeypad) {
    Num last;
    auto* counter = put(new UpdateCounter({.onChanged = [&](Num n) { last = n; }, .initialValue = Num(1),
                                           .maxValue = 5, .minValue = 0}));
    // The tap opens the keypad in the same dialog host, so it is found in the top panel.
    tap(counter->valueTap());
    auto* keypad = dialogs()->topPanel()->findChild<KeyboardNumber*>();
    ASSERT_TRUE(keypad);
    // Calls the keypad's own handlers rather than tapping, since the taps have their own test
    // above.
    for (const char* key : {"2", ".", "5"}) keypad->onKeyTap(QString::fromUtf8(key));
    keypad->onSubmit();
    EXPECT_EQ(counter->valueLabel()->text(), "2.5");
    EXPECT_EQ(last, Num(2.5));
    // A step adds a whole 1 to the typed fraction, 2.5 to 3.5, and does not round it first.
    tap(counter->plusButton());
    EXPECT_EQ(counter->valueLabel()->text(), "3.5");
}

TEST_F(KitTest, CounterRetakesOnlyAChangedInitialValue) {
    UpdateCounterParams p{.initialValue = Num(2), .maxValue = 10, .minValue = 1};
    auto* counter = put(new UpdateCounter(p));
    counter->plus();
    // The counter now stands at 3 while the caller still says 2. A repeated 2, even written as
    // 2.0, must not reset it, but 7 is a new value and does.
    p.initialValue = Num(2.0);  // numerically the same
    counter->setParams(p);
    EXPECT_EQ(counter->value(), Num(3));
    p.initialValue = Num(7);
    counter->setParams(p);
    EXPECT_EQ(counter->value(), Num(7));
}

TEST_F(KitTest, CounterColours) {
    auto* counter = put(new UpdateCounter({.initialValue = Num(1), .maxValue = 5, .minValue = 0}));
    // Three pixels from the top at half width samples the counter's ground above its contents.
    EXPECT_EQ(rgb(counter, {counter->width() / 2, 3}), rgb(0xFFFDF6F0));
    QWidget* plusB = counter->plusButton();
    QWidget* minusB = counter->minusButton();
    EXPECT_EQ(plusB->size(), QSize(24, 24));
    // Column 4 at half the height of 24 samples the button's fill beside its sign.
    EXPECT_EQ(rgb(plusB, {4, 12}), rgb(0xFFC9804B));
    EXPECT_EQ(rgb(minusB, {4, 12}), rgb(0xFFF6C29B));
    EXPECT_LT(plusB->x(), minusB->x());  // plus first: at the right in Arabic
}

}  // namespace
