/*
 * Draws the kitchen's orders as fixed-size cards in a row that scrolls sideways, with a spinner
 * while they load and a text when there are none. KitchenBody drops its content on each redraw()
 * and builds it anew from the cubit's state, so a card never has to be updated. A tap on a card's
 * button asks the cubit for the next status, and the card changes only when the reloaded orders
 * bring another redraw.
 */
#include "app/presentation/kitchen/widgets/kitchen_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/kitchen/controller/kitchen_cubit.h"
#include "helper/async.h"
#include "i18n/translations.h"

namespace {

QColor statusColor(TableOrderStatus status) {
    if (status == TableOrderStatus::preparing) return AppColors::warning;
    if (status == TableOrderStatus::ready) return AppColors::success;
    // Every other status, sentToKitchen among them, shares this colour.
    return AppColors::link;
}

}  // namespace

// A card is a snapshot: it keeps its own copy of the order and picks its button once. An order
// sent to the kitchen gets the start button with onStartPreparing, one being prepared gets the
// ready button with onReady, and any other status gets no button, which leaves its height to the
// lines.
KitchenOrderCard::KitchenOrderCard(TableOrderModel order, std::function<void()> onStartPreparing,
                                   std::function<void()> onReady, QWidget* parent)
    : QFrame(parent), order_(std::move(order)) {
    setObjectName(QStringLiteral("kitchenOrderCard"));
    setFixedSize(kSize);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto* header = new QHBoxLayout;
    title_ = styledLabel(QStringLiteral("#") + QString::number(order_.id),
                        TextStyles::bold20PrimaryDark());
    title_->setObjectName(QStringLiteral("kitchenOrderTitle"));
    header->addWidget(title_);
    header->addStretch(1);
    const QColor color = statusColor(order_.status);
    status_ = styledLabel(order_.status.label(), TextStyles::medium14().withColor(color));
    status_->setObjectName(QStringLiteral("kitchenOrderStatus"));
    status_->setContentsMargins(10, 4, 10, 4);
    // The fill is a copy at a tenth of the opacity, because the text on it keeps the full colour.
    QColor fill = color;
    fill.setAlphaF(0.1);
    // The label's own rule carries its colour too, or the sheet would drop it.
    status_->setStyleSheet(
        QStringLiteral("QLabel#kitchenOrderStatus{background:%1;border-radius:12px;color:%2;}")
            .arg(cssColor(fill), cssColor(color)));
    header->addWidget(status_);
    col->addLayout(header);

    auto* lines = new QWidget;
    auto* linesCol = new QVBoxLayout(lines);
    linesCol->setContentsMargins(0, 0, 0, 0);
    linesCol->setSpacing(8);
    for (const CashierCartItem& item : order_.items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* name = styledLabel(item.name(), TextStyles::medium14MainText());
        name->setObjectName(QStringLiteral("kitchenLineName"));
        name->setWordWrap(true);
        row->addWidget(name, 1);
        auto* quantity = styledLabel(QStringLiteral("x") + QString::number(item.quantity),
                                    TextStyles::semiBold14Primary());
        quantity->setObjectName(QStringLiteral("kitchenLineQuantity"));
        // Aligned to the top, so the quantity stays beside the first line of a name that wraps.
        row->addWidget(quantity, 0, Qt::AlignTop);
        linesCol->addLayout(row);
    }
    // Keeps a short order's lines together at the top instead of spreading them over the card.
    linesCol->addStretch(1);
    // The card's size is fixed, so a long order scrolls in here while the header and the button
    // stay in view.
    col->addWidget(transparentScrollArea(lines, QStringLiteral("kitchenOrderLines")), 1);

    if (order_.status == TableOrderStatus::sentToKitchen) {
        action_ = new PrimaryButton(
            {.text = t.waiterStartPreparing, .height = 44, .onTap = std::move(onStartPreparing)});
    } else if (order_.status == TableOrderStatus::preparing) {
        action_ = new PrimaryButton({.text = t.waiterMarkReady,
                                     .backgroundColor = AppColors::success,
                                     .height = 44,
                                     .onTap = std::move(onReady)});
    }
    if (action_) {
        setWidgetKey(action_, QStringLiteral("kitchenOrderAction"));
        col->addWidget(action_);
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new CustomContainer(
        {.color = Qt::white, .child = content, .borderColor = AppColors::borders}));
}

