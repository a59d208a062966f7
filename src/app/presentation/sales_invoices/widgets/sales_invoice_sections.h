#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/core/utils/text_controller.h"
#include "app/models/sales_invoice_model.h"
#include "app/presentation/invoices_common/widgets/document_lines.h"
#include "app/presentation/invoices_common/widgets/document_sections.h"

class CreateSalesInvoicesCubit;
class CustomDropList;
class CustomTextFormField;
class InvoicePriceTypeSelector;
class InvoiceProductSearchField;
template <typename T>
class CustomMultiSelectDropList;

// The sections of the sales invoice form and display. Edit sections are
// built once per screen and redraw their changing parts in refresh(), so a
// field being typed in is never replaced under the user.

// The header of the form: number and type, branch, customer (with "add new"
// on the desktop) and the two dates; the phone's also holds the notes.
class SalesMainInformationEditDesktop : public DocumentHeaderSection {
    Q_OBJECT
public:
    explicit SalesMainInformationEditDesktop(std::shared_ptr<CreateSalesInvoicesCubit> cubit,
                                             QWidget* parent = nullptr);
    CustomDropList* typeList() const;

private:
    std::shared_ptr<CreateSalesInvoicesCubit> cubit_;
};

class SalesMainInformationEditMobile : public DocumentHeaderSection {
    Q_OBJECT
public:
    explicit SalesMainInformationEditMobile(std::shared_ptr<CreateSalesInvoicesCubit> cubit,
                                            QWidget* parent = nullptr);

private:
    std::shared_ptr<CreateSalesInvoicesCubit> cubit_;
};

// The draft's lines for the views, told line by line by the controller:
// #, title, quantity, unit price, discount %, tax %, total and delete; the
// four numbers are typed on the keypad.
LinesModel* makeSalesLinesModel(const std::shared_ptr<CreateSalesInvoicesCubit>& cubit, QObject* parent);

// Price type, product search and the lines: a table on the desktop, cards
// with an edit sheet on the phone.
class SalesInvoiceProductsEdit : public QFrame {
    Q_OBJECT
public:
    SalesInvoiceProductsEdit(std::shared_ptr<CreateSalesInvoicesCubit> cubit, bool mobile,
                             QWidget* parent = nullptr);
    void refresh();
    InvoiceProductSearchField* searchField() const { return search_; }
    InvoicePriceTypeSelector* priceTypeSelector() const { return priceType_; }
    LinesModel* linesModel() const { return model_; }
    // The desktop's table, or nothing on a phone.
    DocumentLinesTable* linesTable() const { return table_; }
    // The phone's cards, or nothing on the desktop.
    DocumentLineCards* lineCards() const { return cards_; }
    void openEditSheet(int index);

private:
    std::shared_ptr<CreateSalesInvoicesCubit> cubit_;
    bool mobile_;
    InvoiceProductSearchField* search_;
    InvoicePriceTypeSelector* priceType_;
    LinesModel* model_ = nullptr;
    DocumentLinesTable* table_ = nullptr;
    DocumentLineCards* cards_ = nullptr;
    QWidget* empty_ = nullptr;
};

class SalesInvoiceProductsDesktop : public SalesInvoiceProductsEdit {
    Q_OBJECT
public:
    explicit SalesInvoiceProductsDesktop(std::shared_ptr<CreateSalesInvoicesCubit> cubit,
                                         QWidget* parent = nullptr)
        : SalesInvoiceProductsEdit(std::move(cubit), false, parent) {}
};

class SalesInvoiceProductsEditMobile : public SalesInvoiceProductsEdit {
    Q_OBJECT
public:
    explicit SalesInvoiceProductsEditMobile(std::shared_ptr<CreateSalesInvoicesCubit> cubit,
                                            QWidget* parent = nullptr)
        : SalesInvoiceProductsEdit(std::move(cubit), true, parent) {}
};

