#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/employee_model.h"
#include "app/models/product_variable_model.h"
#include "helper/json.h"
#include "helper/num.h"

// Quantities moved from one branch to another: one row of stock_transfers.
class StockTransferModel {
public:
    qint64 id = 0;
    EmployeeModel employee;
    BranchModel fromBranch;
    BranchModel toBranch;
    QDateTime transferDate;
    // "draft" or "submitted".
    QString status = QStringLiteral("draft");
    QString code;
    std::optional<QString> notes;
    std::optional<qint64> remoteId;
    bool isSubmittedUploaded = false;

    // A row with the employee nested under "employees" and the two branches'
    // row forms under "from_branches" and "to_branches". Strict.
    static StockTransferModel fromDb(const Json& row);
    Json toJson() const;

    QString displayCode() const;
    bool isDraft() const;
    // "notes" only when there are some.
    Json toUploadJson() const;
};

// One moved product variable of a stock transfer.
class StockTransferItemModel {
public:
    qint64 id = 0;
    qint64 stockTransferId = 0;
    qint64 productVariableId = 0;
    Num quantity;
    bool isUploaded = false;
    // Attached after reading; not part of the row.
    std::optional<ProductVariableModel> productVariable;

    static StockTransferItemModel fromDb(const Json& row);
    Json toJson() const;
    // Attaches the variable; none keeps the current one.
    StockTransferItemModel copyWith(const std::optional<ProductVariableModel>& variable) const;
    Json toUploadJson() const;
};
