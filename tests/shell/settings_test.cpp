/*
 * Drives the settings page, its support and label dialogs and the price section through their
 * widgets, then checks what lands in the stored settings, the database, the toasts and the fake
 * server. A test usually writes its starting settings through configRepo, opens the page, acts on
 * a control, waits for the write to finish and only then compares. SettingsTest holds the shared
 * helpers, and the support, label and price fixtures build on it. Loops that open the page again
 * first drop the window, settle and log out, because openSettings signs in anew. Two plain tests
 * cover the price type lookup and search without any window.
 */
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <iostream>

#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/models/price_type_lookup.h"
#include "app/presentation/settings/dialogs/barcode_printer_settings_dialog.h"
#include "app/presentation/settings/dialogs/support_request_dialog.h"
#include "app/presentation/settings/screens/setting_screen.h"
#include "app/printing/pdf/barcode_labels.h"
#include "shell_fixture.h"
#include "support/fake_printing.h"
#include "support/render_checks.h"

namespace shelltest {
namespace {

using authtest::Toast;

// Base fixture for the settings tests. The screen pointer is set by openSettings and is not
// cleared when a test resets the window, so it must not be used again until openSettings has run
// once more or a test has assigned it itself.
class SettingsTest : public ShellTest {
protected:
    // Signs in and opens the settings from the sidebar.
    void openSettings(QSize size = {1920, 1080}) {
        // Settings that the page should open with have to be stored before this call. The ASSERT
        // below leaves only this helper, not the calling test, which is why a caller that goes on
        // to use the screen may have to check it for null itself.
        screen = signInToSettings(size);
        ASSERT_TRUE(screen);
        settle();
    }
    // Stores the type and the start as they are given, without the correction that typing in the
    // field brings. That lets a test begin from a pair the field would refuse. Fields left unset
    // in Changes keep their stored values: the reset test relies on this when it finds 8 still
    // stored after a second update.
    void setCounter(CounterNumberType type, qint64 start) {
        LocalSettingModel::Changes c;
        c.counterNumberType = type;
        c.startNumberCount = start;
        test::await(configRepo->updateSetting(c));
    }
    // Call this after acting on a control and before reading stored(). Writes finish
    // asynchronously, so the count of pending ones must fall to zero first, and settle then lets
    // the widgets catch up with the result.
    void waitWrites() {
        ASSERT_TRUE(test::waitUntil([&] { return screen->pendingWrites() == 0; }));
        settle();
    }
    // Returns a copy, so a test can keep the settings from before an action and compare the whole
    // model afterwards.
    LocalSettingModel stored() const { return *configRepo->localInstance().localeSettings; }
    // Reads the first row only and joins its values with a bar; no rows give an empty string. Text
    // goes in bare and other values as JSON text, so a row of fixed, 2.0 and 1 reads
    // "fixed|2.0|1". The queries name their columns a, b, c in the order they select them, so
    // sorting by key leaves the order unchanged.
    QString sql(const QString& query) {
        const Rows rows = test::await(db->query(query));
        if (rows.empty()) return {};
        QStringList parts;
        for (const auto& [k, v] : rows.front().items())
            parts << (v.is_string() ? QString::fromStdString(v.get<std::string>())
                                    : QString::fromStdString(v.dump()));
        return parts.join(QLatin1Char('|'));
    }
    // Keeps the order in which the toasts came, so back() is the latest warning. Errors and
    // successes are left out.
    std::vector<Toast> warnings() const {
        std::vector<Toast> out;
        for (const Toast& toast : toasts)
            if (toast.kind == ToastKind::warning) out.push_back(toast);
        return out;
    }
    // Skips hidden dialogs, because one that was cancelled may still be among the children of root
    // when the next one is opened.
    ConfirmDialog* dialog() const {
        for (auto* d : root->findChildren<ConfirmDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    SettingScreen* screen = nullptr;
};

// Delivers the whole text in a single key event, the way a paste or an input method hands it over,
// where QTest::keyClicks would send it one character at a time. The key code is 0, so the field
// has only the text to go by. This also carries characters outside ASCII, which keyClicks cannot
// map to keys.
void sendText(QWidget* w, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
    settle();
}

// Each case stores a start number, edits the field and compares the stored number, the field's
// text and the warning. A number of the wrong parity moves up by one: 12 under odd becomes 13.
// Appending 1 to 2 under even gives 21 and so 22. An emptied field stores the lowest number the
// type allows, 2 for even and 1 otherwise. Only the even case warns and fills the field again; the
// others leave it blank.
TEST_F(SettingsTest, TheCounterStartRuleCorrectsWhatIsTyped) {
    enum Edit { replace, append, empty };
    const struct {
        const char* name;
        CounterNumberType type;
        qint64 before;
        Edit edit;
        QString typed;
        qint64 stored;
        QString field;
        QString warning;
    } cases[] = {
        {"odd 12", CounterNumberType::odd, 1, replace, "12", 13, "13", "Start number must be odd"},
        {"even 7", CounterNumberType::even, 2, replace, "7", 8, "8", "Start number must be even"},
        {"even 2 then 1", CounterNumberType::even, 2, append, "1", 22, "22",
         "Start number must be even"},
        {"both 12", CounterNumberType::both, 1, replace, "12", 12, "12", {}},
        {"even emptied", CounterNumberType::even, 4, empty, {}, 2, "2", "Start number must be even"},
        {"odd emptied", CounterNumberType::odd, 5, empty, {}, 1, "", {}},
        {"both emptied", CounterNumberType::both, 6, empty, {}, 1, "", {}},
        {"both zero", CounterNumberType::both, 3, replace, "0", 1, "1",
         "Enter a valid count greater than zero"},
        // Digits only, as every number field: a sign, a letter or a point
        // typed or pasted is dropped, Arabic-Indic digits read as digits.
        {"even minus 4", CounterNumberType::even, 2, replace, "-4", 4, "4", {}},
        {"both letters", CounterNumberType::both, 1, replace, "a1b2", 12, "12", {}},
        {"both pasted", CounterNumberType::both, 1, replace, "7.5x", 75, "75", {}},
        {"odd Arabic-Indic", CounterNumberType::odd, 1, replace, "\u0661\u0665", 15, "15", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setCounter(c.type, c.before);
        openSettings();
        QLineEdit* edit = screen->counterStartField()->lineEdit();
        // Makes sure the field starts from the stored number, since the append case builds on the
        // text already there.
        ASSERT_EQ(edit->text(), QString::number(c.before));
        edit->setFocus();
        // Cleared after the page is open, so that warnings are counted from the edit alone.
        toasts.clear();
        if (c.edit == append) {
            edit->end(false);
            QTest::keyClicks(edit, c.typed);
        } else {
            edit->selectAll();
            // The empty case has to be tested first: it has no typed text, and front() in the next
            // condition needs at least one character. Text with a leading minus, a point or a
            // first character above 127 goes through sendText in one piece, and the rest is typed
            // key by key.
            if (c.edit == empty) QTest::keyClick(edit, Qt::Key_Backspace);
            else if (c.typed.startsWith(QLatin1Char('-')) || c.typed.contains(QLatin1Char('.')) ||
                     c.typed.front().unicode() > 127)
                sendText(edit, c.typed);
            else QTest::keyClicks(edit, c.typed);
        }
        waitWrites();
        EXPECT_EQ(stored().startNumberCount, c.stored);
        EXPECT_EQ(screen->counterStartField()->lineEdit()->text(), c.field);
        // A case without a warning allows none at all. Otherwise only the latest is compared, so
        // warnings raised by earlier keystrokes of the same edit do not matter.
        const auto shown = warnings();
        if (c.warning.isEmpty()) EXPECT_TRUE(shown.empty());
        else {
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.back().text, c.warning);
        }
        // The window goes before the logout, and both before the next case, so that the next
        // openSettings signs in to a fresh page that reads the newly stored counter.
        window.reset();
        settle();
        test::await(auth->logout());
    }
}

// Choosing odd while 2 is stored leaves the 2 in place, since the parity rule acts on an edit of
// the field and not on a change of type. The value is checked in the settings held in memory and
// again in the JSON of the config table.
TEST_F(SettingsTest, PickingACounterTypeKeepsTheStartUntilTheFieldIsEdited) {
    setCounter(CounterNumberType::both, 2);
    openSettings();
    screen->counterTypeList()->pick(0);
    waitWrites();
    EXPECT_EQ(stored().counterNumberType, CounterNumberType::odd);
    EXPECT_EQ(stored().startNumberCount, 2);
    EXPECT_EQ(sql(QStringLiteral("SELECT json_extract(local_setting,'$.counter_number_type') AS a, "
                                 "json_extract(local_setting,'$.start_number_count') AS b FROM config")),
              QStringLiteral("odd|2"));
}

// Moves several settings away from their defaults first, so that a reset which does nothing cannot
// pass. Cancelling must leave them alone, and confirming must bring back both the stored values
// and what the controls show.
TEST_F(SettingsTest, ResetRestoresTheDefaultsOnlyWhenConfirmed) {
    setCounter(CounterNumberType::even, 8);
    LocalSettingModel::Changes c;
    c.isSuperMarketViewActive = true;
    c.sellingMethod = SellingMethod::wholesale;
    c.priceMode = PriceMode::variable;
    c.selectedPriceTypeKey = QStringLiteral("whole");
    test::await(configRepo->updateSetting(c));
    openSettings();
    click(screen->resetButton());
    ASSERT_TRUE(dialog());
    click(dialog()->cancelButton());
    settle();
    EXPECT_EQ(stored().startNumberCount, 8);
    EXPECT_TRUE(stored().isSuperMarketViewActive);

    click(screen->resetButton());
    ASSERT_TRUE(dialog());
    click(dialog()->confirmButton());
    // The stored switch is awaited before the pending writes, because a count of zero alone does
    // not tell a finished reset from one that has not begun to write.
    ASSERT_TRUE(test::waitUntil([&] { return !stored().isSuperMarketViewActive; }));
    waitWrites();
    EXPECT_EQ(screen->counterStartField()->lineEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(screen->counterTypeList()->combo()->currentText(), QStringLiteral("Both"));
    EXPECT_FALSE(screen->supermarketSwitch()->value());
    EXPECT_EQ(screen->sellingMethodChoice()->selectedIndex(), 0);
    EXPECT_EQ(screen->priceSection()->modeChoice()->selectedIndex(), 0);
    EXPECT_TRUE(stored().printers.isEmpty());
    // json_extract gives SQL NULL for an absent key and for a JSON null alike, so the third column
    // is 1 in both cases. The 2.0 shows that the label margins went back to their defaults too.
    EXPECT_EQ(sql(QStringLiteral(
                  "SELECT json_extract(local_setting,'$.price_mode') AS a, "
                  "json_extract(local_setting,'$.label_pdf_test_settings.margin_left_mm') AS b, "
                  "json_extract(local_setting,'$.selected_price_type_key') IS NULL AS c FROM config")),
              QStringLiteral("fixed|2.0|1"));
}

TEST_F(SettingsTest, ChoicesAndSwitchStoreTheirSettings) {
    openSettings();
    click(screen->supermarketSwitch());
    waitWrites();
    EXPECT_TRUE(stored().isSuperMarketViewActive);
    EXPECT_TRUE(screen->supermarketSwitch()->value());
    screen->sellingMethodChoice()->pick(1);
    waitWrites();
    EXPECT_EQ(stored().sellingMethod, SellingMethod::wholesale);
    // Picking a payment method must store nothing. Comparing the whole model with a copy taken
    // beforehand also catches a change to an unrelated setting.
    const auto before = stored();
    screen->paymentMethodList()->pick(1);
    waitWrites();
    EXPECT_EQ(stored(), before);
    screen->priceSection()->modeChoice()->pick(1);
    ASSERT_TRUE(test::waitUntil([&] { return stored().priceMode == PriceMode::variable; }));
    settle();
    // With variable prices there is no single price type to choose, so the notice stands where the
    // list was and typeList() is null.
    ASSERT_TRUE(screen->priceSection()->variableNotice());
    EXPECT_FALSE(screen->priceSection()->typeList());
}

TEST_F(SettingsTest, AFailedWriteShowsTheErrorAndTheStoredValue) {
    openSettings();
    // Renaming the table makes the write fail in the real database code. The switch must then fall
    // back to the stored value instead of keeping the position the click gave it.
    test::await(db->execute(QStringLiteral("ALTER TABLE config RENAME TO config_away")));
    toasts.clear();
    click(screen->supermarketSwitch());
    waitWrites();
    // The table gets its name back before anything is checked. A timeout inside waitWrites leaves
    // only that helper, so this line still runs and the database is whole again for the rest of
    // the test.
    test::await(db->execute(QStringLiteral("ALTER TABLE config_away RENAME TO config")));
    EXPECT_FALSE(screen->supermarketSwitch()->value());
    EXPECT_FALSE(stored().isSuperMarketViewActive);
    EXPECT_TRUE(std::count(toasts.begin(), toasts.end(),
                           Toast{ToastKind::error, QStringLiteral("An error occurred, try again.")}));
}

// Index 0 is Arabic and 1 is English. The choice is fetched from the screen again after a switch
// instead of being kept in a variable, so the test holds even if the controls are rebuilt in the
// new language. It ends in English, the language it began with.
TEST_F(SettingsTest, EnglishAndArabicSwitchEveryTextAtOnce) {
    openSettings();
    EXPECT_EQ(screen->languageChoice()->selectedIndex(), 1);
    screen->languageChoice()->pick(0);
    settle();
    settle();
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::ar);
    ASSERT_TRUE(screen->languageChoice());
    EXPECT_EQ(screen->languageChoice()->selectedIndex(), 0);
    EXPECT_TRUE(entry(t.settings));
    screen->languageChoice()->pick(1);
    settle();
    settle();
    EXPECT_EQ(LocaleSettings::currentLocale(), AppLocale::en);
    EXPECT_TRUE(entry(QStringLiteral("Settings")));
}

// Runs the same controls at 400 by 800. With an even counter, typing 7 has to give 8 in the store
// and in the field, just as in the desktop layout, and picking a payment method again changes
// nothing.
TEST_F(SettingsTest, TheMobileControlsStoreLikeTheDesktopOnes) {
    setCounter(CounterNumberType::even, 2);
    openSettings({400, 800});
    ASSERT_TRUE(screen->supermarketSwitch());
    EXPECT_FALSE(screen->supermarketSwitch()->value());
    click(screen->supermarketSwitch());
    waitWrites();
    EXPECT_TRUE(stored().isSuperMarketViewActive);
    screen->sellingMethodChoice()->pick(1);
    waitWrites();
    EXPECT_EQ(stored().sellingMethod, SellingMethod::wholesale);
    QLineEdit* field = screen->counterStartField()->lineEdit();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("7"));
    waitWrites();
    EXPECT_EQ(stored().startNumberCount, 8);
    EXPECT_EQ(screen->counterStartField()->lineEdit()->text(), QStringLiteral("8"));
    const auto before = stored();
    screen->paymentMethodList()->pick(0);
    waitWrites();
    EXPECT_EQ(stored(), before);

    // The desktop settings show what the phone stored.
    window.reset();
    settle();
    test::await(auth->logout());
    // Opened at the default desktop size in a new window, so the values checked below can come
    // only from the store and not from the phone's widgets.
    openSettings();
    ASSERT_TRUE(screen->resetButton());
    EXPECT_TRUE(screen->supermarketSwitch()->value());
    EXPECT_EQ(screen->sellingMethodChoice()->selectedIndex(), 1);
    EXPECT_EQ(screen->counterStartField()->lineEdit()->text(), QStringLiteral("8"));
}

// A page count of 1 means that sign-in replaced the pages beneath it, so there is no way back into
// the shell. The stored user id must be gone as well, not just the page.
TEST_F(SettingsTest, TheLogoutCardLeavesOnlyTheSignIn) {
    openSettings();
    click(screen->logoutButton());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SignInRoute"); }));
    EXPECT_EQ(nav()->pageCount(), 1);
    EXPECT_FALSE(configRepo->localInstance().userLoggedInId.has_value());
}

// Takes a picture for both sizes, price modes and languages, eight in all, with names such as
// settings_ar_fixed_1920x1080. They go to a folder under the working directory, which mkpath
// leaves as it is when it already exists.
TEST_F(SettingsTest, TheSettingsRenderInBothLanguagesAndSizes) {
    QDir().mkpath(QStringLiteral("shell_screens"));
    const QDir dir(QStringLiteral("shell_screens"));
    for (const QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
        for (const PriceMode mode : {PriceMode::fixed, PriceMode::variable}) {
            LocalSettingModel::Changes c;
            c.priceMode = mode;
            // Stored before the page is opened, so that the price section is built in this mode
            // from the start.
            test::await(configRepo->updateSetting(c));
            openSettings(size);
            for (const AppLocale locale : {AppLocale::ar, AppLocale::en}) {
                test::useLocale(locale);
                settle();
                settle();
                const QString name = QStringLiteral("settings_%1_%2_%3x%4")
                                         .arg(locale == AppLocale::ar ? "ar" : "en")
                                         .arg(mode == PriceMode::fixed ? "fixed" : "variable")
                                         .arg(size.width())
                                         .arg(size.height());
                test::expectRenderedCleanly(window.get(), name);
                EXPECT_TRUE(window->grab().save(dir.absoluteFilePath(name + ".png")));
            }
            // Puts English back before the window goes, so that the next sign-in does not depend
            // on the language of the last picture.
            test::useLocale(AppLocale::en);
            window.reset();
            settle();
            test::await(auth->logout());
        }
    }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Adds the support dialog and a view of what the fake server received. It inherits the settings
// helpers, since the dialog is opened from a button on the settings page.
class SupportTest : public SettingsTest {
protected:
    // Signs in and opens the settings on every call, so a loop must log out before calling it
    // again. The result is null when no dialog appeared, which callers check.
    SupportRequestDialog* openDialog() {
        openSettings();
        click(screen->requestSupportButton());
        auto* dialog = root->findChild<SupportRequestDialog*>();
        return dialog;
    }
    // Hands out the server's own list by reference, so clearing it makes the next request the only
    // one.
    std::vector<fake_cloud::FakeSupportRequest>& requests() {
        return server.tenant().supportRequests;
    }
    // Counts requests that reached the server, whether or not they were answered, and the number
    // grows over a whole test. It is therefore the one to use where the fake is told never to
    // reply.
    std::size_t posts() const {
        return server.requestsTo("POST", QStringLiteral("/mobile/data-support-request/create")).size();
    }
    // A request leaves only after a check and a copy of the whole database:
    // on a busy machine that takes far longer than a screen's answer.
    static constexpr int kUploadMs = 30000;
};

// Notes that are empty or only blanks must be left out of the request altogether, which is why the
// expected value is nullopt and not an empty string. Blanks around real text are cut: "  hi  "
// arrives as "hi".
TEST_F(SupportTest, NotesAreSentTrimmedAndLeftOutWhenBlank) {
    const struct {
        const char* name;
        QString typed;
        std::optional<QString> sent;
    } cases[] = {
        {"empty", QString(), std::nullopt},
        {"blanks", QStringLiteral("   "), std::nullopt},
        {"text", QStringLiteral("  hi  "), QStringLiteral("hi")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        requests().clear();
        toasts.clear();
        auto* dialog = openDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->step(), _DialogStep::input);
        if (!c.typed.isEmpty()) QTest::keyClicks(dialog->notesField()->editor(), c.typed);
        click(dialog->confirmButton());
        ASSERT_TRUE(test::waitUntil([&] { return requests().size() == 1; }, kUploadMs));
        // The request reaches the server before the dialog has handled the answer, so its closing
        // is awaited separately. Closed may mean hidden or already deleted, and both are accepted.
        ASSERT_TRUE(test::waitUntil([&] { return !root->findChild<SupportRequestDialog*>() ||
                                                 !root->findChild<SupportRequestDialog*>()->isVisible(); },
                                    kUploadMs));
        const auto& request = requests().front();
        EXPECT_EQ(request.notes, c.sent);
        EXPECT_TRUE(request.fileName.startsWith(QStringLiteral("app_database_")));
        EXPECT_TRUE(std::count(toasts.begin(), toasts.end(),
                               Toast{ToastKind::success,
                                     QStringLiteral("Support request sent successfully")}));
        window.reset();
        settle();
        test::await(auth->logout());
    }
}

// A total of 0 means the size is not known yet: a maximum of 0 turns the bar into a moving one
// without a percentage. The percent is cut and not rounded, so 999 of 1000, which is 99.9, shows
// 99% and 100% does not appear early. Progress is set directly, with no upload running.
TEST_F(SupportTest, ProgressShowsWholePercents) {
    auto* dialog = openDialog();
    ASSERT_TRUE(dialog);
    const struct {
        qint64 sent, total;
        QString percent;
        bool moving;
    } cases[] = {{0, 0, "0%", true}, {50, 100, "50%", false}, {999, 1000, "99%", false}};
    for (const auto& c : cases) {
        dialog->setProgress(c.sent, c.total);
        EXPECT_EQ(dialog->percentLabel()->text(), c.percent);
        EXPECT_EQ(dialog->progressBar()->maximum() == 0, c.moving);
    }
}

// After a 500 the dialog goes back to its first step with the text still in the field, so the user
// can try again without typing it anew.
TEST_F(SupportTest, AFailedUploadReturnsToTheNotes) {
    server.addFault(fake_cloud::FaultRule::answer(
        "POST", QStringLiteral("/mobile/data-support-request/create"), 500, "{}"));
    auto* dialog = openDialog();
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->notesField()->editor(), QStringLiteral("hi"));
    click(dialog->confirmButton());
    ASSERT_TRUE(test::waitUntil([&] { return dialog->step() == _DialogStep::input; }, kUploadMs));
    EXPECT_EQ(dialog->notesField()->text(), QStringLiteral("hi"));
    EXPECT_TRUE(std::count(toasts.begin(), toasts.end(),
                           Toast{ToastKind::error, QStringLiteral("Failed to send support request")}));
}

TEST_F(SupportTest, BothStepsRenderInBothLanguagesAndSizes) {
    // A server that never answers keeps the dialog in its uploading step for as long as the
    // picture needs.
    server.addFault(fake_cloud::FaultRule::never(
        "POST", QStringLiteral("/mobile/data-support-request/create")));
    QDir().mkpath(QStringLiteral("shell_screens"));
    const QDir dir(QStringLiteral("shell_screens"));
    std::size_t started = 0;
    for (const QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
        for (const AppLocale locale : {AppLocale::ar, AppLocale::en}) {
            openSettings(size);
            test::useLocale(locale);
            settle();
            auto* dialog = SupportRequestDialog::show(screen);
            settle();
            const QString name = QStringLiteral("support_%1_%2x%3")
                                     .arg(locale == AppLocale::ar ? "ar" : "en")
                                     .arg(size.width())
                                     .arg(size.height());
            test::expectRenderedCleanly(dialog, name);
            EXPECT_TRUE(window->grab().save(dir.absoluteFilePath(name + "_input.png")));
            click(dialog->confirmButton());
            // A fixed 50% gives the uploading picture a percentage that does not depend on how far
            // the real request has come.
            dialog->setProgress(50, 100);
            settle();
            EXPECT_EQ(dialog->step(), _DialogStep::uploading);
            EXPECT_TRUE(window->grab().save(dir.absoluteFilePath(name + "_uploading.png")));
            // The upload goes on after its dialog: held here until it has
            // reached this fake, it cannot reach the next test's.
            ++started;
            ASSERT_TRUE(test::waitUntil([&] { return posts() == started; }, kUploadMs));
            window.reset();
            settle();
            test::useLocale(AppLocale::en);
            test::await(auth->logout());
        }
    }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Builds a price type without a database. The Arabic name is the same Arabic word followed by the
// English name, so a search for that word finds every type built here.
PriceTypeModel type(const char* key, const char* en, bool isDefault = false) {
    PriceTypeModel p;
    p.key = QString::fromLatin1(key);
    p.nameEn = QString::fromLatin1(en);
    p.nameAr = QStringLiteral("سعر ") + p.nameEn;
    p.isDefault = isDefault;
    return p;
}

// The exact key wins, then the type flagged as default, then the first in the list; an empty list
// gives nothing. With a and a flagged b, asking for default_price yields b. With no flag and the
// unknown key gone, the first type, retail, is taken.
TEST(PriceTypeLookup, KeyThenDefaultFlagThenFirst) {
    const QList<PriceTypeModel> withDefault{type("retail", "Retail"),
                                            type("default_price", "Default")};
    const QList<PriceTypeModel> flagged{type("a", "A"), type("b", "B", true)};
    const struct {
        const char* name;
        QList<PriceTypeModel> types;
        QString key;
        std::optional<QString> found;
    } cases[] = {
        {"none", {}, QStringLiteral("default_price"), std::nullopt},
        {"by key", withDefault, QStringLiteral("default_price"), QStringLiteral("default_price")},
        {"flagged", flagged, QStringLiteral("default_price"), QStringLiteral("b")},
        {"unknown key, no flag", withDefault, QStringLiteral("gone"), QStringLiteral("retail")},
    };
    for (const auto& c : cases) {
        const auto found = priceTypeForKey(c.types, c.key);
        EXPECT_EQ(found ? std::optional(found->key) : std::nullopt, c.found) << c.name;
    }
}

// The text le_s occurs only in the key whole_sale and not in the name Wholesale, so finding it
// proves that keys are searched as well as names. An empty search returns the full list.
TEST(PriceTypeLookup, SearchIgnoresCaseOverNamesAndKey) {
    const QList<PriceTypeModel> types{type("retail", "Retail"), type("whole_sale", "Wholesale")};
    EXPECT_EQ(searchPriceTypes(types, QStringLiteral("WHOLE")).size(), 1);
    EXPECT_EQ(searchPriceTypes(types, QStringLiteral("le_s")).front().key,
              QStringLiteral("whole_sale"));
    EXPECT_EQ(searchPriceTypes(types, QStringLiteral("سعر")).size(), 2);
    EXPECT_EQ(searchPriceTypes(types, QString()).size(), 2);
}

// The road a user takes through the real widgets: search, settings,
// counter, support request, logout.
TEST_F(SupportTest, FromTheSidebarSearchThroughSettingsToLogout) {
    signIn();
    auto* search = sidebar()->searchField()->lineEdit();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("set"));
    settle();
    click(entry(QStringLiteral("Settings")));
    // The cast gives null when the shell shows another page, so the ASSERT checks that the
    // filtered sidebar entry really led to the settings.
    screen = qobject_cast<SettingScreen*>(shell->content());
    ASSERT_TRUE(screen);
    screen->counterTypeList()->pick(0);
    waitWrites();
    QLineEdit* field = screen->counterStartField()->lineEdit();
    field->setFocus();
    field->selectAll();
    // Typed after odd was picked, so 12 moves up to 13. The query below then finds both the picked
    // type and the corrected number in the database.
    QTest::keyClicks(field, QStringLiteral("12"));
    waitWrites();
    EXPECT_EQ(screen->counterStartField()->lineEdit()->text(), QStringLiteral("13"));
    EXPECT_EQ(sql(QStringLiteral("SELECT json_extract(local_setting,'$.counter_number_type') AS a, "
                                 "json_extract(local_setting,'$.start_number_count') AS b FROM config")),
              QStringLiteral("odd|13"));
    click(screen->requestSupportButton());
    // QPointer turns null by itself when the dialog is deleted, so the wait below can ask about it
    // after it has closed. A plain pointer would dangle there.
    QPointer<SupportRequestDialog> dialog = root->findChild<SupportRequestDialog*>();
    ASSERT_TRUE(dialog);
    QTest::keyClicks(dialog->notesField()->editor(), QStringLiteral("printer jams"));
    click(dialog->confirmButton());
    ASSERT_TRUE(test::waitUntil([&] { return requests().size() == 1; }, kUploadMs));
    EXPECT_EQ(posts(), 1u);
    ASSERT_TRUE(test::waitUntil([&] { return !dialog || !dialog->isVisible(); }, kUploadMs));
    click(shell->appBar()->logoutButton());
    ASSERT_TRUE(test::waitUntil([&] { return top() == QStringLiteral("SignInRoute"); }));
    EXPECT_EQ(nav()->pageCount(), 1);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Records every job and answers "printed" at once.
class JobRecordingPdfPrinter : public PdfPrinter {
public:
    QStringList jobs;
    // The document itself is ignored, as the tests tell jobs apart by name. With no await inside,
    // the name is recorded and the outcome ready without returning to the event loop.
    QCoro::Task<PrintOutcome> print(QString jobName, QByteArray pdf) override {
        (void)pdf;
        jobs << jobName;
        co_return PrintOutcome::printed;
    }
};

// Puts fakes in place of the system's printers and the PDF printer, so the label dialog can scan
// and print without a device. It also takes the waiting out of the print service.
class LabelDialogTest : public SettingsTest {
protected:
    // The base set-up comes first, so that the fakes registered after it are the ones the dialog
    // finds. The pause is replaced by a finished task and the delay by 0, which keeps the fallback
    // to the print dialog from slowing the tests.
    void SetUp() override {
        SettingsTest::SetUp();
        getIt().replaceInstance<SystemPrinters>(system);
        getIt().replaceInstance<PdfPrinter>(printer);
        BarcodeLabelPrintService::sharedInstance()->pause = [](int) {
            return test::completedTask();
        };
        BarcodeLabelPrintService::sharedInstance()->dialogDelayMs = 0;
    }
    BarcodePrinterSettingsDialog* openDialog(QSize size = {1920, 1080},
                                             AppLocale locale = AppLocale::en) {
        openSettings(size);
        if (!screen) return nullptr;
        // The language changes once the settings are open, so the page is found in English first
        // and the dialog is then built in the language asked for.
        if (locale != AppLocale::en) {
            test::useLocale(locale);
            settle();
            settle();
        }
        click(screen->labelPrinterButton());
        return current();
    }
    // Looks only in the topmost panel. dialogOpen() is therefore false when the dialog has closed
    // and also when another panel lies above it.
    static BarcodePrinterSettingsDialog* current() {
        DialogHost* host = DialogHost::instance();
        if (!host || !host->topPanel()) return nullptr;
        return host->topPanel()->findChild<BarcodePrinterSettingsDialog*>();
    }
    LabelPdfTestSettings label() const { return stored().labelPdfTestSettings; }
    // Replaces the whole content of a field by its number: 0 is the width, 1 the height, 4 the
    // left margin and 5 the right one. An empty text is made with Backspace, since there would be
    // no key to press. Inside this fixture the name hides the free function type() above.
    void type(BarcodePrinterSettingsDialog* d, int field, const QString& text) {
        QLineEdit* line = d->field(field)->lineEdit();
        line->setFocus();
        line->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(line, Qt::Key_Backspace);
        } else {
            for (const QChar c : text) QTest::keyClicks(line, QString(c));
        }
    }
    bool dialogOpen() const { return current() != nullptr; }
    // Shared between the test and the service lookup, so a test can change the list of printers
    // while the dialog is open, for instance to unplug one.
    std::shared_ptr<test::FakeSystemPrinters> system = std::make_shared<test::FakeSystemPrinters>();
    std::shared_ptr<JobRecordingPdfPrinter> printer = std::make_shared<JobRecordingPdfPrinter>();
};

TEST_F(LabelDialogTest, OpensWithTheStoredValuesAndStoresEditsAfterThePause) {
    LocalSettingModel::Changes c;
    LabelPdfTestSettings start;
    start.marginLeftMm = 2.5;
    c.labelPdfTestSettings = start;
    test::await(configRepo->updateSetting(c));
    auto* d = openDialog();
    ASSERT_TRUE(d);
    const QStringList shown = {"40", "22", "0", "0", "2.5", "0"};
    // Whole numbers appear without decimals and fractions as they are: 40 and 2.5.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d->field(i)->lineEdit()->text(), shown[i]) << i;

    type(d, 0, QStringLiteral("45"));
    // Nothing stored while the pause runs, then the last value.
    EXPECT_EQ(label().widthMm, 40);
    ASSERT_TRUE(test::waitUntil([&] { return label().widthMm == 45; }));
    EXPECT_EQ(d->field(0)->lineEdit()->text(), QStringLiteral("45"));

    // An emptied margin and one with two points count as 0.
    type(d, 4, QString());
    type(d, 5, QStringLiteral("1.2.3"));
    // The wait is on the left margin because it moves from 2.5 to 0. The right one was 0 from the
    // start, so waiting for it would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return label().marginLeftMm == 0; }));
    EXPECT_EQ(label().marginRightMm, 0);

    // Cancel right after an edit stores it.
    type(d, 1, QStringLiteral("30"));
    // Cancel does not discard: an edit still inside its pause is written when the dialog closes,
    // so the height becomes 30.
    click(d->cancelButton());
    ASSERT_TRUE(test::waitUntil([&] { return label().heightMm == 30; }));
    settle();
    EXPECT_FALSE(dialogOpen());
}

// A width of 0 and an emptied height bring a warning, and the stored 40 by 22 stays. A width of
// 5000 passes the dialog's own check and is stored, and fails only when the label is made. In all
// three cases the dialog stays open.
TEST_F(LabelDialogTest, InvalidSizesAreRefusedAndNothingIsStoredFromThem) {
    const struct {
        int field;
        const char* text;
        const char* warning;
    } cases[] = {
        {0, "0", "Enter a valid size (width × height in mm)"},
        {1, "", "Enter a valid size (width × height in mm)"},
        {0, "5000", nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        auto* d = openDialog();
        ASSERT_TRUE(d);
        toasts.clear();
        type(d, k.field, QString::fromUtf8(k.text));
        click(d->previewButton());
        settle();
        if (k.warning) {
            ASSERT_FALSE(warnings().empty());
            EXPECT_EQ(warnings().back().text, QString::fromUtf8(k.warning));
            EXPECT_TRUE(dialogOpen());
        } else {
            // Beyond what the label service accepts: the PDF is refused.
            ASSERT_TRUE(test::waitUntil([&] {
                for (const Toast& t : toasts)
                    if (t.kind == ToastKind::error &&
                        t.text.startsWith(QStringLiteral("Failed to generate label: ")))
                        return true;
                return false;
            }));
            EXPECT_TRUE(dialogOpen());
            EXPECT_FALSE(d->isBusy());
        }
        // Closed before the stored size is read, because closing may still write an edit that is
        // waiting out its pause.
        popDialog(d);
        settle();
        // The text is a char pointer, so one side has to be a std::string for the characters to be
        // compared and not the addresses.
        EXPECT_EQ(label().widthMm, k.text == std::string("5000") ? 5000 : 40);
        EXPECT_EQ(label().heightMm, 22);
        LocalSettingModel::Changes c;
        // The stored settings outlast the window, so the default label is put back; otherwise the
        // 5000 or any other leftover would be the next case's starting point.
        c.labelPdfTestSettings = LabelPdfTestSettings{};
        test::await(configRepo->updateSetting(c));
        window.reset();
        settle();
        test::await(auth->logout());
    }
}

TEST_F(LabelDialogTest, APrinterIsScannedPickedStoredAndPrintedTo) {
    LocalSettingModel::Changes c;
    LabelPdfTestSettings start;
    start.usbPrinterName = QStringLiteral("Old");
    start.usbVendorId = QStringLiteral("0A5F");
    start.usbProductId = QStringLiteral("0001");
    c.labelPdfTestSettings = start;
    test::await(configRepo->updateSetting(c));
    system->printers = {{QStringLiteral("Zebra"), QStringLiteral("usb://Zebra/ZD420"), QString()}};
    auto* d = openDialog();
    ASSERT_TRUE(d);
    // The stored printer as one selected row offering a rescan.
    ASSERT_EQ(d->tiles().size(), 1);
    EXPECT_EQ(d->tiles().front()->title(), QStringLiteral("Old"));
    EXPECT_TRUE(d->tiles().front()->isSelected());
    click(d->tiles().front());
    // The new title is part of the condition because isScanning() alone is also false before the
    // scan has begun, when the row still shows the old printer.
    ASSERT_TRUE(test::waitUntil([&] {
        return !d->isScanning() && d->tiles().size() == 1 &&
               d->tiles().front()->title() == QStringLiteral("Zebra");
    }));
    settle();
    // The stored choice is still the printer named Old, so the one found by the scan must not look
    // chosen until it is clicked.
    EXPECT_FALSE(d->tiles().front()->isSelected());
    click(d->tiles().front());
    settle();
    ASSERT_EQ(d->tiles().size(), 1);
    EXPECT_TRUE(d->tiles().front()->isSelected());
    ASSERT_TRUE(test::waitUntil([&] { return label().usbPrinterName == QStringLiteral("Zebra"); }));
    // The old printer's vendor and product ids must not stay behind next to the new name. The fake
    // gives Zebra none, so both fields have to become empty.
    EXPECT_FALSE(label().usbVendorId.has_value());
    EXPECT_FALSE(label().usbProductId.has_value());

    // Unplugged before the print: the service falls back to the print
    // dialog, which shows the job's name.
    system->printers.clear();
    click(d->printButton());
    ASSERT_TRUE(test::waitUntil([&] { return !dialogOpen() && !printer->jobs.isEmpty(); }));
    // The job name is built from the label's size with one decimal, so the default 40 by 22 gives
    // 40.0x22.0.
    EXPECT_EQ(printer->jobs.front(), QStringLiteral("label_test_40.0x22.0"));
}

TEST_F(LabelDialogTest, PrintWithoutAPrinterWarnsAndAnEmptyScanSaysSo) {
    auto* d = openDialog();
    ASSERT_TRUE(d);
    click(d->printButton());
    // Read without a wait, so the warning must come while the click is handled. Nothing may reach
    // the printer.
    ASSERT_FALSE(warnings().empty());
    EXPECT_EQ(warnings().back().text, QStringLiteral("Select a USB printer from the list"));
    EXPECT_TRUE(printer->jobs.isEmpty());
    // The fake has no printers unless a test adds some, so this scan ends empty. The message must
    // appear both in the dialog's list and as the latest warning.
    click(d->scanButton());
    ASSERT_TRUE(test::waitUntil([&] { return !d->isScanning(); }));
    settle();
    auto* none = d->findChild<QLabel*>(QStringLiteral("labelNoPrinters"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), QStringLiteral("No printers found"));
    EXPECT_EQ(warnings().back().text, QStringLiteral("No printers found"));

    click(d->previewButton());
    ASSERT_TRUE(test::waitUntil([&] { return root->findChild<PdfPreviewDialog*>() != nullptr; }));
    settle();
    EXPECT_FALSE(dialogOpen());
}

TEST_F(LabelDialogTest, TheDialogRendersInBothLanguagesAndSizes) {
    QDir().mkpath(QStringLiteral("shell_screens"));
    const QDir dir(QStringLiteral("shell_screens"));
    system->printers = {{QStringLiteral("Zebra ZD420"), QStringLiteral("usb://Zebra/ZD420"), QString()},
                        {QStringLiteral("Xprinter XP-365B"), QStringLiteral("usb://X/365"), QString()}};
    for (const QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
        for (const AppLocale locale : {AppLocale::ar, AppLocale::en}) {
            auto* d = openDialog(size, locale);
            ASSERT_TRUE(d);
            click(d->scanButton());
            ASSERT_TRUE(test::waitUntil([&] { return d->tiles().size() == 2; }));
            // Picks one of the two printers, so that each picture shows a selected row beside one
            // that is not.
            click(d->tiles().front());
            settle();
            const QString name = QStringLiteral("label_dialog_%1_%2x%3")
                                     .arg(locale == AppLocale::ar ? "ar" : "en")
                                     .arg(size.width())
                                     .arg(size.height());
            test::expectRenderedCleanly(window.get(), name);
            EXPECT_TRUE(window->grab().save(dir.absoluteFilePath(name + ".png")));
            test::useLocale(AppLocale::en);
            window.reset();
            settle();
            test::await(auth->logout());
        }
    }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// The price settings section as the user drives it: its pick list shows the
// looked-up type, searches the loaded types and stores a pick.
class PriceSectionTest : public SettingsTest {
protected:
    struct Row {
        qint64 id;
        const char* ar;
        const char* en;
        const char* key;
        bool isDefault;
    };
    // Clears the table first, so a case sees its own rows and no others, in the order they are
    // listed. Run it before make(), which waits until the section has loaded its types.
    void seed(std::initializer_list<Row> rows) {
        test::await(db->execute(QStringLiteral("DELETE FROM tenant_price_types")));
        for (const Row& r : rows)
            test::await(db->execute(
                QStringLiteral(
                    "INSERT INTO tenant_price_types (id, name_ar, name_en, key, is_default) "
                    "VALUES (?, ?, ?, ?, ?)"),
                {r.id, r.ar, r.en, r.key, r.isDefault ? 1 : 0}));
    }
    void storeKey(std::optional<QString> key) {
        LocalSettingModel::Changes c;
        c.selectedPriceTypeKey = key;
        test::await(configRepo->updateSetting(c));
    }
    // Shows the section alone in a plain window, without signing in or building the shell. The
    // layout makes it a child of that window, so section dangles after window.reset() until the
    // next make(). The callback counter is not reset here and runs on over the whole test.
    PriceSettingsSection* make() {
        window = std::make_unique<QWidget>();
        window->resize(1920, 1080);
        auto* layout = new QVBoxLayout(window.get());
        section = new PriceSettingsSection([this] { ++callbacks; });
        layout->addWidget(section);
        layout->addStretch();
        window->show();
        EXPECT_TRUE(test::waitUntil([&] { return section->loaded(); }));
        settle();
        return section;
    }
    // Works only with fixed prices, as there is no list to read in variable mode.
    QString shown() const { return section->typeList()->lineEdit()->text(); }
    QStringList suggest(const QString& text) {
        QLineEdit* line = section->typeList()->lineEdit();
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, text);
        // Read after the last key, so the wait is for a search that starts later and covers the
        // whole text. This relies on the list pausing after typing before it searches; results for
        // a half-typed word do not count.
        const int before = section->typeList()->searchesStarted();
        EXPECT_TRUE(test::waitUntil([&] {
            return section->typeList()->searchesStarted() > before &&
                   section->typeList()->suggestionsBox();
        }));
        settle();
        return section->typeList()->suggestionLabels();
    }
    PriceSettingsSection* section = nullptr;
    int callbacks = 0;
};

// Without a stored key the lookup asks for default_price, which beats the first row. Where neither
// the key nor default_price exists, the flagged row is taken, so the stored key gone shows
// Wholesale. An empty English name gives way to the Arabic one, and with no types the list shows
// its placeholder.
TEST_F(PriceSectionTest, TheListShowsTheLookedUpType) {
    const struct {
        const char* name;
        std::initializer_list<Row> rows;
        std::optional<QString> key;
        QString shown;
    } cases[] = {
        {"no types", {}, std::nullopt, QString()},
        {"default key",
         {{1, "تجزئة", "Retail", "retail", false},
          {2, "افتراضي", "Default", "default_price", false}},
         std::nullopt,
         "Default"},
        {"flagged second",
         {{1, "تجزئة", "Retail", "retail", false}, {2, "جملة", "Wholesale", "whole", true}},
         std::nullopt,
         "Wholesale"},
        {"stored key gone",
         {{1, "تجزئة", "Retail", "retail", false}, {2, "جملة", "Wholesale", "whole", true}},
         QStringLiteral("gone"),
         "Wholesale"},
        {"no English name", {{1, "تجزئة", "", "retail", false}}, QStringLiteral("retail"), "تجزئة"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.rows);
        storeKey(c.key);
        make();
        ASSERT_TRUE(section->typeList());
        EXPECT_EQ(shown(), c.shown);
        if (c.shown.isEmpty()) {
            EXPECT_EQ(section->typeList()->lineEdit()->placeholderText(),
                      QStringLiteral("Select Price Type"));
        }
        // Showing a type is no pick: the stored key stays as it was.
        EXPECT_EQ(stored().selectedPriceTypeKey, c.key);
        EXPECT_EQ(callbacks, 0);
        window.reset();
        settle();
    }
}

// The text e_s is found only in the key whole_sale, while a single l matches both types and keeps
// them in seeded order. A search without a match offers one row saying so. Index 1 of the two is
// therefore Wholesale.
TEST_F(PriceSectionTest, SearchFindsByEitherNameOrKeyAndAPickIsStored) {
    seed({{1, "تجزئة", "Retail", "retail", true}, {2, "جملة", "Wholesale", "whole_sale", false}});
    make();
    EXPECT_EQ(suggest(QStringLiteral("WHOLE")), QStringList{QStringLiteral("Wholesale")});
    EXPECT_EQ(suggest(QStringLiteral("e_s")), QStringList{QStringLiteral("Wholesale")});
    EXPECT_EQ(suggest(QStringLiteral("zz")), QStringList{QStringLiteral("No items found")});
    const QStringList all = suggest(QStringLiteral("l"));
    ASSERT_EQ(all, (QStringList{QStringLiteral("Retail"), QStringLiteral("Wholesale")}));
    section->typeList()->pickSuggestion(1);
    // Waiting for the callback is enough before reading the store: by the time it runs, the pick
    // must already be saved.
    ASSERT_TRUE(test::waitUntil([&] { return callbacks == 1; }));
    EXPECT_EQ(stored().selectedPriceTypeKey, QStringLiteral("whole_sale"));
    EXPECT_EQ(section->selected()->key, QStringLiteral("whole_sale"));
    EXPECT_EQ(shown(), QStringLiteral("Wholesale"));

    // Variable prices: the notice takes the list's place, one callback more.
    section->modeChoice()->pick(1);
    ASSERT_TRUE(test::waitUntil([&] { return callbacks == 2; }));
    settle();
    EXPECT_TRUE(section->variableNotice());
    EXPECT_FALSE(section->typeList());
    EXPECT_EQ(stored().selectedPriceTypeKey, QStringLiteral("whole_sale"));
    // Back to fixed prices, the list is shown again and must come up with the type picked earlier,
    // because the change of mode left the stored key alone.
    section->modeChoice()->pick(0);
    ASSERT_TRUE(test::waitUntil([&] { return callbacks == 3; }));
    settle();
    ASSERT_TRUE(section->typeList());
    EXPECT_EQ(shown(), QStringLiteral("Wholesale"));
}

}  // namespace
}  // namespace shelltest
