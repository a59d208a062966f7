#pragma once

// What the screen tests of the cashier, sales and purchase returns share: the
// shell's content area, a click on a shown control, and the set-up around a
// feature's database fixture (theme, window size, the share service).

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/provider.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/main/ui/desktop_screens.h"
#include "app/service_registry.h"
#include "app/ui/application_theme.h"
#include "helper/layout_tests.h"
#include "platform/pdf_printer.h"
#include "support/render_checks.h"
#include "support/test_helpers.h"

namespace return_screens_test {

// The shell's content area: shows the top of its own screen stack.
class StackHost : public QWidget {
public:
    StackHost() {
        provide<MainDesktopCubit>(this, stack);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        QObject::connect(stack.get(), &Cubit::changed, this, [this] { showTop(); });
    }
    void showTop() {
        if (current) {
            current->hide();
            current->deleteLater();
        }
        current = buildDesktopScreen(*stack->currentScreen());
        if (!current) current = new QWidget;
        layout()->addWidget(current);
    }
    std::shared_ptr<MainDesktopCubit> stack = std::make_shared<MainDesktopCubit>();
    QPointer<QWidget> current;
};

inline void click(QWidget* w) {
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QCoreApplication::processEvents();
}

// `Fixture` is the feature's database fixture, `Share` its fake share
// service; pictures go to `<test program's folder>/<shotsFolder()>`.
template <typename Fixture, typename Share>
class ReturnScreensFixture : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        ASSERT_TRUE(applyApplicationTheme());
        setLayoutWindowSizeSource([this] { return windowSize; });
        getIt().replaceInstance<ShareService>(share);
    }
    void TearDown() override {
        setLayoutWindowSizeSource({});
        test::await(LocaleSettings::setLocale(AppLocale::en));
        Fixture::TearDown();
    }
    virtual QString shotsFolder() const = 0;

    void showAt(QWidget* w, QSize size) {
        windowSize = size;
        w->resize(size);
        w->show();
        QCoreApplication::processEvents();
    }
    // The last shown widget of that type (a rebuilt body leaves its old one
    // hidden until it is deleted).
    template <typename W>
    W* waitFor(QWidget* root, const QString& name = {}) {
        W* found = nullptr;
        test::waitUntil([&] {
            for (W* w : childrenOf<W>(root, name))
                if (w->isVisible()) found = w;
            return found != nullptr;
        });
        return found;
    }
    template <typename W>
    static QList<W*> shown(QWidget* root) {
        QList<W*> out;
        for (W* w : childrenOf<W>(root))
            if (w->isVisible()) out << w;
        return out;
    }
    // The children of type W: by the C++ type, since a feature's screen or
    // card may be a template over a shared class, with no meta-object of its
    // own for findChildren to tell it by.
    template <typename W>
    static QList<W*> childrenOf(QWidget* root, const QString& name = {}) {
        QList<W*> out;
        for (QWidget* w : root->findChildren<QWidget*>(name))
            if (auto* typed = dynamic_cast<W*>(w)) out << typed;
        return out;
    }
    void render(QWidget* w, const QString& name) {
        QTest::qWait(30);
        const QString dir = QCoreApplication::applicationDirPath() + u'/' + shotsFolder();
        const QString lang =
            currentAppLocale() == AppLocale::ar ? QStringLiteral("ar") : QStringLiteral("en");
        test::saveShot(w, dir, name, lang);
        test::expectRenderedCleanly(w, name);
    }

    QSize windowSize{1920, 1080};
    std::shared_ptr<Share> share = std::make_shared<Share>();
};

}  // namespace return_screens_test
