#pragma once

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/dialog_host.h"
#include "app/ui/application_theme.h"
#include "kit_gallery/kit_host.h"
#include "support/test_helpers.h"

namespace kit {

struct Toast {
    ToastKind kind;
    QString text;
};

// Each test gets a fresh window (the layout size source) in English, with
// toasts recorded instead of shown.
class KitTest : public ::testing::Test {
public:
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

protected:
    void SetUp() override {
        static const bool themed = applyApplicationTheme();
        (void)themed;
        test::await(LocaleSettings::setLocale(AppLocale::en));
        host = std::make_unique<KitHost>();
        host->resize(1920, 1080);
        host->show();
        // After the window: its toast layer installs a sink of its own.
        recordToasts();
    }
    void recordToasts() {
        setToastSink([this](ToastKind k, const QString& s) { toasts.push_back({k, s}); });
    }
    void TearDown() override {
        setToastSink(nullptr);
        host.reset();
        test::await(LocaleSettings::setLocale(AppLocale::en));
    }

    // Puts the element in the window and lets it lay out.
    template <typename W>
    W* put(W* element) {
        host->setElement(element);
        settle();
        return element;
    }
    void resizeWindow(QSize size) {
        host->resize(size);
        settle();
    }
    static void tap(QWidget* w, QPoint at = {}) {
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        settle();
    }
    // The colour on screen at a point of the widget (the window is grabbed,
    // so what shows through transparent parts counts).
    QColor pixel(QWidget* w, QPoint at) const {
        return host->grab().toImage().pixelColor(w->mapTo(host.get(), at));
    }
    QRgb rgb(QWidget* w, QPoint at) const { return pixel(w, at).rgb(); }
    static QRgb rgb(quint32 argb) { return QColor::fromRgba(argb).rgb(); }
    DialogHost* dialogs() const { return host->dialogs(); }

    std::unique_ptr<KitHost> host;
    std::vector<Toast> toasts;
};

// Types the text key by key, as a keyboard of any language would.
inline void typeText(QWidget* w, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &release);
    }
}

// The text colour a label's style rule gives it.
inline QColor labelColor(const QLabel* label) {
    const QString css = label->styleSheet();
    const int at = css.indexOf(QLatin1String("color:"));
    if (at < 0) return label->palette().color(QPalette::WindowText);
    const int open = css.indexOf(QLatin1Char('('), at);
    const int close = css.indexOf(QLatin1Char(')'), open);
    const QStringList parts = css.mid(open + 1, close - open - 1).split(QLatin1Char(','));
    return QColor(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

}  // namespace kit
