#pragma once

#include <QAbstractButton>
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
protected:
    void SetUp() override {
        static const bool themed = applyApplicationTheme();
        (void)themed;
        test::await(LocaleSettings::setLocale(AppLocale::en));
        setToastSink([this](ToastKind k, const QString& s) { toasts.push_back({k, s}); });
        host = std::make_unique<KitHost>();
        host->resize(1920, 1080);
        host->show();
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
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static void tap(QWidget* w, QPoint at = {}) {
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        settle();
    }
    // The colour drawn at a point of the widget.
    static QColor pixel(QWidget* w, QPoint at) { return w->grab().toImage().pixelColor(at); }
    static QRgb rgb(QWidget* w, QPoint at) { return pixel(w, at).rgb(); }
    static QRgb rgb(quint32 argb) { return QColor::fromRgba(argb).rgb(); }
    DialogHost* dialogs() const { return host->dialogs(); }

    std::unique_ptr<KitHost> host;
    std::vector<Toast> toasts;
};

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
