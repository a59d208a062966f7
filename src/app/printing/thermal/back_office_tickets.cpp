/*
 * Turns six kinds of back-office document into thermal tickets. One function per kind maps its
 * model to a shared Document of ready-made text rows, and draw then puts that Document on a raster
 * sink in one fixed layout, so a layout change touches draw alone and a wording change touches one
 * mapper. The public functions at the end are thin wrappers: the Content forms draw on the
 * caller's sink, while the Image and TicketBytes forms pass a drawing callback to a thermal
 * builder that supplies sink and paper. Nothing is kept between calls; the Document is rebuilt
 * from the model each time.
 */
#include "app/printing/thermal/back_office_tickets.h"

#include <utility>

#include "app/models/display_names.h"
#include "app/printing/thermal/raster_rows.h"
#include "app/printing/thermal/ticket_values.h"
#include "helper/text_forms.h"

namespace {

using Row = std::pair<QString, QString>;

// What one back-office document puts into the shared layout.
struct Document {
    // The title, the number line and the branch name are drawn in the same title style.
    QString title;
    QString numberLine;
    QDateTime at;
    // Shown at the right of the time and date row. Some documents repeat the number of the number
    // line here, others give a second identifier.
    QString reference;
    // When unset, the heading falls back to a fixed name and the address and phone rows are left
    // out.
    std::optional<BranchModel> branch;
    // Label and value pairs drawn above the item table, in list order.
    QList<Row> documentRows;
    // Heading of the name column. This default suits product lines; the expense invoice replaces
    // it together with countLabel.
    QString nameHeader = QStringLiteral("الصنف");
    // Cells of one table row, already formatted as text: draw does no arithmetic or number
    // formatting on them.
    struct Line {
        QString name;
        QString price;
        QString quantity;
        QString total;
    };
    QList<Line> lines;
    QString countLabel = QStringLiteral("عدد الأصناف");
    QList<Row> totals;
    // Zero-based index into totals of the row drawn in the emphasis style. It must move along when
    // a total is inserted before that row; an index outside the list would simply leave no row
    // emphasised.
    qsizetype emphasised = 0;
    // Stays unset for the two returns, which therefore print no notes row.
    std::optional<QString> notes;
};

// Emits the ticket from top to bottom, and the order of the calls is the order on paper. Only the
// centred texts need the paper passed in; the row helpers work from the sink alone.
void draw(const Document& d, ThermalPaper paper, ThermalRasterSink& sink) {
    rasterCenteredText(sink, paper, d.title, ticketTitleStyle);
    rasterCenteredText(sink, paper, d.numberLine, ticketTitleStyle);
    sink.feed(1);
    // An absent branch and a branch whose name yields no text both end in the same fallback, so
    // the heading line is never missing.
    const auto name = d.branch ? ticketOptional(d.branch->name) : std::nullopt;
    rasterCenteredText(sink, paper, name.value_or(QStringLiteral("توفان")), ticketTitleStyle);
    if (d.branch) {
        if (const auto address = ticketOptional(d.branch->address))
            rasterCenteredText(sink, paper, *address, ticketBodyStyle);
        if (const auto phone = ticketOptional(d.branch->phone))
            rasterCenteredText(sink, paper, *phone, ticketBodyStyle);
    }
    // Time and date are forced left to right so that their digits and separators keep their order
    // on an otherwise Arabic ticket.
    sink.rowRaster({{ticketTime(d.at), 3, RasterAlign::left, ticketBodyStyle, Qt::LeftToRight},
                    {ticketDate(d.at), 5, RasterAlign::center, ticketBodyStyle, Qt::LeftToRight},
                    {d.reference, 3, RasterAlign::right, ticketBodyStyle, Qt::RightToLeft}},
                   2);
    // Receives the optional itself, outside the branch check above, so the helper has to cope with
    // an absent branch.
    ticketBranchNumbers(sink, d.branch);
    for (const auto& [label, value] : d.documentRows) labelValueRasterRow(sink, label, value);
    sink.separator();
    // The heading goes through the same helper as the item lines, with the same argument order
    // (price, name, direction, quantity, style, total), which keeps headings over their columns.
    itemTableRasterRow(sink, QStringLiteral("السعر"), d.nameHeader, Qt::RightToLeft,
                       QStringLiteral("الكمية"), tableHeaderStyle, QStringLiteral("الإجمالي"));
    sink.separator();
    // Text direction is chosen for each name separately, so a mostly Latin product name reads left
    // to right even between Arabic ones.
    for (const Document::Line& line : d.lines)
        itemTableRasterRow(sink, line.price, line.name,
                           thermal::_isMostlyLatin(line.name) ? Qt::LeftToRight : Qt::RightToLeft,
                           line.quantity, ticketBodyStyle, line.total);
    sink.separator();
    // Counts table lines, not units: two lines with quantities 5 and 1 print 2. Lines dropped by a
    // mapper's quantity filter are not counted.
    labelValueRasterRow(sink, d.countLabel, QString::number(d.lines.size()));
    // Exactly one row matches when emphasised is a valid index. A sales return has three totals
    // and index 2, so its last row, the total with tax, stands out.
    for (qsizetype i = 0; i < d.totals.size(); ++i)
        labelValueRasterRow(sink, d.totals[i].first, d.totals[i].second,
                            i == d.emphasised ? ticketEmphasisStyle : ticketBodyStyle);
    // Notes that are set but blank are dropped by ticketOptional, so no label is printed without
    // text.
    if (d.notes)
        if (const auto notes = ticketOptional(d.notes))
            labelValueRasterRow(sink, QStringLiteral("ملاحظات"), *notes);
}

QString ticketProductAndVariable(const ProductModel& product, const ProductVariableModel& variable) {
    return product.name() + QStringLiteral(" - ") + variable.name();
}

// An optional row: drawn only when its value is set and not blank.
void addWhenSet(QList<Row>& rows, const QString& label, const std::optional<QString>& value) {
    // The trimmed text is stored, not the original. The row goes at the end of the list, so the
    // order of the calls decides the order on paper.
    if (const auto trimmed = ticketOptional(value)) rows.append({label, *trimmed});
}

// Shared by the sales invoice, which keeps each line, and the sales return, which asks for
// positive quantities only.
QList<Document::Line> ticketSalesLines(const QList<SalesItemDto>& items, bool onlyPositive) {
    QList<Document::Line> lines;
    for (const SalesItemDto& item : items) {
        // With onlyPositive, zero and negative quantities are skipped: quantities 2, 0 and 1 give
        // two lines. This leaves items that were not returned off a return ticket.
        if (onlyPositive && !(item.quantity.toDouble() > 0)) continue;
        lines.append({ticketProductAndVariable(item.product, item.variable), toPrice(item.sellingPrice),
                      toPrice(item.quantity), toPrice(item.total())});
    }
    return lines;
}

// The purchase counterpart of ticketSalesLines, with the same filter rule but another item type
// and its own price and total members.
QList<Document::Line> ticketPurchaseLines(const QList<PurchaseItemDto>& items, bool onlyPositive) {
    QList<Document::Line> lines;
    for (const PurchaseItemDto& item : items) {
        if (onlyPositive && !(item.quantity.toDouble() > 0)) continue;
        // The unit price is formatted by figureText with Figure::plain, unlike the sales lines,
        // which use toPrice for it; quantity and line total use toPrice in both.
        lines.append({ticketProductAndVariable(item.product, item.variable), figureText(item.purchasePrice, Figure::plain),
                      toPrice(item.quantity), toPrice(item.lineTotal())});
    }
    return lines;
}

Document salesInvoice(const SalesInvoiceModel& invoice) {
    Document d;
    d.title = QStringLiteral("فاتورة مبيعات");
    d.numberLine = QStringLiteral("رقم الفاتورة: ") + invoice.invoiceCode();
    d.at = invoice.creationDate;
    d.reference = invoice.invoiceNumber;
    d.branch = invoice.branch;
    // Checks that there is a customer before reading the name. A missing customer and a blank name
    // both print as a dash, so the customer row is always present here.
    const auto customer = invoice.customer ? ticketOptional(invoice.customer->name) : std::nullopt;
    d.documentRows = {{QStringLiteral("العميل"), customer.value_or(QStringLiteral("—"))},
                      {QStringLiteral("نوع الفاتورة"), invoice.invoiceType.title()},
                      {QStringLiteral("طريقة الدفع"), invoice.paymentMethod.name()}};
    // False keeps lines with a zero or negative quantity, so the ticket lists the invoice's items
    // in full.
    d.lines = ticketSalesLines(invoice.items, false);
    d.totals = {{QStringLiteral("الإجمالي"), toPrice(invoice.getTotal())},
                {QStringLiteral("المدفوع"), toPrice(invoice.paidAmount)},
                {QStringLiteral("المتبقي"), toPrice(invoice.amountLeftToPay())}};
    d.emphasised = 0;
    d.notes = invoice.invoiceNotes;
    return d;
}

// Branch and customer name come from the caller rather than from the invoice, unlike in
// salesInvoice.
Document salesReturn(const std::optional<BranchModel>& branch,
                     const std::optional<QString>& customerName,
                     const SalesReturnInvoicesModel& invoice) {
    Document d;
    d.title = QStringLiteral("مرتجع مبيعات");
    d.numberLine = QStringLiteral("رقم المرتجع: ") + invoice.displayCode();
    d.at = invoice.createdAt;
    d.reference = invoice.displayCode();
    d.branch = branch;
    // This assignment replaces the whole list, so optional rows must be added after it. With no
    // customer name the row is left out, where the sales invoice would print a dash.
    d.documentRows = {{QStringLiteral("الفاتورة الأصلية"), invoice.originalInvoiceNumber}};
    addWhenSet(d.documentRows, QStringLiteral("العميل"), customerName);
    d.lines = ticketSalesLines(invoice.returnItems, true);
    // The amount without tax passes through toCents before formatting; the other two go to toPrice
    // directly.
    d.totals = {{QStringLiteral("إجمالي المرتجع بدون الضريبة"),
                 toPrice(toCents(invoice.totalWithoutTax().toDouble()))},
                {QStringLiteral("ضريبة القيمة المضافة"), toPrice(invoice.totalTaxAmount)},
                {QStringLiteral("الإجمالي شامل الضريبة"), toPrice(invoice.totalAmountWithTax())}};
    d.emphasised = 2;
    return d;
}

Document purchaseInvoice(const PurchaseInvoiceModel& invoice) {
    Document d;
    d.title = QStringLiteral("فاتورة مشتريات");
    d.numberLine = QStringLiteral("رقم الفاتورة: ") + invoice.invoiceCode();
    d.at = invoice.creationDate;
    // The reference is the supplier's own invoice number, while the number line above carries
    // invoiceCode.
    d.reference = invoice.supplierInvoiceNumber;
    d.branch = invoice.branch;
    d.documentRows = {{QStringLiteral("المورد"), invoice.supplier.name}};
    d.lines = ticketPurchaseLines(invoice.items, false);
    // All three figures are read from the invoice as stored; none is summed from the printed
    // lines.
    d.totals = {{QStringLiteral("الإجمالي"), toPrice(invoice.totalAmount)},
                {QStringLiteral("المدفوع"), toPrice(invoice.paymentDetails.paidAmount)},
                {QStringLiteral("المتبقي"), toPrice(invoice.paymentDetails.supplierAmountDue)}};
    d.emphasised = 0;
    d.notes = invoice.invoiceNotes;
    return d;
}

Document purchaseReturn(const std::optional<BranchModel>& branch,
                        const PurchaseReturnInvoicesModel& invoice,
                        const std::optional<QString>& supplierName) {
    Document d;
    // An empty return code falls back to the credit note number. The choice is made once so that
    // the number line and the reference always agree.
    const QString number =
        invoice.returnCode.isEmpty() ? invoice.creditNoteNumber() : invoice.returnCode;
    d.title = QStringLiteral("مرتجع مشتريات");
    d.numberLine = QStringLiteral("رقم المرتجع: ") + number;
    d.at = invoice.createdAt;
    d.reference = number;
    d.branch = branch;
    d.documentRows = {{QStringLiteral("فاتورة المورد"), invoice.originalInvoiceNumber}};
    addWhenSet(d.documentRows, QStringLiteral("المورد"), supplierName);
    d.lines = ticketPurchaseLines(invoice.returnItems, true);
    // The single total sits at index 0, which is why emphasised is 0 here.
    d.totals = {{QStringLiteral("إجمالي المرتجع"), toPrice(invoice.totalReturnAmount)}};
    d.emphasised = 0;
    return d;
}

Document quotation(const OffersInvoiceModel& invoice) {
    Document d;
    d.title = QStringLiteral("عرض سعر");
    d.numberLine = QStringLiteral("رقم العرض: ") + invoice.quotationCode();
    // A quotation without a creation time shows its release date in the time and date row; the
    // release date also has a row of its own below.
    d.at = invoice.createdAt.value_or(invoice.releaseDate);
    d.reference = invoice.invoiceNumber;
    d.branch = invoice.branch;
    const auto customer = invoice.customer ? ticketOptional(invoice.customer->name) : std::nullopt;
    d.documentRows = {{QStringLiteral("العميل"), customer.value_or(QStringLiteral("—"))}};
    // The delegate and the payment method are optional and are checked before being read; without
    // them their rows disappear and the later ones move up.
    if (invoice.delegate)
        addWhenSet(d.documentRows, QStringLiteral("المندوب"), invoice.delegate->name);
    d.documentRows.append({QStringLiteral("تاريخ الإصدار"), ticketDate(invoice.releaseDate)});
    d.documentRows.append({QStringLiteral("تاريخ الانتهاء"), ticketDate(invoice.expiryDate)});
    if (invoice.paymentMethod)
        d.documentRows.append({QStringLiteral("طريقة الدفع"), invoice.paymentMethod->name()});
    // Builds its lines here because quotation items are another type than sales items: the price
    // comes from price().totalPrice, and the variable's name is left off when the product is
    // multivariate. No quantity filter applies.
    for (const OffersItemDto& item : invoice.items) {
        const QString name = item.product.isMultivariate
                                 ? item.product.name()
                                 : ticketProductAndVariable(item.product, item.variable);
        d.lines.append({name, toPrice(item.price().totalPrice), toPrice(item.quantity),
                        toPrice(item.total())});
    }
    // The subtotal is worked out by lineFigures, whereas discount, tax and final amount are read
    // from the invoice's own fields.
    const double subtotal = invoice.lineFigures().subtotal;
    d.totals = {{QStringLiteral("الإجمالي قبل الضريبة"), toPrice(subtotal)},
                {QStringLiteral("إجمالي الخصم"), toPrice(invoice.totalDiscount)},
                {QStringLiteral("ضريبة القيمة المضافة"), toPrice(invoice.totalTaxAmount)},
                {QStringLiteral("الإجمالي شامل الضريبة"), toPrice(invoice.finalAmount)}};
    // Index 3 is the fourth and last total, the amount including tax.
    d.emphasised = 3;
    d.notes = invoice.invoiceNotes;
    return d;
}

Document expenseInvoice(const ExpenseInvoiceModel& invoice) {
    Document d;
    d.title = QStringLiteral("فاتورة مصروفات");
    d.numberLine = QStringLiteral("رقم الفاتورة: ") + invoice.code;
    d.at = invoice.expenseDate;
    d.reference = invoice.code;
    d.branch = invoice.branch;
    // A missing payee prints as a dash, but a missing or unnamed employee gets no row at all.
    d.documentRows = {
        {QStringLiteral("الجهة"), ticketOptional(invoice.payee).value_or(QStringLiteral("—"))}};
    if (invoice.employee)
        addWhenSet(d.documentRows, QStringLiteral("الموظف"), invoice.employee->name);
    d.nameHeader = QStringLiteral("البند");
    for (const ExpenseInvoiceItemDto& item : invoice.items) {
        // The type's name follows the current app locale although the ticket's labels are fixed
        // Arabic, so the same invoice can print differently after a language change.
        const QString type =
            nameIn(currentAppLocale(), item.expenseType.nameAr, item.expenseType.nameEn).trimmed();
        // The type follows the item name in brackets: item "Paper" of type "Office" gives "Paper
        // (Office)". A blank type leaves the bare name and avoids empty brackets.
        const QString name =
            type.isEmpty() ? item.name : item.name + QStringLiteral(" (") + type + QLatin1Char(')');
        // The quantity is written with QString::number rather than toPrice, which the other
        // documents use for theirs.
        d.lines.append(
            {name, figureText(item.unitPrice, Figure::plain), QString::number(item.quantity), toPrice(item.total())});
    }
    d.countLabel = QStringLiteral("عدد البنود");
    d.totals = {{QStringLiteral("الإجمالي"), toPrice(invoice.totalPrice)}};
    d.emphasised = 0;
    d.notes = invoice.notes;
    return d;
}

}  // namespace

