#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/dto/purchase_item_dto.h"
#include "app/models/supplier_model.h"
#include "helper/clock.h"
#include "helper/json.h"
#include "helper/num.h"

// The payment side of a purchase invoice, kept in the invoice's own row.
class PaymentDetailsModel {
public:
    Num paidAmount = Num(0.0);
    Num supplierAmountDue = Num(0.0);
    std::optional<QDateTime> paymentDueDate;
    std::optional<QDateTime> productDeliveryDate;

    // Tolerant: missing amounts are 0.0, unreadable dates none.
    static PaymentDetailsModel fromJson(const Json& map);
    Json toJson() const;
};

// Goods bought from a supplier for one branch: one row of purchase_invoices.
class PurchaseInvoiceModel {
public:
    qint64 id = 0;
    QDateTime creationDate = Clock::now();
    QString supplierInvoiceNumber;
    SupplierModel supplier = emptySupplier();
    BranchModel branch;
    QString invoiceNotes;
    // File paths, stored and sent as they are.
    QStringList attachments;
    PaymentDetailsModel paymentDetails;
    QList<PurchaseItemDto> items;
    // As the purchase form computed it.
    Num totalAmount;
    // 0 until uploaded.
    qint64 remoteId = 0;
    QString code;

    // Tolerant wherever the row may lack a value.
    static PurchaseInvoiceModel fromJson(const Json& row);
    // The row form; never "id".
    Json toJson() const;

    // The code, else "SUP-<year>-<id padded to 3>".
    QString invoiceCode() const;
    void assignItemLocalIds();
    // Its figures as a save may store them: every line and the total within
    // the figure rule, the total the sum of the lines and 0 or more, and the
    // paid amount and the amount due adding up to it in cents, neither past it.
    bool figuresAgree() const;
    // Empty due and delivery dates are sent as the creation date.
    Json toUploadJson() const;

    static SupplierModel emptySupplier();
};

// A credit note for part of a purchase invoice: one row of
// purchase_return_invoices.
class PurchaseReturnInvoicesModel {
public:
    qint64 id = 0;
    QString returnCode;
    QString code;
    // The cloud id of the returned invoice; 0 when it has none.
    qint64 orderRemoteId = 0;
    QString originalInvoiceNumber;
    QDateTime createdAt = Clock::now();
    QList<PurchaseItemDto> returnItems;
    Num totalReturnAmount;
    QString reason = QStringLiteral("damaged");
    QString notes;
    std::optional<qint64> creatorEmployeeId;
    std::optional<qint64> branchId;
    std::optional<qint64> sessionId;
    std::optional<qint64> remoteId;

    static PurchaseReturnInvoicesModel fromJson(const Json& row);
    Json toJson() const;

    // The code, else "CN-<year>-<id padded to 3>".
    QString creditNoteNumber() const;
    // Lines with nothing returned are left out.
    Json toUploadJson() const;
};
