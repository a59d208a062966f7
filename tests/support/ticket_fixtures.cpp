#include "support/ticket_fixtures.h"


namespace test {

QDateTime ticketTestTime() {
    return QDateTime(QDate(2025, 3, 5), QTime(16, 7, 9));
}

CashierCartItem ticketLine(const QString& nameAr, const QString& nameEn, qint64 quantity,
                           double unitPriceWithoutTax, bool taxed) {
    static qint64 nextId = 100;
    CashierCartItem item;
    item.productId = ++nextId;
    item.varId = nextId;
    item.quantity = quantity;
    item.product.id = item.productId;
    item.product.nameAr = nameAr;
    item.product.nameEn = nameEn;
    item.variable.id = item.varId;
    item.variable.isTaxable = taxed;
    item.variable.tax = taxed ? Num(15) : Num(0);
    VariablePriceDetail retail;
    retail.key = QStringLiteral("retail");
    retail.isDefault = true;
    retail.priceWithOutAnyTax = Num(unitPriceWithoutTax);
    item.variable.priceDetails = {retail};
    item.priceTypeKey = QStringLiteral("retail");
    return item;
}

BranchModel sampleBranch() {
    BranchModel b;
    b.id = 1;
    b.name = QStringLiteral("  مطعم الورد  ");
    b.address = QStringLiteral("الرياض - حي العليا");
    b.phone = QStringLiteral("0551234567");
    b.commercialNumber = QStringLiteral("1010101010");
    b.taxNumber = QStringLiteral("300000000000003");
    return b;
}

CashierInvoiceModel sampleOrder() {
    CashierInvoiceModel o;
    o.id = 42;
    o.code = QStringLiteral("INV-0042");
    o.createdAt = ticketTestTime();
    o.openAt = ticketTestTime();
    o.employee = EmployeeModel{};
    o.employee->name = QStringLiteral("أحمد علي");
    o.client = ClientModel{};
    o.client->name = QStringLiteral("شركة النور");
    o.orderType = OrderTypeModel{};
    o.orderType->nameAr = QStringLiteral("سفري");
    o.orderType->nameEn = QStringLiteral("Takeaway");
    CashierCartItem coffee =
        ticketLine(QStringLiteral("قهوة عربية"), QStringLiteral("Arabic coffee"), 2, 10, true);
    coffee.product.isMultivariate = true;
    coffee.variable.nameAr = QStringLiteral("كبير");
    coffee.variable.nameEn = QStringLiteral("Large");
    o.items = {
        coffee,
        ticketLine(QStringLiteral("Coca-Cola 330ml"), QStringLiteral("Coca-Cola 330ml"), 3, 2.5),
        ticketLine(QStringLiteral("كيكة الشوكولاتة بالبندق المحمص مع صوص الكراميل المملح"),
                   QString(), 1, 18)};
    SelectedPaymentMethod cash;
    cash.model.id = 1;
    cash.model.nameAr = QStringLiteral("نقدي");
    cash.model.nameEn = QStringLiteral("Cash");
    cash.model.key = QStringLiteral("cash");
    cash.amount = Num(qint64(50));
    SelectedPaymentMethod card;
    card.model.id = 2;
    card.model.nameAr = QStringLiteral("شبكة");
    card.model.nameEn = QStringLiteral("Card");
    card.model.key = QStringLiteral("card");
    card.amount = Num(10.5);
    o.paymentMethods = {cash, card};
    return o;
}

}  // namespace test
