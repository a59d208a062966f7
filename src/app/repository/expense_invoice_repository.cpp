/*
 * Stores expense invoices locally and sends the unsent ones to the cloud. A save commits the
 * invoice first and then starts a detached push, which takes the upload gate, reads the pending
 * rows and records an outcome on each row it tries. The form's branches and employee are looked up
 * by the signed-in id from the configuration. The repository must be owned by a shared_ptr, since
 * a save calls shared_from_this.
 */
#include "app/repository/expense_invoice_repository.h"

#include "app/repository/config_repository.h"
#include "app/repository/repository_support.h"
#include "app/services/api/expense_invoice_uploader.h"
#include "app/services/local/branches_local_service.h"
#include "app/services/local/employee_local_service.h"
#include "app/services/local/expense_invoice_local_service.h"
#include "app/services/local/expense_type_local_service.h"
#include "app/services/sync/upload_gate.h"
#include "helper/async.h"
#include "helper/logging.h"
#include "helper/parse.h"

namespace {
const QString kPushSource = QStringLiteral("ExpenseInvoiceRepository.syncPendingExpenseInvoices");
// Recorded on the row when the uploader gives back 0, which counts as a failed upload although
// nothing was thrown.
const QString kNoRemoteId = QStringLiteral("Failed to upload expense invoice");
}  // namespace

ExpenseInvoiceRepository::ExpenseInvoiceRepository(
    std::shared_ptr<ExpenseInvoiceLocalService> expenseInvoices,
    std::shared_ptr<ExpenseTypeLocalService> expenseTypes,
    std::shared_ptr<BranchesLocalService> branches, std::shared_ptr<EmployeeLocalService> employees,
    std::shared_ptr<ExpenseInvoiceUploader> uploader, std::shared_ptr<UploadGate> gate,
    std::shared_ptr<ConfigRepository> config)
    : expenseInvoices_(std::move(expenseInvoices)),
      expenseTypes_(std::move(expenseTypes)),
      branches_(std::move(branches)),
      employees_(std::move(employees)),
      uploader_(std::move(uploader)),
      gate_(std::move(gate)),
      config_(std::move(config)) {}

QCoro::Task<QList<ExpenseTypeModel>> ExpenseInvoiceRepository::getActiveExpenseTypes() {
    return expenseTypes_->getActiveExpenseTypes();
}

QCoro::Task<QList<BranchModel>> ExpenseInvoiceRepository::getBranchesForEmployee() {
    return repo::employeeBranches(branches_, repo::signedInId(*config_), true);
}

QCoro::Task<QList<ExpenseInvoiceModel>> ExpenseInvoiceRepository::getAllExpenseInvoices() {
    return expenseInvoices_->getAllExpenseInvoices();
}

QCoro::Task<std::optional<ExpenseInvoiceModel>> ExpenseInvoiceRepository::getExpenseInvoice(qint64 id) {
    return expenseInvoices_->getById(id);
}

QCoro::Task<std::optional<EmployeeModel>> ExpenseInvoiceRepository::signedInEmployee() {
    const std::optional<qint64> id = repo::signedInId(*config_);
    if (!id) co_return std::nullopt;
    co_return co_await employees_->getById(*id);
}

QCoro::Task<ExpenseInvoiceModel> ExpenseInvoiceRepository::saveExpenseInvoice(
    ExpenseInvoiceModel invoice) {
    const std::optional<EmployeeModel> employee = co_await signedInEmployee();
    // The configuration holds the device id as text and the invoice takes a number, so "12"
    // becomes 12; a missing id goes in as a null and becomes 0.
    const std::optional<QString> deviceText = config_->localInstance().deviceId;
    const qint64 deviceId =
        Parse::toIntOrZero(deviceText ? Json(deviceText->toStdString()) : Json());

    // These replace whatever id, device id and total the caller set. An employee already on the
    // invoice is kept; the signed-in one only fills a gap.
    ExpenseInvoiceModel::Changes changes;
    changes.id = 0;
    changes.deviceId = deviceId;
    changes.totalPrice = invoice.calculatedTotalPrice();
    if (!invoice.employee && employee) changes.employee = *employee;
    ExpenseInvoiceModel stored =
        co_await expenseInvoices_->addExpenseInvoice(invoice.copyWith(changes));

    // Reached only once the invoice is stored, so a failed save throws and starts no push.
    detach(pushInBackground(shared_from_this()), kPushSource);
    co_return stored;
}

// Static, with the owner passed by value: the pointer sits in the coroutine frame and keeps the
// repository alive until the push ends, even when the screen has let go of it.
QCoro::Task<> ExpenseInvoiceRepository::pushInBackground(
    std::shared_ptr<ExpenseInvoiceRepository> self) {
    try {
        co_await self->syncPendingExpenseInvoices();
    } catch (...) {
        // No caller awaits this task, so a failure that ends the whole run is logged here.
        repo::logFailure(kPushSource, QStringLiteral("Failed to push expense invoices: "),
                         std::current_exception());
    }
}

QCoro::Task<> ExpenseInvoiceRepository::syncPendingExpenseInvoices() {
    // The pending list is read only once the gate is held: an invoice the
    // upload run has just sent is no longer pending then.
    UploadGate::Guard guard = co_await gate_->enter();
    const QList<ExpenseInvoiceModel> pending = co_await expenseInvoices_->getAllNotUploaded();
    const std::optional<EmployeeModel> employee = co_await signedInEmployee();

    for (const ExpenseInvoiceModel& invoice : pending) {
        ExpenseInvoiceModel toSend = invoice;
        // Only the copy gets the employee signed in now; the stored row is not changed by this.
        if (!toSend.employee && employee) toSend.employee = employee;
        // C++ allows no co_await inside a catch handler, so the exception is carried out of it and
        // the row is marked afterwards.
        std::exception_ptr failure;
        try {
            const qint64 remoteId = co_await uploader_->createExpenseInvoice(toSend);
            if (remoteId != 0)
                co_await expenseInvoices_->markSynced(invoice.id, remoteId);
            else
                co_await expenseInvoices_->markFailed(invoice.id, kNoRemoteId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) continue;
        repo::logFailure(kPushSource,
                         QStringLiteral("Failed to upload expense invoice ") + invoice.code +
                             QStringLiteral(": "),
                         failure);
        // Outside the try: when this throws, the loop ends and the invoices after it are not tried
        // in this run.
        co_await expenseInvoices_->markFailed(invoice.id, repo::failureText(failure));
    }
}
