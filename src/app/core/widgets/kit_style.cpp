#include "app/core/widgets/kit_style.h"

#include <QEvent>
#include <QLabel>

#include "app/core/utils/layout_notifier.h"

QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

void styleLabel(QLabel* label, const TextStyle& style) {
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(style.color)));
}

QLabel* styledLabel(const QString& text, const TextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    styleLabel(label, style);
    return label;
}

void onLayoutAnswerChanged(QWidget* owner, std::function<void()> restyle) {
    QObject::connect(&LayoutNotifier::instance(), &LayoutNotifier::layoutAnswerChanged, owner,
                     std::move(restyle));
}

bool isLanguageChange(int eventType) { return eventType == QEvent::LanguageChange; }
