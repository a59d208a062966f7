/*
 * Checks how dialogs close and how a page format reaches the printer. The dialog tests show panels
 * on the kit's host and compare what closes them: a tap outside, Escape, the navigator's pop or a
 * direct close by handle. The others turn a PageFormat in points into a CUPS media name and a
 * QPageLayout, and expect a print to an unknown queue to throw.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "app/core/widgets/plain_text.h"
#include "app/navigation/ui/navigator.h"
#include "helper/async.h"
#include "invoice_pdf_support.h"
#include "kit/kit_test_support.h"
#include "platform/ui/system_pdf_printer.h"

namespace {

using kit::KitTest;

// The label is made without a parent and handed to the dialog host. Tests keep it in a QPointer,
// which turns null if the label is deleted.
QLabel* panel(const char* text) {
    return new PlainLabel(QString::fromLatin1(text));
}

TEST_F(KitTest, ANonDismissibleDialogIgnoresBarrierEscAndBack) {
    Navigator nav([](const PageRoute&) -> QWidget* { return new QWidget; });
    // Connects pop to the host, so that going back meets the open dialog first.
    nav.setDialogHost(dialogs());
    QPointer<QLabel> fixed = panel("fixed");
    // The task from show ends when its dialog closes, so awaiting it here would block the test; it
    // is detached instead.
    detach(dialogs()->show(fixed, false), QStringLiteral("test"));
    settle();
    tap(dialogs(), QPoint(2, 2));
    QTest::keyClick(dialogs(), Qt::Key_Escape);
    nav.pop();
    settle();
    EXPECT_EQ(dialogs()->topPanel(), fixed.data());
    // An ordinary dialog above it still closes as always, and only it.
    QPointer<QLabel> plain = panel("plain");
    detach(dialogs()->show(plain), QStringLiteral("test"));
    settle();
    nav.pop();
    settle();
    EXPECT_EQ(dialogs()->topPanel(), fixed.data());
    // Not dismissible concerns the user's ways out; code holding the panel can still close it.
    EXPECT_TRUE(dialogs()->close(fixed));
    EXPECT_FALSE(dialogs()->hasDialog());
}

TEST_F(KitTest, ClosingByHandleLeavesTheOthersAndCompletesWithTheResult) {
    QPointer<QLabel> lower = panel("lower");
    QPointer<QLabel> upper = panel("upper");
    // Kept rather than detached, because the result given to close, 7, must arrive through this
    // task even though another dialog lies on top.
    auto lowerDone = dialogs()->show(lower);
    detach(dialogs()->show(upper), QStringLiteral("test"));
    settle();
    EXPECT_TRUE(dialogs()->close(lower, QVariant(7)));
    EXPECT_EQ(test::await(std::move(lowerDone)), std::optional<QVariant>(QVariant(7)));
    EXPECT_EQ(dialogs()->dialogCount(), 1);
    EXPECT_EQ(dialogs()->topPanel(), upper.data());
    EXPECT_TRUE(upper->isVisible());
    EXPECT_FALSE(dialogs()->close(lower));  // already gone
    dialogs()->closeTop();
    EXPECT_FALSE(dialogs()->hasDialog());
}

TEST(SystemPdfPrinterDirect, ARefusedQueueThrowsAndTheMediaKeepsTheFormat) {
    SystemPdfPrinter printer;
    ASSERT_TRUE(printer.supportsDirectPrint());
    const PageFormat label{113.38582677165356, 62.36220472440946, 0, 0, 5.669291338582678, 0};
    // The media name carries the size in points to two decimals: 40 mm is 40 × 72 / 25.4 =
    // 113.386, written 113.39, and 22 mm becomes 62.36.
    EXPECT_EQ(cupsMediaOf(label), QByteArray("Custom.113.39x62.36pt"));
    EXPECT_THROW(
        test::await(printer.printDirect(QStringLiteral("tovan-no-such-queue"),
                                        QStringLiteral("label_test_40.0x22.0"), "%PDF-1.4", label)),
        std::runtime_error);
}

TEST(PageFormats, TurnIntoPageLayoutsOfTheSameSize) {
    const PageFormat a4{595.275590551181,  841.8897637795275, 56.69291338582677,
                        56.69291338582677, 56.69291338582677, 56.69291338582677};
    const QPageLayout layout = a4.toPageLayout();
    // fullRectPoints gives whole points, so the 595.28 wide page is compared within one point;
    // margins keep their fractions and get a tighter bound.
    EXPECT_NEAR(layout.fullRectPoints().width(), 595, 1);
    EXPECT_NEAR(layout.margins(QPageLayout::Point).left(), 56.69, 0.01);
    // Wider than tall: a landscape page of the same box.
    const PageFormat wide{200, 100, 0, 0, 0, 0};
    EXPECT_EQ(wide.toPageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(wide.toPageLayout().fullRectPoints().size(), QSize(200, 100));
}

}  // namespace
