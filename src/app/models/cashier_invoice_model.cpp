/*
 * Reads and writes saved orders and returns as rows, and works out what an order's payments
 * settled. An order has no discount rule of its own: it is turned into a temporary cart holding
 * its lines and discount, and the cart gives the charged amount. That amount goes through
 * appliedPayments, which cuts cash down to what was due, and the result is added up by payment
 * kind into the figures kept beside the order. Those figures are optional: an order that yields
 * none is written as nulls, and nulls read back as none.
 */
#include "app/models/cashier_invoice_model.h"

#include <algorithm>
#include <cmath>

#include "app/models/document_fields.h"
#include "app/models/json_fields.h"
#include "helper/dates.h"
#include "helper/text_forms.h"

namespace {

// Lines are read here without a cart, so no missing price-type key is filled in: a line stored
// without one stays that way, and its price getters throw.
QList<CashierCartItem> readCartItems(const Json& list) {
    return readList<CashierCartItem>(list,
                                     [](const Json& m) { return CashierCartItem::fromJson(m); });
}

std::optional<ClientModel> optClient(const Json& row) {
    auto map = DocField::optObjectText(row, "client");
    return map ? std::optional(ClientModel::fromJson(*map)) : std::nullopt;
}

std::optional<EmployeeModel> optEmployee(const Json& row) {
    auto map = DocField::optObjectText(row, "employee");
    return map ? std::optional(EmployeeModel::fromJson(*map)) : std::nullopt;
}

std::optional<OrderTypeModel> optOrderType(const Json& row) {
    auto map = DocField::optObjectText(row, "order_type");
    return map ? std::optional(OrderTypeModel::fromJson(*map)) : std::nullopt;
}

double sumOver(const QList<CashierCartItem>& items, double (CashierCartItem::*part)() const) {
    double sum = 0;
    for (const auto& item : items) sum += (item.*part)();
    return sum;
}

}  // namespace

SelectedPaymentMethod SelectedPaymentMethod::fromJson(const Json& map) {
    return {PaymentMethodModel::fromJsonString(Field::text(map, "model")),
            Field::number(map, "amount")};
}

Json SelectedPaymentMethod::toJson() const {
    return Json{{"model", model.toJsonString()}, {"amount", amount}};
}

CashierInvoiceModel CashierInvoiceModel::fromJson(const Json& row) {
    CashierInvoiceModel o;
    o.id = Field::integer(row, "id");
    o.openAt = DocField::dateTime(row, "open_at");
    o.createdAt = DocField::dateTime(row, "created_at");
    o.client = optClient(row);
    o.employee = optEmployee(row);
    o.orderType = optOrderType(row);
    // A row without a type leaves it unset, which asCart treats as no discount even if a value is
    // stored. Text other than "percentage" means an amount.
    if (auto type = Field::optText(row, "discount_type"))
        o.discountType =
            *type == QLatin1String("percentage") ? DiscountType::percentage : DiscountType::amount;
    if (auto value = Field::optNumber(row, "discount_value")) o.discountValue = value->toDouble();
    o.invoiceNumber = Field::text(row, "invoice_number");
    o.code = Field::textOr(row, "code", {});
    o.paymentMethods = readList<SelectedPaymentMethod>(
        DocField::objectListText(row, "payment_methods"),
        [](const Json& m) { return SelectedPaymentMethod::fromJson(m); });
    o.items = readCartItems(DocField::objectListText(row, "items"));
    o.creatorEmployeeId = Field::integer(row, "creator_employee_id");
    o.branchId = Field::integer(row, "branch_id");
    o.sessionId = Field::integer(row, "session_id");
    o.remoteId = Field::integerOr(row, "remote_id", 0);
    return o;
}

// The payments, the lines and the nested records go in as JSON texts, the form fromJson expects,
// and unset optionals as nulls, so the row has the same members for every order.
Json CashierInvoiceModel::toJson() const {
    return Json{{"id", id},
                {"open_at", toIsoString(openAt)},
                {"created_at", toIsoString(createdAt)},
                {"client", jsonTextOrNull(client)},
                {"employee", jsonTextOrNull(employee)},
                {"order_type", jsonTextOrNull(orderType)},
                {"discount_type", discountType ? Json(discountType->toString()) : Json()},
                {"discount_value", optionalJson(discountValue)},
                {"invoice_number", invoiceNumber},
                {"code", code},
                {"payment_methods", dumpJsonText(writeList(paymentMethods))},
                {"items", dumpJsonText(writeList(items))},
                {"creator_employee_id", creatorEmployeeId},
                {"branch_id", branchId},
                {"session_id", sessionId},
                {"remote_id", remoteId}};
}

