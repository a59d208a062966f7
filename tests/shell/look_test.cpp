/*
 * Checks how parts of the shell look by reading animation state, pixels of grabbed widgets and
 * label geometry. The sidebar and notification tests run in the signed-in shell, the printer tile
 * stands in a bare window, and the tinted icon is rendered with no window at all. The label dialog
 * tests share a fixture that signs in at a given window size and opens the dialog from the
 * settings screen, so each size or language needs its own sign-in.
 */
#include <QScrollBar>
#include <QVariantAnimation>

#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/settings/dialogs/barcode_printer_settings_dialog.h"
#include "app/presentation/settings/screens/setting_screen.h"
#include "shell_fixture.h"
#include "support/fake_printing.h"

// Animations are driven to their end by hand: nothing here waits on time.
namespace shelltest {
namespace {

TEST_F(ShellTest, SidebarEntriesSlideInFromAboveAndEndInPlace) {
    signIn();
    // Drawn anew by the search: each entry starts 8 px above its place.
    sidebar()->setSearchText(QStringLiteral("set"));
    // The entries are read before settle() runs the event loop; after that the slides may already
    // have left their starting offset of -8.
    const QList<SidebarItem*> items = sidebar()->items();
    ASSERT_FALSE(items.isEmpty());
    for (SidebarItem* item : items) {
        EXPECT_EQ(item->slideOffset(), -8);
        QVariantAnimation* slide = item->slideAnimation();
        EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
        EXPECT_EQ(slide->duration(), 250);
        EXPECT_EQ(slide->endValue().toInt(), 0);
    }
    settle();
    SidebarItem* settings = sidebar()->item(QStringLiteral("Settings"));
    ASSERT_TRUE(settings);
    // 250 is the full duration, so this jumps straight to the end value of 0.
    settings->slideAnimation()->setCurrentTime(250);
    EXPECT_EQ(settings->slideOffset(), 0);
    settle();
    // In place, the label sits in the middle of the entry again.
    auto* label = settings->findChild<QLabel*>(QStringLiteral("sidebarItemLabel"));
    ASSERT_TRUE(label);
    // The label's rectangle in the entry's own coordinates. QRect::center() rounds to whole
    // pixels, so two centred boxes can differ by one: a 40 px entry has its centre at 19, and a 21
    // px label placed at 10 has it at 20.
    const QRect at(label->mapTo(settings, QPoint()), label->size());
    EXPECT_NEAR(at.center().y(), settings->rect().center().y(), 1);
    // A tap still opens its screen wherever the slide stands.
    click(settings);
    EXPECT_EQ(shell->stack()->currentScreen()->kind, ScreenKind::setting);
}

TEST(PrinterDiscoveryTileLook, TheSelectedLookArrivesOverItsAnimation) {
    QWidget window;
    window.resize(400, 100);
    // The tile is a child of the window on the stack, which deletes it at the end of the test.
    auto* tile = new PrinterDiscoveryTile(QStringLiteral("Zebra"), QStringLiteral("usb://Z"), false,
                                          {}, &window);
    tile->setGeometry(10, 10, 380, 60);
    window.show();
    settle();
    // Samples the middle of the top edge, x = 190 on a tile 380 wide, which is far from the
    // corners. Each call renders the tile again, so it shows the current look.
    const auto borderPixel = [&] {
        return QColor(tile->grab().toImage().pixel(tile->width() / 2, 0));
    };
    EXPECT_EQ(tile->lookProgress(), 0);
    EXPECT_FALSE(tile->checkMark()->isVisible());
    EXPECT_EQ(borderPixel(), AppColors::borders);

    tile->setSelected(true);
    EXPECT_TRUE(tile->isSelected());
    // The mark appears as soon as the tile is selected, while the border colour is still on its
    // way.
    EXPECT_TRUE(tile->checkMark()->isVisible());
    EXPECT_EQ(tile->lookAnimation()->duration(), 160);
    EXPECT_EQ(tile->lookAnimation()->state(), QAbstractAnimation::Running);
    // Half of the 160 ms. The easing curve need not give exactly 0.5 here, so only the open range
    // between 0 and 1 is checked.
    tile->lookAnimation()->setCurrentTime(80);
    EXPECT_GT(tile->lookProgress(), 0);
    EXPECT_LT(tile->lookProgress(), 1);
    tile->lookAnimation()->setCurrentTime(160);
    EXPECT_EQ(tile->lookProgress(), 1);
    EXPECT_EQ(borderPixel(), AppColors::primary);

    // Back again from where it stands, not from the far end.
    tile->setSelected(false);
    EXPECT_EQ(tile->lookAnimation()->startValue().toDouble(), 1);
    tile->lookAnimation()->setCurrentTime(160);
    EXPECT_EQ(tile->lookProgress(), 0);
    EXPECT_FALSE(tile->checkMark()->isVisible());
}

TEST(PrinterDiscoveryTileLook, TheCheckMarkKeepsItsTickOutOfTheTint) {
    // The tick is cut out of the disc, so the tinted icon is not one dot:
    // the disc's centre shows through.
    const QImage icon =
        tintedSvg(QStringLiteral("assets/svg/check_circle.svg"), {48, 48}, AppColors::primary, 1)
            .toImage();
    // Counts fully transparent pixels in the central 28 by 28 square, 784 in all. A tint that
    // filled the tick would leave none.
    int holes = 0;
    for (int y = 10; y < 38; ++y)
        for (int x = 10; x < 38; ++x)
            if (qAlpha(icon.pixel(x, y)) == 0) ++holes;
    EXPECT_GT(holes, 20);
    // A point of the disc above that square. rgb() leaves the alpha out, so only the colour is
    // compared.
    EXPECT_EQ(QColor::fromRgba(icon.pixel(24, 8)).rgb(), AppColors::primary.rgb());
}

TEST_F(ShellTest, NotificationTilesShowTheirItemsAndTheUnreadStandsOut) {
    signIn();
    click(shell->appBar()->notificationsButton());
    // Hidden tiles are skipped so that the count and the indexes below cover only what the opened
    // panel shows.
    QList<NotificationTile*> tiles;
    for (NotificationTile* tile : root->findChildren<NotificationTile*>())
        if (tile->isVisible()) tiles.append(tile);
    ASSERT_EQ(tiles.size(), 2);
    // Listed from the top of the panel down; the last check of the test confirms that tiles[0]
    // really is drawn above tiles[1].
    const struct {
        QString title, time;
        bool cream;
    } expected[] = {{QStringLiteral("إعداد النظام"), QStringLiteral("منذ دقيقتين"), true},
                    {QStringLiteral("ترقية الأمان"), QStringLiteral("منذ ساعتين"), false}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tiles[i]->findChild<QLabel*>(QStringLiteral("notificationTitle"))->text(),
                  expected[i].title);
        EXPECT_EQ(tiles[i]->findChild<QLabel*>(QStringLiteral("notificationTime"))->text(),
                  expected[i].time);
        // Four pixels below the top edge, inside the border and at half the width, to catch the
        // tile's background.
        const QColor inside(tiles[i]->grab().toImage().pixel(tiles[i]->width() / 2, 4));
        // Compares two booleans, so the read tile only has to differ from the cream, whatever its
        // own colour is.
        EXPECT_EQ(inside == AppColors::secondaryLight2, expected[i].cream);
    }
    EXPECT_LT(tiles[0]->mapTo(root, QPoint()).y(), tiles[1]->mapTo(root, QPoint()).y());
}

class LabelDialogLook : public ShellTest {
protected:
    // Signs in anew on every call, so an earlier window must be closed and its user logged out
    // before a second call. Returns null when any step on the way fails.
    BarcodePrinterSettingsDialog* open(QSize size) {
        screen = signInToSettings(size);
        if (!screen) return nullptr;
        click(screen->labelPrinterButton());
        DialogHost* host = DialogHost::instance();
        if (!host || !host->topPanel()) return nullptr;
        return host->topPanel()->findChild<BarcodePrinterSettingsDialog*>();
    }
    // Texts drawn on one line must fit their label whole.
    static void expectWholeTexts(QWidget* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->wordWrap() || label->text().isEmpty()) continue;
            // An ElidedLabel shortens its text to fit, so its full text may rightly be wider than
            // the label.
            if (qobject_cast<ElidedLabel*>(label)) continue;
            // The extra pixel allows for rounding in the text's measured width.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                      label->contentsRect().width() + 1)
                << label->text().toStdString();
        }
    }
    SettingScreen* screen = nullptr;
};

