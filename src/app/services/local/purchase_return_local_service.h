#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>

#include "app/data/database/database.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/purchase_return_line_keys.h"
#include "app/services/local/unreadable_rows.h"

// More would be returned of a line than its invoice bought, counting every
// earlier return of the supplier's invoice number.
class PurchaseReturnExceedsBought : public std::runtime_error {
public:
    explicit PurchaseReturnExceedsBought(const QString& key)
        : std::runtime_error("return exceeds the bought quantity of " + key.toStdString()) {}
};

// 1 + the largest number after the last "-" of the codes (a part that is not
// a number counts 0); 1 for none.
qint64 nextPurchaseReturnNumber(const QList<PurchaseReturnInvoicesModel>& returns);

// Returns of goods to the supplier (table purchase_return_invoices). They
// belong to the current session but leave its totals alone.
class PurchaseReturnLocalService {
public:
    explicit PurchaseReturnLocalService(std::shared_ptr<Database> db) : db_(std::move(db)) {}

    QCoro::Task<> createReturnInvoice(qint64 branchId, qint64 creatorEmployeeId,
                                      qint64 orderRemoteId, QString invoiceNumber,
                                      QString returnCode, QList<PurchaseItemDto> items,
                                      qint64 sessionId, double totalReturnAmount);
    // In one transaction: the invoice number's earlier returns read afresh,
    // PurchaseReturnExceedsBought when they and these items together exceed a
    // key's bought quantity, else the row stored as "RET-<number>-<n>" with
    // its document code. Gives n.
    QCoro::Task<qint64> createReturnInvoiceWithinBought(qint64 branchId, qint64 creatorEmployeeId,
                                                        qint64 orderRemoteId, QString invoiceNumber,
                                                        QList<PurchaseItemDto> items,
                                                        qint64 sessionId, double totalReturnAmount,
                                                        PurchaseReturnLineKeys keys);
    // 1 + the largest number after the last "-" of the invoice's return codes.
    QCoro::Task<qint64> getMaxReturnReturnCode(QString invoiceNumber);
    QCoro::Task<> updateReturnInvoice(PurchaseReturnInvoicesModel invoice);
    // The cloud's id alone; a missing row is no error.
    QCoro::Task<> setRemoteId(qint64 id, qint64 remoteId);
    // Every branch and session; a failure gives an empty list.
    QCoro::Task<QList<PurchaseReturnInvoicesModel>> getReturnInvoicesForInvoice(
        QString invoiceNumber);
    // With `setAside`, a row that does not read is listed there and the
    // others are still given (the upload run); without, it fails the read.
    QCoro::Task<QList<PurchaseReturnInvoicesModel>> getAllNotUploaded(
        UnreadableRows setAside = nullptr);
    QCoro::Task<qint64> getNotUploadedCount();
    // The purchase invoice's cloud id alone, found at upload time for a return
    // made before its invoice went up; a missing row is no error.
    QCoro::Task<> setOrderRemoteId(qint64 id, qint64 orderRemoteId);

private:
    std::shared_ptr<Database> db_;
};
