#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/core/enums/enums.h"
#include "app/models/cashier_invoice_model.h"

#include <QVBoxLayout>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/presentation/invoices_common/widgets/invoice_list_screen.h"

class CashierInvoiceCubit;

// The saved cashier orders: search, filter, pages, return marks and the
// per-order actions (view, print, return, share, save as PDF).
class CashierInvoiceScreen : public InvoiceListScreen {
    Q_OBJECT
public:
    explicit CashierInvoiceScreen(std::optional<QString> sessionFilter = std::nullopt,
                                  std::optional<qint64> sessionId = std::nullopt,
                                  QWidget* parent = nullptr);
    ~CashierInvoiceScreen() override;

    // Shown as a page of its own above another (the cashier's shortcut),
    // not inside the shell: the desktop header then leads back.
    void setOwnPage(bool ownPage);
    bool isOwnPage() const { return ownPage_; }

    const std::shared_ptr<CashierInvoiceCubit>& cubit() const { return cubit_; }
    QWidget* emptyText() const { return empty_; }

    // The row action, as the actions menus run it.
    void runAction(const CashierInvoiceModel& order, ActionTable action);
    QCoro::Task<> showFilterDialog();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QWidget* desktopResults() override;
    QWidget* mobileResults() override;
    void rebuild();
    void restyleFilter() override;
    QWidget* mobileCard(const CashierInvoiceModel& order);

    std::shared_ptr<CashierInvoiceCubit> cubit_;
    std::optional<QString> sessionFilter_;
    std::optional<qint64> sessionId_;
    bool ownPage_ = false;
};
