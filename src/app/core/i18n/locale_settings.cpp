#include "app/core/i18n/locale_settings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLibraryInfo>

#include "helper/logging.h"

namespace {

Translations g_current = Translations::of(AppLocaleUtils::baseLocale);

}  // namespace

// Bound at compile time, so `t` is valid even in another file's static
// initialisation (its texts are filled in once this file is initialised).
const Translations& t = g_current;

QList<QLocale> AppLocaleUtils::supportedLocales() {
    return {QLocale(QLocale::English), QLocale(QLocale::Arabic)};
}

QCoro::Task<Translations> AppLocaleUtils::build(AppLocale locale) { co_return Translations::of(locale); }

Translations AppLocaleUtils::buildSync(AppLocale locale) { return Translations::of(locale); }

LocaleSettings& LocaleSettings::instance() {
    static auto* settings = new LocaleSettings;  // lives for the whole run
    return *settings;
}

AppLocale LocaleSettings::currentLocale() { return currentAppLocale(); }

QCoro::Task<AppLocale> LocaleSettings::setLocale(AppLocale locale) {
    if (locale != currentAppLocale()) instance().apply(locale);
    co_return locale;
}

void LocaleSettings::apply(AppLocale locale) {
    // Literal-backed texts: assigning them neither allocates nor counts references.
    g_current = Translations::of(locale);
    setCurrentAppLocale(locale);

    const bool arabic = locale == AppLocale::ar;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    QLocale::setDefault(qLocaleFor(locale));

    if (qtTranslatorInstalled_) {
        QCoreApplication::removeTranslator(&qtTranslator_);
        qtTranslatorInstalled_ = false;
    }
    if (arabic) {
        // Qt's own Arabic texts come from the system's translations package; without it
        // the toolkit's menus stay English, which is no reason to fail the switch.
        const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (qtTranslator_.load(QStringLiteral("qtbase_ar"), dir))
            qtTranslatorInstalled_ = QCoreApplication::installTranslator(&qtTranslator_);
        else
            qCInfo(logFor("LocaleSettings")) << "no Qt translations for Arabic in" << dir;
    }

    // Sent even when a translator change already sent one: the translator file may be absent.
    if (auto* app = QCoreApplication::instance()) {
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(app, &event);
    }
    emit localeChanged(locale);
}

QCoro::Task<void> setInitialLang() { co_await LocaleSettings::setLocale(AppLocale::ar); }
