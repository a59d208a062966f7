#pragma once

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <utility>

#include "app/presentation/common/widgets/invoices_filter_dialog.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/navigation/ui/navigation.h"

// Pieces the invoice list, form and display screens share.

// Takes a part that is being rebuilt off the screen now and frees it later:
// the tap that asked for the rebuild may still be running inside it.
void dropLater(QWidget* widget);

// The screen's whole body is rebuilt on a layout or language change: drops
// the old one and returns the column of a new, bare body on the screen.
QVBoxLayout* freshScreenBody(QWidget* screen, QWidget* old, const QString& objectName = {});

// The desktop search row under the list header, inset to line up with the
// table. Returns the bar added to the column.
SearchBarMainScreenDesktop* addListSearchBar(QVBoxLayout* column,
                                             const SearchBarMainScreenDesktopParams& params);

// The filter look of the search bar, kept as a property so that tests can
// read what is drawn.
void drawFilterActive(SearchBarMainScreenDesktop* bar, bool active);
bool filterDrawnActive(const QWidget* bar);

// The filter dialog's apply goes to a list cubit that may have closed since
// the dialog opened.
template <class Cubit>
InvoicesFilterApply applyFilterTo(const std::shared_ptr<Cubit>& cubit) {
    std::weak_ptr<Cubit> weak = cubit;
    return [weak](std::optional<qint64> branch, std::optional<QDateTime> from,
                  std::optional<QDateTime> to) {
        if (auto c = weak.lock(); c && !c->isClosed()) c->applyFilter(branch, from, to);
    };
}

// The page buttons of a list; a page change goes to the cubit while it lives.
template <class Page, class Cubit, class PageNumber>
CustomPagination* listPagination(const Page& page, const std::shared_ptr<Cubit>& cubit,
                                 void (Cubit::*onPage)(PageNumber)) {
    std::weak_ptr<Cubit> weak = cubit;
    return new CustomPagination({int(page.page), int(page.numberOfPages), int(page.count),
                                 [weak, onPage](int n) {
                                     if (auto c = weak.lock()) (c.get()->*onPage)(n);
                                 }});
}

// The desktop title bar of an invoice screen with its buttons at the end.
void addScreenHeader(QVBoxLayout* column, const QString& title, bool showBack,
                     const QList<QWidget*>& actions = {});

// Under the header, the part of a list screen that its results fill; it
// takes the height left.
QVBoxLayout* addResultsHost(QVBoxLayout* column);

// "No invoices yet", centred, by the name tests look it up with.
QLabel* noInvoicesLabel(const QString& objectName);

// An invoice in a phone list: its number with the upload mark and the
// actions, then a line for each field, on a bordered card.
CustomContainer* invoiceCard(const QString& number, bool uploaded, QWidget* actions,
                             const QList<OverviewItemParams>& lines, QColor color = Qt::white);

// The desktop table of an invoice list: the head above the rows' column.
struct ListTable {
    QWidget* box = nullptr;
    QVBoxLayout* column = nullptr;
    QWidget* inner = nullptr;
    QVBoxLayout* rows = nullptr;
};
ListTable listTable(HeadTableParams head);
// The page buttons go under the rows, and the rows scroll under the head.
QWidget* finishListTable(const ListTable& table, CustomPagination* pages);

// On the phone the form is a page of its own; an invoice saved there
// reloads the list, unless the list went away meanwhile.
template <class Cubit>
QCoro::Task<> createOnPhone(QPointer<QWidget> screen, std::shared_ptr<Cubit> cubit, PageRoute form,
                            QCoro::Task<> (Cubit::*reload)()) {
    const std::optional<QVariant> saved = co_await ContextExtentions::push(screen, std::move(form));
    if (!screen || cubit->isClosed()) co_return;
    if (saved && saved->toBool()) co_await (cubit.get()->*reload)();
}
