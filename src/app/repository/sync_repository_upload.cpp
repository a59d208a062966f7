// The upload run: every document made on the device, sent in one fixed order,
// one request at a time. Cloud ids and "uploaded" marks are written column by
// column, never as a whole row read before the request: the cashier may have
// changed the row (a sale added to the session, a count closed) meanwhile.
#include <QPair>
#include <QSet>
#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/core/i18n/locale_settings.h"
#include "app/data/api/exceptions.h"
#include "app/models/cashier_invoice_model.h"
#include "app/models/employee_model.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/inventory_session_model.h"
#include "app/models/offers_invoice_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/models/session_model.h"
#include "app/models/stock_transfer_model.h"
#include "app/repository/config_repository.h"
#include "app/repository/sync_repository.h"
#include "app/services/api/sync_api_service.h"
#include "app/services/local/cashier_return_local_service.h"
#include "app/services/local/expense_invoice_local_service.h"
#include "app/services/local/inventory_session_item_local_service.h"
#include "app/services/local/inventory_session_local_service.h"
#include "app/services/local/offers_invoice_local_service.h"
#include "app/services/local/order_local_service.h"
#include "app/services/local/purchase_invoice_local_service.h"
#include "app/services/local/purchase_return_local_service.h"
#include "app/services/local/sales_invoice_local_service.h"
#include "app/services/local/sessions_local_service.h"
#include "app/services/local/stock_transfer_item_local_service.h"
#include "app/services/local/stock_transfer_local_service.h"
#include "helper/logging.h"
#include "helper/parse.h"

namespace {

const QString kSyncRepositoryUploadSource = QStringLiteral("SyncRepository.uploadCasherData");
const QString kExpenseNotUploaded = QStringLiteral("Failed to upload expense invoice");

// The cloud's texts end up in the log: keep each failure on one line.
QString oneLine(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
    }
    return text;
}

// The user's text of a caught error: an ApiException's own text, which
// follows the interface language of this moment.
QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// A document the run holds back on its own: the user reads the generic text,
// the log keeps the reason.
class HeldBack : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A create answered without a usable id: the document stays pending and is
// listed, so the user never reads "uploaded" while it is not.
class NoIdAnswer : public HeldBack {
public:
    NoIdAnswer() : HeldBack("The answer carries no id") {}
};

// The cloud gave no answer: every further request of the run would wait out
// its own time-out. Thrown once the run has listed its one failure for all
// that is left; what was not sent stays pending.
class CloudUnreachable : public std::exception {
public:
    const char* what() const noexcept override { return "The cloud cannot be reached"; }
};

