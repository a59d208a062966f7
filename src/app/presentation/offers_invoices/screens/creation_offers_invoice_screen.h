#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/models/client_model.h"
#include "app/models/delegate_model.h"
#include "app/models/offers_invoice_model.h"
#include "app/presentation/invoices_common/widgets/document_lines.h"
#include "app/presentation/invoices_common/widgets/document_sections.h"

class CreateOffersInvoiceCubit;
class CustomDatePickerField;
class CustomDropList;
class CustomTextFormField;
class InvoicePriceTypeSelector;
class InvoiceProductSearchField;
class OffersCard;
class PrimaryButton;
class QVBoxLayout;
class TextController;

// Number, branch, dates, customer (with "add new") and delegate of the draft.
class OffersMainInformationEdit : public DocumentHeaderSection {
    Q_OBJECT
public:
    OffersMainInformationEdit(std::shared_ptr<CreateOffersInvoiceCubit> cubit, bool mobile,
                              QWidget* parent = nullptr);
    CustomMultiSelectDropList<ClientModel>* customerField() const;
    CustomMultiSelectDropList<DelegateModel>* delegateField() const;
    CustomDatePickerField* releaseField() const { return dateField(0); }
    CustomDatePickerField* expiryField() const { return dateField(1); }

private:
    std::shared_ptr<CreateOffersInvoiceCubit> cubit_;
};

class OffersMainInformationEditDesktop : public OffersMainInformationEdit {
    Q_OBJECT
public:
    explicit OffersMainInformationEditDesktop(std::shared_ptr<CreateOffersInvoiceCubit> cubit,
                                              QWidget* parent = nullptr)
        : OffersMainInformationEdit(std::move(cubit), false, parent) {}
};

class OffersMainInformationEditMobile : public OffersMainInformationEdit {
    Q_OBJECT
public:
    explicit OffersMainInformationEditMobile(std::shared_ptr<CreateOffersInvoiceCubit> cubit,
                                             QWidget* parent = nullptr)
        : OffersMainInformationEdit(std::move(cubit), true, parent) {}
};

// The draft's lines for the views, told line by line by the controller:
// #, name, quantity, unit price, discount %, tax %, total and delete; the
// quantity, price and discount are typed on the keypad.
LinesModel* makeOffersLinesModel(const std::shared_ptr<CreateOffersInvoiceCubit>& cubit, QObject* parent);

// Price type, product search and the draft's lines: a table on the desktop,
// cards with an edit sheet on the phone.
class OffersInvoiceProductsEdit : public QFrame {
    Q_OBJECT
public:
    OffersInvoiceProductsEdit(std::shared_ptr<CreateOffersInvoiceCubit> cubit, bool mobile,
                              QWidget* parent = nullptr);
    InvoiceProductSearchField* searchField() const { return search_; }
    InvoicePriceTypeSelector* priceTypeSelector() const { return priceType_; }
    LinesModel* linesModel() const { return model_; }
    // The desktop's table, or nothing on a phone.
    DocumentLinesTable* linesTable() const { return table_; }
    // The phone's cards, or nothing on the desktop.
    DocumentLineCards* lineCards() const { return cards_; }
    // The phone's sheet for a line's quantity and discount.
    void openLineSheet(int index);
    // The sheet's fields as the user left them: empty or unparsable texts
    // keep the line's values.
    static void applySheet(CreateOffersInvoiceCubit& cubit, int index, const QString& quantity,
                           const QString& discount);

private:
    void refresh();
    QCoro::Task<> choose(ProductModel product);

    std::shared_ptr<CreateOffersInvoiceCubit> cubit_;
    bool mobile_;
    InvoicePriceTypeSelector* priceType_;
    QString shownKey_;
    InvoiceProductSearchField* search_;
    LinesModel* model_ = nullptr;
    DocumentLinesTable* table_ = nullptr;
    DocumentLineCards* cards_ = nullptr;
    QWidget* empty_ = nullptr;
};

class OffersInvoiceProductsEditDesktop : public OffersInvoiceProductsEdit {
    Q_OBJECT
public:
    explicit OffersInvoiceProductsEditDesktop(std::shared_ptr<CreateOffersInvoiceCubit> cubit,
                                              QWidget* parent = nullptr)
        : OffersInvoiceProductsEdit(std::move(cubit), false, parent) {}
};

class OffersInvoiceProductsEditMobile : public OffersInvoiceProductsEdit {
    Q_OBJECT
public:
    explicit OffersInvoiceProductsEditMobile(std::shared_ptr<CreateOffersInvoiceCubit> cubit,
                                             QWidget* parent = nullptr)
        : OffersInvoiceProductsEdit(std::move(cubit), true, parent) {}
};

