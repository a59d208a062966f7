/*
 * Builds the cards, the list and the action row of the return screens. The item and quantity cards
 * lay out their widgets once, then rewrite the text in place through the feature's callbacks
 * whenever the controller signals a change. The list asks a factory for one card per line key,
 * while the previous return card and the action row stay empty until their build is called.
 * Printing runs as a coroutine that turns exceptions into a log entry and a message.
 */
#include "app/presentation/returns_common/widgets/return_line_cards.h"

#include <QDateTime>
#include <QHBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/cubit.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "helper/logging.h"

using namespace return_parts;

// ---- ReturnableItemCard ----

ReturnableItemCard::ReturnableItemCard(Cubit* controller, const QString& name, QWidget* mark,
                                       std::function<QString()> remaining, bool mobile,
                                       QWidget* parent)
    : QFrame(parent), remainingQuantity_(std::move(remaining)) {
    styleCard(this, QStringLiteral("returnableItemCard"), AppColors::bg);
    // Only desktop cards get a fixed width; on the phone the column decides it.
    if (!mobile) setFixedWidth(kItemCardWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(startLabel(name, TextStyles::semiBold16PrimaryDark()));
    auto* row = new QHBoxLayout;
    remaining_ = remainingQuantityLabel();
    row->addWidget(remaining_);
    row->addStretch(1);
    row->addWidget(mark);
    column->addLayout(row);
    connect(controller, &Cubit::changed, this, &ReturnableItemCard::refresh);
    // The signal covers later changes only, so the first text is written here.
    refresh();
}

void ReturnableItemCard::refresh() {
    remaining_->setText(remainingText(remainingQuantity_()));
}

// ---- ReturnQuantityCard ----

ReturnQuantityCard::ReturnQuantityCard(Cubit* controller, QString lineKey, ReturnCardParts parts,
                                       Figures figures, bool mobile, QWidget* parent)
    : QFrame(parent), key_(std::move(lineKey)), figures_(std::move(figures)) {
    styleCard(this, QStringLiteral("returnQuantityCard"), AppColors::white);
    if (!mobile) setFixedWidth(kItemCardWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(startLabel(parts.name, TextStyles::semiBold16PrimaryDark()));
    remaining_ = remainingQuantityLabel();
    alignToStart(remaining_);
    column->addWidget(remaining_);
    auto* priceRow = new QHBoxLayout;
    // This label already lives inside parts.price, so only price is added to the row; the pointer
    // is kept for refresh to write to.
    amount_ = parts.amount;
    priceRow->addWidget(parts.price);
    priceRow->addStretch(1);
    if (parts.taxChip) priceRow->addWidget(parts.taxChip);
    column->addLayout(priceRow);

    auto* counterRow = new QHBoxLayout;
    counterRow->addWidget(styledLabel(t.returnQuantity, TextStyles::medium14MainText()));
    counterRow->addStretch(1);
    counter_ = new UpdateCounter(std::move(parts.counter));
    counter_->setObjectName(QStringLiteral("returnCounter"));
    counterRow->addWidget(counter_);
    column->addLayout(counterRow);

    // Without a summary subAmount_ and tax_ stay null, which is why refresh tests them before
    // writing.
    if (parts.summary) column->addWidget(returnSummary(&subAmount_, &tax_));
    connect(controller, &Cubit::changed, this, &ReturnQuantityCard::refresh);
    refresh();
}

// Asks for the figures once per change and spreads them over the labels. When the line is gone
// there are none, and the card keeps its last text rather than reading a missing line.
void ReturnQuantityCard::refresh() {
    std::optional<ReturnCardFigures> f = figures_();
    if (!f) return;
    remaining_->setText(remainingText(f->remaining));
    if (subAmount_) subAmount_->setText(f->subAmount);
    if (tax_) tax_->setText(f->tax);
    if (amount_) amount_->setText(f->amount);
    // The existing counter takes the new parameters instead of being replaced, so a tap that led
    // to this change keeps the widget it came from.
    counter_->setParams(std::move(f->counter));
}

// ---- ReturnItemsList ----

ReturnItemsList::ReturnItemsList(const QStringList& lineKeys,
                                 const std::function<ReturnQuantityCard*(const QString&)>& card,
                                 bool mobile, QMargins mobileMargins, QWidget* parent)
    : QScrollArea(parent) {
    // Only the left and top margins are read, and each serves both of its sides: left 16 and top 8
    // also give 16 on the right and 8 at the bottom.
    QLayout* layout = startItemsList(this, mobile, mobileMargins.left(), mobileMargins.top());
    for (const QString& key : lineKeys) {
        ReturnQuantityCard* made = card(key);
        cards_.append(made);
        layout->addWidget(made);
    }
    // Has to follow the loop, since on the phone it adds the stretch that must end up below the
    // last card.
    finishItemsList(this, layout);
}

// ---- PreviousReturnCardBase ----

PreviousReturnCardBase::PreviousReturnCardBase(QWidget* parent) : QFrame(parent) {
    styleCard(this, QStringLiteral("previousReturnItem"), AppColors::white);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 12, 16, 12);
    column_->setSpacing(12);
}

// Adds the head first and the returned lines under it. placeActions is called before this returns,
// so it may capture the caller's locals by reference.
void PreviousReturnCardBase::build(const QString& code, const QDateTime& createdAt, bool mobile,
                                   const std::function<void(QHBoxLayout*)>& placeActions,
                                   const QList<ReturnedLineFigures>& lines,
                                   const QString& quantityName) {
    addPreviousReturnHead(column_, code, createdAt, mobile, placeActions);
    auto* box = new QWidget;
    QLayout* flow = returnedLines(box, mobile);
    for (const ReturnedLineFigures& line : lines)
        flow->addWidget(
            returnedLineCard(line.name, line.quantity, line.total, mobile, quantityName));
    column_->addWidget(box);
}

// ---- ReturnActionsRow ----

ReturnActionsRow::ReturnActionsRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("returnActions"));
}

// Call it once per row, because a widget accepts only one layout.
void ReturnActionsRow::build(ReturnActionTaps taps, bool mobile, bool narrowPrintOnPhone) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The last argument keeps the label on print even on the phone, where share and download
    // become icons.
    const ReturnActionWidgets actions = returnActions(std::move(taps), mobile, true);
    print_ = actions.print;
    share_ = actions.share;
    download_ = actions.download;
    if (mobile && narrowPrintOnPhone) {
        // Only share and download shrink to their icons on the phone.
        if (auto* b = qobject_cast<SecondaryButton*>(print_)) b->setFixedWidth(100);
    }
    for (QWidget* w : {print_, share_, download_}) row->addWidget(w);
}

// The parameters are taken by value because the coroutine may outlive the caller's variables while
// it waits for the printing.
QCoro::Task<> printReturnOnPaper(QPointer<QWidget> screen, InvoicePdfBuilder builder,
                                 QString fileName, QString logName,
                                 std::optional<QString> errorText) {
    try {
        auto printing =
            InvoicePrintHelper::printWithPaperSelection(screen, std::move(builder), fileName);
        co_await std::move(printing);
    } catch (const std::exception& e) {
        // The log keeps the exception's text even when errorText replaces it for the user.
        qCWarning(logFor(logName)).noquote()
            << QStringLiteral("Error printing return invoice: ") + e.what();
        setErrorMassage(errorText ? *errorText : QString::fromUtf8(e.what()));
    }
}
