/*
 * Changes three text roles on a copy of the widget's palette, so its other colours stay as they
 * were.
 */
#include "app/core/theme/ui/text_style_apply.h"

#include <QWidget>

void applyTextStyle(QWidget* widget, const TextStyle& style) {
    widget->setFont(style.font);
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, style.color);
    p.setColor(QPalette::Text, style.color);
    p.setColor(QPalette::ButtonText, style.color);
    widget->setPalette(p);
}