// The draft totals in the layout's order.
class OffersPaymentSummary : public DocumentPaymentSummary {
    Q_OBJECT
public:
    OffersPaymentSummary(std::shared_ptr<CreateOffersInvoiceCubit> cubit, bool mobile,
                         QWidget* parent = nullptr);

private:
    std::shared_ptr<CreateOffersInvoiceCubit> cubit_;
};

class OffersPaymentSummaryDesktop : public OffersPaymentSummary {
    Q_OBJECT
public:
    explicit OffersPaymentSummaryDesktop(std::shared_ptr<CreateOffersInvoiceCubit> cubit,
                                         QWidget* parent = nullptr)
        : OffersPaymentSummary(std::move(cubit), false, parent) {}
};

class OffersPaymentSummaryMobile : public OffersPaymentSummary {
    Q_OBJECT
public:
    explicit OffersPaymentSummaryMobile(std::shared_ptr<CreateOffersInvoiceCubit> cubit,
                                        QWidget* parent = nullptr)
        : OffersPaymentSummary(std::move(cubit), true, parent) {}
};

// Payment method and notes of the draft (editable), or the payment and the
// stored totals of a quotation (view-only).
class OffersPaymentDetails : public QFrame {
    Q_OBJECT
public:
    OffersPaymentDetails(std::shared_ptr<CreateOffersInvoiceCubit> cubit, bool mobile,
                         QWidget* parent = nullptr);
    OffersPaymentDetails(const OffersInvoiceModel& invoice, bool mobile, QWidget* parent = nullptr);
    CustomDropList* methodList() const { return methods_; }
    CustomTextFormField* notesField() const { return notes_; }

private:
    void refresh();
    std::shared_ptr<CreateOffersInvoiceCubit> cubit_;
    bool mobile_;
    CustomDropList* methods_ = nullptr;
    CustomTextFormField* notes_ = nullptr;
    TextController* notesText_ = nullptr;
};

class OffersPaymentDetailsDesktop : public OffersPaymentDetails {
    Q_OBJECT
public:
    explicit OffersPaymentDetailsDesktop(std::shared_ptr<CreateOffersInvoiceCubit> cubit,
                                         QWidget* parent = nullptr)
        : OffersPaymentDetails(std::move(cubit), false, parent) {}
    explicit OffersPaymentDetailsDesktop(const OffersInvoiceModel& invoice,
                                         QWidget* parent = nullptr)
        : OffersPaymentDetails(invoice, false, parent) {}
};

class OffersPaymentDetailsMobile : public OffersPaymentDetails {
    Q_OBJECT
public:
    explicit OffersPaymentDetailsMobile(std::shared_ptr<CreateOffersInvoiceCubit> cubit,
                                        QWidget* parent = nullptr)
        : OffersPaymentDetails(std::move(cubit), true, parent) {}
    explicit OffersPaymentDetailsMobile(const OffersInvoiceModel& invoice,
                                        QWidget* parent = nullptr)
        : OffersPaymentDetails(invoice, true, parent) {}
};

// The form on which a quotation is written.
class CreationOffersInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit CreationOffersInvoiceScreen(std::shared_ptr<CreateOffersInvoiceCubit> cubit = nullptr,
                                         QWidget* parent = nullptr);
    ~CreationOffersInvoiceScreen() override;
    const std::shared_ptr<CreateOffersInvoiceCubit>& cubit() const { return cubit_; }
    PrimaryButton* desktopSave() const { return desktopSave_; }
    PrimaryButton* desktopSaveAndShare() const { return desktopShare_; }
    PrimaryButton* mobileSave() const { return mobileSave_; }
    PrimaryButton* mobileSaveAndShare() const { return mobileShare_; }

    // Save: on success the form leaves (desktop: the shell's stack pops;
    // mobile: the route pops with true). With share, the stored quotation's
    // thermal PDF is handed to the share sheet first.
    QCoro::Task<> save(bool share);

private:
    QWidget* desktopBody();
    QWidget* mobileBody();
    void refreshButtons();

    std::shared_ptr<CreateOffersInvoiceCubit> cubit_;
    PrimaryButton* desktopSave_ = nullptr;
    PrimaryButton* desktopShare_ = nullptr;
    PrimaryButton* mobileSave_ = nullptr;
    PrimaryButton* mobileShare_ = nullptr;
};
