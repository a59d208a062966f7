#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/ui/system_pdf_printer.h"
#include "support/test_helpers.h"

namespace {

// A document big enough to get memory of its own. Once a caller's temporary
// is freed, a decoy of the same size takes that memory again, so a coroutine
// still holding a reference to the temporary reads the decoy (or crashes).
QByteArray bigDocument(char fill = 'x') {
    QByteArray bytes(4 << 20, fill);
    bytes.prepend("%PDF-1.4 ");
    bytes.append("%%EOF");
    return bytes;
}

template <typename Dialog>
Dialog* waitForDialog() {
    for (int i = 0; i < 50; ++i) {
        QCoreApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Both dialogs stay open across an await while the caller's arguments were
// temporaries that are long gone when the user answers.
TEST(SystemDialogs, ShareKeepsItsArgumentsWhileTheDialogIsOpen) {
    test::TempDir dir;
    SaveCopyShareService share;
    auto task = share.shareFile(QStringLiteral("report.pdf"), bigDocument());
    const QByteArray decoy = bigDocument('y');
    QFileDialog* dialog = waitForDialog<QFileDialog>();
    ASSERT_TRUE(dialog);
    // The proposed name, in the folder the user went to.
    dialog->setDirectory(dir.path());
    static_cast<QDialog*>(dialog)->accept();
    test::await(std::move(task));
    EXPECT_TRUE(readAll(dir.file(QStringLiteral("report.pdf"))) == bigDocument());
}

TEST(SystemDialogs, PrintKeepsItsArgumentsWhileTheDialogIsOpen) {
    test::TempDir dir;
    SystemPdfPrinter printer;
    auto task = printer.print(QStringLiteral("Invoice 7"), bigDocument());
    const QByteArray decoy = bigDocument('y');
    QPrintDialog* dialog = waitForDialog<QPrintDialog>();
    ASSERT_TRUE(dialog);
    // "Print to file", answered without the dialog's own form.
    dialog->printer()->setOutputFileName(dir.file(QStringLiteral("printed.pdf")));
    dialog->done(QDialog::Accepted);
    EXPECT_EQ(test::await(std::move(task)), PrintOutcome::printed);
    EXPECT_TRUE(readAll(dir.file(QStringLiteral("printed.pdf"))) == bigDocument());
}

// Cancelling, or losing the dialog with its window, ends the task and
// writes nothing.
TEST(SystemDialogs, ACancelledOrVanishedDialogEndsTheTask) {
    for (const bool vanish : {false, true}) {
        test::TempDir dir;
        SaveCopyShareService share;
        auto task = share.shareFile(QStringLiteral("report.pdf"), bigDocument());
        QFileDialog* dialog = waitForDialog<QFileDialog>();
        ASSERT_TRUE(dialog);
        dialog->setDirectory(dir.path());
        if (vanish)
            delete dialog;
        else
            static_cast<QDialog*>(dialog)->reject();
        test::await(std::move(task));
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("report.pdf")))) << vanish;
    }
    for (const bool vanish : {false, true}) {
        test::TempDir dir;
        SystemPdfPrinter printer;
        auto task = printer.print(QStringLiteral("Invoice 7"), bigDocument());
        QPrintDialog* dialog = waitForDialog<QPrintDialog>();
        ASSERT_TRUE(dialog);
        dialog->printer()->setOutputFileName(dir.file(QStringLiteral("printed.pdf")));
        if (vanish)
            delete dialog;
        else
            dialog->done(QDialog::Rejected);
        EXPECT_EQ(test::await(std::move(task)), PrintOutcome::cancelled) << vanish;
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("printed.pdf")))) << vanish;
    }
}

}  // namespace
