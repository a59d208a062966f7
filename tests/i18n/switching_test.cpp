/*
 * Checks what a language switch does to a running Qt application: the shared table t, the current
 * locale, the layout direction, the default QLocale and the screens already open must all follow
 * it. SaveBar plays an open screen, and LanguageChangeCounter watches the events that make screens
 * rewrite their texts. Each switch is awaited and then pending events are processed, because
 * widgets are told of the change through events. The language is shared by the whole program, so a
 * test that switches it has to switch it back.
 */
#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/core/i18n/locale_settings.h"
#include "support/test_helpers.h"

namespace {

// A screen as screens are written: every text is set in retranslate(), which
// the constructor and every language change call.
class SaveBar : public QWidget {
public:
    SaveBar() {
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(save);
        layout->addWidget(cancel);
        retranslate();
    }
    // Member initialisers run before the constructor body, so the buttons exist when the layout
    // takes them; the layout makes them children of the bar, which then deletes them.
    QPushButton* save = new QPushButton;
    QPushButton* cancel = new QPushButton;
    // Already 1 after construction, so tests compare it with an earlier reading and not with 0.
    int retranslations = 0;

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) retranslate();
        QWidget::changeEvent(event);
    }

private:
    void retranslate() {
        ++retranslations;
        save->setText(t.main.save);
        cancel->setText(t.cancel);
    }
};

class LanguageChangeCounter : public QObject {
public:
    int count = 0;

protected:
    // Returning false lets the event go on to its receiver. Installed on the application, the
    // filter sees the events of all its objects, so one switch can be counted several times; tests
    // therefore check for zero or more than zero.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) ++count;
        return false;
    }
};

// Every test leaves the program in English, the language before any switch.
class LocaleSwitching : public ::testing::Test {
protected:
    void TearDown() override {
        test::await(LocaleSettings::setLocale(AppLocale::en));
        QCoreApplication::processEvents();
    }
};

TEST_F(LocaleSwitching, StartsInEnglishUntilTheFirstSwitch) {
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::en);
    EXPECT_EQ(t.cancel, QStringLiteral("Cancel"));
    EXPECT_EQ(t.locale, AppLocale::en);
    EXPECT_FALSE(isArabic());
}

TEST_F(LocaleSwitching, OpenScreensFollowEverySwitch) {
    SaveBar bar;
    bar.resize(400, 60);
    // The x() comparisons below need a layout that has placed the buttons, which takes a shown
    // widget and processed events.
    bar.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.save->text(), QStringLiteral("Save"));
    // Created after the first checks, so it counts just the two switches that follow.
    QSignalSpy changed(&LocaleSettings::instance(), &LocaleSettings::localeChanged);

    // The continuation reads the locale as soon as the initial choice is done, which shows that
    // the switch to Arabic is complete by then.
    EXPECT_EQ(test::await(setInitialLang().then([] { return LocaleSettings::currentLocale(); })), AppLocale::ar);
    QCoreApplication::processEvents();
    EXPECT_EQ(t.cancel, QStringLiteral("إلغاء"));
    EXPECT_EQ(t.main.save, QStringLiteral("حفظ"));
    EXPECT_TRUE(isArabic());
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(bar.save->text(), QStringLiteral("حفظ"));
    EXPECT_EQ(bar.cancel->text(), QStringLiteral("إلغاء"));
    EXPECT_GT(bar.save->x(), bar.cancel->x()) << "the first button sits on the right";
    // QLocale() takes the application default, so this shows that the switch sets it too. The
    // month is in Arabic while the digits stay 1 and 2025.
    EXPECT_EQ(QLocale().toString(QDate(2025, 6, 1), QStringLiteral("d MMMM yyyy")), QStringLiteral("1 يونيو 2025"));
    EXPECT_EQ(changed.count(), 1);

    EXPECT_EQ(test::await(LocaleSettings::setLocale(AppLocale::en)), AppLocale::en);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.save->text(), QStringLiteral("Save"));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_LT(bar.save->x(), bar.cancel->x());
    EXPECT_EQ(QLocale().toString(QDate(2025, 6, 1), QStringLiteral("d MMMM yyyy")), QStringLiteral("1 June 2025"));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(LocaleSwitching, SwitchingToTheCurrentLanguageSendsNoEvent) {
    SaveBar bar;
    bar.show();
    LanguageChangeCounter counter;
    qApp->installEventFilter(&counter);
    test::await(LocaleSettings::setLocale(AppLocale::en));
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.count, 0);

    test::await(LocaleSettings::setLocale(AppLocale::ar));
    QCoreApplication::processEvents();
    EXPECT_GT(counter.count, 0);
    // Read after the real switch to Arabic, so that any rewrite caused by the repeated switch
    // below would show as a higher number.
    const int retranslations = bar.retranslations;
    counter.count = 0;
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.count, 0);
    EXPECT_EQ(bar.retranslations, retranslations);
    qApp->removeEventFilter(&counter);
}

TEST(AppLocaleText, NamesAndOrder) {
    EXPECT_EQ(toString(AppLocale::ar), QStringLiteral("AppLocale.ar"));
    EXPECT_EQ(toString(AppLocale::en), QStringLiteral("AppLocale.en"));
    const QList<QLocale> supported = AppLocaleUtils::supportedLocales();
    ASSERT_EQ(supported.size(), 2);
    EXPECT_EQ(supported[0].language(), QLocale::English);
    EXPECT_EQ(supported[1].language(), QLocale::Arabic);
    EXPECT_EQ(test::await(AppLocaleUtils::build(AppLocale::ar)).cancel, QStringLiteral("إلغاء"));
}

}  // namespace
