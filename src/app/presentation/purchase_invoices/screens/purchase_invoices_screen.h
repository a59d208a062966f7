#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/core/enums/enums.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/presentation/invoices_common/widgets/invoice_list_screen.h"
#include "app/models/purchase_invoice_model.h"

class CustomPagination;
class PrimaryButton;
class PurchaseInvoicesCubit;
class QVBoxLayout;
class SearchBarMainScreenDesktop;

// The stored purchase invoices: ten a page with search, filter and page
// buttons on the desktop; every invoice as a card, newest first, on the
// phone. The way into the form, the display, returns and labels.
class PurchaseInvoicesScreen : public InvoiceListScreen {
    Q_OBJECT
public:
    explicit PurchaseInvoicesScreen(QWidget* parent = nullptr);
    ~PurchaseInvoicesScreen() override;

    const std::shared_ptr<PurchaseInvoicesCubit>& cubit() const { return cubit_; }
    PrimaryButton* addButton() const { return add_; }
    QWidget* emptyState() const { return empty_; }

    QCoro::Task<> showFilterDialog();
    void openCreation();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QWidget* desktopResults() override;
    QWidget* mobileResults() override;
    void afterResults() override;
    void rebuild();
    void restyleFilter() override;
    void placeFloatingButton();
    QWidget* mobileCard(const PurchaseInvoiceModel& invoice);

    std::shared_ptr<PurchaseInvoicesCubit> cubit_;
    bool mobileLoaded_ = false;
    QPointer<PrimaryButton> add_;
};
