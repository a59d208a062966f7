#include <QDir>
#include <QGlyphRun>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

#include "kit_gallery/kit_gallery.h"
#include "kit_test_support.h"

namespace {
using kit::KitTest;

bool hasArabic(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
    return false;
}

// Every glyph of the text exists in the font the label draws with.
void expectNoMissingGlyphs(const QLabel* label) {
    QTextLayout layout(label->text(), label->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            EXPECT_NE(glyph, 0u) << label->text().toStdString() << " in " << run.rawFont().familyName().toStdString();
}

// Shown elements of a page: none may have collapsed to nothing.
void expectNoZeroSizes(QWidget* page, const QString& where) {
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->maximumHeight() == 0 || w->maximumWidth() == 0) continue;
        if (qobject_cast<QScrollBar*>(w)) continue;
        EXPECT_TRUE(w->width() > 0 && w->height() > 0)
            << where.toStdString() << ": " << w->metaObject()->className() << " "
            << w->objectName().toStdString();
    }
}

TEST_F(KitTest, GalleryRendersEveryPageInBothLanguagesAndSizes) {
    host.reset();
    KitGallery gallery;
    gallery.show();
    QDir().mkpath(QStringLiteral("gallery"));
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(gallery.setLanguage(locale));
        const QString lang = locale == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            gallery.resize(size);
            for (int i = 0; i < gallery.pageCount(); ++i) {
                gallery.showPage(i);
                settle();
                QWidget* page = gallery.currentPage();
                // Render the whole scrolling column, not just the visible part.
                auto* scroll = qobject_cast<QScrollArea*>(page);
                ASSERT_TRUE(scroll);
                QWidget* content = scroll->widget();
                const QString name = QStringLiteral("%1_%2_%3x%4")
                                         .arg(KitGallery::pages()[i].name, lang)
                                         .arg(size.width())
                                         .arg(size.height());
                EXPECT_TRUE(content->grab().save(QDir(QStringLiteral("gallery")).absoluteFilePath(name + ".png")));
                expectNoZeroSizes(content, name);
                if (locale == AppLocale::ar)
                    for (QLabel* label : content->findChildren<QLabel*>())
                        if (label->isVisible() && hasArabic(label->text())) expectNoMissingGlyphs(label);
            }
        }
    }
}

}  // namespace
