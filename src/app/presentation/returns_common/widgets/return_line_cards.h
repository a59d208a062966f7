#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/i18n/locale_settings.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/presentation/returns_common/widgets/return_widget_parts.h"
#include "app/printing/ui/invoice_print_helper.h"

class Cubit;
class QDateTime;

// The cards and rows the cashier, sales and purchase return screens show
// alike. Each feature supplies what differs (a line's name, figures and
// marks, how an earlier return is printed); where it needs its own type (an
// earlier return it hands out) it derives from these.

// One line of the document on the first return screen: its name, what
// remains returnable and the feature's mark across from it (a tax rate or a
// purchase price). Follows `controller`; `remaining` writes the remaining
// quantity the feature's way.
class ReturnableItemCard : public QFrame {
    Q_OBJECT
public:
    ReturnableItemCard(Cubit* controller, const QString& name, QWidget* mark,
                       std::function<QString()> remaining, bool mobile, QWidget* parent = nullptr);
    QLabel* remainingLabel() const { return remaining_; }
    void refresh();

private:
    std::function<QString()> remainingQuantity_;
    QLabel* remaining_ = nullptr;
};

// What a return quantity card shows of its line.
struct ReturnCardFigures {
    QString remaining;
    // With the summary: the amount before tax and the tax.
    QString subAmount;
    QString tax;
    // With an amount in the price row.
    QString amount;
    UpdateCounterParams counter;
};

// How a return quantity card is laid out.
struct ReturnCardParts {
    QString name;
    // Starts the price row; `amount` is a label inside it that the figures
    // fill, when the row shows one.
    QWidget* price = nullptr;
    QLabel* amount = nullptr;
    // Ends the price row, where the feature has one.
    QLabel* taxChip = nullptr;
    bool summary = false;
    // The counter until the first figures.
    UpdateCounterParams counter;
};

// One return line: its name, what remains returnable, its price, the counter
// of its return quantity and what that amounts to. Follows `controller`;
// `figures` gives none once the line is gone.
class ReturnQuantityCard : public QFrame {
    Q_OBJECT
public:
    using Figures = std::function<std::optional<ReturnCardFigures>()>;
    ReturnQuantityCard(Cubit* controller, QString lineKey, ReturnCardParts parts, Figures figures,
                       bool mobile, QWidget* parent = nullptr);
    const QString& lineKey() const { return key_; }
    UpdateCounter* counter() const { return counter_; }
    QLabel* remainingLabel() const { return remaining_; }
    // Null where the feature's card has no summary.
    QLabel* subAmountLabel() const { return subAmount_; }
    QLabel* taxLabel() const { return tax_; }
    // Null where the price row shows no running amount.
    QLabel* amountLabel() const { return amount_; }
    void refresh();

private:
    QString key_;
    Figures figures_;
    QLabel* remaining_ = nullptr;
    QLabel* subAmount_ = nullptr;
    QLabel* tax_ = nullptr;
    QLabel* amount_ = nullptr;
    UpdateCounter* counter_ = nullptr;
};

// Every return line of a controller, in a scrolling list: `card` makes the
// card of a line key. On the phone a column inside `mobileMargins`, else a
// flow.
class ReturnItemsList : public QScrollArea {
    Q_OBJECT
public:
    ReturnItemsList(const QStringList& lineKeys,
                    const std::function<ReturnQuantityCard*(const QString&)>& card, bool mobile,
                    QMargins mobileMargins, QWidget* parent = nullptr);
    QList<ReturnQuantityCard*> cards() const { return cards_; }

private:
    QList<ReturnQuantityCard*> cards_;
};

// The keys of the return lines of `controller`, in their order.
template <typename Controller>
QStringList returnLineKeys(const Controller& controller) {
    QStringList keys;
    for (const auto& line : controller.returnItems()) keys << controller.keyOf(line);
    return keys;
}

// The list of the return lines of `controller`, the card of a line key made
// by `card(controller, key, mobile)`.
template <typename Controller, typename MakeCard>
ReturnItemsList* returnItemsListOf(const std::shared_ptr<Controller>& controller, MakeCard card,
                                   bool mobile, QMargins mobileMargins) {
    return new ReturnItemsList(
        returnLineKeys(*controller),
        [controller, card, mobile](const QString& key) { return card(controller, key, mobile); },
        mobile, mobileMargins);
}

// One returned line of an earlier return.
struct ReturnedLineFigures {
    QString name;
    QString quantity;
    double total = 0;
};

