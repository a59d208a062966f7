/*
 * Grabs the pages of the kit gallery as pictures and runs layout checks on them, then checks a
 * fixed list of images embedded as Qt resources. The gallery test nests three loops, language,
 * window size and page, and passes the same content widget first to the PNG writer and then to the
 * checks. The asset test needs no window: it looks each name up in the resources and draws the SVG
 * ones to see whether a visible pixel comes out.
 */
#include <QDir>
#include <QScrollArea>

#include "app/core/widgets/svg_icon.h"
#include "kit_gallery/kit_gallery.h"
#include "kit_test_support.h"
#include "support/render_checks.h"

namespace {
using kit::KitTest;

TEST_F(KitTest, GalleryRendersEveryPageInBothLanguagesAndSizes) {
    // Destroys the fixture's window before the gallery builds its own. From here host is null, so
    // helpers that use it, such as put or pixel, must not be called in this test.
    host.reset();
    KitGallery gallery;
    gallery.show();
    // The folder is relative to the working directory. mkpath also succeeds when it already
    // exists, so repeated runs write to the same place.
    QDir().mkpath(QStringLiteral("gallery"));
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(gallery.setLanguage(locale));
        const QString lang = locale == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            gallery.resize(size);
            for (int i = 0; i < gallery.pageCount(); ++i) {
                gallery.showPage(i);
                // Lets layout work queued by the resize and the page switch run before the page is
                // measured and grabbed.
                settle();
                QWidget* page = gallery.currentPage();
                // Render the whole scrolling column, not just the visible part.
                auto* scroll = qobject_cast<QScrollArea*>(page);
                // A fatal check, because the next line dereferences the pointer.
                ASSERT_TRUE(scroll);
                QWidget* content = scroll->widget();
                // The name ends in language and size, for example _ar_1920x1080, so no combination
                // overwrites the picture of another.
                const QString name = QStringLiteral("%1_%2_%3x%4")
                                         .arg(KitGallery::pages()[i].name, lang)
                                         .arg(size.width())
                                         .arg(size.height());
                EXPECT_TRUE(content->grab().save(QDir(QStringLiteral("gallery")).absoluteFilePath(name + ".png")));
                if (locale == AppLocale::ar)
                    test::expectRenderedCleanly(content, name);
                else {
                    test::expectNoZeroSizes(content, name);
                    test::expectButtonLabelsFit(content, name);
                }
            }
        }
    }
}

}  // namespace

namespace {

// Every icon and picture the kit names is embedded and draws something.
TEST(KitAssets, EveryNamedAssetIsEmbedded) {
    const QStringList names{
        "png/Bg-Desktop.png", "png/Bg-Mobile.png", "svg/Close-Dialog.svg", "svg/CounterCornur.svg",
        "svg/arrow-back.svg", "svg/arrow-down.svg", "svg/arrow-next.svg", "svg/arrow-right.svg",
        "svg/bill_icon.svg", "svg/calender_icon.svg", "svg/closeCircle.svg", "svg/connect.svg", "svg/copy.svg",
        "svg/delete_icon.svg", "svg/double_save_icon.svg", "svg/edit_icon.svg", "svg/empty_table.svg",
        "svg/eye-off.svg", "svg/eye_on.svg", "svg/filter-search.svg", "svg/global-search.svg", "svg/loading_icon.svg",
        "svg/minus_counter.svg", "svg/mirroring-screen.svg", "svg/money_logo.svg", "svg/more.svg", "svg/Onboarding2.svg", "svg/plus.svg",
        "svg/plus_counter.svg", "svg/printer_icon.svg", "svg/save_icon.svg", "svg/scan-barcode.svg",
        "svg/search-icon.svg", "svg/send_down_icon.svg", "svg/send_up_icon.svg", "svg/share_icon.svg",
        "svg/shopping-cart_icon.svg", "svg/sidebar/returns.svg", "svg/verify.svg", "svg/view_icon.svg",
        "svg/warning.svg", "svg/whatsapp.svg"};
    for (const QString& name : names) {
        const QString resource = QStringLiteral(":/") + name;
        EXPECT_TRUE(QFile::exists(resource)) << name.toStdString();
        // For PNGs the existence check is the whole test.
        if (!name.endsWith(".svg")) continue;
        // The lookup above uses ":/svg/...", while tintedSvg is given the same name under
        // "assets/".
        const QImage img = tintedSvg(QStringLiteral("assets/") + name, {24, 24}, Qt::black, 1).toImage();
        bool drawn = false;
        // Stops at the first pixel that isn't fully transparent. A null image has height 0, so the
        // loop doesn't run and drawn stays false.
        for (int y = 0; y < img.height() && !drawn; ++y)
            for (int x = 0; x < img.width() && !drawn; ++x) drawn = img.pixelColor(x, y).alpha() > 0;
        EXPECT_TRUE(drawn) << name.toStdString();
    }
}

}  // namespace
