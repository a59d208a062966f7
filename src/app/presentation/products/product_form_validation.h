#pragma once

#include <QStringList>

#include "app/models/product_form_data.h"

// Every failed rule of the product form as a message in the interface
// language, in rule order; empty when the form may be sent.
QStringList validateProductForm(const ProductFormData& form);