void buildSalesInvoiceContent(const SalesInvoiceModel& invoice, ThermalPaper paper,
                              ThermalRasterSink& sink) {
    draw(salesInvoice(invoice), paper, sink);
}

QImage buildSalesInvoiceImage(const SalesInvoiceModel& invoice) {
    // The callback holds the invoice by reference, so it is valid only during this call. The paper
    // is supplied by the image builder, not chosen by the caller; the other Image functions work
    // the same way.
    return buildThermalTicketImage([&](ThermalRasterSink& sink, ThermalPaper paper) {
        draw(salesInvoice(invoice), paper, sink);
    });
}

void buildSalesReturnInvoiceContent(const std::optional<BranchModel>& branch,
                                    const std::optional<QString>& customerName, ThermalPaper paper,
                                    const SalesReturnInvoicesModel& invoice,
                                    ThermalRasterSink& sink) {
    draw(salesReturn(branch, customerName, invoice), paper, sink);
}

QByteArray buildSalesReturnInvoiceTicketBytes(const std::optional<BranchModel>& branch,
                                              const std::optional<QString>& customerName,
                                              PrintSize size,
                                              const SalesReturnInvoicesModel& invoice) {
    // The print size goes to the byte builder, which hands the matching paper to the callback, so
    // the drawing code never deals with PrintSize.
    return buildThermalTicketBytes(size, [&](ThermalRasterSink& sink, ThermalPaper paper) {
        draw(salesReturn(branch, customerName, invoice), paper, sink);
    });
}

