/*
 * Lays out six kinds of A4 document as PDF: sales, sales return, purchase, purchase return, price
 * offer and expense. Each content function turns its model into a Parts record of titles, two
 * cards, table rows and a summary, and documentColumn() puts these in one common order, so a
 * change there reaches all six. The build functions at the end load the theme, call the matching
 * content function and write the result as PDF bytes. Fixed labels are Arabic, while several names
 * come from the models.
 */
#include "app/printing/a4/a4_invoice_documents.h"

#include <QLocale>

#include "app/models/display_names.h"
#include "helper/app_locale.h"
#include "helper/text_forms.h"

// The locale is fixed, so digits and order do not follow the app's language: 5 March 2024 prints
// as 5/3/2024.
QString a4Date(const QDateTime& at) {
    return QLocale(QLocale::English).toString(at, QStringLiteral("d/M/yyyy"));
}

// A twelve-hour time follows the date: 14:07 on that day gives "5/3/2024 - 2:07 PM".
QString a4DateTime(const QDateTime& at) {
    return a4Date(at) + QStringLiteral(" - ") +
           QLocale(QLocale::English).toString(at, QStringLiteral("h:mm AP"));
}

namespace {

using pdf::BlockPtr;
using Summary = QList<A4InvoicePdfTheme::SummaryRow>;

// Text of spaces only counts as empty, so a row never shows a label with nothing beside it.
QString orDash(const QString& value) {
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("—") : trimmed;
}

QString productAndVariable(const ProductModel& product, const ProductVariableModel& variable) {
    return product.name() + QStringLiteral(" - ") + variable.name();
}

// The parts every document shares, in its order.
struct Parts {
    BranchModel branch;
    QString title;
    QString code;
    QString firstCardTitle;
    QList<BlockPtr> firstCard;
    QString secondCardTitle;
    QList<BlockPtr> secondCard;
    // The default heading; the two returns and the expense document replace it.
    QString section = QStringLiteral("تفاصيل الأصناف");
    // Each row has four cells in a fixed order: name, quantity, unit price, line total.
    QList<QStringList> lines;
    // Has no usable default, so each content function must set it before documentColumn().
    BlockPtr summary;
};

// Stacks the shared parts from the shop header down to the summary.
BlockPtr documentColumn(const A4InvoicePdfTheme& theme, const Parts& p) {
    using namespace pdf;
    // The two cards have equal weight and so share the width evenly around a fixed gap of 12;
    // aligned at the top, they start level even when one has more rows.
    const BlockPtr cards = row({{theme.infoCard(p.firstCardTitle, p.firstCard), 1},
                                {gap(12), 0},
                                {theme.infoCard(p.secondCardTitle, p.secondCard), 1}},
                               Qt::AlignTop);
    return column(QList<BlockPtr>{theme.shopHeader(p.branch), gap(20),
                                  theme.titleBar(p.title, p.code), gap(20), cards, gap(20),
                                  theme.sectionTitle(p.section), gap(8), theme.itemsTable(p.lines),
                                  gap(20), p.summary});
}

// A missing branch becomes a default-built one, so the header is still laid out.
BranchModel branchOrEmpty(const std::optional<BranchModel>& branch) {
    return branch.value_or(BranchModel{});
}

QList<QStringList> salesLines(const QList<SalesItemDto>& items, bool onlyReturned) {
    QList<QStringList> lines;
    for (const SalesItemDto& item : items) {
        // In a return, items that were not given back stay off the page: quantities 2, 0 and 1
        // give two rows. The negated comparison also drops a quantity that is not a number.
        if (onlyReturned && !(item.quantity.toDouble() > 0)) continue;
        lines.append({productAndVariable(item.product, item.variable), toPrice(item.quantity),
                      toPrice(item.sellingPrice), toPrice(item.total())});
    }
    return lines;
}

QList<QStringList> purchaseLines(const QList<PurchaseItemDto>& items, bool onlyReturned) {
    QList<QStringList> lines;
    for (const PurchaseItemDto& item : items) {
        if (onlyReturned && !(item.quantity.toDouble() > 0)) continue;
        // Here the purchase price is formatted as a plain figure and not with toPrice() like the
        // other amounts, so the two formats should not be merged without care.
        lines.append({productAndVariable(item.product, item.variable), toPrice(item.quantity),
                      figureText(item.purchasePrice, Figure::plain), toPrice(item.lineTotal())});
    }
    return lines;
}

}  // namespace

