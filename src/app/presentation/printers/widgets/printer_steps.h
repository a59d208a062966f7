/*
 * Declares the three wizard steps that choose how a printer is reached, its paper and what it
 * serves. Each shares a PrintersCubit and keeps no choice of its own: taps go to the cubit, and a
 * private refresh brings the segments in line with its state. The accessors hand out the child
 * widgets without giving up ownership.
 */
#pragma once

#include <QWidget>
#include <memory>

#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/models/product_list_item_model.h"
#include "app/models/product_model.h"

class PrintersCubit;
class PrinterSegmentChoice;

// How the printer is reached: USB, network or Bluetooth.
class ConnectionTypeStep : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionTypeStep(std::shared_ptr<PrintersCubit> cubit, QWidget* parent = nullptr);
    const QList<PrinterSegmentChoice*>& segments() const { return segments_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void refresh();
    std::shared_ptr<PrintersCubit> cubit_;
    // In the order USB, network, Bluetooth, which refresh relies on when it compares the index
    // with the enum value.
    QList<PrinterSegmentChoice*> segments_;
};

// The paper: 58, 72, 80 mm or A4.
class PaperSizeStep : public QWidget {
    Q_OBJECT
public:
    explicit PaperSizeStep(std::shared_ptr<PrintersCubit> cubit, QWidget* parent = nullptr);
    const QList<PrinterSegmentChoice*>& segments() const { return segments_; }

private:
    void refresh();
    std::shared_ptr<PrintersCubit> cubit_;
    // One per entry of PrintSize::valuesForUi(), in the same order.
    QList<PrinterSegmentChoice*> segments_;
};

// What the printer serves: the cashier or the kitchen, categories or
// products.
class PrinterScopeStep : public QWidget {
    Q_OBJECT
public:
    // The page size passed with each product search.
    static constexpr int kProductPageSize = 40;
    explicit PrinterScopeStep(std::shared_ptr<PrintersCubit> cubit, QWidget* parent = nullptr);

    PrinterSegmentChoice* mainSegment() const { return main_; }
    PrinterSegmentChoice* categorySegment() const { return category_; }
    PrinterSegmentChoice* productsSegment() const { return products_; }
    PrinterSegmentChoice* cashierSegment() const { return cashier_; }
    PrinterSegmentChoice* kitchenSegment() const { return kitchen_; }
    CustomMultiSelectDropList<CategoryWithProductCount>* categoryList() const {
        return categories_;
    }
    CustomMultiSelectDropList<ProductModel>* productList() const { return productsList_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void refresh();
    // Sets the segment texts only; what is selected or visible is up to refresh.
    void retranslate();
    std::shared_ptr<PrintersCubit> cubit_;
    PrinterSegmentChoice* main_;
    PrinterSegmentChoice* category_;
    PrinterSegmentChoice* products_;
    PrinterSegmentChoice* cashier_;
    PrinterSegmentChoice* kitchen_;
    // Holds the cashier and kitchen segments; visible only in the main printers scope.
    QWidget* roleRow_;
    CustomMultiSelectDropList<CategoryWithProductCount>* categories_;
    CustomMultiSelectDropList<ProductModel>* productsList_;
};

// Category and product names as the pick lists show them.
QString categoryLabel(const CategoryWithProductCount& category);
QString productLabel(const ProductModel& product);