// A time-out, a dropped or refused connection, or no network at all.
bool endsTheRun(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CloudUnreachable&) {
        return true;
    } catch (const NoInternetConnection&) {
        return true;
    } catch (const NoAnswer&) {
        return true;
    } catch (const NetworkFailure&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool hasId(const std::optional<qint64>& id) {
    return id && *id != 0;
}

// Requests the lines of one document take (the services hand out 100 a time).
qsizetype batchesOf(qint64 lines) {
    constexpr qint64 kLinesPerBatch = 100;
    return lines <= 0 ? 0 : qsizetype((lines + kLinesPerBatch - 1) / kLinesPerBatch);
}

// Only a positive id names a cloud document; 0, a negative number or an
// unreadable one leaves the document pending.
void requireId(qint64 id) {
    if (id <= 0) throw NoIdAnswer();
}

QString codeOrId(const QString& code, qint64 id) {
    return code.isEmpty() ? QString::number(id) : code;
}

enum class Kind {
    session,
    cashierOrder,
    cashierReturn,
    purchaseInvoice,
    purchaseReturn,
    salesInvoice,
    quotation,
    expense,
    inventoryCount,
    stockTransfer,
};

// Read when the failure happens, so the kind is in the language shown then.
QString kindText(Kind kind) {
    switch (kind) {
        case Kind::session: return t.salesSessions;
        case Kind::cashierOrder: return t.cashierInvoices;
        case Kind::cashierReturn: return t.cashierInvoiceReturns;
        case Kind::purchaseInvoice: return t.purchaseInvoice;
        case Kind::purchaseReturn: return t.purchaseReturn;
        case Kind::salesInvoice: return t.salesInvoice;
        case Kind::quotation: return t.OfferInvoice;
        case Kind::expense: return t.expensesInvoice;
        case Kind::inventoryCount: return t.inventorySessions;
        case Kind::stockTransfer: return t.stockTransfer;
    }
    return {};
}

QString logPrefix(Kind kind) {
    switch (kind) {
        case Kind::session: return QStringLiteral("Failed to sync session ");
        case Kind::cashierOrder: return QStringLiteral("Failed to upload cashier invoice ");
        case Kind::cashierReturn: return QStringLiteral("Failed to upload cashier return ");
        case Kind::purchaseInvoice: return QStringLiteral("Failed to upload purchase invoice ");
        case Kind::purchaseReturn: return QStringLiteral("Failed to upload purchase return ");
        case Kind::salesInvoice: return QStringLiteral("Failed to upload sales invoice ");
        case Kind::quotation: return QStringLiteral("Failed to upload quotation ");
        case Kind::expense: return QStringLiteral("Failed to upload expense invoice ");
        case Kind::inventoryCount: return QStringLiteral("Failed to sync inventory session ");
        case Kind::stockTransfer: return QStringLiteral("Failed to sync stock transfer ");
    }
    return {};
}

// One run's state; nothing of it outlives the run.
class UploadRun {
public:
    UploadRun(const SyncRepository::Services& s, SyncRepository::OnUploadProgress onProgress,
              SyncRepository::OnPending onPending)
        : s_(s), onProgress_(std::move(onProgress)), onPending_(std::move(onPending)) {}

    QCoro::Task<QList<SyncFailure>> run();

private:
    void reportProgress() {
        ++done_;
        // What was saved while the run went on may add steps: the total
        // grows with them rather than falling behind.
        total_ = std::max(total_, done_);
        if (onProgress_) onProgress_(done_, std::max(total_, 1));
    }
    // Logs the caught error as "<prefix><logId>: <text>" and records it. An
    // error that means the cloud does not answer ends the run instead: one
    // failure, for the document it happened on, stands for all that is left.
    void reportFailure(Kind kind, const QString& code, const QString& logId,
                       std::exception_ptr error) {
        if (endsTheRun(error)) {
            if (!unreachable_) {
                unreachable_ = true;
                qCWarning(logFor(kSyncRepositoryUploadSource)).noquote()
                    << logPrefix(kind) + logId + QStringLiteral(": ") + oneLine(errorText(error)) +
                           QStringLiteral(" (the run ends, the rest stays pending)");
                failures_.append(SyncFailure{kindText(kind), code, t.cloudUnreachable});
            }
            throw CloudUnreachable();
        }
        QString text = errorText(error);
        QString logged = text;
        try {
            std::rethrow_exception(error);
        } catch (const HeldBack&) {
            text = t.main.somethingErrorTryAgain;
        } catch (...) {
        }
        qCWarning(logFor(kSyncRepositoryUploadSource)).noquote()
            << logPrefix(kind) + logId + QStringLiteral(": ") + oneLine(logged);
        failures_.append(SyncFailure{kindText(kind), code, text});
    }

    // Documents whose employee or branch row is gone, each as (id, code).
    void reportOrphans(Kind kind, const QList<std::pair<qint64, QString>>& orphans) {
        for (const auto& [id, code] : orphans)
            reportFailure(
                kind, code, QString::number(id),
                std::make_exception_ptr(HeldBack("Its employee or branch row is missing")));
    }

    QCoro::Task<int> countPending();
    // One kind's pending list, read by the service's `read`. A row of it
    // that does not read is that document's failure, named by its code and
    // listed once per run, while the kind's other documents go; an engine
    // failure ends the run as a whole.
    template <typename Service, typename T>
    QCoro::Task<QList<T>> readPending(Kind kind, std::shared_ptr<Service> service,
                                      QCoro::Task<QList<T>> (Service::*read)(UnreadableRows));
    QCoro::Task<> uploadSession(SessionModel session);
    QCoro::Task<> uploadPurchaseInvoice(PurchaseInvoiceModel invoice);
    QCoro::Task<> uploadPurchaseReturn(PurchaseReturnInvoicesModel invoice);
    QCoro::Task<> uploadSalesInvoice(SalesInvoiceModel invoice);
    QCoro::Task<> uploadQuotation(OffersInvoiceModel invoice);
    QCoro::Task<> uploadExpense(ExpenseInvoiceModel invoice);
    QCoro::Task<> uploadInventoryCount(InventorySessionModel session);
    QCoro::Task<> uploadStockTransfer(StockTransferModel transfer);
    template <typename Items, typename SendBatch>
    QCoro::Task<> uploadLines(Items& items, qint64 documentId, SendBatch sendBatch);
    std::optional<EmployeeModel> signedInEmployee() const;

    const SyncRepository::Services& s_;
    SyncRepository::OnUploadProgress onProgress_;
    SyncRepository::OnPending onPending_;
    int total_ = 0;
    int done_ = 0;
    bool unreachable_ = false;
    qsizetype expensesTried_ = 0;
    QSet<int> unreadableKinds_;
    QSet<QPair<int, qint64>> unreadableRows_;
    QList<SyncFailure> failures_;

    // Lists 5 to 11 of the count are the very lists the later steps walk:
    // what is saved while the run goes waits for the next one.
    QList<PurchaseInvoiceModel> purchaseInvoices_;
    QList<PurchaseReturnInvoicesModel> purchaseReturns_;
    QList<SalesInvoiceModel> salesInvoices_;
    QList<OffersInvoiceModel> quotations_;
    QList<ExpenseInvoiceModel> expenses_;
    QList<InventorySessionModel> counts_;
    QList<StockTransferModel> transfers_;
};

template <typename Service, typename T>
QCoro::Task<QList<T>> UploadRun::readPending(Kind kind, std::shared_ptr<Service> service,
                                             QCoro::Task<QList<T>> (Service::*read)(UnreadableRows)) {
    auto setAside = std::make_shared<QList<UnreadableRow>>();
    std::exception_ptr error;
    QList<T> pending;
    try {
        pending = co_await ((*service).*read)(setAside);
    } catch (const DatabaseError&) {
        throw;
    } catch (...) {
        error = std::current_exception();
    }
    // The same document may be in several of the opening lists (a session
    // not created and not closed online).
    for (const UnreadableRow& row : *setAside) {
        if (unreadableRows_.contains({int(kind), row.id})) continue;
        unreadableRows_.insert({int(kind), row.id});
        reportFailure(kind, row.code, QString::number(row.id),
                      std::make_exception_ptr(HeldBack("It does not read: " +
                                                       oneLine(row.error).toStdString())));
    }
    if (!error) co_return pending;
    if (!unreadableKinds_.contains(int(kind))) {
        unreadableKinds_.insert(int(kind));
        reportFailure(kind, QString(), QStringLiteral("(pending list)"),
                      std::make_exception_ptr(HeldBack("A pending row does not read: " +
                                                       oneLine(errorText(error)).toStdString())));
    }
    co_return QList<T>{};
}

QCoro::Task<int> UploadRun::countPending() {
    const auto notCreated = co_await readPending(Kind::session, s_.sessions,
                                                 &SessionsLocalService::getAllNotCreatedOnline);
    const auto orders = co_await readPending(Kind::cashierOrder, s_.orders,
                                             &OrderLocalService::getAllNotCreatedOnline);
    const auto returns = co_await readPending(Kind::cashierReturn, s_.cashierReturns,
                                              &CashierReturnLocalService::getAllNotCreatedOnline);
    const auto notClosed = co_await readPending(Kind::session, s_.sessions,
                                                &SessionsLocalService::getAllNotClosedOnline);
    purchaseInvoices_ = co_await readPending(Kind::purchaseInvoice, s_.purchaseInvoices,
                                             &PurchaseInvoiceLocalService::getAllNotUploaded);
    purchaseReturns_ = co_await readPending(Kind::purchaseReturn, s_.purchaseReturns,
                                            &PurchaseReturnLocalService::getAllNotUploaded);
    salesInvoices_ = co_await readPending(Kind::salesInvoice, s_.salesInvoices,
                                          &SalesInvoiceLocalService::getAllNotUploaded);
    quotations_ = co_await readPending(Kind::quotation, s_.offersInvoices,
                                       &OffersInvoiceLocalService::getAllNotUploaded);
    expenses_ = co_await readPending(Kind::expense, s_.expenseInvoices,
                                     &ExpenseInvoiceLocalService::getAllNotUploaded);
    counts_ = co_await readPending(Kind::inventoryCount, s_.inventorySessions,
                                   &InventorySessionLocalService::getAllPendingSync);
    transfers_ = co_await readPending(Kind::stockTransfer, s_.stockTransfers,
                                      &StockTransferLocalService::getAllPendingSync);
    // A closed session not created online yet takes two steps: its create
    // and, after its orders, its close.
    const auto closesToCome =
        std::count_if(notCreated.cbegin(), notCreated.cend(),
                      [](const SessionModel& s) { return s.endDate && !s.isClosedUploaded; });
    // A count or a transfer takes its create, a step per batch of lines and
    // its close or submission.
    qsizetype lineSteps = 0;
    for (const InventorySessionModel& count : counts_) {
        const qint64 lines = co_await s_.inventoryItems->getNotUploadedItemsCount(count.id);
        const bool createToCome = !hasId(count.remoteId);
        const bool closeToCome = count.endDate && !count.isClosedUploaded;
        // The count itself is one step of counts_ already.
        lineSteps += batchesOf(lines) + int(createToCome) + int(closeToCome) - 1;
    }
    for (const StockTransferModel& transfer : transfers_) {
        const qint64 lines = co_await s_.stockTransferItems->getNotUploadedItemsCount(transfer.id);
        const bool createToCome = !hasId(transfer.remoteId);
        const bool submitToCome =
            transfer.status == QLatin1String("submitted") && !transfer.isSubmittedUploaded;
        lineSteps += batchesOf(lines) + int(createToCome) + int(submitToCome) - 1;
    }
    const qsizetype total = notCreated.size() + closesToCome + orders.size() + returns.size() +
                            notClosed.size() + purchaseInvoices_.size() + purchaseReturns_.size() +
                            salesInvoices_.size() + quotations_.size() + expenses_.size() +
                            counts_.size() + transfers_.size() + std::max<qsizetype>(lineSteps, 0);
    co_return static_cast<int>(std::min<qsizetype>(total, std::numeric_limits<int>::max()));
}

QCoro::Task<QList<SyncFailure>> UploadRun::run() {
    total_ = co_await countPending();
    if (onPending_) onPending_(total_);
    // Never listed for upload (the lists join those rows), yet still to
    // send: named here rather than left pending without a word.
    const auto sessionOrphans = co_await s_.sessions->getPendingWithoutEmployeeOrBranch();
    reportOrphans(Kind::session, sessionOrphans);
    const auto countOrphans = co_await s_.inventorySessions->getPendingWithoutEmployeeOrBranch();
    reportOrphans(Kind::inventoryCount, countOrphans);
    const auto transferOrphans = co_await s_.stockTransfers->getPendingWithoutEmployeeOrBranch();
    reportOrphans(Kind::stockTransfer, transferOrphans);
    if (total_ == 0) {
        if (onProgress_) onProgress_(1, 1);
        co_return failures_;
    }
    const QList<SessionModel> sessions =
        co_await readPending(Kind::session, s_.sessions, &SessionsLocalService::getAllPendingSync);
    try {
        for (const SessionModel& session : sessions) co_await uploadSession(session);
        for (const auto& invoice : purchaseInvoices_) co_await uploadPurchaseInvoice(invoice);
        for (const auto& invoice : purchaseReturns_) co_await uploadPurchaseReturn(invoice);
        for (const auto& invoice : salesInvoices_) co_await uploadSalesInvoice(invoice);
        for (const auto& invoice : quotations_) co_await uploadQuotation(invoice);
        for (const auto& invoice : expenses_) {
            co_await uploadExpense(invoice);
            ++expensesTried_;
        }
        for (const auto& count : counts_) co_await uploadInventoryCount(count);
        for (const auto& transfer : transfers_) co_await uploadStockTransfer(transfer);
    } catch (const CloudUnreachable&) {
        // Listed already; the rest waits for the next run.
    }
    // An expense keeps the reason it is still pending, as one refused does.
    if (unreachable_) {
        for (qsizetype i = expensesTried_; i < expenses_.size(); ++i)
            co_await s_.expenseInvoices->markFailed(expenses_[i].id, t.cloudUnreachable);
    }
    co_return failures_;
}

QCoro::Task<> UploadRun::uploadSession(SessionModel session) {
    const QString sessionId = QString::number(session.id);
    try {
        qint64 remoteId = session.remoteId.value_or(0);
        if (remoteId == 0) {
            remoteId = co_await s_.api->createSession(session);
            requireId(remoteId);
            co_await s_.sessions->setRemoteId(session.id, remoteId);
            reportProgress();
        }
        // Cleared by any order or return not sent, so that the session stays
        // open in the cloud until everything it holds is there.
        bool allSent = true;
        const QList<CashierInvoiceModel> orders =
            co_await s_.orders->getNotUploadedBySession(session.id);
        for (const CashierInvoiceModel& order : orders) {
            if (order.remoteId != 0) continue;
            std::exception_ptr error;
            try {
                const Json data = co_await s_.api->createCashierInvoice(order, remoteId);
                const qint64 id =
                    data.is_object() && data.contains("id") ? Parse::toIntOrZero(data["id"]) : 0;
                requireId(id);
                co_await s_.orders->setRemoteId(order.id, id);
                reportProgress();
            } catch (...) {
                error = std::current_exception();
            }
            if (error) {
                allSent = false;
                reportFailure(Kind::cashierOrder, order.invoiceNumber, QString::number(order.id),
                              error);
            }
        }
        const QList<CashierReturnInvoiceModel> returns =
            co_await s_.cashierReturns->getNotUploadedBySession(session.id);
        for (const CashierReturnInvoiceModel& invoice : returns) {
            if (invoice.remoteId != 0) continue;
            std::exception_ptr error;
            try {
                const qint64 id = co_await s_.api->createCashierReturnInvoice(invoice, remoteId);
                requireId(id);
                co_await s_.cashierReturns->setRemoteId(invoice.id, id);
                reportProgress();
            } catch (...) {
                error = std::current_exception();
            }
            if (error) {
                allSent = false;
                reportFailure(Kind::cashierReturn, invoice.code, QString::number(invoice.id),
                              error);
            }
        }
        if (allSent && session.endDate && !session.isClosedUploaded) {
            SessionModel closing = session;
            closing.remoteId = remoteId;
            const bool closed = co_await s_.api->closeSession(closing);
            if (closed) {
                co_await s_.sessions->markClosedUploaded(session.id);
                reportProgress();
            }
        }
    } catch (...) {
        reportFailure(Kind::session, session.code, sessionId, std::current_exception());
    }
}

QCoro::Task<> UploadRun::uploadPurchaseInvoice(PurchaseInvoiceModel invoice) {
    try {
        const qint64 id = co_await s_.api->createSupplierInvoice(invoice);
        requireId(id);
        co_await s_.purchaseInvoices->setRemoteId(invoice.id, id);
        reportProgress();
    } catch (...) {
        reportFailure(Kind::purchaseInvoice, invoice.code, QString::number(invoice.id),
                      std::current_exception());
    }
}

QCoro::Task<> UploadRun::uploadPurchaseReturn(PurchaseReturnInvoicesModel invoice) {
    try {
        if (invoice.orderRemoteId == 0) {
            // Made before its invoice had a cloud id: find that id now, and
            // only from an invoice the number names without doubt.
            const QList<PurchaseInvoiceModel> candidates =
                co_await s_.purchaseInvoices->getBySupplierInvoiceNumber(
                    invoice.originalInvoiceNumber);
            if (candidates.size() != 1) {
                throw HeldBack(candidates.isEmpty() ? "No purchase invoice of that number"
                                                    : "Several purchase invoices of that number");
            }
            // The invoice's own failure is listed already; the return follows it.
            if (candidates.front().remoteId == 0) co_return;
            invoice.orderRemoteId = candidates.front().remoteId;
            co_await s_.purchaseReturns->setOrderRemoteId(invoice.id, invoice.orderRemoteId);
        }
        const qint64 id = co_await s_.api->createSupplierCreditNote(invoice);
        requireId(id);
        co_await s_.purchaseReturns->setRemoteId(invoice.id, id);
        reportProgress();
    } catch (...) {
        reportFailure(Kind::purchaseReturn, invoice.code, QString::number(invoice.id),
                      std::current_exception());
    }
}

QCoro::Task<> UploadRun::uploadSalesInvoice(SalesInvoiceModel invoice) {
    try {
        const qint64 id = co_await s_.api->createSalesInvoice(invoice);
        requireId(id);
        co_await s_.salesInvoices->setRemoteId(invoice.id, id);
        reportProgress();
    } catch (...) {
        reportFailure(Kind::salesInvoice, invoice.invoiceNumber, QString::number(invoice.id),
                      std::current_exception());
    }
}

QCoro::Task<> UploadRun::uploadQuotation(OffersInvoiceModel invoice) {
    const qint64 localId = invoice.id.value_or(0);
    try {
        const qint64 id = co_await s_.api->createQuotation(invoice);
        requireId(id);
        co_await s_.offersInvoices->setRemoteId(localId, id);
        reportProgress();
    } catch (...) {
        reportFailure(Kind::quotation, invoice.invoiceNumber, QString::number(localId),
                      std::current_exception());
    }
}

std::optional<EmployeeModel> UploadRun::signedInEmployee() const {
    if (!s_.config) return std::nullopt;
    std::optional<qint64> id;
    try {
        id = s_.config->localInstance().userLoggedInId;
    } catch (const std::exception&) {
        return std::nullopt;  // configuration not loaded: nobody is signed in
    }
    if (!id || *id <= 0) return std::nullopt;
    EmployeeModel employee;
    employee.id = *id;
    employee.jobEmployeeId = 0;
    employee.type = QStringLiteral("cashier");
    return employee;
}

QCoro::Task<> UploadRun::uploadExpense(ExpenseInvoiceModel invoice) {
    // The row's error text is written after the guarded block: a database
    // failure there ends the run instead of passing for one document's.
    std::optional<QString> errorToStore;
    try {
        ExpenseInvoiceModel sent = invoice;
        if (!sent.employee || sent.employee->id <= 0) {
            if (auto employee = signedInEmployee()) sent.employee = *employee;
        }
        const qint64 id = co_await s_.api->createExpenseInvoice(sent);
        requireId(id);
        co_await s_.expenseInvoices->markSynced(invoice.id, id);
        reportProgress();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        bool noId = false;
        try {
            std::rethrow_exception(error);
        } catch (const NoIdAnswer&) {
            noId = true;
        } catch (...) {
        }
        errorToStore = noId ? kExpenseNotUploaded : errorText(error);
        reportFailure(Kind::expense, invoice.code, invoice.code, error);
    }
    if (errorToStore) co_await s_.expenseInvoices->markFailed(invoice.id, *errorToStore);
}

// The document's pending lines in batches (the service hands out at most 100
// at a time). A line recounted after it was sent is left unmarked; it goes
// with the next run rather than again in this one, which also bounds the loop.
template <typename Items, typename SendBatch>
QCoro::Task<> UploadRun::uploadLines(Items& items, qint64 documentId, SendBatch sendBatch) {
    QSet<qint64> sent;
    for (;;) {
        const qint64 left = co_await items.getNotUploadedItemsCount(documentId);
        if (left < 1) break;
        const auto batch = co_await items.getNotUploadedItems(documentId);
        if (batch.isEmpty()) break;
        bool again = false;
        for (const auto& item : batch) again = again || sent.contains(item.id);
        if (again) break;
        const bool accepted = co_await sendBatch(batch);
        if (!accepted) break;
        for (const auto& item : batch) sent.insert(item.id);
        co_await items.markItemsUploaded(batch);
        reportProgress();
    }
}

// A line whose quantity does not read would go as 0 and never be marked,
// so it would go again on every run: the document waits, named, instead.
void requireReadableLines(const QList<qint64>& unreadable) {
    if (unreadable.isEmpty()) return;
    QStringList ids;
    for (qint64 id : unreadable) ids << QString::number(id);
    throw HeldBack("Lines whose quantity is not a number: " +
                   ids.join(QStringLiteral(", ")).toStdString());
}

QCoro::Task<> UploadRun::uploadInventoryCount(InventorySessionModel session) {
    try {
        requireReadableLines(co_await s_.inventoryItems->getUnreadableNotUploadedItems(session.id));
        qint64 remoteId = session.remoteId.value_or(0);
        if (remoteId == 0) {
            const auto current = co_await s_.inventorySessions->getById(session.id);
            if (!current) co_return;  // deleted on the device meanwhile
            remoteId = co_await s_.api->createInventorySession(*current);
            requireId(remoteId);
            co_await s_.inventorySessions->setRemoteId(session.id, remoteId);
            reportProgress();
        }
        const auto sendItems = [this, remoteId](QList<InventorySessionItemModel> batch) {
            return s_.api->addInventorySessionItems(remoteId, std::move(batch));
        };
        co_await uploadLines(*s_.inventoryItems, session.id, sendItems);
        if (session.isClosedUploaded) co_return;
        const qint64 left = co_await s_.inventoryItems->getNotUploadedItemsCount(session.id);
        if (left > 0) co_return;
        // Read again: the count may have been closed while the run went on.
        const auto current = co_await s_.inventorySessions->getById(session.id);
        if (!current || !hasId(current->remoteId) || !current->endDate ||
            current->isClosedUploaded) {
            co_return;
        }
        const bool closed = co_await s_.api->closeInventorySession(*current);
        if (closed) {
            co_await s_.inventorySessions->markClosedUploaded(session.id);
            reportProgress();
        }
    } catch (...) {
        reportFailure(Kind::inventoryCount, codeOrId(session.code, session.id),
                      QString::number(session.id), std::current_exception());
    }
}

QCoro::Task<> UploadRun::uploadStockTransfer(StockTransferModel transfer) {
    try {
        requireReadableLines(
            co_await s_.stockTransferItems->getUnreadableNotUploadedItems(transfer.id));
        qint64 remoteId = transfer.remoteId.value_or(0);
        if (remoteId == 0) {
            const auto current = co_await s_.stockTransfers->getById(transfer.id);
            if (!current || current->isDraft()) co_return;
            remoteId = co_await s_.api->createStockTransfer(*current);
            requireId(remoteId);
            co_await s_.stockTransfers->setRemoteId(transfer.id, remoteId);
            reportProgress();
        }
        const auto sendItems = [this, remoteId](QList<StockTransferItemModel> batch) {
            return s_.api->addStockTransferItems(remoteId, std::move(batch));
        };
        co_await uploadLines(*s_.stockTransferItems, transfer.id, sendItems);
        if (transfer.isSubmittedUploaded) co_return;
        const qint64 left = co_await s_.stockTransferItems->getNotUploadedItemsCount(transfer.id);
        if (left > 0) co_return;
        const auto current = co_await s_.stockTransfers->getById(transfer.id);
        if (!current || current->status != QLatin1String("submitted") ||
            !hasId(current->remoteId) || current->isSubmittedUploaded) {
            co_return;
        }
        const bool submitted = co_await s_.api->submitStockTransfer(*current);
        if (submitted) {
            co_await s_.stockTransfers->markSubmittedUploaded(transfer.id);
            reportProgress();
        }
    } catch (...) {
        reportFailure(Kind::stockTransfer, codeOrId(transfer.code, transfer.id),
                      QString::number(transfer.id), std::current_exception());
    }
}

void logPending(const QString& operation, const QString& table, qint64 count) {
    qCInfo(logFor(QStringLiteral("SyncRepository.") + operation)).noquote()
        << QStringLiteral("Table: ") + table + QStringLiteral(", Not uploaded count: ") +
               QString::number(count);
}

// One kind's documents without a cloud id, logged as the sync screen reads them.
template <typename Service>
QCoro::Task<qint64> pendingCount(Service& service, QString operation, QString table) {
    const qint64 count = co_await service.getNotUploadedCount();
    logPending(operation, table, count);
    co_return count;
}

}  // namespace