BlockPtr salesInvoiceA4Content(const A4InvoicePdfTheme& theme, const SalesInvoiceModel& invoice) {
    using namespace pdf;
    Parts p;
    p.branch = invoice.branch;
    p.title = QStringLiteral("فاتورة مبيعات");
    p.code = invoice.invoiceCode();
    p.firstCardTitle = QStringLiteral("بيانات الفاتورة");
    p.firstCard = {
        theme.labelValue(QStringLiteral("تاريخ الإصدار"), a4DateTime(invoice.creationDate)),
        theme.labelValue(QStringLiteral("تاريخ الاستحقاق"), a4Date(invoice.dueDate)),
        theme.labelValue(QStringLiteral("نوع الفاتورة"), invoice.invoiceType.title())};
    p.secondCardTitle = QStringLiteral("بيانات العميل والدفع");
    // The customer is optional; the row stays and shows a dash when there is none.
    p.secondCard = {theme.labelValue(QStringLiteral("العميل"),
                                     orDash(invoice.customer ? invoice.customer->name : QString())),
                    theme.labelValue(QStringLiteral("طريقة الدفع"), invoice.paymentMethod.name())};
    // No filter here, so the number of rows equals the item count printed in the summary.
    p.lines = salesLines(invoice.items, false);
    const Summary totals{
        {QStringLiteral("عدد الأصناف"), QString::number(invoice.items.size()), false},
        {QStringLiteral("الإجمالي"), toPrice(invoice.getTotal()), true},
        {QStringLiteral("المدفوع"), toPrice(invoice.paidAmount), false},
        {QStringLiteral("المتبقي"), toPrice(invoice.amountLeftToPay()), true}};
    // This document builds its summary by hand: the totals frame has weight 0 and its own width of
    // 220, and the notes card beside it has weight 1 and takes what is left.
    QList<Child> summary{{theme.summaryFrame(totals, 220.0), 0}};
    // Blank notes add neither gap nor card, so the totals stand alone.
    if (!invoice.invoiceNotes.trimmed().isEmpty())
        summary << Child{gap(12), 0} << Child{theme.notesCard(invoice.invoiceNotes), 1};
    p.summary = row(summary, Qt::AlignTop);
    return documentColumn(theme, p);
}

BlockPtr salesReturnInvoiceA4Content(const A4InvoicePdfTheme& theme,
                                     const std::optional<BranchModel>& branch,
                                     const std::optional<QString>& customerName,
                                     const SalesReturnInvoicesModel& invoice) {
    Parts p;
    p.branch = branchOrEmpty(branch);
    p.title = QStringLiteral("مرتجع مبيعات");
    p.code = invoice.displayCode();
    p.firstCardTitle = QStringLiteral("بيانات المرتجع");
    p.firstCard = {
        theme.labelValue(QStringLiteral("تاريخ الإنشاء"), a4DateTime(invoice.createdAt)),
        theme.labelValue(QStringLiteral("الفاتورة الأصلية"), invoice.originalInvoiceNumber)};
    p.secondCardTitle = QStringLiteral("بيانات العميل");
    // Without a name the card keeps its title but has no rows, unlike the sales invoice, which
    // shows a dash.
    if (customerName && !customerName->trimmed().isEmpty())
        p.secondCard = {theme.labelValue(QStringLiteral("العميل"), customerName->trimmed())};
    p.section = QStringLiteral("الأصناف المرتجعة");
    // Only returned items become rows, and the summary counts those rows, so the printed count
    // matches the table even when the model holds items with quantity 0.
    p.lines = salesLines(invoice.returnItems, true);
    p.summary = theme.summaryBox(
        {{QStringLiteral("عدد الأصناف"), QString::number(p.lines.size()), false},
         {QStringLiteral("إجمالي المرتجع بدون الضريبة"),
          toPrice(toCents(invoice.totalWithoutTax().toDouble())), false},
         {QStringLiteral("ضريبة القيمة المضافة"), toPrice(invoice.totalTaxAmount), false},
         {QStringLiteral("الإجمالي شامل الضريبة"), toPrice(invoice.totalAmountWithTax()), true}});
    return documentColumn(theme, p);
}

