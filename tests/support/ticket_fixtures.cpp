/*
 * Builds the models that tickets are drawn from, with fixed values so that two runs get the same
 * data. The sample order is put together from single cart lines and then gets its own product ids.
 * The sample return is cut from a freshly built sample order, so a change to the order's first two
 * lines reaches it too. Dates go back to one shared time, except the session's start. Each call
 * returns a new value, and the only state kept between calls is the id counter for cart lines.
 */
#include "support/ticket_fixtures.h"

namespace test {

// Local time in the process's zone: the clock reading is the same everywhere, but the instant
// behind it moves with TZ.
QDateTime ticketTestTime() {
    return QDateTime(QDate(2025, 3, 5), QTime(16, 7, 9));
}

// Ids come from a counter shared by all calls: the first line gets 101 as both product and
// variable id, the next 102. They depend on call order, so a caller that compares lines must set
// its own.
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
    // The line names its price by key, so this key and priceTypeKey below have to stay the same
    // word.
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
    // The spaces around the name are part of the data; sampleSession() has the same name without
    // them.
    b.name = QStringLiteral("  مطعم الورد  ");
    b.address = QStringLiteral("الرياض - حي العليا");
    b.phone = QStringLiteral("0551234567");
    b.commercialNumber = QStringLiteral("1010101010");
    b.taxNumber = QStringLiteral("300000000000003");
    return b;
}

// Worked by hand: 2 x 10 + 3 x 2.5 + 18 = 45.5 before tax, and 15 % on the coffee alone adds 3, so
// 48.5 is due. The payments give 50 + 10.5 = 60.5, which leaves 12 as change.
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
    // Fixed ids, so that orders built apart sell the same products.
    for (qsizetype i = 0; i < o.items.size(); ++i) {
        // Replaces the counter's ids in both places each is held, the line and its embedded model:
        // 501/601, 502/602 and 503/603.
        o.items[i].productId = o.items[i].product.id = 501 + i;
        o.items[i].varId = o.items[i].variable.id = 601 + i;
    }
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

namespace test {

CashierReturnInvoiceModel sampleReturn() {
    CashierReturnInvoiceModel r;
    r.id = 7;
    r.code = QStringLiteral("RET-0007");
    r.originalInvoiceCode = QStringLiteral("INV-0042");
    r.createdAt = ticketTestTime();
    r.employee = EmployeeModel{};
    r.employee->name = QStringLiteral("أحمد علي");
    r.client = ClientModel{};
    r.client->name = QStringLiteral("شركة النور");
    const CashierInvoiceModel order = sampleOrder();
    r.returnItems = {order.items[0], order.items[1]};
    // Set by hand, not summed from the lines, so editing the lines leaves these totals as they
    // are.
    r.totalReturnAmount = 10.5;
    r.totalTaxAmount = 1.5;
    return r;
}

SessionModel sampleSession() {
    SessionModel s;
    s.id = 3;
    s.code = QStringLiteral("SES-0003");
    s.branch.name = QStringLiteral("مطعم الورد");
    s.employee.name = QStringLiteral("أحمد علي");
    s.startBalance = Num(qint64(100));
    s.endBalance = Num(560.5);
    s.startDate = QDateTime(QDate(2025, 3, 5), QTime(8, 0, 0));
    s.endDate = ticketTestTime();
    s.info.totalSales = Num(485.5);
    s.info.totalReturns = Num(qint64(12));
    s.info.totalDiscounts = Num(qint64(0));
    s.info.numberOfInvoices = 10;
    s.info.numberOfReturnInvoices = 1;
    return s;
}

}  // namespace test
