/*
 * Sets the application's look; it needs a live QApplication, and registers the fonts before the
 * theme that may name them.
 */
#include "app/ui/application_theme.h"

#include <QApplication>

#include "app/core/theme/app_theme.h"

bool applyApplicationTheme() {
    const bool fonts = registerBundledFonts();
    const AppTheme theme = AppTheme::lightTheme();
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(theme.palette());
    QApplication::setFont(theme.defaultFont());
    qApp->setStyleSheet(theme.styleSheet());
    return fonts;
}
