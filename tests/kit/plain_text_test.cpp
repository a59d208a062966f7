/*
 * Checks that names typed by a user appear as their characters and are not read as markup, in
 * toasts, kit labels, tooltips and labels made outside the kit. Each test shows names from
 * TypedNames, compares what is drawn with the name, and asks whether a picture named in the markup
 * was opened. The last test also swaps in its own reporter to hear of labels that had to be
 * corrected.
 */
#include <QApplication>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>

#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/toast_layer.h"
#include "kit_test_support.h"
#include "support/plain_text_checks.h"

namespace kit {
namespace {

class PlainTextTest : public KitTest {
protected:
    void TearDown() override {
        // The tooltip window belongs to Qt and not to the fixture's window, so it would outlive
        // the test and could be found by shownTip in the next one.
        QToolTip::hideText();
        KitTest::TearDown();
    }
    // The label of Qt's tooltip window, while one shows.
    static QLabel* shownTip() {
        // Qt gives no access to its tooltip label, so it is looked for among the top-level
        // windows. The result is null when no tip is visible.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowType() == Qt::ToolTip && w->isVisible())
                if (auto* label = qobject_cast<QLabel*>(w)) return label;
        return nullptr;
    }
    static void hover(QWidget* w) {
        // Sending the event directly avoids waiting for the hover delay.
        QHelpEvent help(QEvent::ToolTip, w->rect().center(), w->mapToGlobal(w->rect().center()));
        QApplication::sendEvent(w, &help);
        settle();
    }

    test::TypedNames typed;
};

TEST_F(PlainTextTest, ToastsAndKitLabelsDrawATypedNameAsItsCharacters) {
    for (const auto& name : typed.names()) {
        SCOPED_TRACE(name.kind);
        // Takes out the fixture's recording sink. The toast is then shown on the window's own
        // layer, so there is a real widget to inspect.
        setToastSink(nullptr);
        host->toasts()->showToast(ToastKind::success, name.text);
        settle();
        ASSERT_TRUE(host->toasts()->current());
        test::expectNameShownAsText(host->toasts()->current(), name.text, QStringLiteral("toast"));

        auto* row = new QWidget;
        auto* column = new QVBoxLayout(row);
        column->addWidget(styledLabel(name.text, TextStyles::medium14()));
        column->addWidget(new ElidedLabel(name.text));
        put(row);
        test::expectNameShownAsText(row, name.text, QStringLiteral("kit labels"));
        // Grabbing forces a paint, so a picture that is loaded while drawing would be noticed by
        // the check after it.
        row->grab();
        EXPECT_FALSE(typed.pictureOpened());
    }
}

TEST_F(PlainTextTest, ATooltipShowsATypedNameAsItsCharacters) {
    for (const auto& name : typed.names()) {
        SCOPED_TRACE(name.kind);
        auto* button = put(new QToolButton);
        button->setToolTip(name.text);
        hover(button);
        QLabel* tip = shownTip();
        ASSERT_TRUE(tip);
        EXPECT_EQ(test::shownText(tip), name.text);
        EXPECT_FALSE(typed.pictureOpened());
        // Dismissed here so that the next name has to bring up a tip of its own.
        QToolTip::hideText();
    }
}

// The safety net for a screen that makes its label outside the kit: the label
// is made plain before it is first laid out and the forgetting is reported.
TEST_F(PlainTextTest, ALabelMadeOutsideTheKitIsSetPlainWhenFirstShownAndReported) {
    QStringList reported;
    // Kept so it can be put back below. The temporary reporter writes to a local list and must not
    // stay installed after this test returns.
    const PlainTextReporter earlier =
        setPlainTextReporter([&](const QString& where) { reported << where; });
    // The last step needs a name whose markup opens the picture, so this index depends on the
    // order of names().
    const QString name = typed.names()[3].text;
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    auto* forgotten = new QLabel(name);
    forgotten->setObjectName(QStringLiteral("forgotten"));
    column->addWidget(forgotten);
    // The bold tags are the program's own, and escaping the name keeps its characters from being
    // read as tags inside them.
    auto* markup = new PlainLabel(QStringLiteral("<b>%1</b>").arg(name.toHtmlEscaped()));
    allowMarkup(markup);
    column->addWidget(markup);
    put(row);
    row->grab();
    setPlainTextReporter(earlier);

    EXPECT_EQ(forgotten->textFormat(), Qt::PlainText);
    EXPECT_EQ(test::shownText(forgotten), name);
    // One report for two labels: the one passed to allowMarkup is not reported.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].startsWith(QStringLiteral("QLabel#forgotten < QWidget")))
        << reported[0].toStdString();
    // The program's own markup stays, the data inside it escaped.
    EXPECT_EQ(markup->textFormat(), Qt::RichText);
    EXPECT_EQ(test::shownText(markup), name);
    EXPECT_FALSE(typed.pictureOpened());

    // The watch does see a read: markup holding the name unescaped opens the file.
    auto* misused = new PlainLabel;
    allowMarkup(misused);
    // Without this step the earlier checks for an unopened picture would also pass if the watch
    // noticed nothing at all. It comes last because it opens the file on purpose.
    misused->setText(name);
    column->addWidget(misused);
    misused->show();
    row->grab();
    EXPECT_TRUE(typed.pictureOpened());
}

}  // namespace
}  // namespace kit
