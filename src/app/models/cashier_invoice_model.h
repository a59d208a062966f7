#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>

#include "app/core/enums/enums.h"
#include "app/models/cashier_cart_model.h"
#include "app/models/client_model.h"
#include "app/models/employee_model.h"
#include "app/models/order_type_model.h"
#include "app/models/payment_method_model.h"
#include "helper/json.h"
#include "helper/num.h"

// One payment method of an order with the amount paid by it.
class SelectedPaymentMethod {
public:
    PaymentMethodModel model;
    Num amount;

    // "model" is the method's JSON text, "amount" a number; both required.
    static SelectedPaymentMethod fromJson(const Json& map);
    // "model" stays a JSON text inside the map.
    Json toJson() const;
    // Cash is what the drawer holds; change for it is handed back.
    bool isCash() const { return model.key == QLatin1String("cash"); }

    bool operator==(const SelectedPaymentMethod&) const = default;
};

// A saved cashier order: one row of cashier_invoices.
class CashierInvoiceModel {
public:
    qint64 id = 0;
    QDateTime openAt;
    QDateTime createdAt;
    std::optional<ClientModel> client;
    std::optional<EmployeeModel> employee;
    std::optional<OrderTypeModel> orderType;
    std::optional<DiscountType> discountType;
    std::optional<double> discountValue;
    QString invoiceNumber;
    QString code;
    QList<SelectedPaymentMethod> paymentMethods;
    QList<CashierCartItem> items;
    qint64 creatorEmployeeId = 0;
    qint64 branchId = 0;
    qint64 sessionId = 0;
    // 0 until uploaded.
    qint64 remoteId = 0;

    // Strict; other columns (the cart's price-type key) are ignored.
    static CashierInvoiceModel fromJson(const Json& row);
    // The row form.
    Json toJson() const;

    double getTotal() const;
    double getTax() const;
    double getTotalWithoutTax() const;
    // The open cart's discount rule over the stored lines and discount.
    double discountAmount() const;
    double totalAfterDiscount() const;
    // The receipt's without-tax, tobacco tax and VAT of the amount charged.
    ChargedTaxSplit chargedTaxSplit() const;
    Num getCashAmount() const;
    Num getCardAmount() const;
    // The payments as they settled the order, in their order: cash handed
    // over beyond what the other methods left due went back as change, so
    // cash counts only up to that, in cents. The drawer and the session's
    // reports count these; the stored and uploaded amounts stay as typed.
    QList<SelectedPaymentMethod> appliedPayments() const;
    // The same for payments `paid` against an amount `charged`.
    static QList<SelectedPaymentMethod> appliedPayments(double charged,
                                                        QList<SelectedPaymentMethod> paid);
    QString displayCode() const;

private:
    Num amountPaidBy(const QString& key) const;
    // A cart holding this order's lines and discount, whose rules apply.
    CashierCartModel asCart() const;
};

// What a saved order charged and how much of each of the dashboard's four
// payment kinds it applied (appliedPayments: cash up to what was due), kept
// in the order's row beside it so that the dashboard adds them up without
// reading its lines. Each payment kind is that kind's applied amounts added
// in cents in the order's payment order, so adding an order's figure to a
// period's sum gives what adding its payments one by one gave. Never part of
// the order's record or its upload.
struct CashierOrderFigures {
    // The row columns, in this order: the amount charged, then the four kinds.
    static constexpr int kKinds = 4;
    static const std::array<const char*, kKinds>& kinds();
    static const std::array<const char*, 1 + kKinds>& columns();

    double charged = 0;
    std::array<double, kKinds> applied{};

    // None when a figure is no amount a shop records (not finite, or beyond
    // a billion), whose sums in cents would no longer be exact: such an order
    // is read from its lines.
    static std::optional<CashierOrderFigures> of(double charged,
                                                 const QList<SelectedPaymentMethod>& paid);
    static std::optional<CashierOrderFigures> of(const CashierInvoiceModel& order);
    // The columns' values as stored; none unless every one is a number.
    static std::optional<CashierOrderFigures> fromColumns(const std::array<Json, 1 + kKinds>& values);
    // The dashboard kind a payment method's key counts as: "credit_card" is
    // "card", "digital_wallet" is "e_wallet", any other key itself.
    static QString kindOf(const QString& methodKey);
    // The columns as a row's members; `figures` none gives nulls.
    static Json toRow(const std::optional<CashierOrderFigures>& figures);
};

// What one line of a saved order sold, as the dashboard's best sellers count
// it: the line's product, quantity and product names. Kept beside the order
// (cashier_invoice_tallies, one row per line in the lines' order) so that the
// dashboard does not read the lines' text. Never part of the order's record
// or its upload.
struct CashierOrderTally {
    qint64 productId = 0;
    qint64 quantity = 0;
    QString nameAr;
    QString nameEn;

    // The order's lines, in their order.
    static QList<CashierOrderTally> of(const CashierInvoiceModel& order);
    bool operator==(const CashierOrderTally&) const = default;
};

// The code a cashier return names its order by: the order's document code,
// else its invoice number. The invoices list marks orders with returns by it
// and the return screen stores it, so both must use this one function. The
// fallback keeps orders without a code from all sharing "".
QString cashierInvoiceLookupCode(const CashierInvoiceModel& order);

// A saved cashier return: one row of cashier_invoice_returns. Client,
// employee and order type travel only in the full form; the table has no
// columns for them.
class CashierReturnInvoiceModel {
public:
    qint64 id = 0;
    QString code;
    QString originalInvoiceCode;
    QDateTime createdAt;
    std::optional<ClientModel> client;
    std::optional<EmployeeModel> employee;
    std::optional<OrderTypeModel> orderType;
    QList<CashierCartItem> returnItems;
    double totalReturnAmount = 0;
    double totalTaxAmount = 0;
    qint64 creatorEmployeeId = 0;
    qint64 branchId = 0;
    qint64 sessionId = 0;
    qint64 remoteId = 0;

    static CashierReturnInvoiceModel fromJson(const Json& map);
    // The full form.
    Json toJson() const;
    // The row form: without client, employee and order type.
    Json toDbJson() const;
    QString displayCode() const;
};
