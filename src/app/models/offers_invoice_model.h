#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/client_model.h"
#include "app/models/delegate_model.h"
#include "app/models/dto/offers_item_dto.h"
#include "app/models/payment_method_model.h"
#include "helper/json.h"
#include "helper/num.h"

// A quotation: one row of offers_invoices.
class OffersInvoiceModel {
public:
    // Empty until stored.
    std::optional<qint64> id;
    QString invoiceNumber;
    QString code;
    BranchModel branch;
    std::optional<ClientModel> customer;
    QDateTime releaseDate;
    QDateTime expiryDate;
    QString invoiceNotes;
    QList<OffersItemDto> items;
    // As the quotation form computed them.
    Num totalAmount;
    Num totalDiscount;
    Num finalAmount;
    Num totalTaxAmount;
    std::optional<DelegateModel> delegate;
    std::optional<qint64> remoteId;
    // When the row was last written.
    std::optional<QDateTime> createdAt;
    std::optional<PaymentMethodModel> paymentMethod;

    // Missing validity dates read as now; both date forms are accepted.
    static OffersInvoiceModel fromJson(const Json& row);
    // The row form; never "id". "createdAt" is stamped now on every call.
    Json toJson() const;

    // The code, else the invoice number, else "QUO-<year>-<id padded to 3>".
    QString quotationCode() const;
    // The sums of the lines' cents, as the form stored them in the totals.
    LineCents lineFigures() const;
    // Its figures as a save may store them: every line and sum within the
    // figure rule, and the stored totals the sums of the lines, 0 or more.
    bool figuresAgree() const;
    Json toUploadJson() const;
};
