#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/core/enums/enums.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/models/purchase_invoice_model.h"

class CustomPagination;
class PrimaryButton;
class PurchaseInvoicesCubit;
class QVBoxLayout;
class SearchBarMainScreenDesktop;

// The stored purchase invoices: ten a page with search, filter and page
// buttons on the desktop; every invoice as a card, newest first, on the
// phone. The way into the form, the display, returns and labels.
class PurchaseInvoicesScreen : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseInvoicesScreen(QWidget* parent = nullptr);
    ~PurchaseInvoicesScreen() override;

    const std::shared_ptr<PurchaseInvoicesCubit>& cubit() const { return cubit_; }
    bool isMobileLayout() const { return mobile_; }
    QWidget* searchEditor() const { return searchEditor_; }
    PrimaryButton* filterButton() const { return filter_; }
    bool filterDrawnActive() const;
    PrimaryButton* addButton() const { return add_; }
    // Desktop rows or mobile cards, in shown order.
    QList<QWidget*> rows() const { return rows_; }
    CustomPagination* pagination() const { return pagination_; }
    QWidget* emptyState() const { return empty_; }

    QCoro::Task<> showFilterDialog();
    void openCreation();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void rebuildResults();
    void restyleFilter();
    void placeFloatingButton();
    QWidget* desktopResults();
    QWidget* mobileResults();
    QWidget* mobileCard(const PurchaseInvoiceModel& invoice);

    std::shared_ptr<PurchaseInvoicesCubit> cubit_;
    bool mobile_ = false;
    bool mobileLoaded_ = false;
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
