/*
 * Formats the values tickets share and draws their common blocks: branch heading, item table and
 * registration numbers. Optional texts go through ticketOptional, which makes blank and absent the
 * same, so a caller either prints a fallback or leaves the line out.
 */
#include "app/printing/thermal/ticket_values.h"

#include <QLocale>

QString ticketDate(const QDateTime& at) {
    // The English locale keeps the digits and AM/PM the same whatever language the system uses.
    // Day and month have no leading zero: 5 March 2025 gives 5/3/2025.
    return QLocale(QLocale::English).toString(at, QStringLiteral("d/M/yyyy"));
}

// A 12-hour clock because of the AP marker: 15:04 gives 3:04 PM.
QString ticketTime(const QDateTime& at, bool withSeconds) {
    return QLocale(QLocale::English)
        .toString(at, withSeconds ? QStringLiteral("h:mm:ss AP") : QStringLiteral("h:mm AP"));
}

QString ticketEmployeeText(const std::optional<EmployeeModel>& employee) {
    // A missing employee and a blank name both end as the dash, so the result is not empty.
    const QString name = employee ? employee->name.trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("—") : name;
}

std::optional<QString> ticketCustomer(const std::optional<ClientModel>& client) {
    if (!client) return std::nullopt;
    return ticketOptional(client->name);
}

QString ticketShopName(const std::optional<QString>& branchName) {
    return ticketOptional(branchName).value_or(QStringLiteral("توفان كاشير"));
}

// Gives the trimmed text or nullopt, not an empty string, so callers can use value_or or a plain
// if.
std::optional<QString> ticketOptional(const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

void ticketItemRow(ThermalRasterSink& sink, const CashierCartItem& item) {
    const QString name = item.name();
    // The line total is the quantity times this unformatted price, and only the result is turned
    // into text: 3 × 2.5 prints as 7.5 in value.
    const double unit = item.price().totalPrice;
    itemTableRasterRow(sink, ticketNumberText(unit), name,
                       thermal::_isMostlyLatin(name) ? Qt::LeftToRight : Qt::RightToLeft,
                       ticketNumberText(double(item.quantity)), ticketBodyStyle,
                       ticketNumberText(double(item.quantity) * unit));
}

// Draws the heading between two separators; the rows of ticketItemRow use the same column order
// and belong below it.
void ticketItemHeader(ThermalRasterSink& sink) {
    sink.separator();
    itemTableRasterRow(sink, QStringLiteral("السعر"), QStringLiteral("الصنف"), Qt::RightToLeft,
                       QStringLiteral("الكمية"), tableHeaderStyle, QStringLiteral("الإجمالي"));
    sink.separator();
}

void ticketBranchHead(ThermalRasterSink& sink, ThermalPaper paper,
                      const std::optional<BranchModel>& branch) {
    // The heading is drawn even without a branch, with the default shop name; the address and
    // phone need one, hence the return after it.
    rasterCenteredText(sink, paper,
                       ticketShopName(branch ? std::optional(branch->name) : std::nullopt),
                       ticketTitleStyle);
    if (!branch) return;
    if (const auto address = ticketOptional(branch->address))
        rasterCenteredText(sink, paper, *address, ticketBodyStyle);
    if (const auto phone = ticketOptional(branch->phone))
        rasterCenteredText(sink, paper, *phone, ticketBodyStyle);
}

void ticketBranchNumbers(ThermalRasterSink& sink, const std::optional<BranchModel>& branch) {
    // Without a branch nothing is drawn, and a blank number leaves out its whole row, label
    // included.
    if (!branch) return;
    if (const auto number = ticketOptional(branch->commercialNumber))
        labelValueRasterRow(sink, QStringLiteral("السجل التجاري"), *number);
    if (const auto number = ticketOptional(branch->taxNumber))
        labelValueRasterRow(sink, QStringLiteral("الرقم الضريبي"), *number);
}
