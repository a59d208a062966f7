/*
 * Declares the list screen of stored sales invoices as a specialisation of InvoiceListScreen,
 * which supplies the common frame and leaves the desktop results, the phone results and the
 * filter's look to the overrides here. The screen shares ownership of its cubit.
 */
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
#include "app/presentation/invoices_common/widgets/invoice_list_screen.h"
#include "app/models/sales_invoice_model.h"

class SalesInvoicesCubit;

// The stored sales invoices: search, filter, pages and the row actions (show,
// print, share, save, returns); on the phone cards and a floating add button.
class SalesInvoicesScreen : public InvoiceListScreen {
    Q_OBJECT
public:
    explicit SalesInvoicesScreen(QWidget* parent = nullptr);
    ~SalesInvoicesScreen() override;

    // Refers to the member itself, so a caller that may outlive the screen takes its own copy of
    // the shared_ptr.
    const std::shared_ptr<SalesInvoicesCubit>& cubit() const { return cubit_; }
    PrimaryButton* addButton() const { return add_; }
    QWidget* emptyText() const { return empty_; }

    void runAction(const SalesInvoiceModel& invoice, ActionTable action);
    void openCreation();
    QCoro::Task<> showFilterDialog();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QWidget* desktopResults() override;
    QWidget* mobileResults() override;
    void afterResults() override;
    void rebuild();
    void restyleFilter() override;
    QWidget* mobileCard(const SalesInvoiceModel& invoice);

    std::shared_ptr<SalesInvoicesCubit> cubit_;
    // Qt clears this pointer when the button is deleted, so addButton() can return null and
    // callers check it.
    QPointer<PrimaryButton> add_;
};
