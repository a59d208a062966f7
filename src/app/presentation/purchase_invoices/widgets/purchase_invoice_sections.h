#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/core/widgets/table/lines_model.h"
#include "app/models/purchase_invoice_model.h"
#include "app/models/supplier_model.h"
#include "app/presentation/invoices_common/widgets/document_sections.h"
#include "app/presentation/invoices_common/widgets/field_lines_table.h"

class CustomDatePickerField;
class CustomDropList;
class CustomTextFormField;
class InvoiceProductSearchField;
class PurchaseInvoicesCubit;
class QLabel;
class QMouseEvent;

// ---- the form's sections: each redraws its values on every state ----------

// Supplier, branch, supplier number, creation date and notes.
class PurchaseMainInformationEdit : public DocumentHeaderSection {
    Q_OBJECT
public:
    PurchaseMainInformationEdit(std::shared_ptr<PurchaseInvoicesCubit> cubit, bool mobile,
                                QWidget* parent = nullptr);
    CustomMultiSelectDropList<SupplierModel>* supplierField() const;
    CustomTextFormField* notesField() const;
    CustomDatePickerField* creationDateField() const { return dateField(0); }

private:
    std::shared_ptr<PurchaseInvoicesCubit> cubit_;
};

class PurchaseMainInformationEditDesktop : public PurchaseMainInformationEdit {
public:
    explicit PurchaseMainInformationEditDesktop(std::shared_ptr<PurchaseInvoicesCubit> cubit,
                                                QWidget* parent = nullptr)
        : PurchaseMainInformationEdit(std::move(cubit), false, parent) {}
};

class MainInformationEditMobileSection : public PurchaseMainInformationEdit {
public:
    explicit MainInformationEditMobileSection(std::shared_ptr<PurchaseInvoicesCubit> cubit,
                                              QWidget* parent = nullptr)
        : PurchaseMainInformationEdit(std::move(cubit), true, parent) {}
};

// The draft's lines for the views: the row number, name, quantity, purchase
// price and minimum sale price (each shown as the desktop cell shows it; the
// plain value under `kPlainRole`; committed through the controller's line
// operations) and the delete column. Told line by line by the controller.
LinesModel* makePurchaseLinesModel(std::shared_ptr<PurchaseInvoicesCubit> cubit, QObject* parent);
inline constexpr int kPurchaseLinePlainRole = Qt::UserRole;

// The parts of a phone line card a tap acts on.
enum class PurchaseCardPart { edit, remove };

// The draft's lines as cards on a phone: the name with the edit and delete
// icons, then the quantity and the two prices. Only the visible cards are
// painted; a change repaints its card alone.
class PurchaseLinesCards : public LineActionsCards {
    Q_OBJECT
public:
    explicit PurchaseLinesCards(LinesModel* model, QWidget* parent = nullptr);
    // Where a part of a line's card sits in the viewport.
    QRect partRect(int row, PurchaseCardPart part) const;

protected:
    QRect actionRect(int row, DocumentLinePart part) const override;
};

// The product search and the draft's lines: a table with keypad cells on the
// desktop, cards with an edit sheet on the phone.
class PurchaseInvoiceProductsEdit : public QWidget {
    Q_OBJECT
public:
    PurchaseInvoiceProductsEdit(std::shared_ptr<PurchaseInvoicesCubit> cubit, bool mobile,
                                QWidget* parent = nullptr);
    InvoiceProductSearchField* searchField() const { return search_; }
    LinesModel* linesModel() const { return model_; }
    // The desktop table, or nothing on a phone.
    FieldLinesTable* linesTable() const { return table_; }
    // The phone cards, or nothing on the desktop.
    PurchaseLinesCards* linesCards() const { return cards_; }
    // The phone's "no products" text while the draft has no line.
    QWidget* emptyText() const;

private:
    void refresh();
    std::shared_ptr<PurchaseInvoicesCubit> cubit_;
    bool mobile_;
    InvoiceProductSearchField* search_;
    LinesModel* model_;
    FieldLinesTable* table_ = nullptr;
    PurchaseLinesCards* cards_ = nullptr;
    QWidget* empty_ = nullptr;
};

class PurchaseInvoiceProductsEditDesktop : public PurchaseInvoiceProductsEdit {
public:
    explicit PurchaseInvoiceProductsEditDesktop(std::shared_ptr<PurchaseInvoicesCubit> cubit,
                                                QWidget* parent = nullptr)
        : PurchaseInvoiceProductsEdit(std::move(cubit), false, parent) {}
};

class PurchaseInvoiceProductsEditMobileSection : public PurchaseInvoiceProductsEdit {
public:
    explicit PurchaseInvoiceProductsEditMobileSection(std::shared_ptr<PurchaseInvoicesCubit> cubit,
                                                      QWidget* parent = nullptr)
        : PurchaseInvoiceProductsEdit(std::move(cubit), true, parent) {}
};

// The edit sheet of one mobile line: three whole-number fields; an empty or
// unreadable field keeps the line's value.
class PurchaseLineEditSheet : public QWidget {
    Q_OBJECT
public:
    PurchaseLineEditSheet(std::shared_ptr<PurchaseInvoicesCubit> cubit, qsizetype index,
                          QWidget* parent = nullptr);
    CustomTextFormField* quantityField() const { return quantity_; }
    CustomTextFormField* purchasePriceField() const { return purchase_; }
    CustomTextFormField* minSalePriceField() const { return minSale_; }
    void save();

private:
    std::shared_ptr<PurchaseInvoicesCubit> cubit_;
    qsizetype index_;
    CustomTextFormField* quantity_;
    CustomTextFormField* purchase_;
    CustomTextFormField* minSale_;
};

