/*
 * Lists and creates the returns made against a purchase invoice. Both forms of createReturnInvoice
 * take a turn in the creates_ queue, then need a signed-in employee and that employee's current
 * session, whose branch and id are stored with the return. The shorter form reads the number and
 * builds the code here before storing. The longer one leaves numbering and the check against the
 * bought quantities to a single service call, and turns a refusal into a translated message.
 */
#include "app/repository/purchase_return_invoice_repository.h"

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/repository/config_repository.h"
#include "app/repository/repository_support.h"
#include "app/services/local/purchase_return_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "helper/logging.h"

PurchaseReturnInvoiceRepository::PurchaseReturnInvoiceRepository(
    std::shared_ptr<PurchaseReturnLocalService> purchaseReturns,
    std::shared_ptr<SessionsLocalService> sessions, std::shared_ptr<ConfigRepository> config)
    : purchaseReturns_(std::move(purchaseReturns)),
      sessions_(std::move(sessions)),
      config_(std::move(config)) {}

QCoro::Task<QList<PurchaseReturnInvoicesModel>>
PurchaseReturnInvoiceRepository::getReturnInvoicesForInvoice(QString invoiceNumber) {
    return purchaseReturns_->getReturnInvoicesForInvoice(std::move(invoiceNumber));
}

QCoro::Task<> PurchaseReturnInvoiceRepository::createReturnInvoice(QString invoiceNumber,
                                                                   qint64 invoiceRemoteId,
                                                                   QList<PurchaseItemDto> items,
                                                                   double totalReturnAmount) {
    // Held from before the number is read until the return is stored.
    SerialQueue::Turn turn = co_await creates_.next();
    const qint64 employeeId = repo::requireSignedIn(*config_);
    const SessionModel session = co_await repo::requireCurrentSession(sessions_, employeeId);
    // Used as it stands for the new return: nothing is added here, so the service has to give a
    // number that is still free.
    const qint64 next = co_await purchaseReturns_->getMaxReturnReturnCode(invoiceNumber);
    // The arg calls bind to the literal before the invoice number is appended, so a percent sign
    // in that number is not taken for a placeholder.
    qCDebug(logFor(QStringLiteral("PurchaseReturnInvoiceRepository.createReturnInvoice"))).noquote()
        << QStringLiteral("Max return code for branch %1, session %2, invoice ")
                   .arg(session.branch.id)
                   .arg(session.id) +
               invoiceNumber + QStringLiteral(": ") + QString::number(next);
    // Invoice number "A7" with next 3 gives "RET-A7-3".
    const QString returnCode =
        QStringLiteral("RET-") + invoiceNumber + QLatin1Char('-') + QString::number(next);
    co_await purchaseReturns_->createReturnInvoice(session.branch.id, employeeId, invoiceRemoteId,
                                                   invoiceNumber, returnCode, std::move(items),
                                                   session.id, totalReturnAmount);
}

QCoro::Task<> PurchaseReturnInvoiceRepository::createReturnInvoice(
    QString invoiceNumber, qint64 invoiceRemoteId, QList<PurchaseItemDto> items,
    double totalReturnAmount, PurchaseReturnLineKeys invoiceLines) {
    // The same queue as the shorter form, so a return made through one cannot slip between the
    // other's steps. The turn is a local and is held to the end of the coroutine, also when a
    // later step throws.
    SerialQueue::Turn turn = co_await creates_.next();
    const qint64 employeeId = repo::requireSignedIn(*config_);
    const SessionModel session = co_await repo::requireCurrentSession(sessions_, employeeId);
    // Declared outside the try because the log entry after it needs the value.
    qint64 n = 0;
    bool exceeded = false;
    try {
        n = co_await purchaseReturns_->createReturnInvoiceWithinBought(
            session.branch.id, employeeId, invoiceRemoteId, invoiceNumber, std::move(items),
            session.id, totalReturnAmount, std::move(invoiceLines));
    } catch (const PurchaseReturnExceedsBought& e) {
        // The exception's own text goes to the log only; the caller gets the translated message
        // instead.
        qCWarning(logFor(QStringLiteral("PurchaseReturnInvoiceRepository.createReturnInvoice")))
                .noquote()
            << QString::fromUtf8(e.what());
        exceeded = true;
    }
    // Thrown once the handler has ended, so the caught exception is already released. Other
    // exceptions from the service are not caught and reach the caller as they are.
    if (exceeded) throw MyException(t.invalidReturnQuantity);
    // Reached only when the return was stored; n is the number the service call gave back.
    qCDebug(logFor(QStringLiteral("PurchaseReturnInvoiceRepository.createReturnInvoice"))).noquote()
        << QStringLiteral("Max return code for branch %1, session %2, invoice ")
                   .arg(session.branch.id)
                   .arg(session.id) +
               invoiceNumber + QStringLiteral(": ") + QString::number(n);
}