// One earlier return: its code and date, its actions and a card per
// returned line.
class PreviousReturnCardBase : public QFrame {
    Q_OBJECT
protected:
    explicit PreviousReturnCardBase(QWidget* parent);
    // `placeActions` puts the actions into the head's row; `quantityName`
    // names the quantity labels of the lines.
    void build(const QString& code, const QDateTime& createdAt, bool mobile,
               const std::function<void(QHBoxLayout*)>& placeActions,
               const QList<ReturnedLineFigures>& lines, const QString& quantityName = {});

private:
    QVBoxLayout* column_;
};

// The earlier returns of `controller`, newest first, as cards of type Item
// in `list`; with none, `emptyText`.
template <typename Item, typename Controller>
QList<Item*> addPreviousReturnCards(QWidget* list, const std::shared_ptr<Controller>& controller,
                                    bool mobile, bool withTitle, const QString& emptyText) {
    QList<Item*> items;
    auto* column = return_parts::previousReturnsColumn(list);
    if (!return_parts::addPreviousReturnsHead(column, controller->returnHistory().isEmpty(),
                                              emptyText, withTitle))
        return items;
    for (const auto& invoice : controller->returnHistory()) {
        auto* item = new Item(controller, invoice, mobile);
        items.append(item);
        column->addWidget(item);
    }
    return items;
}

// The earlier returns of a document, newest first, as cards of type Item; with
// none, "No previous returns" (or, when the list says TellsFailure and the
// history failed to load, that it did).
template <typename Controller, typename Item, bool TellsFailure = false>
class PreviousReturnsListOf : public QWidget {
public:
    using ControllerType = Controller;

    PreviousReturnsListOf(std::shared_ptr<Controller> controller, bool mobile, bool withTitle,
                          QWidget* parent = nullptr)
        : QWidget(parent),
          items_(addPreviousReturnCards<Item>(this, controller, mobile, withTitle,
                                              emptyText(*controller))) {}
    QList<Item*> items() const { return items_; }

private:
    static QString emptyText(const Controller& c) {
        if constexpr (TellsFailure)
            if (c.historyFailed()) return t.failedToLoadReturnInvoices;
        return t.noPreviousReturns;
    }

    QList<Item*> items_;
};

// The earlier returns under the document's card on the desktop layout: the
// list with its title.
template <typename List>
class PreviousReturnsSectionOf : public List {
public:
    explicit PreviousReturnsSectionOf(std::shared_ptr<typename List::ControllerType> controller,
                                      QWidget* parent = nullptr)
        : List(std::move(controller), false, true, parent) {}
};

// Print, share and download of one earlier return, in a row of their own.
class ReturnActionsRow : public QWidget {
    Q_OBJECT
public:
    explicit ReturnActionsRow(QWidget* parent = nullptr);
    // `narrowPrintOnPhone` gives the labelled print action a fixed width on
    // the phone.
    void build(return_parts::ReturnActionTaps taps, bool mobile, bool narrowPrintOnPhone);
    QWidget* printAction() const { return print_; }
    QWidget* shareAction() const { return share_; }
    QWidget* downloadAction() const { return download_; }

private:
    QWidget* print_ = nullptr;
    QWidget* share_ = nullptr;
    QWidget* download_ = nullptr;
};

// What an earlier return of a feature shows its own way: its code, its
// returned lines and what its actions do. A feature specialises it for its
// controller in the .cpp that instantiates its PreviousReturnItemOf (see
// return_line_cards_impl.h).
template <typename Controller>
struct PreviousReturnSteps;

// One earlier return: its code, date and time, its actions in a row of their
// own, and a tile per returned line.
template <typename Controller, typename Invoice>
class PreviousReturnItemOf : public PreviousReturnCardBase {
public:
    PreviousReturnItemOf(std::shared_ptr<Controller> controller, Invoice invoice, bool mobile,
                         QWidget* parent = nullptr);
    const Invoice& invoice() const { return invoice_; }
    ReturnActionsRow* actions() const { return actions_; }

private:
    Invoice invoice_;
    ReturnActionsRow* actions_ = nullptr;
};

// Prints an earlier return on the paper the user picks; a failure is logged
// under `logName` and shown as `errorText` (the error's own text when none).
QCoro::Task<> printReturnOnPaper(QPointer<QWidget> screen, InvoicePdfBuilder builder,
                                 QString fileName, QString logName,
                                 std::optional<QString> errorText);