QImage buildSalesReturnInvoiceImage(const std::optional<BranchModel>& branch,
                                    const std::optional<QString>& customerName,
                                    const SalesReturnInvoicesModel& invoice) {
    return buildThermalTicketImage([&](ThermalRasterSink& sink, ThermalPaper paper) {
        draw(salesReturn(branch, customerName, invoice), paper, sink);
    });
}

void buildPurchaseInvoiceContent(const PurchaseInvoiceModel& invoice, ThermalPaper paper,
                                 ThermalRasterSink& sink) {
    draw(purchaseInvoice(invoice), paper, sink);
}

QImage buildPurchaseInvoiceImage(const PurchaseInvoiceModel& invoice) {
    return buildThermalTicketImage([&](ThermalRasterSink& sink, ThermalPaper paper) {
        draw(purchaseInvoice(invoice), paper, sink);
    });
}

void buildPurchaseReturnInvoiceContent(const std::optional<BranchModel>& branch, ThermalPaper paper,
                                       const PurchaseReturnInvoicesModel& invoice,
                                       ThermalRasterSink& sink,
                                       const std::optional<QString>& supplierName) {
    draw(purchaseReturn(branch, invoice, supplierName), paper, sink);
}

QByteArray buildPurchaseReturnInvoiceTicketBytes(const std::optional<BranchModel>& branch,
                                                 PrintSize size,
                                                 const PurchaseReturnInvoicesModel& invoice,
                                                 const std::optional<QString>& supplierName) {
    // Mirrors the sales return: the same Document is behind the bytes, the image and the content
    // form, so the three carry the same text.
    return buildThermalTicketBytes(size, [&](ThermalRasterSink& sink, ThermalPaper paper) {
        draw(purchaseReturn(branch, invoice, supplierName), paper, sink);
    });
}

