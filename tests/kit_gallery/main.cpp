/*
 * Shows the gallery in a 1300 by 800 window, with the theme and Arabic applied before it is built.
 */
#include <QApplication>

#include "app/core/i18n/locale_settings.h"
#include "app/ui/application_theme.h"
#include "kit_gallery/kit_gallery.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    applyApplicationTheme();
    QCoro::waitFor(LocaleSettings::setLocale(AppLocale::ar));
    KitGallery gallery;
    gallery.resize(1300, 800);
    gallery.show();
    return app.exec();
}
