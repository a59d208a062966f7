#pragma once

// Driving real screens in the screen tests: letting queued work run, taps,
// a share layer that records what it was handed and a stand-in for the
// desktop shell's content area.

#include <QByteArray>
#include <QCoreApplication>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "app/core/utils/provider.h"
#include "app/core/widgets/plain_text.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "platform/pdf_printer.h"

namespace test {

// A few turns of the event loop: enough for the rebuilds a tap queues.
inline void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A tap in the middle of a widget the user can see.
inline void click(QWidget* w) {
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    settle();
}

// What the screens handed to the share layer; every share is a PDF.
struct RecordingShare : ShareService {
    QStringList files;
    QList<QByteArray> bytes;
    QList<qsizetype> sizes;
    QCoro::Task<> shareFile(QString fileName, QByteArray data) override {
        EXPECT_TRUE(data.startsWith("%PDF")) << fileName.toStdString();
        files << fileName;
        sizes << data.size();
        bytes << data;
        co_return;
    }
};

// The desktop shell's content area in small: the stack's current screen, or
// a plain label where an entry has no desktop screen.
class StackHost : public QWidget {
public:
    explicit StackHost(ScreenDescPtr first) {
        provide<MainDesktopCubit>(this, stack);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        QObject::connect(stack.get(), &Cubit::changed, this, [this] { showCurrent(); });
        stack->setNewScreen(std::move(first));
    }
    void showCurrent() {
        if (current) {
            current->hide();
            current->deleteLater();
        }
        current = buildDesktopScreen(*stack->currentScreen());
        if (!current) current = new PlainLabel(QStringLiteral("noScreen"));
        layout()->addWidget(current);
    }
    std::shared_ptr<MainDesktopCubit> stack = std::make_shared<MainDesktopCubit>();
    QPointer<QWidget> current;
};

}  // namespace test
