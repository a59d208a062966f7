#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "app/models/dto/purchase_item_dto.h"

// How the lines of one purchase invoice, and the returned lines that count
// against them, are told apart. A line's key is "productId_variableId"; when
// every line of the invoice carries its own local id (all invoices saved by
// this program do), the local id is added, so two lines of one variable keep
// their own quantities. A returned line that names no line of the invoice
// (made from another invoice with the same supplier number) counts against
// the first line of its product and variable.
class PurchaseReturnLineKeys {
public:
    PurchaseReturnLineKeys() = default;
    explicit PurchaseReturnLineKeys(const QList<PurchaseItemDto>& invoiceLines);

    bool usesLocalIds() const { return usesLocalIds_; }
    // The key of a line of the invoice itself.
    QString keyOfLine(const PurchaseItemDto& line) const;
    // The key a returned line counts against; its plain key when no line of
    // the invoice matches.
    QString keyOfReturned(const PurchaseItemDto& returned) const;
    // Bought quantity per key, the sum of the lines sharing it.
    const QHash<QString, double>& bought() const { return bought_; }
    // Local id of the first invoice line of the returned line's product and
    // variable, 0 when there is none.
    qint64 firstLocalIdOf(const PurchaseItemDto& returned) const;

private:
    bool usesLocalIds_ = false;
    QList<PurchaseItemDto> lines_;
    QHash<QString, double> bought_;
};
