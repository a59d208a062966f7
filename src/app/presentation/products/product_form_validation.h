#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include "app/models/product_form_data.h"

// The stock quantity of each row in each of its branches as the cloud gave
// it, by the row's id and the branch's id: the rows of a product opened for
// editing. A branch added to a row later has no entry: its stock is new.
using CloudStockQuantities = QHash<QPair<QString, qint64>, QString>;
CloudStockQuantities cloudStockQuantities(const ProductFormData& form);

// Every failed rule of the product form as a message in the interface
// language, in rule order; empty when the form may be sent. A stock quantity
// below 0 passes only where it is still the one `fromCloud` holds for its row
// in every branch the row is sent for.
QStringList validateProductForm(const ProductFormData& form,
                                const CloudStockQuantities& fromCloud = {});
