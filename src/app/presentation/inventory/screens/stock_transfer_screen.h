#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/core/widgets/table/lines_model.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/models/stock_transfer_model.h"
#include "app/presentation/inventory/screens/stock_document_screen.h"

class StockTransferCubit;
class CustomDropList;
class CustomTextFormField;
class PrimaryButton;
class QLabel;
class QScrollArea;
class WidgetSlot;

// The start panel of a transfer: both branches, the notes and the start
// button. It lives as long as the panel, so typing in its notes is never
// interrupted by a redraw.
class StartTransferCard : public QFrame {
    Q_OBJECT
public:
    StartTransferCard(std::shared_ptr<StockTransferCubit> cubit, bool mobile,
                      QWidget* parent = nullptr);
    void refresh(bool busy);
    CustomDropList* fromList() const { return from_; }
    CustomDropList* toList() const { return to_; }
    CustomTextFormField* notesField() const { return notes_; }
    PrimaryButton* startButton() const { return start_; }

private:
    std::shared_ptr<StockTransferCubit> cubit_;
    CustomDropList* from_;
    CustomDropList* to_;
    CustomTextFormField* notes_;
    PrimaryButton* start_;
};

// The items of a transfer as lines: name and quantity, read from `items` at
// paint time.
LinesModel* makeTransferItemsModel(std::function<const QList<StockTransferItemModel>&()> items,
                                   QObject* parent);

// The draft's items as cards, each with its delete icon; only the visible
// cards are painted.
class TransferItemsView : public LinesCardView {
    Q_OBJECT
public:
    explicit TransferItemsView(LinesModel* model, QWidget* parent = nullptr);
    // Where a line's delete icon sits in the view.
    QRect removeRect(int row) const;

signals:
    void removeRequested(int row);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
};

// Filling one draft: its head with the submit button, the source branch's
// products with the entry card, and the draft's items.
class TransferFormBody : public StockDocumentForm {
    Q_OBJECT
public:
    TransferFormBody(std::shared_ptr<StockTransferCubit> cubit, bool mobile,
                     QWidget* parent = nullptr);
    void refresh();
    PrimaryButton* submitButton() const;
    TransferItemsView* itemsView() const { return static_cast<TransferItemsView*>(linesView_); }
    LinesModel* itemsModel() const { return linesModel_; }

private:
    QWidget* headerCard();
    QWidget* itemsCard();
    void refreshItems();
    QWidget* tiles();
    std::shared_ptr<StockTransferCubit> cubit_;
    WidgetSlot* tiles_ = nullptr;
    WidgetSlot* items_ = nullptr;
    QScrollArea* tilesArea_ = nullptr;
    QLabel* itemsTitle_ = nullptr;
};

// The stock transfers: the start panel and the stored transfers ten a page
// while no draft is open, the draft's form otherwise.
class StockTransferScreen : public StockDocumentScreenOf<StockTransferCubit, TransferFormBody> {
    Q_OBJECT
public:
    explicit StockTransferScreen(std::shared_ptr<StockTransferCubit> cubit = nullptr,
                                 QWidget* parent = nullptr);
    StartTransferCard* startCard() const { return startCard_; }
    QScrollArea* pageArea() const { return page_; }
    // The table head that stays at the top while the rows scroll.
    HeadTable* pinnedHead() const { return pinned_; }
    HeadTable* tableHead() const { return head_; }
    CustomPagination* pagination() const { return pagination_; }
    CustomTextFormField* searchField() const { return search_; }

protected:
    QString title() const override;
    void aboutToRebuild() override;
    QWidget* buildStartPanel() override;
    void refreshStartPanel() override;
    void resized() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* transfersList();
    void placePinnedHead();
    void showTransfer(const StockTransferModel& transfer);

    QPointer<StartTransferCard> startCard_;
    QScrollArea* page_ = nullptr;
    WidgetSlot* heading_ = nullptr;
    WidgetSlot* list_ = nullptr;
    CustomTextFormField* search_ = nullptr;
    QPointer<HeadTable> head_;
    QPointer<HeadTable> pinned_;
    QPointer<CustomPagination> pagination_;
};

// One stored transfer, read-only, with its items.
class DisplayStockTransferScreen : public QWidget {
    Q_OBJECT
public:
    explicit DisplayStockTransferScreen(StockTransferModel transfer, QWidget* parent = nullptr);
    bool isLoading() const { return loading_; }
    const QList<StockTransferItemModel>& items() const { return items_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    QWidget* infoCard();
    // The items in a view of kind `View` (a table, cards) as tall as its
    // lines, for the page scrolls as a whole.
    template <typename View>
    QWidget* itemsIn(const QString& name);

    StockTransferModel transfer_;
    QList<StockTransferItemModel> items_;
    bool loading_ = true;
    bool mobile_ = false;
    QPointer<QWidget> body_;
};
