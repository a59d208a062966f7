#pragma once

#include <QCoroTask>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QTranslator>

#include "helper/app_locale.h"
#include "i18n/translations.h"

// The current string table. Screens read `t.cancel`, `t.main.save`,
// `t.uploadProgress(45)`. It holds English until the first switch; a switch
// assigns the new language's texts into the same object, so the reference
// never dangles.
extern const Translations& t;

struct AppLocaleUtils {
    static constexpr AppLocale baseLocale = AppLocale::en;
    // English, then Arabic, each as the language alone.
    static QList<QLocale> supportedLocales();
    // A new table of the language. Both languages are linked in, so the
    // asynchronous form completes at once and the synchronous one never fails.
    static QCoro::Task<Translations> build(AppLocale locale);
    static Translations buildSync(AppLocale locale);
};

// Owns the interface language for the run. Nothing is stored: every start
// begins in English until start-up switches to Arabic.
//
// A switch replaces the current table, the layout direction, the default
// QLocale and Qt's own translations (menus, standard buttons), then sends
// QEvent::LanguageChange to the application, which hands it to every
// top-level widget; widgets re-read their texts in changeEvent. This takes
// the place of a provider widget around the application.
class LocaleSettings : public QObject {
    Q_OBJECT
public:
    static LocaleSettings& instance();

    // Switches the interface language and completes with it (at once).
    // Switching to the current language does nothing and sends no event.
    static QCoro::Task<AppLocale> setLocale(AppLocale locale);
    static AppLocale currentLocale();

signals:
    void localeChanged(AppLocale locale);

private:
    LocaleSettings() = default;
    void apply(AppLocale locale);

    QTranslator qtTranslator_;
    bool qtTranslatorInstalled_ = false;
};

// Start-up: switches to Arabic before the first window shows.
QCoro::Task<void> setInitialLang();
