#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/employee_model.h"
#include "helper/json.h"
#include "helper/num.h"

// The running totals of a sales session, kept in the session row as JSON text.
class InformationSession {
public:
    Num openingBoxBalance;
    Num totalSales;
    Num totalReturns;
    Num totalDiscounts;
    qint64 numberOfInvoices = 0;
    qint64 numberOfReturnInvoices = 0;
    Num totalPaymentCash;
    Num totalVisaPayment;

    // All eight at the integer 0.
    static InformationSession defaults() { return {}; }

    // Strict: all eight keys, the two counts integers, the rest numbers.
    static InformationSession fromJson(const Json& map);
    static InformationSession fromJsonString(const QString& text);
    Json toJson() const;
    QString toJsonString() const;

    // The opening box balance cannot be changed.
    struct Changes {
        std::optional<qint64> numberOfInvoices{};
        std::optional<qint64> numberOfReturnInvoices{};
        std::optional<Num> totalDiscounts{};
        std::optional<Num> totalPaymentCash{};
        std::optional<Num> totalReturns{};
        std::optional<Num> totalSales{};
        std::optional<Num> totalVisaPayment{};
    };
    InformationSession copyWith(const Changes& c) const;

    bool operator==(const InformationSession&) const = default;
};

// One cash-register shift: one row of the sessions table.
class SessionModel {
public:
    qint64 id = 0;
    EmployeeModel employee;
    BranchModel branch;
    Num startBalance;
    std::optional<Num> endBalance;
    QDateTime startDate;
    // Empty while the session is open.
    std::optional<QDateTime> endDate;
    InformationSession info;
    QString code;
    std::optional<qint64> remoteId;
    bool isClosedUploaded = false;

    // A sessions row with the employee's and the branch's columns nested
    // under "employees" and "branches". Strict.
    static SessionModel fromDb(const Json& row);
    // The row form.
    Json toJson() const;

    // A value left empty (an invalid date included) keeps the current one, so
    // a copy never clears a field.
    struct Changes {
        std::optional<Num> endBalance{};
        std::optional<QDateTime> endDate{};
        std::optional<InformationSession> info{};
        std::optional<bool> isClosedUploaded{};
        std::optional<qint64> remoteId{};
    };
    SessionModel copyWith(const Changes& c) const;

    QString displayCode() const;
    // No sale, return, discount or payment yet; the balances do not count.
    bool isEmpty() const;
    bool isOpen() const { return !endDate.has_value(); }

    // For logs: without the code, and the employee without the digest.
    QString toString() const;
};
