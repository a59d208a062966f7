/*
 * Draws the printer list and the add/edit wizard from fixed data and saves each picture as a PNG
 * under screens/ in the working directory. The test prepares the shared cubit and printer list
 * first, then hands a new screen to render, which shows it, waits, grabs the host and runs the
 * shared rendering checks. Two languages, two sizes and four states give sixteen window pictures,
 * with extra column pictures for the phone wizard.
 */
#include <QDir>
#include <QScrollArea>

#include "app/core/widgets/app_bar/custom_scaffold.h"

#include "screen_fixture.h"
#include "support/render_checks.h"

namespace {

using test::printerRecord;

class PrinterScreensRender : public test::ScreenFixture {
protected:
    void render(QWidget* screen, const QString& name) {
        put(screen);
        // Segment looks fade in; the scan waits end.
        QTest::qWait(250);
        settle();
        QDir().mkpath(QStringLiteral("screens"));
        const QDir dir(QStringLiteral("screens"));
        // Grabs the host rather than the screen, so the picture has the size set by the test.
        EXPECT_TRUE(host->grab().save(dir.absoluteFilePath(name + ".png")));
        // On a phone the wizard scrolls: its whole column as well.
        if (auto* wizard = qobject_cast<AddPrinterScreen*>(screen); wizard && !wizard->desktopShown()) {
            auto* scroll = wizard->scaffold()->currentBody()->findChild<QScrollArea*>();
            // A failed assert leaves only render, so the clean-render check below is skipped and
            // the test goes on with its next screen.
            ASSERT_TRUE(scroll);
            EXPECT_TRUE(scroll->widget()->grab().save(dir.absoluteFilePath(name + "_column.png")));
        }
        test::expectRenderedCleanly(screen, name);
    }
};

// Every printer screen in both languages at desktop and phone size, written
// to screens/ to be looked at.
TEST_F(PrinterScreensRender, EveryScreenInBothLanguagesAndSizes) {
    PrinterDiscoveryStep::setBluetoothWait(std::chrono::milliseconds(50));
    scanners->onStart = [](test::FakeScanner* s) {
        emit s->devicesFound(
            {{"Pocket 58", "66:22:B3:04:11:9C", ScannedBluetoothDevice::classic},
             {"Kitchen BT", "66:22:B3:04:11:9D", ScannedBluetoothDevice::lowEnergy}});
    };
    PrinterModel cashier = printerRecord("c", "MainPrinters", {"0"});
    cashier.items = {{"0", "Cashier Printer"}};
    cashier.name = "Cashier Printer";
    cashier.deviceName = "Front desk EPSON TM-T20";
    PrinterModel kitchen = printerRecord("k", "MainPrinters", {"1"}, PrintSize::mm58, 2);
    kitchen.items = {{"1", "طابعة المطبخ"}};
    kitchen.name = kitchen.items.first().name;
    PrinterModel category = printerRecord("g", "CategoryPrinters", {"12"}, PrintSize::a4, 3);
    category.items = {{"12", "مشروبات"}, {"5", "حلويات"}};
    category.name = category.items.first().name;
    category.connectionType = MyConnectionType::bluetooth;
    // The same address as the first device in the fake scan, so the edit wizard opens on a printer
    // that its scan also reports.
    category.keyPrinter = "66:22:B3:04:11:9C";
    category.deviceName = "Pocket 58";

    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        const QString lang = locale == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            resize(size);
            // Keeps the file names apart: the empty list in Arabic on the phone becomes
            // printers_empty_ar_400x800.png.
            const QString suffix =
                QStringLiteral("_%1_%2x%3").arg(lang).arg(size.width()).arg(size.height());
            setPrinters({});
            render(new PrintersScreen, "printers_empty" + suffix);
            setPrinters({cashier, kitchen, category});
            render(new PrintersScreen, "printers_three" + suffix);
            // Clears the wizard state before each add, since the previous pass ended by editing
            // the category printer.
            cubit->initialize();
            cubit->selectPrinterType(MyConnectionType::network);
            cubit->nameController.setText("Bar");
            cubit->addressController.setText("127.0.0.1");
            render(new AddPrinterScreen, "add_printer_network" + suffix);
            cubit->initialize(category);
            render(new AddPrinterScreen, "edit_printer_category_bluetooth" + suffix);
        }
    }
}

}  // namespace
