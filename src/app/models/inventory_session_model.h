#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/employee_model.h"
#include "app/models/product_variable_model.h"
#include "helper/json.h"
#include "helper/num.h"

// A stock count of one branch: one row of inventory_sessions.
class InventorySessionModel {
public:
    qint64 id = 0;
    EmployeeModel employee;
    BranchModel branch;
    QDateTime startDate;
    std::optional<QDateTime> endDate;
    // "open" or "closed".
    QString status = QStringLiteral("open");
    QString code;
    std::optional<qint64> remoteId;
    bool isClosedUploaded = false;

    // A row with the employee's and branch's columns nested under
    // "employees" and "branches". Strict.
    static InventorySessionModel fromDb(const Json& row);
    Json toJson() const;

    QString displayCode() const;
    // Open in status and not ended.
    bool isOpen() const;
    Json toUploadJson() const;
};

// One counted product variable of an inventory session.
class InventorySessionItemModel {
public:
    qint64 id = 0;
    qint64 inventorySessionId = 0;
    qint64 productVariableId = 0;
    Num oldQuantity;
    Num newQuantity;
    // New minus old, as stored.
    Num difference;
    bool isUploaded = false;
    // Attached after reading; not part of the row.
    std::optional<ProductVariableModel> productVariable;

    static InventorySessionItemModel fromDb(const Json& row);
    Json toJson() const;
    // Attaches the variable; none keeps the current one.
    InventorySessionItemModel copyWith(
        const std::optional<ProductVariableModel>& variable) const;
    // The difference is not sent.
    Json toUploadJson() const;
};

// The "product_variable" map of an item row; missing or null give none. Stock
// transfer items read it the same way.
std::optional<ProductVariableModel> attachedVariable(const Json& row);
