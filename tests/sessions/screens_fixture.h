#pragma once

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "support/test_gate.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "app/presentation/sessions/controller/session_screen_descs.h"
#include "app/presentation/sessions/dialogs/session_close_print_dialog.h"
#include "app/presentation/sessions/screens/display_session_screen.h"
#include "app/presentation/sessions/screens/previous_sessions_screen.h"
#include "app/presentation/sessions/screens/sessions_screen.h"
#include "app/presentation/sessions/widgets/session_widgets.h"
#include "app/printing/hardware/esc_pos_sender.h"
#include "support/stub_printer.h"
#include "app/printing/hardware/tcp_printer_transport.h"
#include "app/printing/services/print_services.h"
#include "app/ui/app_router.h"
#include "app/navigation/ui/navigator.h"
#include "app/ui/application_theme.h"
#include "helper/app_locale.h"
#include "helper/async.h"
#include "kit_gallery/kit_host.h"
#include "platform/pdf_printer.h"
#include "sessions_fixture.h"
#include "support/render_checks.h"

namespace sessionstest {

// Files handed to the share layer.
struct RecordingShare : ShareService {
    QStringList files;
    QList<QByteArray> bytes;
    // While set, each share waits until the gate opens.
    bool hold = false;
    test::Gate gate;
    // The name and the bytes are taken by value, so the coroutine keeps its own copies while it
    // waits. Both are recorded before the wait, which lets a test see that a held share has begun.
    QCoro::Task<> shareFile(QString fileName, QByteArray data) override {
        files << fileName;
        bytes << data;
        if (hold) co_await gate.passed();
    }
};

// The desktop shell's content area in small: the stack's current screen.
class StackHost : public QWidget {
public:
    // The signal is connected before the first setNewScreen, so the sessions screen is built by
    // showCurrent like every later one. The stack already exists here, because member initialisers
    // run before the constructor body.
    StackHost() {
        setObjectName(QStringLiteral("stackHost"));
        provide<MainDesktopCubit>(this, stack);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        QObject::connect(stack.get(), &Cubit::changed, this, [this] { showCurrent(); });
        stack->setNewScreen(ScreenDesc::of(ScreenKind::sessions));
    }
    void showCurrent() {
        // deleteLater puts off the deletion until control is back in the event loop, so a screen
        // can cause its own replacement from one of its handlers. It is hidden at once so that old
        // and new are not seen together.
        if (current) {
            current->hide();
            current->deleteLater();
        }
        current = buildDesktopScreen(*stack->currentScreen());
        // A screen kind without a desktop widget shows a label instead, so there is a widget to
        // add to the layout.
        if (!current) current = new PlainLabel(QStringLiteral("noScreen"));
        layout()->addWidget(current);
    }
    std::shared_ptr<MainDesktopCubit> stack = std::make_shared<MainDesktopCubit>();
    // A QPointer turns null when the widget is destroyed by someone else, so showCurrent does not
    // touch a dead screen.
    QPointer<QWidget> current;
};

// The sessions screens as real widgets in a window with the dialog and toast
// layers and a navigator whose first page is the desktop stack (or, on the
// mobile size, the sessions route). The cashier page is a stand-in.
class ScreensTest : public SessionsTest {
protected:
    void SetUp() override {
        SessionsTest::SetUp();
        ASSERT_TRUE(applyApplicationTheme());
        getIt().replaceInstance<ShareService>(share);
        // Screens that ask for a cubit get one from the fixture's makeCubit, which ties them to
        // the test's own data.
        getIt().replaceFactory<SessionsCubit>([this] { return makeCubit(); });
        auto sender = std::make_shared<EscPosSender>(test::stubPrinterTransport(),
                                                     nullptr, nullptr);
        PrintTicketBuilders builders = PrintTicketBuilders::templates();
        // The real builders are copied out before they are replaced. The wrappers call these
        // copies; calling through the struct would lead back to themselves.
        auto session = builders.sessionReport;
        auto sales = builders.sessionSalesReport;
        builders.sessionReport = [this, session](const SessionModel& s,
                                                 const QList<CashierInvoiceModel>& o,
                                                 PrintSize size) {
            // Noted before the throw, so a failed build still leaves its entry. The number is the
            // integer value of the paper size.
            reportsBuilt << QStringLiteral("session %1").arg(int(size));
            if (failReports) throw std::runtime_error("report failed");
            return session(s, o, size);
        };
        builders.sessionSalesReport = [this, sales](const SessionModel& s,
                                                    const QList<CashierInvoiceModel>& o,
                                                    PrintSize size) {
            reportsBuilt << QStringLiteral("sales %1").arg(int(size));
            return sales(s, o, size);
        };
        // Completes at once, so the pauses of the print service cost the tests no time.
        PrinterPause noPause = [](int) -> QCoro::Task<> { co_return; };
        getIt().replaceInstance(
            std::make_shared<PrintServices>(config, sender, builders, noPause, nullptr));
        AppRouter::setPageOverride([this](const PageRoute& r) -> QWidget* {
            if (r.name == QStringLiteral("ShellStandIn")) return new StackHost;
            if (r.name == QStringLiteral("CashierRoute")) {
                // The callback is kept so that a test can call what the sessions screen passed to
                // the cashier page. A route without these arguments leaves the previous one in
                // place.
                if (const auto* a = r.argsAs<CashierRouteArgs>())
                    openInvoices = a->openInvoiceScreen;
                auto* page = new PlainLabel(QStringLiteral("cashier"));
                page->setObjectName(QStringLiteral("cashierStandIn"));
                return page;
            }
            return nullptr;
        });
    }
    // The window goes first, while the services its widgets use are still there. The override
    // captures this fixture and must not outlast it, and the language is set back because a test
    // may have changed it for those that follow.
    void TearDown() override {
        host.reset();
        settle();
        AppRouter::setPageOverride(nullptr);
        test::await(LocaleSettings::setLocale(AppLocale::en));
        SessionsTest::TearDown();
    }

