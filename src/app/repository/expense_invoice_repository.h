#pragma once

#include <QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "app/models/branch_model.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/expense_type_model.h"

class BranchesLocalService;
class ConfigRepository;
class EmployeeLocalService;
class ExpenseInvoiceLocalService;
class ExpenseInvoiceUploader;
class ExpenseTypeLocalService;
class UploadGate;

// The expenses screen. Unlike other documents, expense invoices are pushed to
// the cloud right after each save, through the same gate as the upload run,
// so no invoice is sent by both.
class ExpenseInvoiceRepository : public std::enable_shared_from_this<ExpenseInvoiceRepository> {
public:
    ExpenseInvoiceRepository(std::shared_ptr<ExpenseInvoiceLocalService> expenseInvoices,
                             std::shared_ptr<ExpenseTypeLocalService> expenseTypes,
                             std::shared_ptr<BranchesLocalService> branches,
                             std::shared_ptr<EmployeeLocalService> employees,
                             std::shared_ptr<ExpenseInvoiceUploader> uploader,
                             std::shared_ptr<UploadGate> gate,
                             std::shared_ptr<ConfigRepository> config);

    QCoro::Task<QList<ExpenseTypeModel>> getActiveExpenseTypes();
    // Active ones only; empty with nobody signed in.
    QCoro::Task<QList<BranchModel>> getBranchesForEmployee();
    QCoro::Task<QList<ExpenseInvoiceModel>> getAllExpenseInvoices();
    // The stored invoice as it is now; nothing when it is gone.
    QCoro::Task<std::optional<ExpenseInvoiceModel>> getExpenseInvoice(qint64 id);
    // Gives the stored invoice as soon as it is committed; the push of the
    // pending invoices runs on in the background and records its outcome on
    // the rows, so a save never fails (or is retried into a duplicate)
    // because of the network.
    QCoro::Task<ExpenseInvoiceModel> saveExpenseInvoice(ExpenseInvoiceModel invoice);
    // Waits for the gate, then sends every pending invoice, oldest first.
    // Each outcome is recorded on its row; a failure to read the pending list
    // or to record an outcome reaches the caller.
    QCoro::Task<> syncPendingExpenseInvoices();

private:
    static QCoro::Task<> pushInBackground(std::shared_ptr<ExpenseInvoiceRepository> self);
    QCoro::Task<std::optional<EmployeeModel>> signedInEmployee();

    std::shared_ptr<ExpenseInvoiceLocalService> expenseInvoices_;
    std::shared_ptr<ExpenseTypeLocalService> expenseTypes_;
    std::shared_ptr<BranchesLocalService> branches_;
    std::shared_ptr<EmployeeLocalService> employees_;
    std::shared_ptr<ExpenseInvoiceUploader> uploader_;
    std::shared_ptr<UploadGate> gate_;
    std::shared_ptr<ConfigRepository> config_;
};
