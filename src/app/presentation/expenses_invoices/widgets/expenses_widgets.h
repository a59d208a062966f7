#pragma once

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/models/expense_invoice_model.h"
#include "app/core/widgets/table/lines_model.h"
#include "app/presentation/invoices_common/widgets/document_sections.h"
#include "app/presentation/invoices_common/widgets/field_lines_table.h"

class ExpensesInvoicesCubit;
class CustomDatePickerField;
class CustomDropList;
class CustomTextFormField;
class PrimaryButton;
class QLabel;
class QVBoxLayout;
class TextController;
class UpdateCounter;
class WidgetSlot;

// Texts of the expense screens, one rule each.
// "15.0" for a unit price, nothing while it is 0.
QString expenseUnitPriceText(double unitPrice);
// "5 Mar 2025 - 12:00 PM" in the interface language, ASCII digits.
QString expenseListDate(const QDateTime& date);
// "5/3/2025".
QString expenseViewerDate(const QDateTime& date);
bool isExpenseUploaded(const ExpenseInvoiceModel& invoice);
// The type's name in the interface language.
QString expenseTypeName(const ExpenseTypeModel& type);

// Each part below reads its controller again on refresh(); the screens call
// it on every state. Text fields the user types into are made once and kept,
// so a redraw never interrupts typing.

// Payee, branch, date and notes of the draft.
class ExpensesMainInformationEdit : public DocumentHeaderSection {
    Q_OBJECT
public:
    ExpensesMainInformationEdit(std::shared_ptr<ExpensesInvoicesCubit> cubit, bool mobile,
                                QWidget* parent = nullptr);
    CustomTextFormField* payeeField() const;
    CustomTextFormField* notesField() const;
    CustomDatePickerField* dateField() const { return DocumentHeaderSection::dateField(0); }

private:
    std::shared_ptr<ExpensesInvoicesCubit> cubit_;
};

class ExpensesMainInformationEditDesktop : public ExpensesMainInformationEdit {
    Q_OBJECT
public:
    explicit ExpensesMainInformationEditDesktop(std::shared_ptr<ExpensesInvoicesCubit> cubit)
        : ExpensesMainInformationEdit(std::move(cubit), false) {}
};

class ExpensesMainInformationEditMobile : public ExpensesMainInformationEdit {
    Q_OBJECT
public:
    explicit ExpensesMainInformationEditMobile(std::shared_ptr<ExpensesInvoicesCubit> cubit)
        : ExpensesMainInformationEdit(std::move(cubit), true) {}
};

// The draft's lines for the views: the row number, name, type, quantity and
// unit price (the last two committed through the controller's operations,
// shown as the desktop cells show them) and the delete column. Told line by
// line by the controller.
LinesModel* makeExpenseLinesModel(std::shared_ptr<ExpensesInvoicesCubit> cubit, QObject* parent);

// One draft line on the mobile layout: name, type, quantity counter and
// unit-price field, all kept with the line.
class ExpenseLineMobile : public QFrame {
    Q_OBJECT
public:
    ExpenseLineMobile(std::shared_ptr<ExpensesInvoicesCubit> cubit, quint64 key,
                      QWidget* parent = nullptr);
    void refresh(int index);
    CustomTextFormField* nameField() const { return name_; }
    CustomTextFormField* priceField() const { return price_; }
    CustomDropList* typeList() const { return type_; }
    UpdateCounter* counter() const { return counter_; }
    PrimaryButton* deleteButton() const { return delete_; }

private:
    int index() const;
    std::shared_ptr<ExpensesInvoicesCubit> cubit_;
    quint64 key_;
    TextController* nameController_;
    TextController* priceController_;
    CustomTextFormField* name_;
    CustomDropList* type_;
    UpdateCounter* counter_;
    CustomTextFormField* price_;
    PrimaryButton* delete_;
};

// The draft's lines: a table on the desktop (the name and type fields kept
// with their lines, keypad cells for the numbers), a list of line cards on
// the phone; both follow the controller's line notices.
class ExpenseLinesEditor : public QFrame {
    Q_OBJECT
public:
    ExpenseLinesEditor(std::shared_ptr<ExpensesInvoicesCubit> cubit, bool mobile,
                       QWidget* parent = nullptr);
    void refresh();
    PrimaryButton* addButton() const { return add_; }
    QLabel* emptyLabel() const { return empty_; }
    LinesModel* linesModel() const { return model_; }
    // The desktop table, or nothing on a phone.
    FieldLinesTable* linesTable() const { return table_; }
    // The phone cards, or nothing on the desktop.
    FieldLineCards* linesCards() const { return cards_; }

private:
    std::shared_ptr<ExpensesInvoicesCubit> cubit_;
    bool mobile_;
    PrimaryButton* add_;
    QLabel* empty_;
    LinesModel* model_;
    FieldLinesTable* table_ = nullptr;
    FieldLineCards* cards_ = nullptr;
};

