#pragma once

#include <QFrame>
#include <memory>

#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/models/product_model.h"

class CashierCubit;
class CustomTextFormField;
class PrimaryButton;
class QGridLayout;
class QLabel;

// The till form of the desktop body: the selected cart's lines as a table,
// a barcode field that adds what a scan finds, and Continue with the total.
class SuperMarketDesktopView : public QFrame {
    Q_OBJECT
public:
    explicit SuperMarketDesktopView(std::shared_ptr<CashierCubit> cubit, QWidget* parent = nullptr);
    CustomTextFormField* barcodeField() const { return barcode_; }
    CustomMultiSelectDropList<ProductModel>* nameField() const { return name_; }
    PrimaryButton* continueButton() const { return continue_; }
    QLabel* totalLabel() const { return total_; }
    int rowCount() const { return rows_; }
    void refresh();

private:
    void onProductsLoaded(bool fresh);
    std::shared_ptr<CashierCubit> cubit_;
    CustomTextFormField* barcode_;
    CustomMultiSelectDropList<ProductModel>* name_;
    QWidget* table_;
    QGridLayout* grid_;
    QList<QWidget*> lineWidgets_;
    int rows_ = 0;
    PrimaryButton* continue_;
    QLabel* total_;
    bool scanPending_ = false;
};