// Paid amount (keypad), amount due and the two dates of the draft.
class PurchasePaymentDetailsEdit : public QWidget {
    Q_OBJECT
public:
    PurchasePaymentDetailsEdit(std::shared_ptr<PurchaseInvoicesCubit> cubit, bool mobile,
                               QWidget* parent = nullptr);
    CustomTextFormField* paidField() const { return paid_; }
    CustomTextFormField* dueField() const { return due_; }
    CustomDatePickerField* dueDateField() const { return dueDate_; }
    CustomDatePickerField* deliveryDateField() const { return delivery_; }
    // What a keypad answer does on this layout.
    void submitPaid(Num value);

private:
    void refresh();
    std::shared_ptr<PurchaseInvoicesCubit> cubit_;
    bool mobile_;
    CustomTextFormField* paid_;
    CustomTextFormField* due_;
    CustomDatePickerField* dueDate_;
    CustomDatePickerField* delivery_;
};

class PurchasePaymentDetailsEditMobileSection : public PurchasePaymentDetailsEdit {
public:
    explicit PurchasePaymentDetailsEditMobileSection(std::shared_ptr<PurchaseInvoicesCubit> cubit,
                                                     QWidget* parent = nullptr)
        : PurchasePaymentDetailsEdit(std::move(cubit), true, parent) {}
};

// The payment details of the desktop: the draft's fields in edit mode, a
// stored invoice's values in view mode.
class PurchasePaymentDetailsDesktop : public QWidget {
    Q_OBJECT
public:
    explicit PurchasePaymentDetailsDesktop(std::shared_ptr<PurchaseInvoicesCubit> cubit,
                                           QWidget* parent = nullptr);
    explicit PurchasePaymentDetailsDesktop(const PaymentDetailsModel& details,
                                           QWidget* parent = nullptr);
    PurchasePaymentDetailsEdit* editor() const { return editor_; }

private:
    PurchasePaymentDetailsEdit* editor_ = nullptr;
};

// ---- the display's sections ------------------------------------------------

// Label-and-value rows of a stored invoice; values are named for tests.
class MainInformationViewer : public QWidget {
    Q_OBJECT
public:
    MainInformationViewer(const PurchaseInvoiceModel& invoice, bool mobile,
                          QWidget* parent = nullptr);
};

class MainInformationViewerDesktop : public MainInformationViewer {
public:
    explicit MainInformationViewerDesktop(const PurchaseInvoiceModel& invoice,
                                          QWidget* parent = nullptr)
        : MainInformationViewer(invoice, false, parent) {}
};

class MainInformationViewerMobileSection : public MainInformationViewer {
public:
    explicit MainInformationViewerMobileSection(const PurchaseInvoiceModel& invoice,
                                                QWidget* parent = nullptr)
        : MainInformationViewer(invoice, true, parent) {}
};

// A stored invoice's lines for the views: name, quantity, purchase price and
// minimum sale price, read from `items`.
LinesModel* makePurchaseStoredLinesModel(std::function<const QList<PurchaseItemDto>&()> items,
                                         QObject* parent);

// The stored lines under a title counting them: a table on the desktop, cards
// on the phone.
class PurchaseInvoiceProductsView : public QWidget {
    Q_OBJECT
public:
    PurchaseInvoiceProductsView(const QList<PurchaseItemDto>& items, bool mobile,
                                QWidget* parent = nullptr);
    QLabel* title() const { return title_; }
    LinesModel* linesModel() const { return model_; }
    static QString titleText(qsizetype count, bool mobile);

private:
    QList<PurchaseItemDto> items_;
    QLabel* title_;
    LinesModel* model_;
};

class PurchaseInvoiceProductsViewDesktop : public PurchaseInvoiceProductsView {
public:
    explicit PurchaseInvoiceProductsViewDesktop(const QList<PurchaseItemDto>& items,
                                                QWidget* parent = nullptr)
        : PurchaseInvoiceProductsView(items, false, parent) {}
};

class PurchaseInvoiceProductsViewerMobileSection : public PurchaseInvoiceProductsView {
public:
    explicit PurchaseInvoiceProductsViewerMobileSection(const QList<PurchaseItemDto>& items,
                                                        QWidget* parent = nullptr)
        : PurchaseInvoiceProductsView(items, true, parent) {}
};

// The stored amounts and dates; a missing date reads "-".
class PurchasePaymentDetailsViewer : public QWidget {
    Q_OBJECT
public:
    PurchasePaymentDetailsViewer(const PaymentDetailsModel& details, bool mobile,
                                 QWidget* parent = nullptr);
};

class PurchasePaymentDetailsViewerMobileSection : public PurchasePaymentDetailsViewer {
public:
    explicit PurchasePaymentDetailsViewerMobileSection(const PaymentDetailsModel& details,
                                                       QWidget* parent = nullptr)
        : PurchasePaymentDetailsViewer(details, true, parent) {}
};
