/*
 * Tests two dialogs that run as coroutines: the paper choice, which returns a value, and the PDF
 * preview, which prints, saves and shares. Each test starts show(), keeps the task, acts on the
 * open dialog and awaits the task only once it can end. For the preview, fakes for printer,
 * sharing and folders are put into the service registry; they record what they receive or throw on
 * demand. Saved files go to a temporary folder and are read back byte by byte.
 */
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QToolButton>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/dialogs/print_paper_dialog.h"
#include "app/service_registry.h"
#include "helper/clock.h"
#include "kit2_support.h"
#include "kit_gallery/kit_gallery_kit2.h"
#include "platform/app_paths.h"
#include "platform/pdf_printer.h"

namespace {

// Records the last job instead of printing.
struct FakePrinter : PdfPrinter {
    QString job;
    QByteArray bytes;
    bool fail = false;
    QCoro::Task<PrintOutcome> print(QString jobName, QByteArray pdf) override {
        // print() is a coroutine, so the exception is kept in the task and comes out where the
        // caller awaits it, not at the call.
        if (fail) throw std::runtime_error("no printer");
        job = jobName;
        bytes = pdf;
        co_return PrintOutcome::printed;
    }
};

// Works like the printer fake; bytes that are no longer empty tell a waiting test that the call
// arrived.
struct FakeShare : ShareService {
    QString file;
    QByteArray bytes;
    bool fail = false;
    QCoro::Task<> shareFile(QString fileName, QByteArray data) override {
        if (fail) throw std::runtime_error("no share");
        file = fileName;
        bytes = data;
        co_return;
    }
};

struct FakePaths : AppPaths {
    // Read through documentsFolder() on each call, so a test can change the place after the dialog
    // has opened.
    QString folder;
    QString documentsFolder() override { return folder; }
};

class PaperDialog : public kit2::Kit2Test {
protected:
    // Opens the dialog, runs the taps on it, and gives its result.
    std::optional<InvoicePrintPaperType> run(
        const std::function<void(SelectInvoicePrintPaperDialog*)>& taps) {
        // The task ends only when the dialog closes, so awaiting it here would block before any
        // tap could be made.
        auto task = SelectInvoicePrintPaperDialog::show();
        settle();
        auto* dialog = dialogs()->topPanel()->findChild<SelectInvoicePrintPaperDialog*>();
        // An ASSERT cannot stand here, because it returns nothing and this function has a result.
        EXPECT_TRUE(dialog);
        taps(dialog);
        settle();
        EXPECT_FALSE(dialogs()->hasDialog());
        return test::await(std::move(task));
    }
};

TEST_F(PaperDialog, ReturnsTheChosenPaper) {
    // Printing without touching a tile gives thermal, so that is the preselected paper.
    EXPECT_EQ(run([&](auto* d) { tap(d->printButton()); }), InvoicePrintPaperType::thermal);
    EXPECT_EQ(run([&](auto* d) {
                  tap(d->a4Tile());
                  tap(d->thermalTile());
                  tap(d->printButton());
              }),
              InvoicePrintPaperType::thermal);
    EXPECT_EQ(run([&](auto* d) {
                  tap(d->a4Tile());
                  // The tiles exclude each other: choosing A4 takes the mark off thermal.
                  EXPECT_FALSE(d->thermalTile()->selected());
                  tap(d->printButton());
              }),
              InvoicePrintPaperType::a4);
    EXPECT_EQ(run([&](auto* d) { tap(d->closeButton()); }), std::nullopt);
    EXPECT_EQ(run([&](auto* d) { tap(d->cancelButton()); }), std::nullopt);
    // A click in the window's corner, outside the panel, counts as cancelling, just like the two
    // buttons.
    EXPECT_EQ(run([&](auto*) { QTest::mouseClick(dialogs(), Qt::LeftButton, {}, QPoint(5, 5)); }),
              std::nullopt);
}

TEST_F(PaperDialog, TilesShowTheChoiceAndTexts) {
    auto task = SelectInvoicePrintPaperDialog::show();
    settle();
    auto* d = dialogs()->topPanel()->findChild<SelectInvoicePrintPaperDialog*>();
    EXPECT_LE(dialogs()->topPanel()->width(), 420);
    EXPECT_EQ(d->titleLabel()->text(), "Select paper type");
    EXPECT_EQ(d->thermalTile()->labelWidget()->text(), "Thermal");
    EXPECT_EQ(d->a4Tile()->labelWidget()->text(), "A4");
    QTest::qWait(250);  // the look settles after 180 ms
    EXPECT_EQ(d->thermalTile()->fillColor().rgb(), rgb(0xFFFCF1E9));
    EXPECT_EQ(d->thermalTile()->borderColor().rgb(), rgb(0xFFF3A538));
    EXPECT_EQ(d->a4Tile()->fillColor().rgb(), rgb(0xFFFFFFFF));
    EXPECT_EQ(d->a4Tile()->borderColor().rgb(), rgb(0xFFEBEBEC));
    dialogs()->closeTop();
    // The dialog was closed from outside, so the task can now end, before the fixture goes away.
    test::await(std::move(task));
}

class PreviewDialog : public kit2::Kit2Test {
protected:
    void SetUp() override {
        Kit2Test::SetUp();
        // The folder lies one level inside the temporary directory, which lets a test look for
        // files that landed beside it.
        paths->folder = dir.path() + "/Documents";
        // The registry shares these objects with the fixture, so setting fail or reading bytes
        // through the members acts on the very instance the dialog uses. The replacing comes after
        // the base setup and before any dialog opens.
        getIt().replaceInstance<PdfPrinter>(printer);
        getIt().replaceInstance<ShareService>(share);
        getIt().replaceInstance<AppPaths>(paths);
    }
    void TearDown() override {
        if (dialogs()->hasDialog()) dialogs()->closeTop();
        settle();
        Clock::reset();
        Kit2Test::TearDown();
    }
    PdfPreviewDialog* open(bool print, bool shareButton, const QString& name = "invoice_CI-7-42") {
        // Keeps the running coroutine in the fixture. A second open() replaces it, so close the
        // earlier dialog first.
        pending = PdfPreviewDialog::show(name, pdf, print, shareButton);
        settle();
        return dialogs()->topPanel()->findChild<PdfPreviewDialog*>();
    }
    static QStringList buttonTexts(PdfPreviewDialog* d) {
        QStringList out;
        for (auto* b : d->buttons()) out.append(b->label()->text());
        return out;
    }

