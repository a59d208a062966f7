/*
 * Builds the window in which the purchase invoice screens are tested and offers the helpers that
 * find, tap and photograph them. SetUp replaces the share service, the page builder and the date
 * picker with ones that answer from this fixture's fields. open() then makes a fresh host and
 * navigator and pushes the first page, and the lookups search that host, so open() has to come
 * before them. A test may reset host and open again in another size; TearDown takes the page and
 * date hooks out.
 */
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/utils/keypad_input.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/date_fields/date_picker.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "app/presentation/purchase_invoices/purchase_invoice_routes.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigator.h"
#include "app/ui/application_theme.h"
#include "kit_gallery/kit_host.h"
#include "platform/pdf_printer.h"
#include "purchase_fixture.h"
#include "support/render_checks.h"
#include "support/screen_driving.h"

namespace purchasetest {

using test::click;
using test::RecordingShare;
using test::settle;
using test::StackHost;

// The screens as real widgets in a window with the dialog and toast layers
// and a navigator: its first page is a desktop stack showing `first`, or on
// a phone size the given route. Date picks answer `pickedDay`.
class ScreensTest : public PurchaseTest {
protected:
    void SetUp() override {
        PurchaseTest::SetUp();
        ASSERT_TRUE(applyApplicationTheme());
        getIt().replaceInstance<ShareService>(share);
        // Reads `first` when the page is built, so open() must store the desktop screen before it
        // pushes. Null leaves a route to the router's own pages.
        AppRouter::setPageOverride([this](const PageRoute& r) -> QWidget* {
            if (r.name == QStringLiteral("ShellStandIn")) return new StackHost(first);
            return nullptr;
        });
        // Records the latest day the field allows and answers without showing a dialog.
        setDatePicker([this](QDate, QDate, QDate last) -> QCoro::Task<std::optional<QDate>> {
            pickerLastDays << last;
            co_return pickedDay;
        });
    }
    // The widgets go first, while the hooks that refer to this fixture are still set. The locale
    // returns to English because a test may end in another one, which would carry over to the
    // next.
    void TearDown() override {
        host.reset();
        settle();
        setDatePicker({});
        AppRouter::setPageOverride(nullptr);
        test::await(LocaleSettings::setLocale(AppLocale::en));
        PurchaseTest::TearDown();
    }

    // Widths under 600 get the phone route, so 400 is a phone and 1920 a desktop. The push is
    // detached and not awaited; settle() lets the page appear.
    void open(QSize size, ScreenDescPtr desktop, PageRoute phone) {
        first = std::move(desktop);
        host = std::make_unique<KitHost>();
        host->resize(size);
        nav = new Navigator(&AppRouter::buildPage);
        nav->setDialogHost(host->dialogs());
        host->setElement(nav);
        host->show();
        setToastSink([this](ToastKind, const QString& text) { toasts << text; });
        const bool mobile = size.width() < 600;
        detach(nav->push(mobile ? std::move(phone)
                                : PageRoute{QStringLiteral("ShellStandIn"), nullptr, {}, {}}),
               QStringLiteral("test"));
        settle();
    }
    // Null on a phone size, where no StackHost is built.
    std::shared_ptr<MainDesktopCubit> stack() const {
        auto* h = nav ? nav->findChild<StackHost*>() : nullptr;
        return h ? h->stack : nullptr;
    }
    // The visible widget of that type and name (a rebuilt body leaves its
    // old widgets hidden until they are deleted).
    // By object name, or by the key the kit's widgets carry (their object
    // names select their own style).
    template <typename W = QWidget>
    W* shown(const QString& name = {}) const {
        for (W* w : host->findChildren<W*>())
            if (w->isVisible() && (name.isEmpty() || w->objectName() == name ||
                                   w->property("key").toString() == name))
                return w;
        return nullptr;
    }
    template <typename W>
    W* waitShown(const QString& name = {}) const {
        // Stays null when the wait runs out without a match, so callers check it before use.
        W* found = nullptr;
        test::waitUntil([&] { return (found = shown<W>(name)) != nullptr; });
        return found;
    }
    template <typename W>
    W* dialogOf() const {
        // Looks at the top dialog alone and does not wait. The panel may be the wanted widget or
        // hold it, so asking for QWidget returns whichever panel is open.
        QWidget* panel = host->dialogs()->topPanel();
        if (!panel) return nullptr;
        if (auto* w = qobject_cast<W*>(panel)) return w;
        return panel->findChild<W*>();
    }
    // Types the digits on the keypad the last tap opened and submits them.
    void keypad(const QString& digits) {
        // Empty digits press just Enter. The last wait makes sure the keypad has closed, so the
        // next tap reaches the screen beneath.
        KeyboardNumber* pad = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (pad = dialogOf<KeyboardNumber>()) != nullptr; }));
        settle();
        for (QChar d : digits) click(pad->keyButton(QString(d)));
        click(pad->keyButton(KeypadInput::kEnter));
        ASSERT_TRUE(test::waitUntil([&] { return dialogOf<KeyboardNumber>() == nullptr; }));
        settle();
    }
    void render(QWidget* w, const QString& name) {
        settle();
        QTest::qWait(30);
        const QString dir =
            QCoreApplication::applicationDirPath() + QStringLiteral("/purchase_invoices_screens");
        const QString lang =
            currentAppLocale() == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
        test::saveShot(w, dir, name, lang);
        test::expectRenderedCleanly(w, name);
    }

    std::unique_ptr<KitHost> host;
    // Set anew by open() for each host; read it only while that host lives.
    Navigator* nav = nullptr;
    ScreenDescPtr first = ScreenDesc::of(ScreenKind::purchaseInvoices);
    std::shared_ptr<RecordingShare> share = std::make_shared<RecordingShare>();
    std::optional<QDate> pickedDay = QDate(2025, 4, 1);
    QList<QDate> pickerLastDays;
};

}  // namespace purchasetest
