// The warning over every page once the database file is found damaged.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTest>

#include "app/core/i18n/locale_settings.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/data/database/app_database.h"
#include "app/data/database/database_health.h"
#include "app/presentation/settings/dialogs/support_request_dialog.h"
#include "app/navigation/ui/navigator.h"
#include "app/service_registry.h"
#include "app/ui/app_root.h"
#include "app/ui/application_theme.h"
#include "app/ui/database_damage_banner.h"
#include "support/render_checks.h"
#include "support/test_helpers.h"

namespace {

// Builds a database whose brands table can no longer be read, then registers a DatabaseHealth for
// it. The damage is done with plain file writes, so each database handle is dropped before the
// next step touches the file.
class DatabaseDamageBannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(applyApplicationTheme());
        path = dir.file(QStringLiteral("app_database.db"));
        {
            auto db = test::await(AppDatabase::openAt(path));
            test::await(db->execute(QStringLiteral(
                "INSERT INTO brands (id, name_ar, name_en) VALUES (1, 'أ', 'A'), (2, 'ب', 'B')")));
        }
        int page = 0;
        {
            // SQLite keeps the number of a table's first page in rootpage. The block ends the
            // read-only connection before the file is overwritten.
            SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
            page = file.execAndGet("SELECT rootpage FROM sqlite_schema WHERE name = 'brands'")
                       .getInt();
        }
        // The brands table's page zeroed, as a failing disk leaves it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // SQLite counts pages from 1, so page 5 starts at byte 4 * 4096 = 16384. The sum rests on
        // a page size of 4096 bytes.
        ASSERT_TRUE(file.seek(qint64(page - 1) * 4096));
        file.write(QByteArray(4096, '\0'));
        file.close();
        // The test keeps the very object it registers, so the check it runs later is one on the
        // registered instance.
        health = std::make_shared<DatabaseHealth>(path);
        getIt().replaceInstance<DatabaseHealth>(health);
    }
    // Runs even when an assertion ends the test early, so a stop in the Arabic round still leaves
    // English for the next test.
    void TearDown() override {
        test::await(LocaleSettings::setLocale(AppLocale::en));
        getIt().reset();
    }

    test::TempDir dir;
    QString path;
    std::shared_ptr<DatabaseHealth> health;
};

TEST_F(DatabaseDamageBannerTest, StaysOverThePagesOnceTheFileIsDamagedAndOffersSupport) {
    QWidget window;
    window.resize(1920, 1080);
    auto* root = new AppRoot(nullptr, &window);
    root->resize(window.size());
    window.show();
    DatabaseDamageBanner* banner = root->damageBanner();
    ASSERT_TRUE(banner);
    // The file is damaged already, but only a check that finds it brings the banner up.
    EXPECT_FALSE(banner->isVisible());

    EXPECT_EQ(test::await(health->check(QStringLiteral("test"))).outcome,
              DatabaseCheckReport::Outcome::damaged);
    ASSERT_TRUE(test::waitUntil([&] { return banner->isVisible(); }));
    // The pages begin below the banner instead of being covered. QRect::bottom() is top + height -
    // 1: a banner at 0 that is 40 high has bottom 39.
    EXPECT_LE(banner->geometry().bottom(), root->navigator()->geometry().top());

    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/app_screens");
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        const QString lang = locale == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
        // The language change reaches the widgets as an event.
        EXPECT_TRUE(test::waitUntil([&] { return banner->textLabel()->text() == t.databaseDamaged; }));
        EXPECT_EQ(banner->supportButton()->label()->text(), t.requestSupport);
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            window.resize(size);
            root->resize(size);
            // Lets the event loop lay out and paint the new size before the picture and the
            // geometry checks.
            QTest::qWait(50);
            test::saveShot(&window, folder, QStringLiteral("database_damaged"), lang);
            test::expectRenderedCleanly(banner, QStringLiteral("database_damaged_") + lang);
            // The whole text shows, also on a phone.
            EXPECT_GE(banner->textLabel()->height(),
                      banner->textLabel()->heightForWidth(banner->textLabel()->width()));
            EXPECT_TRUE(banner->rect().contains(banner->supportButton()->geometry()));
        }
    }

    // The loops leave the window in English at 400 x 800, so the click happens at phone size.
    QTest::mouseClick(banner->supportButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] {
        auto* dialog = window.findChild<SupportRequestDialog*>();
        return dialog && dialog->isVisible();
    }));
}

}  // namespace