    test::TempDir dir;
    QByteArray pdf = galleryPdf(3);
    std::shared_ptr<FakePrinter> printer = std::make_shared<FakePrinter>();
    std::shared_ptr<FakeShare> share = std::make_shared<FakeShare>();
    std::shared_ptr<FakePaths> paths = std::make_shared<FakePaths>();
    std::optional<QCoro::Task<>> pending;
};

TEST_F(PreviewDialog, ShowsTheButtonsTheFlagsAsk) {
    auto* d = open(false, false);
    EXPECT_EQ(buttonTexts(d), QStringList{"Download"});
    const int centre = d->buttons()[0]->mapTo(d, d->buttons()[0]->rect().center()).x();
    // Two pixels of tolerance absorb the rounding of both halved widths.
    EXPECT_NEAR(centre, d->width() / 2, 2);
    dialogs()->closeTop();
    EXPECT_EQ(buttonTexts(open(true, false)), (QStringList{"Print", "Download"}));
    dialogs()->closeTop();
    d = open(true, true);
    EXPECT_EQ(buttonTexts(d), (QStringList{"Print", "Download", "Share"}));
    for (auto* b : d->buttons()) {
        EXPECT_EQ(b->height(), 48);
        EXPECT_EQ(b->width(), d->buttons()[0]->width());
    }
    // QRect::right() is x + width - 1, hence the extra 1. A first button at 0 with width 100 has
    // right 99; a second at 116 gives 116 - 99 - 1 = 16.
    EXPECT_EQ(d->buttons()[1]->x() - d->buttons()[0]->geometry().right() - 1, 16);
}

TEST_F(PreviewDialog, ShowsEveryPageAtMost700Wide) {
    auto* d = open(false, false);
    EXPECT_EQ(d->document()->pageCount(), 3);
    EXPECT_EQ(d->view()->pageMode(), QPdfView::PageMode::MultiPage);
    EXPECT_GT(d->pageWidth(), 300);
    EXPECT_LE(d->pageWidth(), 700);
    // 85 percent of the 1080 pixel window is 918.
    EXPECT_NEAR(d->height(), 1080 * 0.85, 1);
    dialogs()->closeTop();
    resizeWindow({400, 800});
    d = open(false, false);
    EXPECT_LE(d->pageWidth(), d->view()->width());
}

TEST_F(PreviewDialog, CloseIconFollowsTheLanguage) {
    auto* d = open(false, false);
    // Measures anew on each call, since the icon moves to the other side when Arabic turns the
    // layout right to left.
    const auto x = [&] { return d->closeButton()->mapTo(d, QPoint(0, 0)).x(); };
    EXPECT_GT(x(), d->width() / 2);
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    settle();
    EXPECT_LT(x(), d->width() / 2);
    tap(d->closeButton());
    EXPECT_FALSE(dialogs()->hasDialog());
}

TEST_F(PreviewDialog, SavesEachDownloadAsItsOwnFileInTheFolder) {
    QStringList logged;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture and reaches
    // the list through this static. It is assigned separately because a static's initializer runs
    // only once, while a repeated test has a new list.
    static QStringList* sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { sink->append(m); });
    // The clock's milliseconds become part of the file name, so two saves one millisecond apart
    // must give two files.
    Clock::fix(QDateTime::fromMSecsSinceEpoch(1709640000000));
    auto* d = open(false, false);
    // Calling the handler directly lets the test await it, so the file is complete when the next
    // line runs.
    test::await(PdfPreviewDialog::handleSave(d));
    Clock::fix(QDateTime::fromMSecsSinceEpoch(1709640000001));
    test::await(PdfPreviewDialog::handleSave(d));
    // Must come before the first ASSERT: an early return would leave the handler installed with a
    // pointer to a list that no longer exists.
    qInstallMessageHandler(previous);