// The row holds no totals; these are worked out on each call from the lines' own copies of product
// and variable, before the discount.
double CashierInvoiceModel::getTotal() const { return sumOver(items, &CashierCartItem::total); }
double CashierInvoiceModel::getTax() const { return sumOver(items, &CashierCartItem::tax); }
double CashierInvoiceModel::getTotalWithoutTax() const {
    return sumOver(items, &CashierCartItem::totalWithoutTax);
}

// Copies just what the discount rules read. The cart's other members keep their defaults, and its
// opening time is the current time rather than the order's, so it is fit for calculations and not
// for saving.
CashierCartModel CashierInvoiceModel::asCart() const {
    CashierCartModel cart;
    cart.items = items;
    cart.discountType = discountType.value_or(DiscountType::amount);
    // Without a type there is no discount.
    cart.discountValue = discountType && discountValue ? Num(*discountValue) : Num(0);
    return cart;
}

double CashierInvoiceModel::discountAmount() const { return asCart().discountAmount(); }

double CashierInvoiceModel::totalAfterDiscount() const { return asCart().totalAfterDiscount(); }

ChargedTaxSplit CashierInvoiceModel::chargedTaxSplit() const {
    return asCart().chargedTaxSplit();
}

// Adds amounts as typed, so for cash this includes money handed back as change; appliedPayments
// gives the settled amounts. Several payments with the same key add up.
Num CashierInvoiceModel::amountPaidBy(const QString& key) const {
    Num sum;
    for (const auto& payment : paymentMethods)
        if (payment.model.key == key) sum += payment.amount;
    return sum;
}

Num CashierInvoiceModel::getCashAmount() const { return amountPaidBy(QStringLiteral("cash")); }
Num CashierInvoiceModel::getCardAmount() const { return amountPaidBy(QStringLiteral("card")); }

QList<SelectedPaymentMethod> CashierInvoiceModel::appliedPayments() const {
    return appliedPayments(totalAfterDiscount(), paymentMethods);
}

// Charged 100 with 60 by card and 50 in cash, the others leave 40 due, so the cash counts as 40.
// The list is taken by value, so the caller's typed amounts stay untouched.
QList<SelectedPaymentMethod> CashierInvoiceModel::appliedPayments(
    double charged, QList<SelectedPaymentMethod> applied) {
    // The other methods are summed over the whole list before cash is looked at, so a card payment
    // listed after the cash still lowers what the cash may cover. Their own amounts are never cut.
    Num others;
    for (const auto& payment : applied)
        if (!payment.isCash()) others += payment.amount;
    // When the other methods cover the charge or more, this is 0 and the cash entries stay in the
    // list with an amount of 0.
    double due = std::max(0.0, centsLeftToPay(charged, others.toDouble()));
    for (auto& payment : applied) {
        if (!payment.isCash()) continue;
        // An amount within what is due keeps the form it was typed in.
        if (!(payment.amount <= Num(due))) payment.amount = Num(due);
        // Later cash settles what earlier cash left: with 40 due, two cash payments of 30 count as
        // 30 and 10.
        due = std::max(0.0, centsLeftToPay(due, payment.amount.toDouble()));
    }
    return applied;
}

// A kind's position here is its index in applied, so reordering this list changes what the stored
// figures mean.
const std::array<const char*, CashierOrderFigures::kKinds>& CashierOrderFigures::kinds() {
    static const std::array<const char*, kKinds> list{"cash", "card", "bank_transfer", "e_wallet"};
    return list;
}

// Entry 0 is the charged amount and entry 1 + i belongs to kinds()[i]. fromColumns and toRow rely
// on that offset, so a new kind has to go into both lists at the same place, with kKinds raised.
const std::array<const char*, 1 + CashierOrderFigures::kKinds>& CashierOrderFigures::columns() {
    static const std::array<const char*, 1 + kKinds> list{
        "charged_amount", "applied_cash", "applied_card", "applied_bank_transfer",
        "applied_e_wallet"};
    return list;
}

QString CashierOrderFigures::kindOf(const QString& methodKey) {
    if (methodKey == QLatin1String("credit_card")) return QStringLiteral("card");
    if (methodKey == QLatin1String("digital_wallet")) return QStringLiteral("e_wallet");
    return methodKey;
}

namespace {

// Up to here a sum of many orders' cents stays exact in a double.
constexpr double kLargestFigure = 1e9;

// The bound is inclusive and looks at the size alone, so an amount of minus 1e9 passes as well.
bool recordable(double amount) {
    return std::isfinite(amount) && std::fabs(amount) <= kLargestFigure;
}

}  // namespace

