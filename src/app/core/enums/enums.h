#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include "helper/enum_body.h"

// Closed sets of values. Each is a small class around a plain enum so that it
// reads as `PrintSize::a4`, switches like an enum and carries its own text
// forms and parsers. Parsers never fail: an unknown text gives the fixed
// default. Index = position in the enum (first value 0). StatisticsPeriod
// lives with its ranges in helper/statistics_periods.h.

class ActionTable {
public:
    // `delete` is a C++ keyword, hence the trailing underscore.
    enum Value { show, print, printBarcodeLabels, returns, share, save, add, delete_, edit };
    QString label() const;
    TOVAN_ENUM_BODY(ActionTable, show)
};

class ClientTypeEnum {
public:
    enum Value { individual, company };
    QString toString() const;
    TOVAN_ENUM_BODY(ClientTypeEnum, individual)
};

class MyConnectionType {
public:
    enum Value { usb, network, bluetooth };
    QString toString() const;
    TOVAN_ENUM_BODY(MyConnectionType, usb)
};

// Its text form is the translated label, which the string table provides.
class CounterNumberType {
public:
    enum Value { odd, even, both };
    QString toString() const;
    static CounterNumberType fromString(const QString& text);
    TOVAN_ENUM_BODY(CounterNumberType, odd)
};

class DiscountType {
public:
    enum Value { percentage, amount };
    QString toString() const;
    TOVAN_ENUM_BODY(DiscountType, percentage)
};

class InvoicePrintPaperType {
public:
    enum Value { thermal, a4 };
    TOVAN_ENUM_BODY(InvoicePrintPaperType, thermal)
};

class InvoiceType {
public:
    enum Value { individual, company };
    QString toString() const;
    QString title() const;
    static InvoiceType fromString(const QString& text);
    static QList<InvoiceType> valuesList();
    TOVAN_ENUM_BODY(InvoiceType, individual)
};

class LocalDeviceRole {
public:
    enum Value { main, waiter, kitchen, numbers };
    QString value() const;
    bool needsMainDiscovery() const { return v_ != main; }
    static LocalDeviceRole fromValue(const QString& text);
    TOVAN_ENUM_BODY(LocalDeviceRole, main)
};

class OrderStatusEnum {
public:
    enum Value { inPreparation, ended, changed, newOrder, ready };
    QString label() const;
    QColor color() const;
    TOVAN_ENUM_BODY(OrderStatusEnum, inPreparation)
};

// Its text form is the translated label, which the string table provides.
class PriceMode {
public:
    enum Value { fixed, variable };
    QString toString() const;
    static PriceMode fromString(const QString& text);
    TOVAN_ENUM_BODY(PriceMode, fixed)
};

class PrintSize {
public:
    enum Value { mm58, mm72, mm80, a4 };
    QString toString() const;
    static PrintSize fromString(const QString& text);
    static QList<PrintSize> valuesForUi();
    TOVAN_ENUM_BODY(PrintSize, mm58)
};

// Its text form is the translated label, which the string table provides.
class SellingMethod {
public:
    enum Value { retail, wholesale };
    QString toString() const;
    static SellingMethod fromString(const QString& text);
    TOVAN_ENUM_BODY(SellingMethod, retail)
};

class TableOrderStatus {
public:
    enum Value { empty, open, sentToKitchen, preparing, ready, paid };
    QString value() const;
    QString label() const;
    static TableOrderStatus fromValue(const QString& text);
    TOVAN_ENUM_BODY(TableOrderStatus, empty)
};

class DocumentCodePrefix {
public:
    enum Value {
        cashierInvoice,
        cashierReturn,
        cashierSession,
        salesInvoice,
        salesReturn,
        purchaseInvoice,
        purchaseReturn,
        quotation,
        inventorySession,
        stockTransfer,
        expenseInvoice
    };
    QString prefix() const;
    TOVAN_ENUM_BODY(DocumentCodePrefix, cashierInvoice)
};