QImage buildPurchaseReturnInvoiceImage(const std::optional<BranchModel>& branch,
                                       const PurchaseReturnInvoicesModel& invoice,
                                       const std::optional<QString>& supplierName) {
    return buildThermalTicketImage([&](ThermalRasterSink& sink, ThermalPaper paper) {
        draw(purchaseReturn(branch, invoice, supplierName), paper, sink);
    });
}

void buildOffersInvoiceContent(const OffersInvoiceModel& invoice, ThermalPaper paper,
                               ThermalRasterSink& sink) {
    draw(quotation(invoice), paper, sink);
}

QImage buildOffersInvoiceImage(const OffersInvoiceModel& invoice) {
    return buildThermalTicketImage([&](ThermalRasterSink& sink, ThermalPaper paper) {
        draw(quotation(invoice), paper, sink);
    });
}

void buildExpenseInvoiceContent(const ExpenseInvoiceModel& invoice, ThermalPaper paper,
                                ThermalRasterSink& sink) {
    draw(expenseInvoice(invoice), paper, sink);
}

QImage buildExpenseInvoiceImage(const ExpenseInvoiceModel& invoice) {
    return buildThermalTicketImage([&](ThermalRasterSink& sink, ThermalPaper paper) {
        draw(expenseInvoice(invoice), paper, sink);
    });
}
