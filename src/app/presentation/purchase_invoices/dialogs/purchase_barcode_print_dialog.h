#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "app/models/purchase_invoice_model.h"
#include "app/presentation/purchase_invoices/dialogs/purchase_barcode_print_model.h"

class PrimaryButton;
class UpdateCounter;
class QVBoxLayout;

// The barcode labels of a purchase invoice: one label per unit bought.
struct PurchaseBarcodePrintDialog {
    // Shows the dialog and returns at once.
    static void show(QWidget* context, PurchaseInvoiceModel invoice);
    // The same, completing when the dialog closes.
    static QCoro::Task<> showAndWait(QWidget* context, PurchaseInvoiceModel invoice);
};

// The dialog's content: a row per invoice line with its label count, Cancel
// and Print. Counts start from the invoice quantities each time it opens.
class PurchaseBarcodePrintDialogState : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseBarcodePrintDialogState(PurchaseInvoiceModel invoice,
                                             QWidget* parent = nullptr);

    const PurchaseBarcodePrintModel& model() const { return model_; }
    bool isPrinting() const { return printing_; }
    PrimaryButton* printButton() const { return print_; }
    PrimaryButton* cancelButton() const { return cancel_; }
    // Counters by row, null for a row without a barcode.
    QList<UpdateCounter*> counters() const { return counters_; }
    QList<QWidget*> rows() const { return rows_; }

    // The print steps; a tap while one runs only warns.
    void onPrint();
    static QCoro::Task<> print(QPointer<PurchaseBarcodePrintDialogState> self);

private:
    void setPrinting(bool printing);
    QWidget* buildRow(const PurchaseItemDto& line);

    PurchaseBarcodePrintModel model_;
    bool printing_ = false;
    PrimaryButton* print_;
    PrimaryButton* cancel_;
    QList<UpdateCounter*> counters_;
    QList<QWidget*> rows_;
};
