#pragma once

#include <QFrame>
#include <functional>

#include "app/models/cashier_cart_model.h"

class PrimaryButton;
class QLabel;

struct CheckoutSummaryParams {
    CashierCartModel cart{};
    // The desktop layout shows the save and share buttons under the total.
    bool showButtons = false;
    bool isSaving = false;
    std::function<void()> onSave{};
    std::function<void()> onShare{};
};

// The cart's figures at checkout: quantity, totals, taxes, the discount when
// there is one, then the total after discount.
class CheckoutSummary : public QFrame {
    Q_OBJECT
public:
    explicit CheckoutSummary(CheckoutSummaryParams params, QWidget* parent = nullptr);
    // The amount text of the row with that label, empty without such a row.
    QString amountOf(const QString& label) const;
    QStringList rowLabels() const;
    PrimaryButton* saveButton() const { return save_; }
    PrimaryButton* shareButton() const { return share_; }

private:
    void addRow(const QString& label, double amount, bool success = false);
    QList<std::pair<QString, QLabel*>> rows_;
    PrimaryButton* save_ = nullptr;
    PrimaryButton* share_ = nullptr;
};
