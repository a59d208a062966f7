/*
 * Draws widgets in the test window, saves the pictures as PNG files in a "gallery" folder under
 * the working directory, and checks that button labels fit. No picture is compared with a stored
 * one: a test fails when a widget is missing, a save fails or a label does not fit. The locale and
 * the window size are set before a widget is built or shown. Overlays share one dialog stack, so a
 * test closes the top one before it opens the next.
 */
#include <QDir>
#include <QScrollArea>

#include "app/presentation/customers/widgets/add_customer_bottom_sheets.h"
#include "app/presentation/customers/widgets/add_customer_dialog.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialogs/print_paper_dialog.h"
#include "kit2_support.h"
#include "kit_gallery/kit_gallery_kit2.h"
#include "support/render_checks.h"

namespace {
using GalleryPages = kit::KitTest;

// Renders the pages of this half of the kit in both languages and sizes,
// as the kit gallery's own test does for its pages.
TEST_F(GalleryPages, Kit2PagesRender) {
    // QPixmap::save does not create folders, so without this step the saves below would return
    // false on a fresh checkout.
    QDir().mkpath(QStringLiteral("gallery"));
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        // The switch is awaited before page.build() runs, so the page is built with the new
        // language already in force.
        test::await(LocaleSettings::setLocale(locale));
        const QString lang = locale == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            resizeWindow(size);
            for (const KitGallery::Page& page : kit2GalleryPages()) {
                // The cast gives null when a page's root is not a QScrollArea, and the assert then
                // stops the test before the pointer is used.
                auto* scroll = qobject_cast<QScrollArea*>(put(page.build()));
                ASSERT_TRUE(scroll);
                QTest::qWait(page.name == QLatin1String("print_dialogs") ? 600 : 50);
                // For the page "print_dialogs" in Arabic at the small size this gives
                // "print_dialogs_ar_400x800".
                const QString name =
                    QStringLiteral("%1_%2_%3x%4").arg(page.name, lang).arg(size.width()).arg(size.height());
                // Grabs the widget inside the scroll area, not the area itself, so the picture
                // holds the full page and not just the part in view.
                EXPECT_TRUE(scroll->widget()->grab().save(QDir(QStringLiteral("gallery")).absoluteFilePath(name + ".png")));
                test::expectButtonLabelsFit(scroll->widget(), name);
            }
        }
    }
}

}  // namespace

namespace {
using OpenOverlays = kit::KitTest;

// The overlays as they stand in a window: the sheet, the paper dialog and a
// pick list's suggestions.
TEST_F(OpenOverlays, Render) {
    QDir().mkpath(QStringLiteral("gallery"));
    resizeWindow({400, 800});
    AddCustomerBottomSheets::show({});
    QTest::qWait(300);
    EXPECT_TRUE(host->grab().save(QStringLiteral("gallery/open_bottom_sheet_400x800.png")));
    test::expectButtonLabelsFit(host.get(), QStringLiteral("open_bottom_sheet"));
    // The sheet has to go before the next overlay opens, or it would still stand in the second
    // picture.
    dialogs()->closeTop();
    resizeWindow({1300, 800});
    auto paper = SelectInvoicePrintPaperDialog::show();
    QTest::qWait(300);
    EXPECT_TRUE(host->grab().save(QStringLiteral("gallery/open_paper_dialog_1300x800.png")));
    test::expectButtonLabelsFit(host.get(), QStringLiteral("open_paper_dialog"));
    dialogs()->closeTop();
    // The task from show() is kept and awaited only after closeTop(). Awaited earlier, it would
    // wait on a dialog that nothing closes.
    test::await(std::move(paper));
}

}  // namespace

namespace {
using AddCustomerForms = kit::KitTest;

// The one add-customer form as each host shows it, in both languages: the
// phone sheet and the desktop dialog, each as a company whose empty fields
// failed a save.
TEST_F(AddCustomerForms, RenderInBothHosts) {
    QDir().mkpath(QStringLiteral("gallery"));
    for (AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        test::await(LocaleSettings::setLocale(locale));
        const QString lang = locale == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
        resizeWindow({400, 800});
        AddCustomerBottomSheets::show({});
        QTest::qWait(300);
        auto* sheet = dialogs()->topPanel()->findChild<AddCustomerBottomSheets*>();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(host->grab().save(QStringLiteral("gallery/add_customer_sheet_%1_400x800.png").arg(lang)));
        test::expectButtonLabelsFit(host.get(), QStringLiteral("add_customer_sheet_") + lang);
        // Index 1 is the company type. It is picked before the save so that the failed save marks
        // the fields of that form.
        sheet->typeButtons()->pick(1);
        QTest::qWait(50);
        sheet->saveButton()->tap();
        QTest::qWait(300);
        EXPECT_TRUE(
            host->grab().save(QStringLiteral("gallery/add_customer_sheet_company_%1_400x800.png").arg(lang)));
        test::expectButtonLabelsFit(host.get(),
                                    QStringLiteral("add_customer_sheet_company_") + lang);
        dialogs()->closeTop();
        QTest::qWait(50);

        resizeWindow({1920, 1080});
        AddCustomerDialog::show(host.get(), {});
        QTest::qWait(300);
        auto* dialog = dialogs()->topPanel()->findChild<AddCustomerDialog*>();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(host->grab().save(QStringLiteral("gallery/add_customer_dialog_%1_1920x1080.png").arg(lang)));
        test::expectButtonLabelsFit(host.get(), QStringLiteral("add_customer_dialog_") + lang);
        dialog->typeButtons()->pick(1);
        QTest::qWait(50);
        dialog->saveButton()->tap();
        QTest::qWait(300);
        EXPECT_TRUE(
            host->grab().save(QStringLiteral("gallery/add_customer_dialog_company_%1_1920x1080.png").arg(lang)));
        test::expectButtonLabelsFit(host.get(),
                                    QStringLiteral("add_customer_dialog_company_") + lang);
        dialogs()->closeTop();
        QTest::qWait(50);
    }
}

}  // namespace