TEST_F(LabelDialogLook, APhoneWindowFitsEveryTitleAndButtonText) {
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        SCOPED_TRACE(int(locale));
        // Set before the dialog is built, so this test sees the layout made in that language; a
        // change while it is open has its own test.
        test::useLocale(locale);
        auto* d = open({400, 800});
        ASSERT_TRUE(d);
        settle();
        EXPECT_LE(d->window()->width(), 400);
        EXPECT_GE(d->width(), 300);
        expectWholeTexts(d);
        // Print under the other two rather than squeezed beside them.
        EXPECT_GT(d->printButton()->mapTo(d, QPoint()).y(),
                  d->cancelButton()->mapTo(d, QPoint()).y());
        // Closes this window and logs out so that the next open() can sign in from the start. The
        // dialog goes with the window, so d must not be used after this.
        window.reset();
        settle();
        test::await(auth->logout());
    }
    test::useLocale(AppLocale::en);
    // The desktop keeps the three side by side at 55 % of the window.
    auto* d = open({1920, 1080});
    ASSERT_TRUE(d);
    // The same y for both buttons means that they share a row.
    EXPECT_EQ(d->printButton()->mapTo(d, QPoint()).y(), d->cancelButton()->mapTo(d, QPoint()).y());
    // 55 % of 1920 is 1056, give or take 2 pixels.
    EXPECT_NEAR(d->width(), 1920 * 0.55, 2);
}

