#pragma once

#include <QString>

#include "app/models/expense_type_model.h"
#include "helper/json.h"

// One line of an expense invoice: one row of expense_invoice_items.
class ExpenseInvoiceItemDto {
public:
    // Position in the invoice from 1.
    qint64 localId = 0;
    QString name;
    ExpenseTypeModel expenseType;
    qint64 quantity = 0;
    double unitPrice = 0;

    // Tolerant: the type may be a JSON text, a map or only "expense_type_id";
    // numbers are cut to integers where the line holds integers.
    static ExpenseInvoiceItemDto fromJson(const Json& map);
    // The stored line ("expense_type" as JSON text) without the header id.
    Json toJson() const;
    Json toUploadJson() const;
    // Quantity × unit price in cents.
    double total() const;
};
