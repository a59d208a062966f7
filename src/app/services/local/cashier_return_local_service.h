#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/data/database/database.h"
#include "app/models/cashier_invoice_model.h"
#include "app/services/local/session_totals_delta.h"
#include "app/services/local/unreadable_rows.h"
#include "helper/json.h"

// A return would take back more of an order line than is left of it.
class CashierReturnQuantityExceeded : public std::runtime_error {
public:
    explicit CashierReturnQuantityExceeded(const QString& key)
        : std::runtime_error("return quantity above what is left of line " + key.toStdString()) {}
};

// Cashier returns (table cashier_invoice_returns).
class CashierReturnLocalService {
public:
    explicit CashierReturnLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    // Insert, code and (with a delta) the session's totals in one transaction.
    QCoro::Task<> createReturnInvoice(Json row,
                                      std::optional<SessionTotalsDelta> delta = std::nullopt);
    // A return of `lines` of `order`, its row holding everything but the
    // amounts. The order's earlier returns are read inside the write's own
    // transaction: when a line would pass what is left of it nothing is
    // written and CashierReturnQuantityExceeded is thrown; otherwise the
    // amounts are priced against them (CashierReturnAmounts) and stored with
    // the row and the session's totals. Two saves racing for the last units
    // or for the rest of the amount charged cannot both pass.
    QCoro::Task<> createCheckedReturnInvoice(Json row, CashierInvoiceModel order,
                                             QList<CashierCartItem> lines);
    QCoro::Task<> updateReturnInvoice(CashierReturnInvoiceModel invoice);
    // The cloud's id alone; a missing row is no error.
    QCoro::Task<> setRemoteId(qint64 id, qint64 remoteId);
    // Only returns of that session and branch; a failure gives an empty list.
    QCoro::Task<QList<CashierReturnInvoiceModel>> getReturnInvoicesForInvoice(
        qint64 branchId, QString originalInvoiceCode, qint64 sessionId);
    // Every return of the order on this device, whatever its session and
    // branch, newest first; a blank code has none. Failures are passed on:
    // what is still returnable must never be guessed.
    QCoro::Task<QList<CashierReturnInvoiceModel>> getAllReturnInvoicesForInvoice(
        QString originalInvoiceCode);
    QCoro::Task<QSet<QString>> getOriginalInvoiceCodesWithReturns(QStringList codes);
    // The stored order whose returns are filed under `originalInvoiceCode`
    // (its code, else its number when it has none); none when there is no
    // such order. Failures are passed on.
    QCoro::Task<std::optional<CashierInvoiceModel>> findOrderOfReturns(QString originalInvoiceCode);
    QCoro::Task<QList<CashierReturnInvoiceModel>> getNotUploadedBySession(qint64 sessionId);
    // With `setAside`, a row that does not read is listed there and the
    // others are still given (the upload run); without, it fails the read.
    QCoro::Task<QList<CashierReturnInvoiceModel>> getAllNotCreatedOnline(
        UnreadableRows setAside = nullptr);

private:
    QCoro::Task<QList<CashierReturnInvoiceModel>> list(QString sql, Params params = {},
                                                       UnreadableRows setAside = nullptr);
    std::shared_ptr<Database> db_;
};
