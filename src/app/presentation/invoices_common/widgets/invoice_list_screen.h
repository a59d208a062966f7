#pragma once

#include <QList>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "app/core/utils/cubit.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/table/table_elements.h"

// What the invoice list screens have in common: a search and filter above
// results that are built again whole on every change of the list, as rows
// and page buttons on the desktop or cards on the phone.
class InvoiceListScreen : public QWidget {
    Q_OBJECT
public:
    bool isMobileLayout() const { return mobile_; }
    // The search field's editor of either layout.
    QWidget* searchEditor() const { return searchEditor_; }
    PrimaryButton* filterButton() const { return filter_; }
    bool filterDrawnActive() const;
    // Desktop rows or mobile cards, in shown order.
    QList<QWidget*> rows() const { return rows_; }
    CustomPagination* pagination() const { return pagination_; }

protected:
    using QWidget::QWidget;

    // Lays the screen out as one column whose results and filter look follow
    // every change of the list's cubit.
    void follow(Cubit* cubit);
    // The desktop search row with its filter button under the header.
    void addSearchRow(QVBoxLayout* column, const QString& hint, TextController* controller,
                      std::function<void()> onFilter);
    // A desktop row for one invoice, counted among the shown rows.
    RowTable* addRow(QVBoxLayout* list, const RowTableParams& params);

    void rebuildResults();
    virtual QWidget* desktopResults() = 0;
    virtual QWidget* mobileResults() = 0;
    // Runs once the new results are in, e.g. to keep a floating button on top.
    virtual void afterResults() {}
    // The search bar on the desktop; a plain filter button where a screen
    // has one without the bar.
    void showFilterActive(bool active);
    virtual void restyleFilter() = 0;

    bool mobile_ = false;
    QPointer<QWidget> body_;
    QPointer<QVBoxLayout> resultsHost_;
    QPointer<QWidget> results_;
    QPointer<QWidget> searchEditor_;
    QPointer<SearchBarMainScreenDesktop> searchBar_;
    QPointer<PrimaryButton> filter_;
    QList<QWidget*> rows_;
    QPointer<CustomPagination> pagination_;
    QPointer<QWidget> empty_;
};
