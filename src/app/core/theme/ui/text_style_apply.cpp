#include <QWidget>

#include "app/core/theme/text_style.h"

void TextStyle::apply(QWidget* widget) const {
    widget->setFont(font);
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}
