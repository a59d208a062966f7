#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"

void dropLater(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QVBoxLayout* freshScreenBody(QWidget* screen, QWidget* old, const QString& objectName) {
    dropLater(old);
    auto* body = new QWidget(screen);
    if (!objectName.isEmpty()) body->setObjectName(objectName);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

SearchBarMainScreenDesktop* addListSearchBar(QVBoxLayout* column,
                                             const SearchBarMainScreenDesktopParams& params) {
    auto* bar = new SearchBarMainScreenDesktop(params);
    auto* wrap = new QWidget;
    auto* wrapLayout = new QVBoxLayout(wrap);
    wrapLayout->setContentsMargins(24, 8, 24, 8);
    wrapLayout->addWidget(bar);
    column->addWidget(wrap);
    return bar;
}

void drawFilterActive(SearchBarMainScreenDesktop* bar, bool active) {
    if (!bar) return;
    bar->setFilterActive(active);
    bar->setProperty("filterActive", active);
}

bool filterDrawnActive(const QWidget* bar) {
    return bar && bar->property("filterActive").toBool();
}
