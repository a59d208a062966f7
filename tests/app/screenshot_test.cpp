/*
 * Starts the application's first page and its error page through BootstrapWidget, saves a picture
 * of each and checks the fonts of their Arabic text. The first run has one working step that sets
 * the language; the second has a step that throws. Both wait for the finished signal before
 * looking at the widgets.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/widgets/plain_text.h"
#include "app/ui/app_root.h"
#include "app/ui/application_theme.h"
#include "app/ui/bootstrap_widget.h"
#include "helper/app_locale.h"
#include "support/test_helpers.h"

namespace {

// The text must be drawn with real glyphs of a bundled family, right to left.
void expectBundledArabic(const QString& text, const QFont& font) {
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const auto runs = layout.glyphRuns();
    // Without this an empty list would pass the loop unchecked.
    ASSERT_FALSE(runs.isEmpty()) << text.toStdString();
    // Font fallback can split one text into several runs, so a single foreign glyph shows up as a
    // run of another family.
    for (const QGlyphRun& run : runs) {
        const QString family = run.rawFont().familyName().toLower();
        EXPECT_TRUE(family == "cairo" || family == "ibm plex sans arabic") << family.toStdString();
        EXPECT_TRUE(run.isRightToLeft());
        // Glyph 0 is a font's placeholder for a character it lacks.
        for (quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << text.toStdString();
    }
}

QString shotPath(const QString& name) {
    QDir().mkpath(QStringLiteral("screenshots"));
    return QDir(QStringLiteral("screenshots")).absoluteFilePath(name);
}

TEST(Screenshot, SplashAndErrorPages) {
    ASSERT_TRUE(applyApplicationTheme());
    QList<BootstrapStep> steps{{QStringLiteral("setInitialLang"), setInitialLang}};
    BootstrapWidget ok(steps, [] { return new AppRoot(nullptr); });
    ok.resize(1366, 768);
    ok.show();
    // Connected before initialize(), so the signal cannot be missed.
    QSignalSpy done(&ok, &BootstrapWidget::finished);
    ok.initialize();
    ASSERT_TRUE(test::waitUntil([&] { return done.count() == 1; }));
    EXPECT_TRUE(isArabic());
    EXPECT_EQ(qApp->layoutDirection(), Qt::RightToLeft);
    QTest::qWait(50);
    EXPECT_TRUE(ok.grab().save(shotPath("splash.png")));
    auto* name = ok.root()->findChild<QLabel*>(QStringLiteral("splashTagline"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->text().startsWith(QStringLiteral("توفان")));
    expectBundledArabic(name->text(), name->font());

    QList<BootstrapStep> failing{{QStringLiteral("boom"), []() -> QCoro::Task<void> {
                                      throw std::runtime_error("database file cannot be opened");
                                      // Never reached, but it makes the lambda a coroutine: the
                                      // exception is kept in the task and comes out when the step
                                      // is awaited.
                                      co_return;
                                  }}};
    BootstrapWidget bad(failing, [] { return new PlainLabel; });
    bad.resize(1366, 768);
    bad.show();
    QSignalSpy failed(&bad, &BootstrapWidget::finished);
    bad.initialize();
    // A failed start signals finished too.
    ASSERT_TRUE(test::waitUntil([&] { return failed.count() == 1; }));
    EXPECT_TRUE(bad.grab().save(shotPath("bootstrap_error.png")));
    auto* text = bad.errorPage()->findChild<QLabel*>(QStringLiteral("bootstrapErrorText"));
    // Lays out a fixed Arabic text in the error label's font, so the font is checked whatever the
    // label says.
    expectBundledArabic(QStringLiteral("تعذّر تشغيل التطبيق."), text->font());
    // The first run switched the global locale to Arabic.
    test::await(LocaleSettings::setLocale(AppLocale::en));
}

}  // namespace
