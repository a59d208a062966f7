/*
 * Builds the pieces from which invoice screens are put together in a column: body, header, search
 * row, results host, cards and table. The helpers hand back the layout or widget that the caller
 * goes on filling or placing, and widgets made without a parent get their owner when a layout
 * takes them. A table needs two calls: listTable() opens it, the caller adds the rows, and
 * finishListTable() closes it.
 */
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"

#include <QScrollArea>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"
#include "app/presentation/main/ui/open_screen.h"

void dropLater(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    // Without a parent it is no longer found among the screen's children, even while the deferred
    // delete is still waiting.
    widget->setParent(nullptr);
    widget->deleteLater();
}

QVBoxLayout* freshScreenBody(QWidget* screen, QWidget* old, const QString& objectName) {
    dropLater(old);
    // The body belongs to the screen but is in no layout yet; the caller reaches it through the
    // column's parentWidget() and has to place it.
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
    // A property that was never set reads as false, so a bar not drawn yet counts as inactive, as
    // does a null one.
    return bar && bar->property("filterActive").toBool();
}

void addScreenHeader(QVBoxLayout* column, const QString& title, bool showBack,
                     const QList<QWidget*>& actions) {
    MainScreenDesktopHeaderParams header;
    header.title = title;
    header.showBack = showBack;
    header.margin = QMargins(24, 16, 24, 0);
    header.actions = actions;
    column->addWidget(withShellBack(new MainScreenDesktopHeader(header)));
}

QVBoxLayout* addResultsHost(QVBoxLayout* column) {
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(host, 1);
    return layout;
}

QLabel* noInvoicesLabel(const QString& objectName) {
    auto* label = styledLabel(t.noInvoicesYet, TextStyles::medium16SubText());
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(objectName);
    return label;
}

CustomContainer* invoiceCard(const QString& number, bool uploaded, QWidget* actions,
                             const QList<OverviewItemParams>& lines, QColor color) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new InvoicesResultHeader(number, uploaded, actions));
    for (const OverviewItemParams& line : lines) column->addWidget(new OverviewItem(line));
    CustomContainerParams card;
    card.color = color;
    card.child = content;
    card.borderColor = AppColors::borders;
    return new CustomContainer(card);
}

ListTable listTable(HeadTableParams head) {
    ListTable table;
    table.box = new QWidget;
    table.column = new QVBoxLayout(table.box);
    table.column->setContentsMargins(24, 8, 24, 16);
    table.column->setSpacing(8);
    table.column->addWidget(new HeadTable(std::move(head)));
    // This widget has no parent until finishListTable() puts it into the scroll area, so a table
    // opened here has to be finished there.
    table.inner = new QWidget;
    table.rows = new QVBoxLayout(table.inner);
    table.rows->setContentsMargins(0, 0, 0, 0);
    table.rows->setSpacing(6);
    return table;
}

QWidget* finishListTable(const ListTable& table, CustomPagination* pages) {
    table.rows->addWidget(pages);
    // Takes the spare height, so that a few rows stay together at the top. Rows have to be added
    // before this call, or they would land below the page buttons.
    table.rows->addStretch(1);
    table.column->addWidget(transparentScrollArea(table.inner), 1);
    return table.box;
}