std::optional<CashierOrderFigures> CashierOrderFigures::of(
    double charged, const QList<SelectedPaymentMethod>& paid) {
    CashierOrderFigures figures;
    figures.charged = charged;
    if (!recordable(charged)) return std::nullopt;
    for (const SelectedPaymentMethod& payment :
         CashierInvoiceModel::appliedPayments(charged, paid)) {
        const QString kind = kindOf(payment.model.key);
        for (int i = 0; i < kKinds; ++i) {
            // A kind outside the four matches no slot and is left out, so the applied amounts may
            // add up to less than the charge.
            if (kind != QLatin1String(kinds()[i])) continue;
            const double amount = payment.amount.toDouble();
            if (!recordable(amount)) return std::nullopt;
            figures.applied[i] = plusCents(figures.applied[i], amount);
            // Checked again after adding, because amounts can each pass while their sum does not:
            // two of 6e8 come to 1.2e9, and the order then has no figures.
            if (!recordable(figures.applied[i])) return std::nullopt;
        }
    }
    return figures;
}

// Hands over the payments as typed, since the other overload cuts the cash itself.
std::optional<CashierOrderFigures> CashierOrderFigures::of(const CashierInvoiceModel& order) {
    return of(order.totalAfterDiscount(), order.paymentMethods);
}

// Lines are not merged: two lines of one product with quantities 2 and 3 give two entries, not one
// of 5. The names come from the product copy in the line, so they are those of the sale.
QList<CashierOrderTally> CashierOrderTally::of(const CashierInvoiceModel& order) {
    QList<CashierOrderTally> out;
    out.reserve(order.items.size());
    for (const CashierCartItem& line : order.items)
        out.append({line.productId, line.quantity, line.product.nameAr, line.product.nameEn});
    return out;
}

std::optional<CashierOrderFigures> CashierOrderFigures::fromColumns(
    const std::array<Json, 1 + kKinds>& values) {
    // One null among the five rejects them all, so a partly filled row is never taken for an order
    // with zero amounts.
    for (const Json& value : values)
        if (!value.is_number()) return std::nullopt;
    CashierOrderFigures figures;
    figures.charged = values[0].get<double>();
    for (int i = 0; i < kKinds; ++i) figures.applied[i] = values[1 + i].get<double>();
    return figures;
}

// Every column is set even when there are no figures, as a null, which fromColumns reads back as
// none.
Json CashierOrderFigures::toRow(const std::optional<CashierOrderFigures>& figures) {
    Json row = Json::object();
    row[columns()[0]] = figures ? Json(figures->charged) : Json();
    for (int i = 0; i < kKinds; ++i)
        row[columns()[1 + i]] = figures ? Json(figures->applied[i]) : Json();
    return row;
}

QString CashierInvoiceModel::displayCode() const { return codeOrId(code, id); }

QString cashierInvoiceLookupCode(const CashierInvoiceModel& order) {
    return order.code.isEmpty() ? order.invoiceNumber : order.code;
}

CashierReturnInvoiceModel CashierReturnInvoiceModel::fromJson(const Json& map) {
    CashierReturnInvoiceModel r;
    r.id = Field::integer(map, "id");
    r.code = Field::textOr(map, "code", {});
    r.originalInvoiceCode = Field::textOr(map, "original_invoice_code", {});
    r.createdAt = DocField::dateTime(map, "created_at");
    r.client = optClient(map);
    r.employee = optEmployee(map);
    r.orderType = optOrderType(map);
    r.returnItems = readCartItems(DocField::objectListText(map, "return_items"));
    // A return's totals are stored figures, read and written as they are and not worked out again
    // from its lines.
    r.totalReturnAmount = Field::number(map, "total_return_amount").toDouble();
    r.totalTaxAmount = Field::number(map, "total_tax_amount").toDouble();
    r.creatorEmployeeId = Field::integer(map, "creator_employee_id");
    r.branchId = Field::integer(map, "branch_id");
    r.sessionId = Field::integer(map, "session_id");
    r.remoteId = Field::integerOr(map, "remote_id", 0);
    return r;
}

Json CashierReturnInvoiceModel::toJson() const {
    return Json{{"id", id},
                {"code", code},
                {"original_invoice_code", originalInvoiceCode},
                {"created_at", toIsoString(createdAt)},
                {"client", jsonTextOrNull(client)},
                {"employee", jsonTextOrNull(employee)},
                {"order_type", jsonTextOrNull(orderType)},
                {"return_items", dumpJsonText(writeList(returnItems))},
                {"total_return_amount", totalReturnAmount},
                {"total_tax_amount", totalTaxAmount},
                {"creator_employee_id", creatorEmployeeId},
                {"branch_id", branchId},
                {"session_id", sessionId},
                {"remote_id", remoteId}};
}

// Starts from the full form, so a member added to toJson also lands in the row unless it is erased
// here.
Json CashierReturnInvoiceModel::toDbJson() const {
    Json row = toJson();
    row.erase("client");
    row.erase("employee");
    row.erase("order_type");
    return row;
}

QString CashierReturnInvoiceModel::displayCode() const { return codeOrId(code, id); }
