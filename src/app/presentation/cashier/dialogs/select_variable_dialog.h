#pragma once

#include <QCoroTask>
#include <QFrame>
#include <optional>
#include <utility>

#include "app/models/product_model.h"

class QHBoxLayout;
class QLabel;
class UpdateCounter;
class PrimaryButton;

// The variable and the quantity the user confirmed.
using VariableChoice = std::pair<ProductVariableModel, qint64>;

// The heading of a cashier product dialog; the close cross only when it is a
// dialog, since a bottom sheet is dismissed by its own handle.
QHBoxLayout* productDialogTitleRow(QWidget* dialog, const QString& title, bool sheet);

// One variable as a choice chip: its name and its price for the key.
class SelectableSizeContainer : public QFrame {
    Q_OBJECT
public:
    SelectableSizeContainer(const ProductVariableModel& variable, const QString& priceTypeKey,
                            bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool selected_;
    std::function<void()> onTap_;
};

// The variable choice of a multivariate product: chips, a quantity counter
// limited to the chosen variable's stock and Save.
class SelectVariableDialog : public QFrame {
    Q_OBJECT
public:
    SelectVariableDialog(ProductModel product, QString priceTypeKey, bool showCounter,
                         bool sheet = false, QWidget* parent = nullptr);

    // Shows the dialog (a bottom sheet form on the mobile layout) and
    // completes with the choice, or none when it was closed.
    static QCoro::Task<std::optional<VariableChoice>> show(
        const QWidget* context, ProductModel product,
        std::optional<QString> priceTypeKey = std::nullopt, bool showCounter = true,
        bool sheet = false);
    // The key given, else the nearest provided controller's, else the
    // device's selected key, else "default_price".
    static QString resolvePriceTypeKey(const QWidget* context,
                                       std::optional<QString> priceTypeKey = std::nullopt);

    QList<SelectableSizeContainer*> chips() const { return chips_; }
    UpdateCounter* counter() const { return counter_; }
    PrimaryButton* saveButton() const { return save_; }
    int selectedIndex() const { return selected_; }
    void choose(int index);
    VariableChoice currentChoice() const;

signals:
    void saved();

private:
    void rebuildChips();
    ProductModel product_;
    QString key_;
    bool showCounter_;
    int selected_ = 0;
    qint64 quantity_ = 1;
    QWidget* chipsBox_;
    QList<SelectableSizeContainer*> chips_;
    UpdateCounter* counter_ = nullptr;
    PrimaryButton* save_;
};

// The phone form: the same choice in a bottom sheet, always with the counter.
struct SelectVariableBottomSheet {
    static QCoro::Task<std::optional<VariableChoice>> show(
        const QWidget* context, ProductModel product,
        std::optional<QString> priceTypeKey = std::nullopt) {
        return SelectVariableDialog::show(context, std::move(product), std::move(priceTypeKey), true,
                                          true);
    }
};

// Shows `content` in a bottom sheet or in the alert dialog frame and
// completes when it closes.
QCoro::Task<> showSheetOrDialog(QWidget* content, bool sheet);
