#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "app/models/product_form_data.h"

// The stock quantity of each row as the cloud gave it, by the row's id: the
// rows of a product opened for editing.
using CloudStockQuantities = QHash<QString, QString>;
CloudStockQuantities cloudStockQuantities(const ProductFormData& form);

// Every failed rule of the product form as a message in the interface
// language, in rule order; empty when the form may be sent. A stock quantity
// below 0 that is still the one `fromCloud` holds for its row passes.
QStringList validateProductForm(const ProductFormData& form,
                                const CloudStockQuantities& fromCloud = {});
