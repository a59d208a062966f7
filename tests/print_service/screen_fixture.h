/*
 * Sets up what a test of the printer screens needs and lets it click through them. SetUp() puts
 * fakes and fresh services into the getIt() registry, then opens a KitHost window; a test places a
 * widget in it with put(), clicks with tap(), and reads the result from openDialog(),
 * shownToasts() or the fakes. The registry is filled before the window exists, so screens built
 * later find the replacements. TestShell covers navigation by swapping the shown screen when its
 * MainDesktopCubit changes.
 */
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "app/core/utils/provider.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/printers/controller/printers_cubit.h"
#include "app/presentation/printers/screens/add_printer/add_printer_screen.h"
#include "app/presentation/printers/screens/printers/printers_screen.h"
#include "app/presentation/printers/widgets/printer_discovery_step.h"
#include "app/printing/hardware/bluetooth_transport.h"
#include "app/printing/hardware/raw_queue_transport.h"
#include "app/printing/hardware/tcp_printer_transport.h"
#include "app/printing/hardware/unified_bluetooth_escpos.h"
#include "app/services/local/category_local_service.h"
#include "app/services/local/product_local_service.h"
#include "discovery_fakes.h"
#include "kit_gallery/kit_host.h"
#include "print_fixture.h"

namespace test {

// A window standing in for the desktop shell: it provides the screen stack
// and shows the printer screens it holds.
class TestShell : public QWidget {
public:
    explicit TestShell(QWidget* parent = nullptr) : QWidget(parent) {
        // Provided before the first rebuild(), so the cubit is already there when a screen is
        // built. The member is initialised before this body runs, although it is declared further
        // down.
        provide(this, cubit);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // Must be set before rebuild(), which adds the screen to it.
        layout_ = column;
        QObject::connect(cubit.get(), &Cubit::changed, this, [this] { rebuild(); });
        rebuild();
    }
    QWidget* current() const { return current_; }
    std::shared_ptr<MainDesktopCubit> cubit = std::make_shared<MainDesktopCubit>();

private:
    // Takes the screen from the cubit's current entry, so currentScreen() must not be null here.
    void rebuild() {
        if (current_) {
            // The change may come from a click inside the old screen, whose code is then still
            // running, so the widget is deleted later and not on the spot. Hiding it keeps two
            // screens from showing together meanwhile.
            current_->hide();
            current_->deleteLater();
        }
        const ScreenDesc& desc = *cubit->currentScreen();
        // Any kind other than addPrinter shows the printer list.
        current_ = desc.kind == ScreenKind::addPrinter ? buildAddPrinterScreen(desc)
                                                       : buildPrintersScreen(desc);
        layout_->addWidget(current_);
        current_->show();
    }
    QVBoxLayout* layout_;
    // A QPointer turns null when the widget is destroyed, so rebuild() never touches a dead
    // screen.
    QPointer<QWidget> current_;
};

// Keeps the job name, ignores the bytes and answers with outcome, which a test can set before
// printing.
class RecordingPdfPrinter : public PdfPrinter {
public:
    PrintOutcome outcome = PrintOutcome::printed;
    QStringList jobs;
    QCoro::Task<PrintOutcome> print(QString name, QByteArray) override {
        jobs.append(name);
        co_return outcome;
    }
};

// The real print service and controller over fakes of the platform, in a
// window that carries the dialog and toast layers.
class ScreenFixture : public ConfigFixture {
protected:
    // Several passes, because handling one event can post others.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    static void tap(QWidget* w) {
        // A fatal assertion returns from tap() alone; the calling test goes on after it.
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    void SetUp() override {
        ConfigFixture::SetUp();
        // The factory copies the db pointer, so it does not depend on the fixture object when it
        // runs.
        getIt().replaceSingleton<CategoryLocalService>(
            [d = db] { return std::make_shared<CategoryLocalService>(d); });
        getIt().replaceSingleton<ProductLocalService>(
            [d = db] { return std::make_shared<ProductLocalService>(d); });
        // The interface is named explicitly, because the deduced type would be the fake's own and
        // a lookup by interface would not find it.
        getIt().replaceInstance<SystemPrinters>(systemPrinters);
        getIt().replaceInstance<BluetoothScannerSource>(scanners);
        getIt().replaceInstance<PdfPrinter>(pdf);
        // The transports are the real classes. The raw queue and the Bluetooth manager beneath
        // them are fakes, while the TCP transport has just its pauses replaced.
        auto sender = std::make_shared<EscPosSender>(
            std::make_shared<TcpPrinterTransport>(pauses.pause()),
            std::make_shared<RawQueueTransport>(queue),
            std::make_shared<BluetoothTransport>(
                std::make_shared<UnifiedBluetoothEscpos>(bt, pauses.pause())));
        service = std::make_shared<PrintServices>(config, sender, PrintTicketBuilders::templates(),
                                                  pauses.pause(), nullptr);
        // Registered before the cubit is created, since that one is given the config and no
        // service.
        getIt().replaceInstance(service);
        cubit = std::make_shared<PrintersCubit>(config);
        getIt().replaceInstance(cubit);
        host = std::make_unique<KitHost>();
        host->resize(1920, 1080);
        host->show();
        recorder.emplace();
    }
    void TearDown() override {
        // Undone in reverse order: the recorder goes before the window it was created after. The
        // scan and the locale are static, so they are reset here to keep one test from affecting
        // the next.
        recorder.reset();
        host.reset();
        settle();
        test::await(UnifiedBluetoothEscpos::stopScan());
        test::await(LocaleSettings::setLocale(AppLocale::en));
    }
    void resize(QSize size) {
        host->resize(size);
        settle();
    }
    template <typename W>
    W* put(W* w) {
        host->setElement(w);
        settle();
        return w;
    }
    // Null when no panel is open, and also when the top panel holds another kind of dialog.
    ConfirmDialog* openDialog() const {
        QWidget* panel = host->dialogs()->topPanel();
        return panel ? panel->findChild<ConfirmDialog*>() : nullptr;
    }
    // Valid between SetUp() and TearDown(), while the recorder exists.
    QList<ToastRecorder::Toast> shownToasts() const { return recorder->toasts; }

    std::shared_ptr<ScriptedSystemPrinters> systemPrinters =
        std::make_shared<ScriptedSystemPrinters>();
    std::shared_ptr<FakeScannerSource> scanners = std::make_shared<FakeScannerSource>();
    std::shared_ptr<RecordingPdfPrinter> pdf = std::make_shared<RecordingPdfPrinter>();
    std::shared_ptr<FakeRawPrintQueue> queue = std::make_shared<FakeRawPrintQueue>();
    std::shared_ptr<FakeBluetoothPrinterManager> bt =
        std::make_shared<FakeBluetoothPrinterManager>();
    RecordedPauses pauses;
    std::shared_ptr<PrintServices> service;
    std::shared_ptr<PrintersCubit> cubit;
    std::unique_ptr<KitHost> host;
    std::optional<ToastRecorder> recorder;
};

}  // namespace test