// The shown invoice's stored lines for the views: name, type, quantity and
// unit price, read from `items`.
LinesModel* makeExpenseStoredLinesModel(std::function<const QList<ExpenseInvoiceItemDto>&()> items,
                                        QObject* parent);

// The editable lines of the desktop form, or the shown invoice's stored
// lines as a table.
class ExpensesDesktop : public QFrame {
    Q_OBJECT
public:
    ExpensesDesktop(std::shared_ptr<ExpensesInvoicesCubit> cubit, bool editable,
                    QWidget* parent = nullptr);
    void refresh();
    ExpenseLinesEditor* editor() const { return editor_; }
    // The stored lines' model; nothing while editing.
    LinesModel* storedLines() const { return stored_; }

private:
    std::shared_ptr<ExpensesInvoicesCubit> cubit_;
    ExpenseLinesEditor* editor_ = nullptr;
    QList<ExpenseInvoiceItemDto> items_;
    QLabel* title_ = nullptr;
    LinesModel* stored_ = nullptr;
};

class ExpensesEditMobile : public ExpenseLinesEditor {
    Q_OBJECT
public:
    explicit ExpensesEditMobile(std::shared_ptr<ExpensesInvoicesCubit> cubit)
        : ExpenseLinesEditor(std::move(cubit), true) {}
};

// The stored lines of the shown invoice as cards, on the mobile layout.
class ExpensesViewerMobile : public QFrame {
    Q_OBJECT
public:
    explicit ExpensesViewerMobile(std::shared_ptr<ExpensesInvoicesCubit> cubit,
                                  QWidget* parent = nullptr);
    void refresh();
    LinesModel* storedLines() const { return stored_; }

private:
    std::shared_ptr<ExpensesInvoicesCubit> cubit_;
    QList<ExpenseInvoiceItemDto> items_;
    LinesModel* stored_;
    LinesCardView* cards_;
};

// "Total Amount" of the shown invoice, or of the draft while none is shown
// (summary), or only of a shown invoice (details).
class ExpensesPaymentSummary : public DocumentPaymentSummary {
    Q_OBJECT
public:
    ExpensesPaymentSummary(std::shared_ptr<ExpensesInvoicesCubit> cubit, bool detailsOnly,
                           QWidget* parent = nullptr);

private:
    std::shared_ptr<ExpensesInvoicesCubit> cubit_;
};

class ExpensesPaymentSummaryDesktop : public ExpensesPaymentSummary {
    Q_OBJECT
public:
    explicit ExpensesPaymentSummaryDesktop(std::shared_ptr<ExpensesInvoicesCubit> cubit)
        : ExpensesPaymentSummary(std::move(cubit), false) {}
};
class ExpensesPaymentSummaryMobile : public ExpensesPaymentSummary {
    Q_OBJECT
public:
    explicit ExpensesPaymentSummaryMobile(std::shared_ptr<ExpensesInvoicesCubit> cubit)
        : ExpensesPaymentSummary(std::move(cubit), false) {}
};
class ExpensesPaymentDetailsDesktop : public ExpensesPaymentSummary {
    Q_OBJECT
public:
    explicit ExpensesPaymentDetailsDesktop(std::shared_ptr<ExpensesInvoicesCubit> cubit)
        : ExpensesPaymentSummary(std::move(cubit), true) {}
};

// Number, branch, payee, date and upload badge of the shown invoice.
class ExpensesMainInformationViewer : public QFrame {
    Q_OBJECT
public:
    explicit ExpensesMainInformationViewer(std::shared_ptr<ExpensesInvoicesCubit> cubit,
                                           QWidget* parent = nullptr);
    void refresh();

private:
    std::shared_ptr<ExpensesInvoicesCubit> cubit_;
    WidgetSlot* slot_;
};

class ExpensesMainInformationDesktopViewer : public ExpensesMainInformationViewer {
    Q_OBJECT
public:
    using ExpensesMainInformationViewer::ExpensesMainInformationViewer;
};
class ExpensesMainInformationMobileViewer : public ExpensesMainInformationViewer {
    Q_OBJECT
public:
    using ExpensesMainInformationViewer::ExpensesMainInformationViewer;
};