QList<QLabel*> KitchenOrderCard::lineNames() const {
    // Finds the labels by the object name the constructor gives them; the two strings have to stay
    // the same, or the list comes back empty.
    return findChildren<QLabel*>(QStringLiteral("kitchenLineName"));
}

KitchenBody::KitchenBody(std::shared_ptr<KitchenCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("kitchenBody"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Draws the state the cubit has now; later states arrive through the screen's connection to
    // redraw().
    redraw();
}

void KitchenBody::redraw() {
    // The redraw may go back to a tap on a button inside this content, so the widgets leave the
    // screen now and are freed from the event loop later.
    if (content_) {
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    // Both point into the content just dropped, and at most one of them is set again below.
    empty_ = nullptr;
    progress_ = nullptr;
    const KitchenState& state = cubit_->state();
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    // Loading comes before the orders, so a list already held is hidden behind the spinner until
    // the flag falls.
    if (state.isLoading) {
        progress_ = new CircularProgress(AppColors::primary);
        col->addWidget(progress_, 0, Qt::AlignCenter);
    } else if (state.orders.isEmpty()) {
        empty_ = styledLabel(t.noDataHasBeenAddedYet, TextStyles::medium16SubText());
        empty_->setObjectName(QStringLiteral("kitchenEmpty"));
        empty_->setAlignment(Qt::AlignCenter);
        col->addWidget(empty_, 0, Qt::AlignCenter);
    } else {
        auto* row = new QWidget;
        auto* cards = new QHBoxLayout(row);
        cards->setContentsMargins(16, 8, 16, 16);
        cards->setSpacing(16);
        // A weak pointer, so that cards do not keep the cubit alive and a tap after it is gone
        // does nothing.
        const std::weak_ptr<KitchenCubit> weak = cubit_;
        for (const TableOrderModel& order : state.orders) {
            // The ids are copied because the state's list may be replaced before the tap, and a
            // captured reference to the order would then dangle.
            const qint64 table = order.tableId;
            const qint64 id = order.id;
            const auto preparing = [weak, table, id] {
                if (auto c = weak.lock())
                    detach(c->setPreparing(table, id), QStringLiteral("KitchenOrderCard"));
            };
            const auto ready = [weak, table, id] {
                if (auto c = weak.lock())
                    detach(c->setReady(table, id), QStringLiteral("KitchenOrderCard"));
            };
            cards->addWidget(new KitchenOrderCard(order, preparing, ready), 0, Qt::AlignTop);
        }
        // Collects the spare width after the last card, so a few cards stay together at the start
        // of the row.
        cards->addStretch(1);
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("kitchenCardsScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Only the area, its viewport and the row: the cards keep their look.
        row->setObjectName(QStringLiteral("kitchenCardsRow"));
        scroll->setStyleSheet(QStringLiteral(
            "QScrollArea#kitchenCardsScroll, QScrollArea#kitchenCardsScroll > QWidget, "
            "QWidget#kitchenCardsRow{background:transparent;}"));
        scroll->setWidget(row);
        // The row's margins add 8 + 16 = 24 to a card's height; 40 covers them and leaves 16 over,
        // for instance for the horizontal scroll bar. The vertical bar is switched off, so a lower
        // area would cut cards off with no bar to show it.
        scroll->setMinimumHeight(KitchenOrderCard::kSize.height() + 40);
        col->addWidget(scroll, 1);
    }
    layout()->addWidget(content);
    content_ = content;
}

QList<KitchenOrderCard*> KitchenBody::cards() const {
    // Asks the widget tree instead of keeping a list, so a redraw has nothing to clear here. While
    // loading or without orders the result is empty.
    return content_ ? content_->findChildren<KitchenOrderCard*>() : QList<KitchenOrderCard*>{};
}
