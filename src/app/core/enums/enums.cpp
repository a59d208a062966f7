/*
 * Lists the values of the shared enums and converts between them and fixed, untranslated texts.
 * The values() lists come from one counting template, and some readers search such a list by
 * comparing each value's own text, so a new value is readable there once it is listed and has a
 * text. Readers answer unknown text with a default rather than an error, so a caller cannot tell a
 * bad text from the default's own.
 */
#include "app/core/enums/enums.h"

namespace {
// Counts from 0 up to and including `last`, so the enumerators must be numbered from 0 without
// gaps and `last` must be the highest. One added after it stays out of values() until the call
// below names it.
template <typename E>
QList<E> allUpTo(typename E::Value last) {
    QList<E> out;
    for (int i = 0; i <= static_cast<int>(last); ++i) out.append(E(static_cast<typename E::Value>(i)));
    return out;
}
}  // namespace

QList<ActionTable> ActionTable::values() { return allUpTo<ActionTable>(edit); }
QList<ClientTypeEnum> ClientTypeEnum::values() { return allUpTo<ClientTypeEnum>(company); }
QList<MyConnectionType> MyConnectionType::values() { return allUpTo<MyConnectionType>(bluetooth); }
QList<CounterNumberType> CounterNumberType::values() { return allUpTo<CounterNumberType>(both); }
QList<DiscountType> DiscountType::values() { return allUpTo<DiscountType>(amount); }
QList<InvoicePrintPaperType> InvoicePrintPaperType::values() {
    return allUpTo<InvoicePrintPaperType>(a4);
}
QList<InvoiceType> InvoiceType::values() { return allUpTo<InvoiceType>(company); }
QList<LocalDeviceRole> LocalDeviceRole::values() { return allUpTo<LocalDeviceRole>(numbers); }
QList<OrderStatusEnum> OrderStatusEnum::values() { return allUpTo<OrderStatusEnum>(ready); }
QList<PriceMode> PriceMode::values() { return allUpTo<PriceMode>(variable); }
QList<PrintSize> PrintSize::values() { return allUpTo<PrintSize>(a4); }
QList<SellingMethod> SellingMethod::values() { return allUpTo<SellingMethod>(wholesale); }
QList<TableOrderStatus> TableOrderStatus::values() { return allUpTo<TableOrderStatus>(paid); }
QList<DocumentCodePrefix> DocumentCodePrefix::values() {
    return allUpTo<DocumentCodePrefix>(expenseInvoice);
}

QString ClientTypeEnum::toString() const {
    return v_ == company ? QStringLiteral("company") : QStringLiteral("individual");
}

QString MyConnectionType::toString() const {
    switch (v_) {
    case usb: return QStringLiteral("usb");
    case network: return QStringLiteral("network");
    case bluetooth: return QStringLiteral("bluetooth");
    }
    return {};
}

// Case is ignored, so "ODD" gives odd; empty or unknown text gives both.
CounterNumberType CounterNumberType::fromString(const QString& text) {
    const QString t = text.toLower();
    if (t == QLatin1String("odd")) return odd;
    if (t == QLatin1String("even")) return even;
    return both;
}

QString DiscountType::toString() const {
    return v_ == amount ? QStringLiteral("amount") : QStringLiteral("percentage");
}

QString InvoiceType::toString() const {
    return v_ == company ? QStringLiteral("company") : QStringLiteral("individual");
}

InvoiceType InvoiceType::fromString(const QString& text) {
    return text.toLower() == QLatin1String("company") ? company : individual;
}

QList<InvoiceType> InvoiceType::valuesList() { return {individual, company}; }

QString LocalDeviceRole::value() const {
    switch (v_) {
    case main: return QStringLiteral("main");
    case waiter: return QStringLiteral("waiter");
    case kitchen: return QStringLiteral("kitchen");
    case numbers: return QStringLiteral("numbers");
    }
    return {};
}

// The match is exact: "Kitchen" gives main, as does empty text. "secondary" becomes waiter, whose
// value() is "waiter", so the old name is read but not written back.
LocalDeviceRole LocalDeviceRole::fromValue(const QString& text) {
    // Older peers called the waiter role "secondary".
    if (text == QLatin1String("secondary")) return waiter;
    for (auto role : values())
        if (role.value() == text) return role;
    return main;
}

// The numbers are 0xAARRGGBB with full alpha. ended and ready share one colour, so colour alone
// does not tell them apart.
QColor OrderStatusEnum::color() const {
    switch (v_) {
    case inPreparation: return QColor::fromRgba(0xFFF88F2D);
    case ended: return QColor::fromRgba(0xFF10B981);
    case changed: return QColor::fromRgba(0xFF59338B);
    case newOrder: return QColor::fromRgba(0xFFE92727);
    case ready: return QColor::fromRgba(0xFF10B981);
    }
    return {};
}

PriceMode PriceMode::fromString(const QString& text) {
    return text.toLower() == QLatin1String("variable") ? variable : fixed;
}

QString PrintSize::toString() const {
    switch (v_) {
    case mm58: return QStringLiteral("58mm");
    case mm72: return QStringLiteral("72mm");
    case mm80: return QStringLiteral("80mm");
    case a4: return QStringLiteral("a4");
    }
    return {};
}

PrintSize PrintSize::fromString(const QString& text) {
    const QString t = text.toLower();
    // The input is lower-cased first, so the texts in toString must stay lower-case to be found:
    // "A4" gives a4, while "a5" matches nothing and gives mm80.
    for (auto size : values())
        if (size.toString() == t) return size;
    return mm80;
}

QList<PrintSize> PrintSize::valuesForUi() { return {mm58, mm72, mm80, a4}; }

SellingMethod SellingMethod::fromString(const QString& text) {
    return text.toLower() == QLatin1String("wholesale") ? wholesale : retail;
}

QString TableOrderStatus::value() const {
    switch (v_) {
    case empty: return QStringLiteral("empty");
    case open: return QStringLiteral("open");
    case sentToKitchen: return QStringLiteral("sent_to_kitchen");
    case preparing: return QStringLiteral("preparing");
    case ready: return QStringLiteral("ready");
    case paid: return QStringLiteral("paid");
    }
    return {};
}

// Case matters here, unlike in PrintSize::fromString: "Paid" gives empty, just as unknown text
// does.
TableOrderStatus TableOrderStatus::fromValue(const QString& text) {
    for (auto status : values())
        if (status.value() == text) return status;
    return empty;
}

// index() picks the entry, so the texts must keep the enumerators' order and a new enumerator
// needs its own entry at the same position. Position 0 gives "CI" and position 10 gives "EXP".
QString DocumentCodePrefix::prefix() const {
    static const char* const prefixes[] = {"CI", "CR", "CS", "SI", "SR", "PI",
                                           "PR", "QT", "IS", "ST", "EXP"};
    return QString::fromLatin1(prefixes[index()]);
}
