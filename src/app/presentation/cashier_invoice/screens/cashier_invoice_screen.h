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

class CashierInvoiceCubit;

// The saved cashier orders: search, filter, pages, return marks and the
// per-order actions (view, print, return, share, save as PDF).
class CashierInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit CashierInvoiceScreen(std::optional<QString> sessionFilter = std::nullopt,
                                  std::optional<qint64> sessionId = std::nullopt,
                                  QWidget* parent = nullptr);
    ~CashierInvoiceScreen() override;

    const std::shared_ptr<CashierInvoiceCubit>& cubit() const { return cubit_; }
    bool isMobileLayout() const { return mobile_; }
    // The search field's editor of either layout.
    QWidget* searchEditor() const { return searchEditor_; }
    PrimaryButton* filterButton() const { return filter_; }
    bool filterDrawnActive() const;
    // Desktop rows or mobile cards, in page order.
    QList<QWidget*> rows() const { return rows_; }
    CustomPagination* pagination() const { return pagination_; }
    QWidget* emptyText() const { return empty_; }

    // The row action, as the actions menus run it.
    void runAction(const CashierInvoiceModel& order, ActionTable action);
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
    QWidget* mobileCard(const CashierInvoiceModel& order);

    std::shared_ptr<CashierInvoiceCubit> cubit_;
    std::optional<QString> sessionFilter_;
    std::optional<qint64> sessionId_;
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