    const QStringList files = QDir(paths->folder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    const QRegularExpression pattern("^invoice_CI-7-42_[0-9]{13}\\.pdf$");
    for (const QString& f : files) {
        EXPECT_TRUE(pattern.match(f).hasMatch()) << f.toStdString();
        QFile file(QDir(paths->folder).filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), pdf);
    }
    EXPECT_EQ(files[0], "invoice_CI-7-42_1709640000000.pdf");
    EXPECT_EQ(files[1], "invoice_CI-7-42_1709640000001.pdf");
    const QString path = QDir(paths->folder).filePath(files[1]);
    EXPECT_TRUE(logged.contains("PDF saved at: " + path)) << logged.join('\n').toStdString();
    // The message names the path of the second save, as the newer one replaces the first.
    EXPECT_EQ(snackText(), "Downloaded Successfully: " + path);
    EXPECT_TRUE(host->toasts()->current()->styleSheet().contains("#10b981"));
    EXPECT_TRUE(dialogs()->hasDialog());
}

TEST_F(PreviewDialog, ANameWithFoldersSavesInsideTheFolderOnly) {
    auto* d = open(false, false, "../../x");
    test::await(PdfPreviewDialog::handleSave(d));
    const QStringList files = QDir(paths->folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The slashes turn into underscores and the leading dots go: "../../x" becomes "_.._x",
    // followed by an underscore and the time stamp.
    EXPECT_TRUE(files[0].startsWith("_.._x_")) << files[0].toStdString();
    // Nothing may land beside the Documents folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

TEST_F(PreviewDialog, PrintAndShareHandOverTheExactBytes) {
    auto* d = open(true, true);
    tap(d->buttons()[0]);
    // A tap starts the handler but does not wait for it, so the test polls until the fake has
    // received the bytes.
    EXPECT_TRUE(test::waitUntil([&] { return !printer->bytes.isEmpty(); }));
    // The printer gets the bare name as its job title, while sharing adds ".pdf" because it hands
    // over a file.
    EXPECT_EQ(printer->job, "invoice_CI-7-42");
    EXPECT_EQ(printer->bytes, pdf);
    tap(d->buttons()[2]);
    EXPECT_TRUE(test::waitUntil([&] { return !share->bytes.isEmpty(); }));
    EXPECT_EQ(share->file, "invoice_CI-7-42.pdf");
    EXPECT_EQ(share->bytes, pdf);
    EXPECT_TRUE(dialogs()->hasDialog());
    EXPECT_TRUE(toasts.empty());
}

TEST_F(PreviewDialog, FailuresShowTheErrorToastAndKeepTheDialog) {
    printer->fail = true;
    share->fail = true;
    auto* d = open(true, true);
    // The fakes throw, yet these awaits must return normally: each handler turns its failure into
    // a toast itself.
    test::await(PdfPreviewDialog::handlePrint(d));
    test::await(PdfPreviewDialog::handleShare(d));
    // On Linux, /proc accepts no new folders, not even from root, so saving fails whatever rights
    // the test runs with.
    paths->folder = "/proc/no-such-place";
    test::await(PdfPreviewDialog::handleSave(d));
    // One toast for each failed action, all with the same general text and not the exception's own
    // words.
    ASSERT_EQ(toasts.size(), 3u);
    for (const auto& toast : toasts) {
        EXPECT_EQ(toast.kind, ToastKind::error);
        EXPECT_EQ(toast.text, "An error occurred, try again.");
    }
    EXPECT_TRUE(dialogs()->hasDialog());
}

}  // namespace
