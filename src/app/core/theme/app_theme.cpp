/*
 * Turns the palette constants into what Qt takes: a QPalette, a default QFont and an application
 * style sheet. lightTheme fills a plain AppTheme value, and the three const methods derive their
 * results from it together with fixed AppColors entries. Text shows in the bundled typefaces only
 * after registerBundledFonts has run, since both the theme font and the named text styles refer to
 * families by name.
 */
#include "app/core/theme/app_theme.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_style.h"

namespace {
const QString kCairo = QStringLiteral("Cairo");
const QString kNotoArabic = QStringLiteral("Noto Sans Arabic");
const QString kPlexFamily = QStringLiteral("IBM Plex Sans Arabic");
}  // namespace

// Built on the first call and shared afterwards, so the returned reference stays valid for the
// rest of the run. The three borders have the same radius and width and differ only in colour, so
// a field keeps its shape when its state changes.
const FieldBorderStyle& AppTextFieldBorderStyles::border() {
    static const FieldBorderStyle s{8, 1.5, AppColors::primary};
    return s;
}

const FieldBorderStyle& AppTextFieldBorderStyles::unselect() {
    static const FieldBorderStyle s{8, 1.5, AppColors::placeholderText};
    return s;
}

const FieldBorderStyle& AppTextFieldBorderStyles::errorBorder() {
    static const FieldBorderStyle s{8, 1.5, AppColors::danger};
    return s;
}

AppTheme AppTheme::lightTheme() {
    AppTheme t;
    t.fontFamily = kCairo;
    t.primary = QColor::fromRgba(0xFF122E3E);
    t.secondary = QColor::fromRgba(0xFF10B981);
    t.canvas = AppColors::white;
    t.scaffoldBackground = AppColors::white;
    t.appBarBackground = QColor::fromRgba(0xFF122E3E);
    t.appBarIcons = AppColors::black;
    t.appBarTitle = AppColors::black;
    return t;
}

// Window, Highlight and ToolTipBase follow the theme's own fields; the other roles are fixed
// AppColors entries and stay the same whatever the theme value holds.
QPalette AppTheme::palette() const {
    QPalette p;
    p.setColor(QPalette::Window, canvas);
    p.setColor(QPalette::Base, AppColors::white);
    p.setColor(QPalette::AlternateBase, AppColors::bg);
    p.setColor(QPalette::WindowText, AppColors::mainText);
    p.setColor(QPalette::Text, AppColors::mainText);
    p.setColor(QPalette::Button, AppColors::white);
    p.setColor(QPalette::ButtonText, AppColors::mainText);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, AppColors::white);
    p.setColor(QPalette::Link, AppColors::link);
    p.setColor(QPalette::PlaceholderText, AppColors::placeholderText);
    p.setColor(QPalette::ToolTipBase, primary);
    p.setColor(QPalette::ToolTipText, AppColors::white);
    return p;
}

QFont AppTheme::defaultFont() const {
    QFont f;
    // Families are tried in order, so a character that Cairo lacks is taken from Noto Sans Arabic.
    f.setFamilies({fontFamily, kNotoArabic});
    f.setPixelSize(14);
    return f;
}

// name() gives "#rrggbb" without alpha. The three texts are filled in one pass, and %3 serves both
// the vertical and the horizontal handle.
QString AppTheme::styleSheet() const {
    // Kit elements pick their rules by object name and dynamic properties.
    return QStringLiteral(
               "QToolTip { color: %1; background: %2; border: none; padding: 4px; }\n"
               "QScrollBar:vertical { width: 8px; background: transparent; }\n"
               "QScrollBar::handle:vertical { background: %3; border-radius: 4px; min-height: 24px; }\n"
               "QScrollBar:horizontal { height: 8px; background: transparent; }\n"
               "QScrollBar::handle:horizontal { background: %3; border-radius: 4px; min-width: 24px; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n")
        .arg(AppColors::white.name(), primary.name(), AppColors::placeholderText.name());
}

bool registerBundledFonts() {
    static const char* const files[] = {
        ":/fonts/Cairo-Regular.ttf",
        ":/fonts/Cairo-Medium.ttf",
        ":/fonts/Cairo-SemiBold.ttf",
        ":/fonts/Cairo-Bold.ttf",
        ":/fonts/IBMPlexSansArabic-Regular.ttf",
        ":/fonts/IBMPlexSansArabic-Medium.ttf",
        ":/fonts/IBMPlexSansArabic-SemiBold.ttf",
        ":/fonts/IBMPlexSansArabic-Bold.ttf",
    };
    bool ok = true;
    // addApplicationFont gives -1 on failure. It stands before && ok so that it runs for every
    // file: one that fails turns the result false but does not keep the later ones from loading.
    for (const char* file : files)
        ok = QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0 && ok;
    // The named styles ask for a family spelled without spaces, which this maps to the bundled
    // family's real name.
    QFont::insertSubstitutions(TextStyle::kAtomFamily, {kPlexFamily, kNotoArabic});
    return ok;
}
