/*
 * Records returned items against an earlier order and reads such returns back. Creating one needs
 * a signed-in employee with a current session, which supplies the branch, session and employee ids
 * of the new row; the service then stores it or refuses the quantities. Creating and the full list
 * log a failure and rethrow it, while the session's list and the order look-up log it and answer
 * with an empty result.
 */
#include "app/repository/cashier_return_invoice_repository.h"

#include <stdexcept>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/my_exception.h"
#include "app/repository/config_repository.h"
#include "app/repository/repository_support.h"
#include "app/services/local/cashier_return_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "helper/clock.h"
#include "helper/dates.h"

namespace {
const QString kCashierReturnInvoiceRepositorySource = QStringLiteral("CashierReturnInvoiceRepository");
}

CashierReturnInvoiceRepository::CashierReturnInvoiceRepository(
    std::shared_ptr<CashierReturnLocalService> returns,
    std::shared_ptr<SessionsLocalService> sessions, std::shared_ptr<ConfigRepository> config)
    : returns_(std::move(returns)), sessions_(std::move(sessions)), config_(std::move(config)) {}

QCoro::Task<> CashierReturnInvoiceRepository::createReturnInvoice(
    CashierInvoiceModel order, QList<CashierCartItem> returnItems) {
    try {
        // Filed under "" its returns would mix with every such order's.
        const QString code = cashierInvoiceLookupCode(order);
        // Trimming is only for the test: a code of blanks is refused, but an accepted code is
        // stored exactly as it came, spaces included. The look-ups below pass their code on
        // unchanged as well.
        if (code.trimmed().isEmpty())
            throw std::runtime_error("the order has no code to return under");
        const qint64 employeeId = repo::requireSignedIn(*config_);
        // Awaited before the row is built, because three of its fields come from the session.
        const SessionModel session = co_await repo::requireCurrentSession(sessions_, employeeId);
        // Turned into JSON here, before returnItems is moved into the service call. Two items give
        // an array of two objects, and an empty list gives an empty array.
        Json lines = Json::array();
        for (const CashierCartItem& line : returnItems) lines.push_back(line.toJson());
        // The lines are stored as JSON text within the row, not as a nested array.
        Json row{{"original_invoice_code", code},
                 {"return_items", dumpJsonText(lines)},
                 {"created_at", toIsoString(Clock::now())},
                 {"branch_id", session.branch.id},
                 {"session_id", session.id},
                 {"creator_employee_id", session.employee.id}};
        // The inner try only translates the quantity error into a message for the user. The new
        // exception then passes through the outer handler, so it is logged like the others.
        try {
            // The order and the items go along beside the row, and all three are moved, so none of
            // them may be used after this call.
            co_await returns_->createCheckedReturnInvoice(std::move(row), std::move(order),
                                                          std::move(returnItems));
        } catch (const CashierReturnQuantityExceeded&) {
            throw MyException(t.invalidReturnQuantity);
        }
    } catch (...) {
        repo::logFailure(kCashierReturnInvoiceRepositorySource + QStringLiteral(".createReturnInvoice"),
                         QStringLiteral("Error creating return invoice: "),
                         std::current_exception());
        // Rethrows the same exception, so the caller still receives the MyException with its
        // translated text.
        throw;
    }
}

// Limited to the current session and its branch. An empty list can mean no returns, nobody signed
// in, no session or a logged failure.
QCoro::Task<QList<CashierReturnInvoiceModel>>
CashierReturnInvoiceRepository::getReturnInvoicesForInvoice(QString originalInvoiceCode) {
    try {
        const std::optional<qint64> employeeId = repo::signedInId(*config_);
        if (!employeeId) co_return QList<CashierReturnInvoiceModel>{};
        const std::optional<SessionModel> session =
            co_await sessions_->getCurrentSession(*employeeId);
        if (!session) co_return QList<CashierReturnInvoiceModel>{};
        // The co_await keeps the service's exceptions inside this try; without it the fallback at
        // the end would not be reached.
        co_return co_await returns_->getReturnInvoicesForInvoice(
            session->branch.id, std::move(originalInvoiceCode), session->id);
    } catch (...) {
        repo::logFailure(kCashierReturnInvoiceRepositorySource + QStringLiteral(".getReturnInvoicesForInvoice"),
                         QStringLiteral("Error getting paginated return invoices: "),
                         std::current_exception());
    }
    co_return QList<CashierReturnInvoiceModel>{};
}

// Needs neither a signed-in employee nor a session and applies no branch or session filter of its
// own.
QCoro::Task<QList<CashierReturnInvoiceModel>>
CashierReturnInvoiceRepository::getAllReturnInvoicesForInvoice(QString originalInvoiceCode) {
    try {
        co_return co_await returns_->getAllReturnInvoicesForInvoice(std::move(originalInvoiceCode));
    } catch (...) {
        repo::logFailure(kCashierReturnInvoiceRepositorySource + QStringLiteral(".getAllReturnInvoicesForInvoice"),
                         QStringLiteral("Error getting return invoices: "),
                         std::current_exception());
        // Rethrown, unlike in the session's list, so the caller can tell a failed read from an
        // order without returns.
        throw;
    }
}

QCoro::Task<std::optional<CashierInvoiceModel>> CashierReturnInvoiceRepository::findOrderOfReturns(
    QString originalInvoiceCode) {
    try {
        co_return co_await returns_->findOrderOfReturns(std::move(originalInvoiceCode));
    } catch (...) {
        repo::logFailure(
            kCashierReturnInvoiceRepositorySource + QStringLiteral(".findOrderOfReturns"),
            QStringLiteral("Error reading the returned order: "), std::current_exception());
    }
    // Reached only after a logged failure; the caller sees the same empty value as when no order
    // is found.
    co_return std::nullopt;
}

QCoro::Task<QSet<QString>> CashierReturnInvoiceRepository::getInvoiceCodesWithReturns(
    QStringList invoiceCodes) {
    // Returns the service's task directly, so a failure is not logged here and reaches whoever
    // awaits it.
    return returns_->getOriginalInvoiceCodesWithReturns(std::move(invoiceCodes));
}
