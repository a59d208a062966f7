#pragma once

#include <QFrame>
#include <QString>

#include "app/models/offers_invoice_model.h"

class QLabel;
class QVBoxLayout;
class QLayout;

// A white card with its title; the caller fills the column under it.
class OffersCard : public QFrame {
    Q_OBJECT
public:
    OffersCard(const QString& title, const QString& name, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    QLabel* titleLabel() const { return title_; }

private:
    QLabel* title_;
    QVBoxLayout* column_;
};

// Removes and deletes everything a layout holds.
void clearLayout(QLayout* layout);

// A label at one end and an amount with the currency mark at the other.
QWidget* offersAmountRow(const QString& label, double amount, bool highlighted = false,
                         const QString& name = {});
// A label at one end and a text (or a widget) at the other.
QWidget* offersValueRow(const QString& label, const QString& value, const QString& name = {});
QWidget* offersWidgetRow(const QString& label, QWidget* value);
// The badge of a name on light green.
QLabel* offersBadge(const QString& text);

// The customer's or the delegate's name, or the "not specified" word.
QString offersCustomerName(const OffersInvoiceModel& invoice);
QString offersDelegateName(const OffersInvoiceModel& invoice);
// Σ quantity × price without tax of the stored lines.
Num offersSubtotal(const OffersInvoiceModel& invoice);