QCoro::Task<QList<SyncFailure>> SyncRepository::uploadCasherData(const UploadGate::Guard&,
                                                                 OnUploadProgress onProgress,
                                                                 OnPending onPending) {
    UploadRun run(s_, std::move(onProgress), std::move(onPending));
    co_return co_await run.run();
}

QCoro::Task<qint64> SyncRepository::getNotUploadedPurchaseInvoicesCount() {
    return pendingCount(*s_.purchaseInvoices, QStringLiteral("getNotUploadedPurchaseInvoicesCount"),
                        QStringLiteral("purchase_invoices"));
}

QCoro::Task<qint64> SyncRepository::getNotUploadedPurchaseReturnsCount() {
    return pendingCount(*s_.purchaseReturns, QStringLiteral("getNotUploadedPurchaseReturnsCount"),
                        QStringLiteral("purchase_return_invoices"));
}

QCoro::Task<qint64> SyncRepository::getNotUploadedSalesInvoicesCount() {
    return pendingCount(*s_.salesInvoices, QStringLiteral("getNotUploadedSalesInvoicesCount"),
                        QStringLiteral("sales_invoices"));
}

QCoro::Task<qint64> SyncRepository::getNotUploadedOffersInvoicesCount() {
    return pendingCount(*s_.offersInvoices, QStringLiteral("getNotUploadedOffersInvoicesCount"),
                        QStringLiteral("offers_invoices"));
}

QCoro::Task<qint64> SyncRepository::getNotUploadedExpenseInvoicesCount() {
    return pendingCount(*s_.expenseInvoices, QStringLiteral("getNotUploadedExpenseInvoicesCount"),
                        QStringLiteral("expense_invoices"));
}

QCoro::Task<qint64> SyncRepository::getNotUploadedInventorySessionsCount() {
    return pendingCount(*s_.inventorySessions,
                        QStringLiteral("getNotUploadedInventorySessionsCount"),
                        QStringLiteral("inventory_sessions"));
}

QCoro::Task<qint64> SyncRepository::getNotUploadedStockTransfersCount() {
    return pendingCount(*s_.stockTransfers, QStringLiteral("getNotUploadedStockTransfersCount"),
                        QStringLiteral("stock_transfers"));
}