BlockPtr purchaseInvoiceA4Content(const A4InvoicePdfTheme& theme,
                                  const PurchaseInvoiceModel& invoice) {
    Parts p;
    p.branch = invoice.branch;
    p.title = QStringLiteral("فاتورة مشتريات");
    p.code = invoice.invoiceCode();
    p.firstCardTitle = QStringLiteral("بيانات الفاتورة");
    p.firstCard = {
        theme.labelValue(QStringLiteral("تاريخ الإنشاء"), a4DateTime(invoice.creationDate)),
        theme.labelValue(QStringLiteral("رقم فاتورة المورد"), invoice.supplierInvoiceNumber)};
    p.secondCardTitle = QStringLiteral("بيانات المورد");
    // What was paid and what is still due appear both here and in the summary, from the same two
    // fields, so a change to one place belongs in the other.
    p.secondCard = {
        theme.labelValue(QStringLiteral("المورد"), invoice.supplier.name),
        theme.labelValue(QStringLiteral("المدفوع"), toPrice(invoice.paymentDetails.paidAmount)),
        theme.labelValue(QStringLiteral("المتبقي"),
                         toPrice(invoice.paymentDetails.supplierAmountDue))};
    p.lines = purchaseLines(invoice.items, false);
    p.summary = theme.summaryBox(
        {{QStringLiteral("عدد الأصناف"), QString::number(p.lines.size()), false},
         {QStringLiteral("الإجمالي"), toPrice(invoice.totalAmount), true},
         {QStringLiteral("المدفوع"), toPrice(invoice.paymentDetails.paidAmount), false},
         {QStringLiteral("المتبقي"), toPrice(invoice.paymentDetails.supplierAmountDue), true}},
        invoice.invoiceNotes);
    return documentColumn(theme, p);
}

BlockPtr purchaseReturnInvoiceA4Content(const A4InvoicePdfTheme& theme,
                                        const std::optional<BranchModel>& branch,
                                        const PurchaseReturnInvoicesModel& invoice,
                                        const std::optional<QString>& supplierName) {
    Parts p;
    p.branch = branchOrEmpty(branch);
    p.title = QStringLiteral("مرتجع مشتريات");
    // The return's own code comes first; the credit note number stands in when that is empty.
    p.code = invoice.returnCode.isEmpty() ? invoice.creditNoteNumber() : invoice.returnCode;
    p.firstCardTitle = QStringLiteral("بيانات المرتجع");
    p.firstCard = {
        theme.labelValue(QStringLiteral("تاريخ الإنشاء"), a4DateTime(invoice.createdAt)),
        theme.labelValue(QStringLiteral("فاتورة المورد"), invoice.originalInvoiceNumber)};
    p.secondCardTitle = QStringLiteral("بيانات المورد");
    // As with a sales return, a missing or blank name leaves the card without rows.
    if (supplierName && !supplierName->trimmed().isEmpty())
        p.secondCard = {theme.labelValue(QStringLiteral("المورد"), supplierName->trimmed())};
    p.section = QStringLiteral("الأصناف المرتجعة");
    // Filtered to the returned quantities, so the count below is that of the rows and not of all
    // items in the model.
    p.lines = purchaseLines(invoice.returnItems, true);
    p.summary = theme.summaryBox(
        {{QStringLiteral("عدد الأصناف"), QString::number(p.lines.size()), false},
         {QStringLiteral("إجمالي المرتجع"), toPrice(invoice.totalReturnAmount), true}},
        invoice.notes);
    return documentColumn(theme, p);
}

