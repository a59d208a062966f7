#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "app/core/enums/enums.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/models/sales_invoice_model.h"

class SalesInvoicesCubit;

// The stored sales invoices: search, filter, pages and the row actions (show,
// print, share, save, returns); on the phone cards and a floating add button.
class SalesInvoicesScreen : public QWidget {
    Q_OBJECT
public:
    explicit SalesInvoicesScreen(QWidget* parent = nullptr);
    ~SalesInvoicesScreen() override;

    const std::shared_ptr<SalesInvoicesCubit>& cubit() const { return cubit_; }
    QWidget* searchEditor() const { return searchEditor_; }
    PrimaryButton* filterButton() const { return filter_; }
    bool filterDrawnActive() const;
    PrimaryButton* addButton() const { return add_; }
    // Desktop rows or mobile cards, in page order.
    QList<QWidget*> rows() const { return rows_; }
    CustomPagination* pagination() const { return pagination_; }
    QWidget* emptyText() const { return empty_; }

    void runAction(const SalesInvoiceModel& invoice, ActionTable action);
    void openCreation();
    QCoro::Task<> showFilterDialog();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void rebuildResults();
    void restyleFilter();
    QWidget* desktopResults();
    QWidget* mobileResults();
    QWidget* mobileCard(const SalesInvoiceModel& invoice);

    std::shared_ptr<SalesInvoicesCubit> cubit_;
    bool mobile_ = false;
    QPointer<QWidget> body_;
    QPointer<QVBoxLayout> resultsHost_;
    QPointer<QWidget> results_;
    QPointer<QWidget> searchEditor_;
    QPointer<SearchBarMainScreenDesktop> searchBar_;
    QPointer<PrimaryButton> filter_;
    QPointer<PrimaryButton> add_;
    QList<QWidget*> rows_;
    QPointer<CustomPagination> pagination_;
    QPointer<QWidget> empty_;
};