class SalesPaymentSummaryDesktop : public DocumentPaymentSummary {
    Q_OBJECT
public:
    explicit SalesPaymentSummaryDesktop(std::shared_ptr<CreateSalesInvoicesCubit> cubit,
                                        QWidget* parent = nullptr);

private:
    std::shared_ptr<CreateSalesInvoicesCubit> cubit_;
};

// Payment method, paid, remaining and notes: editable over the form's
// controller, or read-only over a stored invoice.
class SalesPaymentDetails : public QFrame {
    Q_OBJECT
public:
    SalesPaymentDetails(std::shared_ptr<CreateSalesInvoicesCubit> cubit, bool mobile,
                        QWidget* parent = nullptr);
    SalesPaymentDetails(const SalesInvoiceModel& invoice, bool mobile, QWidget* parent = nullptr);
    void refresh();
    CustomTextFormField* paidField() const { return paid_; }
    CustomTextFormField* remainingField() const { return remaining_; }
    // The read-only rows as label and value, in order.
    const QList<QPair<QString, QString>>& viewRows() const { return viewRows_; }

private:
    std::shared_ptr<CreateSalesInvoicesCubit> cubit_;
    CustomDropList* methods_ = nullptr;
    CustomTextFormField* paid_ = nullptr;
    CustomTextFormField* remaining_ = nullptr;
    TextController paidText_;
    TextController remainingText_;
    QList<QPair<QString, QString>> viewRows_;
};

class SalesPaymentDetailsDesktop : public SalesPaymentDetails {
    Q_OBJECT
public:
    using SalesPaymentDetails::SalesPaymentDetails;
};

class SalesPaymentDetailsMobile : public SalesPaymentDetails {
    Q_OBJECT
public:
    using SalesPaymentDetails::SalesPaymentDetails;
};

// The main information of a stored invoice, as label and value rows.
class SalesMainInformationViewer : public QFrame {
    Q_OBJECT
public:
    SalesMainInformationViewer(const SalesInvoiceModel& invoice, bool mobile,
                               QWidget* parent = nullptr);
    const QList<QPair<QString, QString>>& rows() const { return rows_; }

private:
    QList<QPair<QString, QString>> rows_;
};

class SalesMainInformationDesktopViewer : public SalesMainInformationViewer {
    Q_OBJECT
public:
    explicit SalesMainInformationDesktopViewer(const SalesInvoiceModel& invoice,
                                               QWidget* parent = nullptr)
        : SalesMainInformationViewer(invoice, false, parent) {}
};

class SalesMainInformationMobileViewer : public SalesMainInformationViewer {
    Q_OBJECT
public:
    explicit SalesMainInformationMobileViewer(const SalesInvoiceModel& invoice,
                                              QWidget* parent = nullptr)
        : SalesMainInformationViewer(invoice, true, parent) {}
};

// A stored invoice's lines for the viewers: #, title, quantity, unit price,
// discount % and total over `items`, which outlives the model.
LinesModel* makeStoredSalesLinesModel(const QList<SalesItemDto>* items, QObject* parent);

// The lines of a stored invoice as a table.
class SalesInvoiceProductsViewDesktop : public QFrame {
    Q_OBJECT
public:
    explicit SalesInvoiceProductsViewDesktop(const QList<SalesItemDto>& items,
                                             QWidget* parent = nullptr);
    LinesModel* linesModel() const { return model_; }

private:
    QList<SalesItemDto> items_;
    LinesModel* model_;
};

// The lines of a stored invoice as cards; nothing at all without lines.
class SalesInvoiceProductsViewerMobile : public QFrame {
    Q_OBJECT
public:
    explicit SalesInvoiceProductsViewerMobile(const SalesInvoiceModel& invoice,
                                              QWidget* parent = nullptr);
    LinesModel* linesModel() const { return model_; }

private:
    QList<SalesItemDto> items_;
    LinesModel* model_ = nullptr;
};

// "Product - Variable \nSKU" for a multivariate product, else "Product \nSKU".
QString salesLineTitle(const SalesItemDto& line);
