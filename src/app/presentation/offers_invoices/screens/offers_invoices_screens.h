#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/presentation/invoices_common/widgets/document_lines.h"
#include "app/core/enums/enums.h"
#include "app/models/offers_invoice_model.h"
#include "app/presentation/invoices_common/widgets/invoice_list_screen.h"

class CustomPagination;
class HeadTable;
class OffersInvoicesCubit;
class PrimaryButton;
class QVBoxLayout;
class SearchBarMainScreenDesktop;
class CustomIcon;

// What a row, a card or the display does with one quotation.
class OffersInvoiceActions {
public:
    static void run(QWidget* context, ActionTable action, const OffersInvoiceModel& invoice);
    static QCoro::Task<> print(QPointer<QWidget> context, OffersInvoiceModel invoice);
    static QCoro::Task<> share(OffersInvoiceModel invoice);
    static QCoro::Task<> save(QPointer<QWidget> context, OffersInvoiceModel invoice);
};

// The stored quotations: a searchable paged table on the desktop, cards on
// the phone.
class OffersInvoiceScreen : public InvoiceListScreen {
    Q_OBJECT
public:
    explicit OffersInvoiceScreen(std::shared_ptr<OffersInvoicesCubit> cubit = nullptr,
                                 QWidget* parent = nullptr);
    ~OffersInvoiceScreen() override;
    const std::shared_ptr<OffersInvoicesCubit>& cubit() const { return cubit_; }
    PrimaryButton* addButton() const { return add_; }
    SearchBarMainScreenDesktop* searchBar() const { return searchBar_; }
    QWidget* floatingButton() const { return fab_; }
    QCoro::Task<> openCreationRoute();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QWidget* desktopResults() override;
    QWidget* mobileResults() override;
    // The list has a search but no filter.
    void restyleFilter() override {}
    void rebuild();
    QWidget* desktopBody();

    std::shared_ptr<OffersInvoicesCubit> cubit_;
    QPointer<PrimaryButton> add_;
    QPointer<QWidget> fab_;
};

// The main information of a stored quotation.
class OffersMainInformationViewer : public QFrame {
    Q_OBJECT
public:
    OffersMainInformationViewer(const OffersInvoiceModel& invoice, bool mobile,
                                QWidget* parent = nullptr);
};

class OffersMainInformationDesktopViewer : public OffersMainInformationViewer {
    Q_OBJECT
public:
    explicit OffersMainInformationDesktopViewer(const OffersInvoiceModel& invoice,
                                                QWidget* parent = nullptr)
        : OffersMainInformationViewer(invoice, false, parent) {}
};

class OffersMainInformationMobileViewer : public OffersMainInformationViewer {
    Q_OBJECT
public:
    explicit OffersMainInformationMobileViewer(const OffersInvoiceModel& invoice,
                                               QWidget* parent = nullptr)
        : OffersMainInformationViewer(invoice, true, parent) {}
};

// The lines of a stored quotation as product cards.
// A stored quotation's lines for the viewers: #, name, quantity, unit price,
// discount %, tax % and total over `items`, which outlives the model.
LinesModel* makeStoredOffersLinesModel(const QList<OffersItemDto>* items, QObject* parent);

// The lines of a stored quotation as a table.
class OffersInvoiceProductsViewDesktop : public QFrame {
    Q_OBJECT
public:
    explicit OffersInvoiceProductsViewDesktop(const OffersInvoiceModel& invoice,
                                              QWidget* parent = nullptr);
    LinesModel* linesModel() const { return model_; }

private:
    QList<OffersItemDto> items_;
    LinesModel* model_;
};

// The lines of a stored quotation as cards; nothing at all without lines.
class OffersInvoiceProductsViewerMobile : public QFrame {
    Q_OBJECT
public:
    explicit OffersInvoiceProductsViewerMobile(const OffersInvoiceModel& invoice,
                                               QWidget* parent = nullptr);
    LinesModel* linesModel() const { return model_; }

private:
    QList<OffersItemDto> items_;
    LinesModel* model_ = nullptr;
};

// One stored quotation, read-only, with print, download and share.
class DisplayOffersInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit DisplayOffersInvoiceScreen(OffersInvoiceModel invoice, QWidget* parent = nullptr);
    ~DisplayOffersInvoiceScreen() override;
    const std::shared_ptr<OffersInvoicesCubit>& cubit() const { return cubit_; }

private:
    QWidget* desktopBody();
    QWidget* mobileBody();
    void refresh();

    std::shared_ptr<OffersInvoicesCubit> cubit_;
    QVBoxLayout* desktop_ = nullptr;
    QVBoxLayout* mobile_ = nullptr;
    QWidget* desktopActions_ = nullptr;
};