BlockPtr offersInvoiceA4Content(const A4InvoicePdfTheme& theme, const OffersInvoiceModel& invoice) {
    Parts p;
    p.branch = invoice.branch;
    p.title = QStringLiteral("عرض سعر");
    p.code = invoice.quotationCode();
    p.firstCardTitle = QStringLiteral("بيانات العرض");
    // The third row uses the creation time when there is one and the release date otherwise.
    p.firstCard = {theme.labelValue(QStringLiteral("تاريخ الإصدار"), a4Date(invoice.releaseDate)),
                   theme.labelValue(QStringLiteral("تاريخ الانتهاء"), a4Date(invoice.expiryDate)),
                   theme.labelValue(QStringLiteral("تاريخ الطباعة"),
                                    a4DateTime(invoice.createdAt.value_or(invoice.releaseDate)))};
    // An offer may have no payment method; the row is then left out, not shown as a dash.
    if (invoice.paymentMethod)
        p.firstCard.append(
            theme.labelValue(QStringLiteral("طريقة الدفع"), invoice.paymentMethod->name()));
    p.secondCardTitle = QStringLiteral("بيانات العميل");
    p.secondCard = {theme.labelValue(
        QStringLiteral("العميل"), orDash(invoice.customer ? invoice.customer->name : QString()))};
    // The delegate's row appears only with a name that is not blank, between the customer and the
    // code.
    if (invoice.delegate && !invoice.delegate->name.trimmed().isEmpty())
        p.secondCard.append(
            theme.labelValue(QStringLiteral("المندوب"), invoice.delegate->name.trimmed()));
    p.secondCard.append(theme.labelValue(QStringLiteral("الكود"), invoice.invoiceNumber));
    for (const OffersItemDto& item : invoice.items) {
        // A multivariate product is listed by its own name alone; others get the variable's name
        // added, as in the sales and purchase tables.
        const QString name = item.product.isMultivariate
                                 ? item.product.name()
                                 : productAndVariable(item.product, item.variable);
        p.lines.append({name, toPrice(item.quantity), toPrice(item.price().totalPrice),
                        toPrice(item.total())});
    }
    // The subtotal is worked out from the lines, while the discount, tax and final amount below
    // are read from the invoice as they are.
    const double subtotal = invoice.lineFigures().subtotal;
    p.summary = theme.summaryBox(
        {{QStringLiteral("عدد الأصناف"), QString::number(p.lines.size()), false},
         {QStringLiteral("الإجمالي قبل الضريبة"), toPrice(subtotal), false},
         {QStringLiteral("إجمالي الخصم"), toPrice(invoice.totalDiscount), false},
         {QStringLiteral("ضريبة القيمة المضافة"), toPrice(invoice.totalTaxAmount), false},
         {QStringLiteral("الإجمالي شامل الضريبة"), toPrice(invoice.finalAmount), true}},
        invoice.invoiceNotes);
    return documentColumn(theme, p);
}

