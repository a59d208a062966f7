#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "app/core/utils/cubit.h"
#include "app/models/branch_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/models/sales_return_lines.h"
#include "app/presentation/returns_common/controller/return_cubit_base.h"

class SalesInvoiceRepository;

struct SalesReturnInitial {};
struct SalesReturnUpdated {};
struct SalesReturnHistoryLoaded {};
struct SalesReturnSuccess {};
struct SalesReturnError {};
using SalesReturnState = std::variant<SalesReturnInitial, SalesReturnUpdated,
                                      SalesReturnHistoryLoaded, SalesReturnSuccess,
                                      SalesReturnError>;

// A return of one back-office sales invoice: what is still returnable of each
// line (every earlier return of the invoice counts, whatever its session,
// branch or employee), the quantities chosen, the save into the current
// session, the ticket, and the invoice's earlier returns.
using SalesReturnCubitBase =
    ReturnCubitBase<SalesReturnState, SalesItemDto, SalesReturnInvoicesModel, double>;

class SalesReturnCubit : public SalesReturnCubitBase {
    Q_OBJECT
public:
    explicit SalesReturnCubit(std::shared_ptr<SalesInvoiceRepository> repository);

    // Builds the return lines: the remaining quantities for a full return,
    // zeros for a partial one.
    QCoro::Task<> initialize(SalesInvoiceModel invoice, bool isFullyReturn);
    // Reads the invoice's returns again and works the remaining quantities
    // out afresh from the sold ones.
    QCoro::Task<> fetchReturnInvoices();
    // Refused with a toast when outside 0 and the remaining quantity.
    void updateReturnQuantity(const QString& lineKey, double quantity);

    double totalReturnAmount() const;
    double totalTaxAmount() const;
    QList<SalesItemDto> validReturnItems() const;

    // True when the return was stored. A second call while one runs is
    // refused with a toast and gives false.
    QCoro::Task<bool> saveReturnInvoice(QString invoiceNumber);
    QCoro::Task<> printReturnInvoice(SalesReturnInvoicesModel invoice) override;

    QString keyOf(const SalesItemDto& line) const override { return lines_.keyOf(line); }
    const std::optional<BranchModel>& branch() const { return branch_; }
    const std::optional<QString>& customerName() const { return customerName_; }
    std::optional<qint64> invoiceId() const { return invoiceId_; }
    // The remaining quantity of the line, or its own quantity while nothing
    // has been worked out yet.
    double remainingOrSold(const SalesItemDto& line) const {
        return remainingOr(line, returnableQuantity(line.quantity));
    }
    // The history could not be read: nothing is returnable until it can.
    bool historyFailed() const { return historyFailed_; }

private:
    void lowerRemaining(const QList<SalesItemDto>& returned);

    std::shared_ptr<SalesInvoiceRepository> repository_;
    std::optional<SalesInvoiceModel> invoice_;
    SalesReturnLines lines_{QList<SalesItemDto>{}};
    std::optional<qint64> invoiceId_;
    std::optional<BranchModel> branch_;
    std::optional<QString> customerName_;
    bool historyFailed_ = false;
};
