/*
 * Shows an invoice list's results and swaps them whole each time the cubit changes. A subclass
 * calls follow(), which installs the screen's layout, and supplies the result widgets for desktop
 * or phone. rebuildResults() puts these into resultsHost_, and restyleFilter() then brings the
 * filter button's look in line.
 */
#include "app/presentation/invoices_common/widgets/invoice_list_screen.h"

#include <QLineEdit>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"

bool InvoiceListScreen::filterDrawnActive() const {
    // addSearchRow() fills filter_ as well, so the bar has to be asked first: with a bar the flag
    // is kept on the bar, not on its button.
    if (searchBar_) return ::filterDrawnActive(searchBar_);
    return ::filterDrawnActive(filter_);
}

void InvoiceListScreen::showFilterActive(bool active) {
    if (searchBar_) {
        drawFilterActive(searchBar_, active);
        return;
    }
    if (!filter_) return;
    PrimaryButtonParams p = filter_->params();
    p.backgroundColor = active ? AppColors::primaryDark : AppColors::white;
    p.textColor = active ? AppColors::white : AppColors::subText;
    p.leadingIconColor = p.textColor;
    p.borderColor = active ? AppColors::primaryDark : AppColors::borders;
    filter_->setParams(p);
    filter_->setProperty("filterActive", active);
}

void InvoiceListScreen::rebuildResults() {
    if (!resultsHost_) return;
    dropLater(results_);
    // rows_ holds plain pointers into the dropped results, so it is emptied before the builders
    // append new rows. The QPointers below would clear themselves only once the deferred delete
    // has run.
    rows_.clear();
    pagination_ = nullptr;
    empty_ = nullptr;
    results_ = mobile_ ? mobileResults() : desktopResults();
    resultsHost_->addWidget(results_);
    afterResults();
}

void InvoiceListScreen::follow(Cubit* cubit) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(cubit, &Cubit::changed, this, [this] {
        rebuildResults();
        restyleFilter();
    });
}

RowTable* InvoiceListScreen::addRow(QVBoxLayout* list, const RowTableParams& params) {
    auto* row = new RowTable(params);
    rows_ << row;
    list->addWidget(row);
    return row;
}

void InvoiceListScreen::addSearchRow(QVBoxLayout* column, const QString& hint,
                                     TextController* controller, std::function<void()> onFilter) {
    SearchBarMainScreenDesktopParams search;
    search.hint = hint;
    search.controller = controller;
    search.showFilter = true;
    search.onFilter = std::move(onFilter);
    searchBar_ = addListSearchBar(column, search);
    searchEditor_ = searchBar_->field()->lineEdit();
    filter_ = searchBar_->filterButton();
}
