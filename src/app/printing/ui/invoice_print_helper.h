#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "app/core/enums/enums.h"
#include "app/models/expense_invoice_model.h"
#include "app/models/sales_invoice_model.h"
#include "app/printing/pdf/pdf_formats.h"

// Builds one document's PDF for the chosen paper (true: A4).
using InvoicePdfBuilder = std::function<QCoro::Task<InvoicePdfBuildResult>(bool useA4)>;

class InvoicePrintHelper {
public:
    // Asks for the paper, builds the PDF behind a progress dialog and opens
    // the print dialog; when that fails, the preview with print and download.
    // A failed build reaches the caller after the progress dialog closed.
    static QCoro::Task<> printWithPaperSelection(QWidget* screen, InvoicePdfBuilder builder,
                                                 QString fileName);

    // What tests replace: the paper question and the wait before the print
    // dialog.
    struct Hooks {
        std::function<QCoro::Task<std::optional<InvoicePrintPaperType>>()> choosePaper;
        std::chrono::milliseconds printDelay{150};
    };
    static Hooks& hooks();

    // The open progress dialog's panel, if any.
    static QWidget* progressPanel();
};

class SalesInvoicePrintHelper {
public:
    static QCoro::Task<> printWithPaperSelection(QWidget* screen, SalesInvoiceModel invoice);
};

class ExpenseInvoicePrintHelper {
public:
    static QCoro::Task<> printWithPaperSelection(QWidget* screen, ExpenseInvoiceModel invoice);
};
