#pragma once

#include <QLayout>
#include <QList>
#include <QWidget>
#include <cmath>

#include "app/models/product_variable_model.h"

namespace cashier_ui {

// Takes the rows of the last redraw off screen. They are deleted later: the
// control that started the redraw may be one of them.
template <typename W>
void discardRows(QLayout* layout, QList<W*>& rows) {
    for (W* row : rows) {
        layout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows.clear();
}

// The most a line of the variable may hold: its stock cut to a whole number,
// 0 for no, negative or undefined stock.
inline qint64 stockLimit(const ProductVariableModel& variable) {
    const double stock = variable.stockQuantity.toDouble();
    return std::isfinite(stock) && stock > 0 ? qint64(std::trunc(stock)) : 0;
}

}  // namespace cashier_ui
