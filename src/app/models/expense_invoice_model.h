#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/dto/expense_invoice_item_dto.h"
#include "app/models/employee_model.h"
#include "helper/json.h"

// Money spent by a branch: one row of expense_invoices plus its lines. Pushed
// to the cloud after every save; the row keeps the last failure's text.
class ExpenseInvoiceModel {
public:
    qint64 id = 0;
    QString code;
    qint64 deviceId = 0;
    std::optional<BranchModel> branch;
    QString payee;
    // A calendar date, stored as "yyyy-MM-dd".
    QDateTime expenseDate;
    double totalPrice = 0;
    std::optional<EmployeeModel> employee;
    // A path stored and sent as it is; nothing here opens it.
    QString receiptFile;
    QString notes;
    QList<ExpenseInvoiceItemDto> items;
    std::optional<qint64> remoteId;
    QString syncError;

    // Tolerant; a branch or employee known only by id becomes a record with
    // that id and empty names. An unreadable expense date throws.
    static ExpenseInvoiceModel fromHeaderJson(const Json& row,
                                              const QList<ExpenseInvoiceItemDto>& items);
    // Creates the expense in the cloud, or updates it once it has a remote id.
    Json toUploadJson() const;

    // Branch, payee, date, receipt, notes, remote id and sync error are kept.
    struct Changes {
        std::optional<QString> code{};
        std::optional<qint64> deviceId{};
        std::optional<EmployeeModel> employee{};
        std::optional<qint64> id{};
        std::optional<QList<ExpenseInvoiceItemDto>> items{};
        std::optional<double> totalPrice{};
    };
    ExpenseInvoiceModel copyWith(const Changes& c) const;

    // The sum of the lines' totals, each in cents.
    double calculatedTotalPrice() const;
    static double linesTotal(const QList<ExpenseInvoiceItemDto>& lines);

    // "2025-03-05": the local date as stored and as every upload sends it.
    static QString formatDate(const QDateTime& date);
};
