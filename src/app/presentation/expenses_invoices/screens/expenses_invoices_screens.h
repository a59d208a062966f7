/*
 * Declares the top-level widgets for expense invoices: a searchable list of stored ones, a form
 * for a new one and a read-only display of a single one. Each shares ownership of an
 * ExpensesInvoicesCubit, so that state lives at least as long as the screen using it. The screens
 * keep pointers to their main child widgets and hand them out through getters. Some of these
 * pointers clear themselves when the widget dies and some do not, which matters to code that
 * replaces a screen's content.
 */
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/models/expense_invoice_model.h"
#include "app/presentation/invoices_common/widgets/invoice_list_screen.h"

class ExpensesInvoicesCubit;
class ExpensesDesktop;
class ExpenseLinesEditor;
class ExpensesMainInformationEdit;
class ExpensesMainInformationViewer;
class ExpensesPaymentSummary;
class ExpensesViewerMobile;
class WidgetSlot;

// The stored expense invoices, newest first, filtered as the user types.
class ExpensesInvoicesScreen : public InvoiceListScreen {
    Q_OBJECT
public:
    // The route and desktop factories call this with no arguments, so a null cubit is a normal
    // input here and not an error.
    explicit ExpensesInvoicesScreen(std::shared_ptr<ExpensesInvoicesCubit> cubit = nullptr,
                                    QWidget* parent = nullptr);
    ~ExpensesInvoicesScreen() override;
    const std::shared_ptr<ExpensesInvoicesCubit>& cubit() const { return cubit_; }
    PrimaryButton* addButton() const { return add_; }
    CustomTextFormField* searchField() const { return search_; }
    // The rows (desktop) or cards (mobile) shown.
    QList<QWidget*> entries() const { return rows(); }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // Both layouts take their results from listContent(), so a change made there reaches the
    // desktop rows and the phone cards alike.
    QWidget* desktopResults() override { return listContent(); }
    QWidget* mobileResults() override { return listContent(); }
    // The list has a search but no filter.
    void restyleFilter() override {}
    void rebuild();
    QWidget* listContent();
    void runAction(const ExpenseInvoiceModel& invoice, int action);

    std::shared_ptr<ExpensesInvoicesCubit> cubit_;
    // A QPointer turns null when its widget is destroyed, so addButton() and searchField() then
    // return null and not a dangling pointer.
    QPointer<PrimaryButton> add_;
    QPointer<CustomTextFormField> search_;
};

// A new expense invoice.
class CreationExpensesInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit CreationExpensesInvoiceScreen(std::shared_ptr<ExpensesInvoicesCubit> cubit = nullptr,
                                           QWidget* parent = nullptr);
    ~CreationExpensesInvoiceScreen() override;
    const std::shared_ptr<ExpensesInvoicesCubit>& cubit() const { return cubit_; }
    PrimaryButton* saveButton() const { return save_; }
    PrimaryButton* saveAndShareButton() const { return saveAndShare_; }
    ExpensesMainInformationEdit* mainInformation() const { return info_; }
    ExpenseLinesEditor* linesEditor() const;
    ExpensesPaymentSummary* summary() const { return summary_; }

    // Save, or Save and Share; the display follows a stored invoice.
    void save(bool share);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void refresh();

    std::shared_ptr<ExpensesInvoicesCubit> cubit_;
    QPointer<QWidget> body_;
    // Unlike body_, these plain pointers do not clear themselves. Code that deletes the widgets
    // must assign them again before a getter is used.
    ExpensesMainInformationEdit* info_ = nullptr;
    ExpensesDesktop* desktopLines_ = nullptr;
    ExpenseLinesEditor* mobileLines_ = nullptr;
    ExpensesPaymentSummary* summary_ = nullptr;
    PrimaryButton* save_ = nullptr;
    PrimaryButton* saveAndShare_ = nullptr;
    bool mobile_ = false;
};

// One stored expense invoice, read-only, as it was passed in.
class DisplayExpensesInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    // The invoice is taken by value, so a caller may pass one that lives only as long as the
    // route's arguments.
    explicit DisplayExpensesInvoiceScreen(ExpenseInvoiceModel invoice,
                                          std::shared_ptr<ExpensesInvoicesCubit> cubit = nullptr,
                                          QWidget* parent = nullptr);
    ~DisplayExpensesInvoiceScreen() override;
    const std::shared_ptr<ExpensesInvoicesCubit>& cubit() const { return cubit_; }
    PrimaryButton* printButton() const { return print_; }
    PrimaryButton* downloadButton() const { return download_; }
    PrimaryButton* shareButton() const { return share_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();

    std::shared_ptr<ExpensesInvoicesCubit> cubit_;
    // Guarded against deletion, while the button pointers below are valid only as long as their
    // widgets live.
    QPointer<QWidget> body_;
    PrimaryButton* print_ = nullptr;
    PrimaryButton* download_ = nullptr;
    PrimaryButton* share_ = nullptr;
    bool mobile_ = false;
};
