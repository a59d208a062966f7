/*
 * Drives the invoice print flow from paper choice through the PDF build and its progress dialog to
 * the print dialog, or to the preview when printing fails. The fixture registers a fake printer
 * and a temporary documents folder, and most tests feed the flow a scripted build that stays
 * suspended until its gate completes. The usual order is choose(), start(), checks while the build
 * is held, completing the gate, then finish(), after which the recorded printer calls can be read.
 * The last test goes through the real dialogs and builds a real invoice instead.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTest>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/dialogs/print_paper_dialog.h"
#include "app/core/widgets/plain_text.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/printing/ui/invoice_print_helper.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "invoice_pdf_support.h"
#include "kit/kit_test_support.h"
#include "platform/app_paths.h"
#include "platform/completion.h"
#include "support/render_checks.h"

namespace pdftest {

namespace {

// Notes the progress dialog joining the dialog host, however briefly.
struct ProgressWatch : QObject {
    int shown = 0;
    // The name is compared at the moment the child is added, so a panel named only after joining
    // the host would not be counted. Returning false lets the host handle the event as usual.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ChildAdded &&
            static_cast<QChildEvent*>(e)->child()->objectName() ==
                QStringLiteral("invoicePdfProgress"))
            ++shown;
        return false;
    }
};

struct FakePaths : AppPaths {
    QString folder;
    QString documentsFolder() override { return folder; }
};

// Wraps a fixed choice as a coroutine, the form the choosePaper hook returns; nullopt stands for a
// dismissed dialog. The parameter is taken by value so that the coroutine frame holds its own
// copy.
QCoro::Task<std::optional<InvoicePrintPaperType>> answer(
    std::optional<InvoicePrintPaperType> paper) {
    co_return paper;
}

// A builder that records its calls and finishes when the test lets it.
struct ScriptedBuild {
    // One entry per build started, holding the useA4 flag it was given.
    QList<bool> calls;
    // A gate completed before the build reaches it lets the build run straight through, so a test
    // that wants to hold a second build needs a new gate.
    std::shared_ptr<Completion> gate = std::make_shared<Completion>();
    bool fail = false;
    std::function<void()> whileBuilding;

    // The call is recorded before the first suspension, so a test can see it while the build is
    // still held. Failure is thrown only after the gate, which makes it surface with the progress
    // dialog already part of the flow. The frame keeps just the self pointer, so the ScriptedBuild
    // must outlive the task.
    static QCoro::Task<InvoicePdfBuildResult> run(ScriptedBuild* self, bool useA4) {
        self->calls.append(useA4);
        if (self->whileBuilding) self->whileBuilding();
        co_await awaitCompletion(self->gate);
        if (self->fail) throw std::runtime_error("layout failed");
        // The bytes are a marker to be recognised at the printer, not a readable document; the
        // page width tells which paper was asked for.
        co_return InvoicePdfBuildResult{
            QByteArray("%PDF-1.4 built"),
            useA4 ? a4PageFormat() : PageFormat{kThermalPdfWidth, 300, 0, 0, 0, 0}};
    }
    InvoicePdfBuilder builder() {
        return [this](bool useA4) { return run(this, useA4); };
    }
};

class PrintHelperTest : public kit::KitTest {
protected:
    // The fakes are registered before any flow starts, so that the helper finds them when it looks
    // up its printer and paths.
    void SetUp() override {
        KitTest::SetUp();
        getIt().replaceInstance<PdfPrinter>(printer);
        paths->folder = dir.path();
        getIt().replaceInstance<AppPaths>(paths);
        InvoicePrintHelper::hooks().printDelay = std::chrono::milliseconds(150);
        screen = new QWidget;
        put(screen.data());
    }
    // The hooks outlive a single test. Assigning a default value drops the delay and the chosen
    // paper, which the next test would otherwise inherit.
    void TearDown() override {
        InvoicePrintHelper::hooks() = {};
        KitTest::TearDown();
    }
    void choose(std::optional<InvoicePrintPaperType> paper) {
        InvoicePrintHelper::hooks().choosePaper = [paper] { return answer(paper); };
    }
    // Starts the flow; its failure, if any, lands in `failure`.
    void start() {
        // Keeping the task in a member lets the test act while the flow is suspended. Each start()
        // needs its finish() before the next one.
        task.emplace(
            InvoicePrintHelper::printWithPaperSelection(screen, build.builder(), "sales_SAL-1"));
    }
    // Needs a preceding start(), since it dereferences the stored task. A std::exception from the
    // flow becomes text in failure instead of ending the test; resetting the moved-from task
    // leaves the slot empty for another start().
    void finish() {
        try {
            test::await(std::move(*task));
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        task.reset();
    }
    // Gives null both when no dialog is open and when the top one is something else, so it can be
    // polled until the preview appears.
    static PdfPreviewDialog* preview(DialogHost* host) {
        return host->topPanel() ? host->topPanel()->findChild<PdfPreviewDialog*>() : nullptr;
    }

    test::TempDir dir;
    std::shared_ptr<FakePdfPrinter> printer = std::make_shared<FakePdfPrinter>();
    std::shared_ptr<FakePaths> paths = std::make_shared<FakePaths>();
    // Turns null when a test deletes the widget in mid-flow, so no dangling pointer stays behind.
    QPointer<QWidget> screen;
    ScriptedBuild build;
    // Declared after build and therefore destroyed before it, which matters because a running
    // build points into that member.
    std::optional<QCoro::Task<>> task;
    QString failure;
};

// The gate is never completed here, so a build started by mistake would also keep finish()
// waiting.
TEST_F(PrintHelperTest, DismissingThePaperDialogBuildsNothing) {
    choose(std::nullopt);
    start();
    finish();
    EXPECT_TRUE(build.calls.isEmpty());
    EXPECT_TRUE(printer->calls.isEmpty());
    EXPECT_FALSE(dialogs()->hasDialog());
}

TEST_F(PrintHelperTest, ThePaperChoiceReachesTheBuilderAndThePrintDialog) {
    for (const auto& [paper, a4] : {std::pair{InvoicePrintPaperType::thermal, false},
                                    std::pair{InvoicePrintPaperType::a4, true}}) {
        // Both passes share one fixture: the old records are cleared so that the counts below are
        // per pass, and the gate is renewed so that the second build is held too.
        printer->calls.clear();
        build.calls.clear();
        build.gate = std::make_shared<Completion>();
        choose(paper);
        start();
        settle();
        // The progress dialog stands while the build runs.
        ASSERT_TRUE(InvoicePrintHelper::progressPanel());
        EXPECT_EQ(dialogs()->topPanel(), InvoicePrintHelper::progressPanel());
        EXPECT_TRUE(printer->calls.isEmpty());
        build.gate->complete(std::nullopt);
        finish();
        EXPECT_EQ(build.calls, QList<bool>{a4});
        EXPECT_FALSE(dialogs()->hasDialog());
        ASSERT_EQ(printer->calls.size(), 1);
        EXPECT_EQ(printer->calls[0].jobName, QStringLiteral("sales_SAL-1"));
        EXPECT_EQ(printer->calls[0].bytes, QByteArray("%PDF-1.4 built"));
        EXPECT_EQ(printer->calls[0].format->width, a4 ? a4PageFormat().width : kThermalPdfWidth);
    }
}

// With the gate already complete, the build throws without being held. The exception has to cross
// the helper and come out of finish(), with the progress dialog removed on the way.
TEST_F(PrintHelperTest, AFailedBuildClosesTheProgressAndReachesTheCaller) {
    choose(InvoicePrintPaperType::a4);
    build.fail = true;
    build.gate->complete(std::nullopt);
    start();
    finish();
    EXPECT_EQ(failure, QStringLiteral("layout failed"));
    EXPECT_FALSE(dialogs()->hasDialog());
    EXPECT_TRUE(printer->calls.isEmpty());
}

// A print dialog that fails is not an error for the caller: the flow turns to the preview and
// failure stays empty. The preview is closed before finish() so that a flow waiting on it can end.
TEST_F(PrintHelperTest, AFailedPrintDialogOpensThePreviewWithPrintAndDownload) {
    choose(InvoicePrintPaperType::thermal);
    printer->dialog = FakePdfPrinter::Mode::fail;
    build.gate->complete(std::nullopt);
    start();
    ASSERT_TRUE(test::waitUntil([&] { return preview(dialogs()) != nullptr; }));
    QStringList labels;
    for (auto* b : preview(dialogs())->buttons()) labels.append(b->label()->text());
    EXPECT_EQ(labels, (QStringList{"Print", "Download"}));
    dialogs()->closeTop();
    finish();
    EXPECT_TRUE(failure.isEmpty());
}

TEST_F(PrintHelperTest, AScreenClosedDuringTheBuildGetsNoPrintDialog) {
    choose(InvoicePrintPaperType::thermal);
    start();
    settle();
    // The build is still suspended at this point, so the flow resumes after its screen has gone.
    delete screen;
    build.gate->complete(std::nullopt);
    finish();
    EXPECT_TRUE(printer->calls.isEmpty());
    // Nothing else could close the progress dialog.
    EXPECT_FALSE(dialogs()->hasDialog());
}

TEST_F(PrintHelperTest, OnlyItsOwnerClosesTheProgressDialog) {
    choose(InvoicePrintPaperType::thermal);
    QPointer<QLabel> above;
    start();
    settle();
    QWidget* progress = InvoicePrintHelper::progressPanel();
    ASSERT_TRUE(progress);
    // A point near the host's corner lies outside the centred panel. Neither this tap nor Escape
    // may dismiss the progress dialog.
    tap(dialogs(), QPoint(2, 2));  // the barrier
    QTest::keyClick(dialogs(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialogs()->topPanel(), progress);
    // A dialog opened above it stays when the progress dialog closes.
    above = new PlainLabel(QStringLiteral("above"));
    detach(dialogs()->show(above), QStringLiteral("test"));
    settle();
    build.gate->complete(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return !printer->calls.isEmpty(); }));
    finish();
    // One dialog left, with the label on top, shows that the progress dialog was taken out from
    // beneath it rather than the top one being closed.
    EXPECT_EQ(dialogs()->dialogCount(), 1);
    EXPECT_EQ(dialogs()->topPanel(), above.data());
    dialogs()->closeTop();
}

TEST_F(PrintHelperTest, ProgressDialogRenders) {
    QDir().mkpath(QStringLiteral("screens"));
    choose(InvoicePrintPaperType::a4);
    // The gate stays closed until all four pictures, two locales at two sizes, are taken, which
    // keeps the progress dialog up throughout.
    start();
    settle();
    for (AppLocale locale : {AppLocale::ar, AppLocale::en}) {
        test::await(LocaleSettings::setLocale(locale));
        for (QSize size : {QSize(1920, 1080), QSize(400, 800)}) {
            resizeWindow(size);
            const QString name = QStringLiteral("screens/invoice_print_progress_%1_%2x%3.png")
                                     .arg(locale == AppLocale::ar ? "ar" : "en")
                                     .arg(size.width())
                                     .arg(size.height());
            const QImage shot = host->grab().toImage();
            EXPECT_TRUE(shot.save(name));
            test::expectNoZeroSizes(host.get(), name);
            // The indicator is drawn in the dark primary colour at the centre.
            const QWidget* panel = InvoicePrintHelper::progressPanel();
            ASSERT_TRUE(panel);
            // Maps the panel into host coordinates, the ones the picture uses. The next check
            // wants it to touch the 2 by 2 square at the centre, which starts at (959, 539) for
            // 1920 by 1080.
            const QRect area(panel->mapTo(host.get(), QPoint()), panel->size());
            EXPECT_TRUE(area.intersects(QRect(size.width() / 2 - 1, size.height() / 2 - 1, 2, 2)));
            bool primary = false;
            for (int y = area.top(); y <= area.bottom() && !primary; ++y)
                for (int x = area.left(); x <= area.right() && !primary; ++x)
                    primary = shot.pixelColor(x, y).rgb() == QColor(0xFF122E3E).rgb();
            EXPECT_TRUE(primary) << name.toStdString();
        }
    }
    build.gate->complete(std::nullopt);
    finish();
}

// The flow a screen runs, through the real paper dialog and preview.
TEST_F(PrintHelperTest, MainPathThroughTheRealDialogs) {
    // Without this hook the flow asks through the real paper dialog, which the test then finds and
    // taps.
    InvoicePrintHelper::hooks().choosePaper = nullptr;
    const SalesInvoiceModel invoice = sampleSalesInvoice();
    auto* button = new QPushButton(QStringLiteral("Print"));
    // The invoice is copied into the handler, and the flow is detached, so there is no task to
    // await: the test polls for its effects instead.
    QObject::connect(button, &QPushButton::clicked, button, [button, invoice] {
        detach(SalesInvoicePrintHelper::printWithPaperSelection(button, invoice),
               QStringLiteral("test"));
    });
    put(button);
    ProgressWatch watch;
    dialogs()->installEventFilter(&watch);

    for (FakePdfPrinter::Mode mode : {FakePdfPrinter::Mode::print, FakePdfPrinter::Mode::fail}) {
        printer->calls.clear();
        printer->dialog = mode;
        watch.shown = 0;
        tap(button);
        auto* paper = dialogs()->topPanel()->findChild<SelectInvoicePrintPaperDialog*>();
        ASSERT_TRUE(paper);
        tap(paper->a4Tile());
        tap(paper->printButton());
        ASSERT_TRUE(test::waitUntil([&] { return !printer->calls.isEmpty(); }));
        EXPECT_EQ(watch.shown, 1);
        const FakePdfPrinter::Call call = printer->calls.first();
        EXPECT_EQ(call.jobName, QStringLiteral("sales_SAL-2025-012"));
        EXPECT_EQ(call.format, a4PageFormat());
        EXPECT_TRUE(pdfInfo(call.bytes).contains(QStringLiteral("595 x 842 pts (A4)")));
        if (mode == FakePdfPrinter::Mode::print) {
            settle();
            EXPECT_FALSE(dialogs()->hasDialog());
            continue;
        }
        ASSERT_TRUE(test::waitUntil([&] { return preview(dialogs()) != nullptr; }));
        PdfPreviewDialog* shown = preview(dialogs());
        ASSERT_EQ(shown->buttons().size(), 2);
        tap(shown->buttons()[1]);  // Download
        ASSERT_TRUE(
            test::waitUntil([&] { return !QDir(dir.path()).entryList(QDir::Files).isEmpty(); }));
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        EXPECT_TRUE(files.first().startsWith(QStringLiteral("sales_SAL-2025-012")))
            << files.first().toStdString();
        QFile saved(QDir(dir.path()).filePath(files.first()));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // The downloaded file must match byte for byte what the print dialog was given.
        EXPECT_EQ(saved.readAll(), call.bytes);
        dialogs()->closeTop();
        settle();
    }
}

}  // namespace

}  // namespace pdftest
