#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "app/core/enums/enums.h"
#include "app/models/branch_model.h"
#include "app/models/client_model.h"
#include "app/models/dto/sales_item_dto.h"
#include "app/models/payment_method_model.h"
#include "helper/json.h"
#include "helper/num.h"

// A back-office sales invoice: one row of sales_invoices.
class SalesInvoiceModel {
public:
    // -1 until inserted.
    qint64 id = -1;
    qint64 employeeId = 0;
    qint64 branchId = 0;
    qint64 invoiceId = 0;
    QString invoiceNumber;
    QString code;
    InvoiceType invoiceType = InvoiceType::individual;
    std::optional<ClientModel> customer;
    BranchModel branch;
    QDateTime creationDate;
    QDateTime dueDate;
    QList<SalesItemDto> items;
    PaymentMethodModel paymentMethod;
    Num paidAmount;
    Num customerAmountDue;
    QString invoiceNotes;
    std::optional<qint64> remoteId;
    qint64 countOfReturns = 0;

    // Strict row reader.
    static SalesInvoiceModel fromJson(const Json& row);
    // The row form; no "id" before the insert, so the database chooses it.
    Json toJson() const;

    // The sums of the lines' cents.
    LineCents figures() const;
    Num getTotal() const;
    // Its figures as a save may store them: every line and sum within the
    // figure rule, a total of 0 or more, and the paid amount and the amount
    // due adding up to the total in cents, neither past it.
    bool figuresAgree() const;
    // What the customer still owes, judged in cents against the total; the
    // screens and prints show this rather than the stored amount due, which
    // older saves computed against the unrounded total.
    double amountLeftToPay() const;
    // The code, else "SAL-<year>-<id padded to 3>".
    QString invoiceCode() const;
    // Numbers the lines 1, 2, 3 in list order.
    void assignItemLocalIds();
    // What the upload run posts; throws MissingPriceTypeKey for a line
    // without a key.
    Json toUploadJson() const;
};

// A return against a sales invoice: one row of sales_return_invoices.
class SalesReturnInvoicesModel {
public:
    qint64 id = 0;
    QString returnCode;
    QString code;
    std::optional<qint64> invoiceId;
    QString originalInvoiceNumber;
    QDateTime createdAt;
    QList<SalesItemDto> returnItems;
    Num totalReturnAmount;
    Num totalTaxAmount;
    std::optional<qint64> creatorEmployeeId;
    std::optional<qint64> branchId;
    std::optional<qint64> sessionId;
    std::optional<qint64> remoteId;

    static SalesReturnInvoicesModel fromJson(const Json& row);
    Json toJson() const;

    // The code, else the return code, else the id.
    QString displayCode() const;
    // The stored return amount already holds the VAT of its lines.
    Num totalAmountWithTax() const;
    // Unrounded: a difference of two amounts carries binary noise
    // (18.4 - 2.4 is 15.999999999999998), so round it before showing it.
    Num totalWithoutTax() const;
};
