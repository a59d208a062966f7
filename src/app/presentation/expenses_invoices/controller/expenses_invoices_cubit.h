#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/branch_model.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/expense_type_model.h"
#include "app/presentation/invoices_common/controller/branch_change.h"
#include "app/presentation/invoices_common/controller/line_notices.h"
#include "helper/num.h"

class ExpenseInvoiceRepository;
class StoredReload;
class TextController;

struct ExpensesInvoicesInitialState {};
struct ExpensesUpdatedState {};
struct ExpensesInvoicesErrorState {};
struct ExpensesInvoiceSelectedState {};
struct ExpensesInvoicesListLoading {};
struct ExpensesInvoicesListLoaded {};
struct ExpensesInvoicesListEmpty {};
struct ExpensesInvoicesListError {};
using ExpensesInvoicesState =
    std::variant<ExpensesInvoicesInitialState, ExpensesUpdatedState, ExpensesInvoicesErrorState,
                 ExpensesInvoiceSelectedState, ExpensesInvoicesListLoading,
                 ExpensesInvoicesListLoaded, ExpensesInvoicesListEmpty, ExpensesInvoicesListError>;

// Money paid out of a branch: the draft of a new expense invoice, the stored
// invoices with an in-memory text filter, and the one invoice a display
// shows. Each screen takes its own instance.
class ExpensesInvoicesCubit : public StateCubit<ExpensesInvoicesState> {
    Q_OBJECT
public:
    explicit ExpensesInvoicesCubit(std::shared_ptr<ExpenseInvoiceRepository> repository);
    ~ExpensesInvoicesCubit() override;

    // Draft.
    QCoro::Task<> initialize();
    void resetDraft();
    void addItem(const ExpenseTypeModel& type);
    void removeItem(int index);
    void updateItemName(int index, const QString& name);
    void updateItemExpenseType(int index, const ExpenseTypeModel& type);
    void updateItemQuantity(int index, qint64 quantity);
    // A quantity as typed: an expense line counts whole units, so a fraction
    // is refused with a warning rather than cut; false when refused.
    bool enterItemQuantity(int index, Num quantity);
    void updateItemUnitPrice(int index, double unitPrice);
    void updateSelectedBranch(const BranchModel& branch);
    // A branch picked by id; an id that is not one of the branches changes
    // nothing.
    BranchChange chooseBranch(qint64 id);
    void setPayee(const QString& payee);
    void setNotes(const QString& notes);
    void setExpenseDate(const QDateTime& date);
    double totalPrice() const;
    bool validateInvoiceData();
    // The stored invoice, or nothing when validation or the store failed, or
    // while an earlier save is still running.
    QCoro::Task<std::optional<ExpenseInvoiceModel>> saveInvoice();
    // Each change to the lines, told before the new state.
    LineNotices* lineNotices() { return &lineNotices_; }
    bool isSaving() const { return saving_; }

    // List.
    QCoro::Task<> initList();
    QCoro::Task<> loadInvoices();
    QList<ExpenseInvoiceModel> filteredInvoices() const;

    // Display.
    void setInvoice(const ExpenseInvoiceModel& invoice);

    void close() override;

    const QList<BranchModel>& branches() const { return branches_; }
    const QList<ExpenseTypeModel>& expenseTypes() const { return expenseTypes_; }
    const QList<ExpenseInvoiceItemDto>& items() const { return items_; }
    // One key per draft line, parallel to items(): it stays with its line
    // whatever the line's position, so the screens can keep each line's
    // fields with it. Never stored.
    const QList<quint64>& itemKeys() const { return itemKeys_; }
    const QList<ExpenseInvoiceModel>& invoices() const { return invoices_; }
    const std::optional<BranchModel>& selectedBranch() const { return selectedBranch_; }
    const std::optional<ExpenseInvoiceModel>& currentInvoice() const { return currentInvoice_; }
    const QDateTime& expenseDate() const { return expenseDate_; }
    const QString& payee() const { return payee_; }
    const QString& notes() const { return notes_; }
    TextController* searchController() const { return search_; }
    const QString& searchText() const { return searchText_; }

private:
    QList<ExpenseInvoiceModel> filterInvoices(const QList<ExpenseInvoiceModel>& list) const;
    void onSearchChanged();
    // A quiet load shows no loading state, keeps the rows when it fails and
    // leaves the list alone when it finds it unchanged.
    QCoro::Task<> load(bool quiet);
    bool validIndex(int index) const { return index >= 0 && index < items_.size(); }

    std::shared_ptr<ExpenseInvoiceRepository> repository_;
    QList<BranchModel> branches_;
    QList<ExpenseTypeModel> expenseTypes_;
    QList<ExpenseInvoiceItemDto> items_;
    QList<quint64> itemKeys_;
    QList<ExpenseInvoiceModel> invoices_;
    std::optional<BranchModel> selectedBranch_;
    std::optional<ExpenseInvoiceModel> currentInvoice_;
    QDateTime expenseDate_;
    QString payee_;
    QString notes_;
    TextController* search_;
    QString searchText_;
    quint64 nextKey_ = 1;
    bool saving_ = false;
    LineNotices lineNotices_;
    bool listening_ = false;
    StoredReload* stored_;
};
