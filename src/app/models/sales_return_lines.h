#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "app/models/dto/sales_item_dto.h"

class SalesInvoiceModel;
class SalesReturnInvoicesModel;

// How the lines of one sales invoice are told apart when goods come back.
// "productId_variableId" names a variable; when every line carries its own
// position (every invoice stored on this device does), the position is added,
// so two lines of one variable keep their own quantities and prices.
class SalesReturnLines {
public:
    explicit SalesReturnLines(const QList<SalesItemDto>& soldLines);

    bool keyedByPosition() const { return byPosition_; }
    QString keyOf(const SalesItemDto& line) const;
    // Sold quantity per key; a later line of a repeated key adds to it.
    const QHash<QString, double>& sold() const { return sold_; }

    // What the returns already took per key. A returned line whose key names
    // no sold line (written before lines carried their position) counts
    // against the first sold line of its variable. Quantities are read with
    // returnableQuantity.
    QHash<QString, double> returnedByKey(const QList<SalesReturnInvoicesModel>& returns) const;
    // Sold minus returned per key, never below 0.
    QHash<QString, double> remaining(const QList<SalesReturnInvoicesModel>& returns) const;
    // The first key over its sold quantity once `adding` joins the earlier
    // returns; empty when everything fits.
    QString firstBreach(const QList<SalesReturnInvoicesModel>& earlier,
                        const QHash<QString, double>& adding) const;

private:
    QString resolve(const SalesItemDto& returned) const;

    bool byPosition_ = false;
    QHash<QString, double> sold_;
    // Variable key -> the first sold key of that variable.
    QHash<QString, QString> firstOfVariable_;
};

// A quantity read from a stored row, made safe to add up: not finite or not
// positive counts 0, an absurd one counts as the largest real one.
double returnableQuantity(const Num& quantity);