TEST_F(LabelDialogLook, AnOpenDialogFollowsALanguageChange) {
    auto* d = open({1920, 1080});
    ASSERT_TRUE(d);
    // Shows that the dialog is retranslated in place: had it been closed and rebuilt, this would
    // be null and d would dangle.
    QPointer<BarcodePrinterSettingsDialog> alive(d);
    test::useLocale(AppLocale::ar);
    settle();
    ASSERT_TRUE(alive);
    const auto shows = [&](const QString& text) {
        for (QLabel* label : d->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return true;
        return false;
    };
    // The strings are read from t after the switch, so they are the Arabic ones.
    for (const QString& text :
         {t.labelPdfPrinterSettings, t.labelPdfWidthMm, t.labelPdfMarginsMm, t.usbPrinterName,
          t.searchAboutUsbPrinters, t.cancel, t.labelPdfViewPdf, t.print})
        EXPECT_TRUE(shows(text)) << text.toStdString();
    // The old English title must be gone, which rules out a label left untranslated.
    EXPECT_FALSE(shows(QStringLiteral("Barcode printer settings")));
    test::useLocale(AppLocale::en);
    settle();
    EXPECT_TRUE(shows(QStringLiteral("Barcode printer settings")));
}

TEST_F(LabelDialogLook, NewPrinterRowsGrowTheFrameThroughTheHostsRelayout) {
    auto* d = open({1920, 1080});
    ASSERT_TRUE(d);
    QWidget* frame = DialogHost::instance()->topPanel();
    // Measured before the scan, as the height to outgrow.
    const int before = frame->height();
    auto fake = std::make_shared<test::FakeSystemPrinters>();
    fake->printers = {{QStringLiteral("Zebra"), QStringLiteral("usb://Z"), QString()},
                      {QStringLiteral("Xprinter"), QStringLiteral("usb://X"), QString()}};
    // The fake goes in after the dialog is open but before the scan, so the scan has to find its
    // two printers.
    getIt().replaceInstance<SystemPrinters>(fake);
    click(d->scanButton());
    ASSERT_TRUE(test::waitUntil([&] { return d->tiles().size() == 2; }));
    settle();
    EXPECT_GT(frame->height(), before);
    // Nothing of the column is left to scroll to on a tall window.
    auto* scroll = d->findChild<QScrollArea*>(QStringLiteral("labelDialogScroll"));
    ASSERT_TRUE(scroll);
    // A maximum of 0 means that the whole column fits its viewport.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    // The button's bottom edge in the frame's coordinates; beyond the frame's height it would be
    // cut off by the added rows.
    const QPoint print = d->printButton()->mapTo(frame, QPoint(0, d->printButton()->height()));
    EXPECT_LE(print.y(), frame->height());
}

}  // namespace
}  // namespace shelltest
