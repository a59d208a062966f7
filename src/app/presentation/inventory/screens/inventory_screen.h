#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/inventory_session_model.h"
#include "app/presentation/inventory/screens/stock_document_screen.h"

class InventoryCubit;
class QScrollArea;
class QStackedWidget;
class CustomTextFormField;
class PrimaryButton;
class TextController;
class InventorySectionPanel;
class LinesCardView;
class LinesModel;
class WidgetSlot;

// The head of the counting screen: the count, its statistics and the end
// button; wide in one row or compact in one column.
class InventorySessionHeaderCard : public QFrame {
    Q_OBJECT
public:
    InventorySessionHeaderCard(const InventorySessionModel& session, int countedItems,
                               int differences, std::function<void()> onEnd, bool compact,
                               QWidget* parent = nullptr);
    PrimaryButton* endButton() const { return end_; }

private:
    PrimaryButton* end_;
};

// Counting one open count: the branch's products with the entry card and the
// counted items, side by side on the desktop layout and in two tabs on the
// mobile one.
class InventorySessionScreen : public StockDocumentForm {
    Q_OBJECT
public:
    // Shows the controller's open count.
    InventorySessionScreen(std::shared_ptr<InventoryCubit> cubit, bool mobile, QWidget* parent = nullptr);
    void refresh();

    PrimaryButton* endButton() const;
    QStackedWidget* tabs() const { return tabs_; }
    QList<QWidget*> tabButtons() const { return tabButtons_; }
    QScrollArea* productsArea() const { return products_; }
    // The counted items: one card per line, painted, never rebuilt.
    LinesCardView* countedView() const { return linesView_; }
    LinesModel* countedModel() const { return linesModel_; }

private:
    QWidget* productsList();
    QWidget* countedItemsList();
    QWidget* productsColumn();
    void buildDesktop();
    void buildMobile();

    InventorySessionModel session_;
    std::shared_ptr<InventoryCubit> cubit_;
    InventorySectionPanel* countedPanel_ = nullptr;
    QScrollArea* products_ = nullptr;
    QStackedWidget* tabs_ = nullptr;
    QList<QWidget*> tabButtons_;
};

// The inventory counts: a start panel and the stored counts while no count
// is open, the counting screen of the open count otherwise.
class InventoryScreen : public StockDocumentScreenOf<InventoryCubit, InventorySessionScreen> {
    Q_OBJECT
public:
    explicit InventoryScreen(std::shared_ptr<InventoryCubit> cubit = nullptr,
                             QWidget* parent = nullptr);
    InventorySessionScreen* sessionScreen() const { return form(); }
    // The start panel's parts, null while counting.
    QWidget* startPanel() const { return start_; }

protected:
    QString title() const override;
    void aboutToRebuild() override;
    QWidget* buildStartPanel() override;
    void refreshStartPanel() override;

private:
    QWidget* startCard();
    QWidget* sessionsList();
    // The list's page buttons; none while it has one page.
    QWidget* sessionsPagination();

    TextController* sessionSearch_;
    QPointer<QWidget> start_;
    WidgetSlot* startCard_ = nullptr;
    WidgetSlot* heading_ = nullptr;
    WidgetSlot* list_ = nullptr;
    QScrollArea* mobileArea_ = nullptr;
};
