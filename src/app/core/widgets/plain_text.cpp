#include "app/core/widgets/plain_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QSet>
#include <QToolTip>
#include <utility>

#include "helper/logging.h"

namespace {
const char* const kMarkupProperty = "tovanMarkup";

PlainTextReporter& plainTextReporter() {
    static PlainTextReporter reporter = [](const QString& where) {
        // Once per kind of label: a list of forgotten rows would repeat it.
        static QSet<QString> told;
        if (told.contains(where)) return;
        told.insert(where);
        qCWarning(logFor(QStringLiteral("PlainText"))).noquote()
            << "A label outside the kit guessed its text format; set to plain text:" << where;
    };
    return reporter;
}

// The dialogs Qt builds itself (file, print, message) label their own fixed
// texts; Qt's class names are "Q" and a capital.
bool insideQtDialog(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const char* name = w->metaObject()->className();
        if (qobject_cast<const QDialog*>(w) && name[0] == 'Q' && QChar(name[1]).isUpper())
            return true;
    }
    return false;
}

QString labelPlace(const QLabel* label) {
    QStringList chain;
    for (const QWidget* w = label; w; w = w->parentWidget()) {
        QString part = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty()) part += QLatin1Char('#') + w->objectName();
        chain << part;
    }
    return chain.join(QStringLiteral(" < "));
}

class PlainTextGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (auto* label = qobject_cast<QLabel*>(watched)) guardLabel(label);
        } else if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
            return showPlainTip(static_cast<QWidget*>(watched), static_cast<QHelpEvent*>(event));
        }
        return false;
    }

private:
    static void guardLabel(QLabel* label) {
        // Qt's tooltip window: what it shows is made plain by showPlainTip.
        if (label->windowType() == Qt::ToolTip) return;
        if (label->textFormat() == Qt::PlainText || allowsMarkup(label)) return;
        label->setTextFormat(Qt::PlainText);
        if (!insideQtDialog(label)) plainTextReporter()(labelPlace(label));
    }

    static bool showPlainTip(QWidget* widget, QHelpEvent* help) {
        QString tip = widget->toolTip();
        auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget());
        if (view && view->viewport() == widget)
            tip = view->indexAt(help->pos()).data(Qt::ToolTipRole).toString();
        // Nothing to show: Qt's own handling hides a tip left open.
        if (tip.isEmpty()) return false;
        QToolTip::showText(help->globalPos(), plainAsRichText(tip), widget, {},
                           widget->toolTipDuration());
        return true;
    }
};
}  // namespace

PlainLabel::PlainLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

// The text goes in only once the format is plain: a rich guess would build
// a document from it first.
PlainLabel::PlainLabel(const QString& text, QWidget* parent) : PlainLabel(parent) { setText(text); }

void allowMarkup(QLabel* label) {
    label->setProperty(kMarkupProperty, true);
    label->setTextFormat(Qt::RichText);
}

bool allowsMarkup(const QLabel* label) { return label->property(kMarkupProperty).toBool(); }

QString plainAsRichText(const QString& text) {
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
}

void installPlainTextGuard(QApplication* app) {
    app->installEventFilter(new PlainTextGuard(app));
}

PlainTextReporter setPlainTextReporter(PlainTextReporter reporter) {
    return std::exchange(plainTextReporter(), std::move(reporter));
}