    // Several rounds, because handling one event can post others. It does not wait for time to
    // pass, so timers, files and sockets need waitUntil.
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    static void click(QWidget* w) {
        // A failed assertion here returns from click alone; the calling test records the failure
        // but goes on with its next line.
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }

    // Opens the window at the size: the desktop stack or the mobile route.
    void open(QSize size = {1920, 1080}) {
        host = std::make_unique<KitHost>();
        host->resize(size);
        nav = new Navigator(&AppRouter::buildPage);
        // Connected before the first push, so that dialogs opened by pages land in the layer that
        // topDialog reads.
        nav->setDialogHost(host->dialogs());
        host->setElement(nav);
        host->show();
        toasts.install();
        // Of the sizes used, 1920 takes the desktop stack and 400 the sessions route.
        const bool mobile = size.width() < 600;
        detach(nav->push(mobile ? PageRoute(SessionsRoute())
                                : PageRoute{QStringLiteral("ShellStandIn"), nullptr, {}, {}}),
               QStringLiteral("test"));
        settle();
        ASSERT_TRUE(test::waitUntil(
            [&] { return screen() && screen()->cubit()->is<SessionsAllLoaded>(); }));
        settle();
    }
    SessionsScreen* screen() const { return nav ? nav->findChild<SessionsScreen*>() : nullptr; }
    std::shared_ptr<MainDesktopCubit> stack() const {
        auto* h = nav ? nav->findChild<StackHost*>() : nullptr;
        return h ? h->stack : nullptr;
    }
    // By object name, or by the key the kit's widgets are tagged with (their
    // object names select their own style).
    template <typename W = QWidget>
    W* named(const QString& name) const {
        // An object name wins over a key. Visibility is not checked, so a hidden widget can be
        // returned; click is what rejects it.
        if (W* w = host->findChild<W*>(name)) return w;
        for (W* w : host->findChildren<W*>())
            if (w->property("key").toString() == name) return w;
        return nullptr;
    }
    QWidget* topDialog() const { return host->dialogs()->topPanel(); }
    // Searches the topmost dialog, either the panel itself or something inside it. A dialog
    // covered by another is therefore reported as null.
    template <typename W>
    W* dialogOf() const {
        QWidget* panel = topDialog();
        if (!panel) return nullptr;
        if (auto* w = qobject_cast<W*>(panel)) return w;
        return panel->findChild<W*>();
    }
    void typeInto(const QString& field, const QString& text) {
        // The field must exist under this name. Text goes in as key presses, so whatever the edit
        // does with typing applies as it would for a user.
        auto* edit = named<QWidget>(field)->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        settle();
    }
    // The value shown by a counter of the current session (0 = opening).
    QString counterValue(int n) const {
        auto* counter = named<QWidget>(QStringLiteral("sessionCounter%1").arg(n));
        if (!counter) return {};
        // Plain counts are labels and amounts are price widgets, so both kinds are tried. A
        // counter that is absent or has another kind of value gives an empty string.
        QWidget* value = counter->findChild<QWidget*>(QStringLiteral("counterValue"));
        if (auto* l = qobject_cast<QLabel*>(value)) return l->text();
        if (auto* p = qobject_cast<PriceWithMoneyLogo*>(value)) return p->amountLabel()->text();
        return {};
    }

    // The page count pdfinfo reads from the bytes; -1 when it cannot.
    int pdfPages(const QByteArray& bytes) {
        // The same file is overwritten on every call, so the bytes of an earlier report do not
        // remain.
        const QString path = dir.file(QStringLiteral("report.pdf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return -1;
        file.write(bytes);
        file.close();
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {path});
        // False both when pdfinfo cannot start and when it takes longer than 30 seconds. Output
        // such as "Pages:   1" then gives 1.
        if (!info.waitForFinished(30000)) return -1;
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                .match(QString::fromUtf8(info.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // Saves the picture under the build's tests folder and checks it.
    void render(QWidget* w, const QString& name) {
        settle();
        // Lets 20 ms pass with events running, so that short timed updates can reach the widgets
        // before the picture is taken.
        QTest::qWait(20);
        // This local dir hides the fixture's member of the same name, which pdfPages writes to.
        const QString dir =
            QCoreApplication::applicationDirPath() + QStringLiteral("/sessions_screens");
        const QString lang = isArabic() ? QStringLiteral("ar") : QStringLiteral("en");
        test::saveShot(w, dir, name, lang);
        test::expectRenderedCleanly(w, name);
    }

    std::shared_ptr<RecordingShare> share = std::make_shared<RecordingShare>();
    std::unique_ptr<KitHost> host;
    QPointer<Navigator> nav;
    RouteCallback openInvoices;
    // Ticket builds in the order they ran, as "session N" or "sales N".
    QStringList reportsBuilt;
    // Affects the session report alone; the sales report's builder does not look at it.
    bool failReports = false;
};

}  // namespace sessionstest