BlockPtr expenseInvoiceA4Content(const A4InvoicePdfTheme& theme,
                                 const ExpenseInvoiceModel& invoice) {
    Parts p;
    // The branch is optional here. Without one, a fixed name is used both in the shop header and
    // in the branch card.
    if (invoice.branch) {
        p.branch = *invoice.branch;
    } else {
        p.branch.name = QStringLiteral("توفان");
    }
    p.title = QStringLiteral("فاتورة مصروفات");
    p.code = invoice.code;
    p.firstCardTitle = QStringLiteral("بيانات الفاتورة");
    p.firstCard = {
        theme.labelValue(QStringLiteral("تاريخ المصروف"), a4DateTime(invoice.expenseDate)),
        theme.labelValue(QStringLiteral("الجهة"), orDash(invoice.payee)),
        theme.labelValue(QStringLiteral("الموظف"),
                         orDash(invoice.employee ? invoice.employee->name : QString()))};
    p.secondCardTitle = QStringLiteral("بيانات الفرع");
    p.secondCard = {theme.labelValue(QStringLiteral("الفرع"), p.branch.name)};
    // Phone and address are optional; a missing or blank one adds no row, so the card may hold
    // just the branch name.
    if (const QString phone = p.branch.phone.value_or(QString()).trimmed(); !phone.isEmpty())
        p.secondCard.append(theme.labelValue(QStringLiteral("الهاتف"), phone));
    if (const QString address = p.branch.address.value_or(QString()).trimmed(); !address.isEmpty())
        p.secondCard.append(theme.labelValue(QStringLiteral("العنوان"), address));
    p.section = QStringLiteral("تفاصيل المصروفات");
    for (const ExpenseInvoiceItemDto& item : invoice.items) {
        // The type follows the app's current language, although the labels around it are always
        // Arabic.
        const QString type =
            nameIn(currentAppLocale(), item.expenseType.nameAr, item.expenseType.nameEn);
        // The type goes in brackets after the item's name, so the table keeps its four columns.
        p.lines.append({item.name + QStringLiteral(" (") + type + QLatin1Char(')'),
                        toPrice(double(item.quantity)), figureText(item.unitPrice, Figure::plain),
                        toPrice(item.total())});
    }
    p.summary =
        theme.summaryBox({{QStringLiteral("عدد البنود"), QString::number(p.lines.size()), false},
                          {QStringLiteral("الإجمالي"), toPrice(invoice.totalPrice), true}},
                         invoice.notes);
    return documentColumn(theme, p);
}

namespace {

// Puts the whole content into one page entry and returns the bytes of the PDF.
QByteArray build(const A4InvoicePdfTheme&, const BlockPtr& content) {
    return pdf::writePdf({A4InvoicePdfTheme::page(content)});
}

}  // namespace

// The model is taken by value, so the coroutine's frame holds its own copy and does not depend on
// the caller's. There is no co_await inside, so once started the work runs to its end in one go;
// the same is true of the five functions below.
QCoro::Task<QByteArray> buildSalesInvoiceA4Pdf(SalesInvoiceModel invoice) {
    const A4InvoicePdfTheme theme = A4InvoicePdfTheme::loadNow();
    co_return build(theme, salesInvoiceA4Content(theme, invoice));
}

// The model does not supply the branch and the customer's name to this document, so the caller
// passes them; either may be absent.
QCoro::Task<QByteArray> buildSalesReturnInvoiceA4Pdf(std::optional<BranchModel> branch,
                                                     std::optional<QString> customerName,
                                                     SalesReturnInvoicesModel invoice) {
    const A4InvoicePdfTheme theme = A4InvoicePdfTheme::loadNow();
    co_return build(theme, salesReturnInvoiceA4Content(theme, branch, customerName, invoice));
}

QCoro::Task<QByteArray> buildPurchaseInvoiceA4Pdf(PurchaseInvoiceModel invoice) {
    const A4InvoicePdfTheme theme = A4InvoicePdfTheme::loadNow();
    co_return build(theme, purchaseInvoiceA4Content(theme, invoice));
}

// The name comes after the invoice here, but before it in the sales return, so the arguments
// cannot be carried over by position.
QCoro::Task<QByteArray> buildPurchaseReturnInvoiceA4Pdf(std::optional<BranchModel> branch,
                                                        PurchaseReturnInvoicesModel invoice,
                                                        std::optional<QString> supplierName) {
    const A4InvoicePdfTheme theme = A4InvoicePdfTheme::loadNow();
    co_return build(theme, purchaseReturnInvoiceA4Content(theme, branch, invoice, supplierName));
}

QCoro::Task<QByteArray> buildOffersInvoiceA4Pdf(OffersInvoiceModel invoice) {
    const A4InvoicePdfTheme theme = A4InvoicePdfTheme::loadNow();
    co_return build(theme, offersInvoiceA4Content(theme, invoice));
}

QCoro::Task<QByteArray> buildExpenseInvoiceA4Pdf(ExpenseInvoiceModel invoice) {
    const A4InvoicePdfTheme theme = A4InvoicePdfTheme::loadNow();
    co_return build(theme, expenseInvoiceA4Content(theme, invoice));
}
