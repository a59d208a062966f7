/*
 * Builds the statistics part of the dashboard from the state of a HomeStatisticsCubit.
 * HomeStatisticsSection listens to the cubit's changed signal and replaces its whole content each
 * time, with an error label, the loaded figures or, in every other state, the shimmer. The cards,
 * lists and filter take their values at construction and have no way to update them, so a new
 * figure or a new language reaches the screen only through a rebuild. A period chosen in the
 * filter goes to the cubit, and the answer comes back as a state change rather than as a return
 * value.
 */
#include "app/presentation/home/widgets/home_statistics_widgets.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/shimmer/shimmer_box.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/home/controller/home_statistics_cubit.h"
#include "helper/async.h"
#include "helper/num.h"
#include "helper/text_forms.h"

// Day shares the default branch with any value that has no case, so the result is a label whatever
// comes in. The text is read from t at the moment of the call, so a widget keeps the old wording
// until it is built again.
QString statisticsPeriodLabel(StatisticsPeriod period) {
    switch (period) {
        case StatisticsPeriod::week: return t.week;
        case StatisticsPeriod::month: return t.month;
        default: return t.day;
    }
}

namespace {

// The menu lists the periods in this order. A period left out here gets no action, and choose()
// then does nothing for it.
const QList<StatisticsPeriod> kPeriods{StatisticsPeriod::day, StatisticsPeriod::week,
                                       StatisticsPeriod::month};

// A key without a translation comes back unchanged, so an unknown payment method still has a
// readable row instead of an empty label.
QString bucketLabel(const QString& key) {
    if (key == QLatin1String("cash")) return t.paymentMethodCash;
    if (key == QLatin1String("card")) return t.paymentMethodCard;
    if (key == QLatin1String("bank_transfer")) return t.paymentMethodBankTransfer;
    if (key == QLatin1String("e_wallet")) return t.paymentMethodEWallet;
    return key;
}

// The panels of the section: light grey, rounded.
QFrame* panel(const QString& name) {
    // The frame has no parent yet, so the caller must place it in a layout or own it. The rule
    // selects by object name because QLabel is itself a QFrame: a plain QFrame selector would
    // paint the background and corners on the labels inside too.
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                             .arg(name, cssColor(AppColors::bg)));
    return frame;
}

// The object name is more than decoration: the rowTexts() methods find their labels by it. Without
// one the label simply stays unnamed.
QLabel* line(const QString& text, const TextStyle& style, const QString& name = {}) {
    auto* label = styledLabel(text, style);
    if (!name.isEmpty()) label->setObjectName(name);
    alignToStart(label);
    return label;
}

// A bar of the given share over a white track.
class ShareBar : public QWidget {
public:
    // Only the height is fixed; the width comes from the layout. The percentage is stored as given
    // and limited when painting.
    ShareBar(double percent, QColor color) : percent_(percent), color_(std::move(color)) {
        setFixedHeight(8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::white);
        p.drawRoundedRect(rect(), 4, 4);
        // The clamp keeps the fill inside the track. On a bar 200 pixels wide, 62.5 gives a share
        // of 0.625 and a fill of 125 pixels, while 130 fills the whole track and -5 fills nothing.
        const double share = std::clamp(percent_, 0.0, 100.0) / 100.0;
        QRectF filled(0, 0, width() * share, height());
        // In a right-to-left layout the fill starts at the right edge: 125 filled pixels of 200
        // then run from 75 to 200.
        if (layoutDirection() == Qt::RightToLeft) filled.moveRight(width());
        p.setBrush(color_);
        p.drawRoundedRect(filled, 4, 4);
    }

private:
    double percent_;
    QColor color_;
};

// A small round dot of one colour.
class Dot : public QWidget {
public:
    explicit Dot(QColor color) : color_(std::move(color)) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(rect());
    }

private:
    QColor color_;
};

QString numberText(const Num& n) { return figureText(n, Figure::plain); }

}  // namespace

// ---- FilterStatistics ----

FilterStatistics::FilterStatistics(StatisticsPeriod selected,
                                   std::function<void(StatisticsPeriod)> onChosen, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("filterStatistics"));
    setToolTip(t.main.moreActions);
    setText(statisticsPeriodLabel(selected));
    setIcon(tintedSvgIcon(QStringLiteral("assets/svg/arrow-down.svg"), {16, 16}, AppColors::primary));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click anywhere on the button opens the menu at once, so the button needs no click handler
    // of its own.
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setFont(TextStyles::medium14Primary().font);
    // The style's own menu indicator is hidden because the icon set above already draws a down
    // arrow; otherwise two would show.
    setStyleSheet(QStringLiteral("QToolButton#filterStatistics { background: %1; border: 1px solid %2;"
                                 " border-radius: 8px; padding: 6px 12px; color: %3; }"
                                 " QToolButton#filterStatistics::menu-indicator { image: none; }")
                      .arg(cssColor(AppColors::white), cssColor(AppColors::borders),
                           cssColor(AppColors::primary)));
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("filterStatisticsMenu"));
    for (StatisticsPeriod period : kPeriods) {
        QAction* action = menu_->addAction(statisticsPeriodLabel(period));
        action->setCheckable(true);
        action->setChecked(period == selected);
        // The period travels with the action as an int, which is what choose() compares.
        action->setData(int(period));
        // Each action keeps its own copy of the callback, so the caller's function object need not
        // outlive this constructor. An empty callback is allowed and makes the choice do nothing.
        connect(action, &QAction::triggered, this, [onChosen, period] {
            if (onChosen) onChosen(period);
        });
    }
    setMenu(menu_);
}

// Goes through the action rather than the callback, so the same path runs as for a click. The
// callback may make the section replace this very filter; that works because the section defers
// the deletion to the event loop, which leaves the menu alive until this loop is over.
void FilterStatistics::choose(StatisticsPeriod period) {
    for (QAction* action : menu_->actions())
        if (action->data().toInt() == int(period)) action->trigger();
}

// ---- HomePaymentMethodsCard ----

HomePaymentMethodsCard::HomePaymentMethodsCard(const QList<PaymentMethodStat>& stats, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("homePaymentMethodsCard"));
    setStyleSheet(QStringLiteral("QFrame#homePaymentMethodsCard { background: %1; border-radius: 12px; }")
                      .arg(cssColor(AppColors::bg)));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    col->addWidget(line(t.paymentMethodsTitle, TextStyles::semiBold16Primary()));
    // Tracked apart from stats.isEmpty(), because a list can hold buckets and still show no row
    // when none of them took money.
    bool any = false;
    for (const PaymentMethodStat& stat : stats) {
        // Zero and negative amounts are both left out.
        if (!(stat.amount > 0)) continue;
        any = true;
        auto* row = new QWidget;
        // rowTexts() looks up this name and the two label names below, so they must change
        // together.
        row->setObjectName(QStringLiteral("paymentRow"));
        auto* rowCol = new QVBoxLayout(row);
        rowCol->setContentsMargins(0, 0, 0, 0);
        rowCol->setSpacing(6);
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(new Dot(stat.color));
        auto* label = line(bucketLabel(stat.methodKey), TextStyles::medium14Primary(), QStringLiteral("paymentLabel"));
        head->addWidget(label, 1);
        // One decimal is always written, so 40 reads "40.0%" and 62.5 reads "62.5%".
        // QString::number ignores the locale, so the separator is a point in every language. The
        // bar gets the unrounded value.
        auto* percent = styledLabel(QString::number(stat.percent, 'f', 1) + QLatin1Char('%'),
                                    TextStyles::semiBold14Primary());
        percent->setObjectName(QStringLiteral("paymentPercent"));
        head->addWidget(percent);
        rowCol->addLayout(head);
        rowCol->addWidget(new ShareBar(stat.percent, stat.color));
        col->addWidget(row);
    }
    if (!any) col->addWidget(line(t.noDataHasBeenAddedYet, TextStyles::regular14SubText(), QStringLiteral("noData")));
    // Takes up spare height, so the rows stay together at the top.
    col->addStretch(1);
}

// Reads the texts back from the labels instead of keeping the stats. Both labels must exist in
// every row, as the lookups are used without a null check; with no rows the list is empty.
QStringList HomePaymentMethodsCard::rowTexts() const {
    QStringList out;
    for (QWidget* row : findChildren<QWidget*>(QStringLiteral("paymentRow")))
        out << row->findChild<QLabel*>(QStringLiteral("paymentLabel"))->text() + QLatin1Char('|') +
                   row->findChild<QLabel*>(QStringLiteral("paymentPercent"))->text();
    return out;
}

// ---- HomeTopSellingList ----

HomeTopSellingList::HomeTopSellingList(const QList<TopSellingProduct>& products, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("homeTopSellingList"));
    setStyleSheet(QStringLiteral("QFrame#homeTopSellingList { background: %1; border-radius: 12px; }")
                      .arg(cssColor(AppColors::bg)));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    col->addWidget(line(t.topSellingTitle, TextStyles::semiBold16Primary()));
    // Rows follow the order of the list and show the rank each product carries; nothing is sorted
    // or renumbered here.
    for (const TopSellingProduct& product : products) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("topSellingRow"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(12);
        auto* rank = styledLabel(intText(product.rank), TextStyles::semiBold14Primary());
        rank->setObjectName(QStringLiteral("topRank"));
        rank->setAlignment(Qt::AlignCenter);
        rank->setFixedSize(32, 32);
        // Appended to the label's present style sheet, so that whatever styledLabel() put there is
        // kept.
        rank->setStyleSheet(rank->styleSheet() +
                            QStringLiteral("background: white; border-radius: 8px;"));
        rowLayout->addWidget(rank, 0, Qt::AlignTop);
        auto* name = line(product.name, TextStyles::medium14Primary(), QStringLiteral("topName"));
        // Wrapping lets a long name use the second line, and the height limit cuts the rest. With
        // a line spacing of 17 pixels the limit is 17 * 2 + 2 = 36.
        name->setWordWrap(true);
        // Two lines at most.
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
        rowLayout->addWidget(name, 1);
        // Sold counts can be fractional but are shown whole. Rounding comes first because
        // truncating alone would turn 12.9 into 12; this way 12.5 becomes 13 and 12.4 becomes 12.
        const qint64 sold = truncateToInt(roundHalfAwayFromZero(product.soldCount.toDouble(), 0));
        auto* count = styledLabel(intText(sold) + QLatin1Char(' ') + t.soldUnit, TextStyles::regular14SubText());
        count->setObjectName(QStringLiteral("topCount"));
        rowLayout->addWidget(count, 0, Qt::AlignTop);
        col->addWidget(row);
    }
    if (products.isEmpty())
        col->addWidget(line(t.noDataHasBeenAddedYet, TextStyles::regular14SubText(), QStringLiteral("noData")));
    col->addStretch(1);
}

// The name is the label's full text, even where the height limit cuts it on screen.
QStringList HomeTopSellingList::rowTexts() const {
    QStringList out;
    for (QWidget* row : findChildren<QWidget*>(QStringLiteral("topSellingRow")))
        out << row->findChild<QLabel*>(QStringLiteral("topRank"))->text() + QLatin1Char('|') +
                   row->findChild<QLabel*>(QStringLiteral("topName"))->text() + QLatin1Char('|') +
                   row->findChild<QLabel*>(QStringLiteral("topCount"))->text();
    return out;
}

// ---- HomeStatisticsShimmer ----

HomeStatisticsShimmer::HomeStatisticsShimmer(bool desktop, QWidget* parent) : QWidget(parent) {
    // The row and card counts below are fixed, since the real figures are not known while this
    // shows.
    setObjectName(QStringLiteral("homeStatisticsShimmer"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    auto* head = new QHBoxLayout;
    head->addWidget(new ShimmerBox({.height = 24, .width = 140, .borderRadius = 6}));
    head->addStretch(1);
    head->addWidget(new ShimmerBox({.height = 36, .width = 100, .borderRadius = 8}));
    col->addLayout(head);
    auto* cards = new QGridLayout;
    cards->setSpacing(desktop ? 12 : 16);
    // The desktop puts the four boxes in one row, the phone in two columns: box 3 lands in row 1,
    // column 1. loaded() places its cards the same way, so they appear where the boxes were.
    for (int i = 0; i < 4; ++i) {
        auto* box = new ShimmerBox({.height = 125, .borderRadius = 8});
        if (desktop)
            cards->addWidget(box, 0, i);
        else
            cards->addWidget(box, i / 2, i % 2);
    }
    col->addLayout(cards);
    // Square rows imitate the best sellers with their 32 pixel rank tile; the others imitate the
    // payment rows, with a 10 pixel dot and an 8 pixel bar underneath.
    const auto block = [](int rows, bool square) {
        auto* frame = panel(QStringLiteral("shimmerPanel"));
        auto* c = new QVBoxLayout(frame);
        c->setContentsMargins(16, 16, 16, 16);
        c->setSpacing(12);
        c->addWidget(new ShimmerBox({.height = 20, .width = 160, .borderRadius = 6}));
        for (int i = 0; i < rows; ++i) {
            auto* r = new QHBoxLayout;
            r->setSpacing(8);
            r->addWidget(square ? new ShimmerBox({.height = 32, .width = 32, .borderRadius = 8})
                                : new ShimmerBox({.height = 10, .width = 10, .borderRadius = 5}));
            r->addWidget(new ShimmerBox({.height = 14, .borderRadius = 6}), 1);
            r->addWidget(new ShimmerBox({.height = 14, .width = 48, .borderRadius = 6}));
            c->addLayout(r);
            if (!square) c->addWidget(new ShimmerBox({.height = 8, .borderRadius = 4}));
        }
        return frame;
    };
    // The cast gives the conditional a common type; pointers to the two sibling layout classes do
    // not convert to each other.
    QBoxLayout* lists = desktop ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    lists->setSpacing(desktop ? 12 : 16);
    lists->addWidget(block(4, false), 1, Qt::AlignTop);
    lists->addWidget(block(5, true), 1, Qt::AlignTop);
    col->addLayout(lists);
}

// ---- HomeStatisticsSection ----

HomeStatisticsSection::HomeStatisticsSection(std::shared_ptr<HomeStatisticsCubit> cubit, bool desktop,
                                             QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), desktop_(desktop) {
    setObjectName(QStringLiteral("homeStatisticsSection"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // The signal reports only later changes, so the first content needs the direct call to
    // rebuild() below. With this as the receiver, the connection ends with the section.
    connect(cubit_.get(), &Cubit::changed, this, &HomeStatisticsSection::rebuild);
    rebuild();
}

void HomeStatisticsSection::changeEvent(QEvent* e) {
    // The labels took their texts from t when they were built, so the same state has to be built
    // again in the new language.
    if (e->type() == QEvent::LanguageChange) rebuild();
    QWidget::changeEvent(e);
}

void HomeStatisticsSection::rebuild() {
    if (content_) {
        // The menu that asked for this may still be running its signal.
        content_->hide();
        // Losing its parent takes the old content out of the layout at once, so it never shares
        // the space with its successor, while the deletion waits for the event loop.
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    QWidget* next = nullptr;
    const auto& state = cubit_->state();
    if (const auto* error = std::get_if<HomeStatisticsError>(&state)) {
        auto* label = line(error->message, TextStyles::regular14Primary(), QStringLiteral("homeStatisticsError"));
        label->setWordWrap(true);
        next = label;
    } else if (std::holds_alternative<HomeStatisticsLoaded>(state)) {
        next = loaded();
    } else {
        next = new HomeStatisticsShimmer(desktop_);
    }
    content_ = next;
    layout_->addWidget(next);
}

QWidget* HomeStatisticsSection::loaded() {
    // May be called only while the state is HomeStatisticsLoaded, which rebuild() checks first;
    // std::get throws on any other alternative.
    const auto& s = std::get<HomeStatisticsLoaded>(cubit_->state());
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("homeStatisticsLoaded"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);

    auto* head = new QHBoxLayout;
    head->addWidget(line(t.statistics, TextStyles::semiBold18Primary()), 1);
    // The filter's actions store this callback, and a detached filter can outlive the section for
    // a moment. A weak pointer keeps it from prolonging the cubit's life; once the cubit is gone,
    // a choice does nothing.
    std::weak_ptr<HomeStatisticsCubit> weak = cubit_;
    filter_ = new FilterStatistics(s.period, [weak](StatisticsPeriod period) {
        if (auto cubit = weak.lock()) detach(cubit->changePeriod(period), QStringLiteral("FilterStatistics"));
    });
    head->addWidget(filter_);
    col->addLayout(head);

    struct Card {
        QString title;
        // Points into the cubit's state, so a Card must not be kept beyond this function.
        const StatCardData* data;
        bool isPrice;
        QString icon;
    };
    // The order is the order on screen. Counts and amounts alternate, and only the amounts are
    // marked as prices.
    const QList<Card> cards{
        {t.cashierInvoicesCount, &s.cashierCount, false, QStringLiteral("assets/svg/sidebar/cashier-Invoices.svg")},
        {t.cashierInvoicesAmount, &s.cashierAmount, true, QStringLiteral("assets/svg/money-time_icon.svg")},
        {t.salesInvoicesCount, &s.salesCount, false, QStringLiteral("assets/svg/directbox-send_icon.svg")},
        {t.salesInvoicesAmount, &s.salesAmount, true, QStringLiteral("assets/svg/expenses_icon.svg")},
    };
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(desktop_ ? 12 : 16);
    grid->setVerticalSpacing(desktop_ ? 12 : 0);
    for (int i = 0; i < cards.size(); ++i) {
        auto* item = new CounterItem({.title = cards[i].title,
                                      .value = numberText(cards[i].data->value),
                                      .isPrice = cards[i].isPrice,
                                      .iconPath = cards[i].icon,
                                      .changePercent = cards[i].data->change,
                                      .isIncrease = cards[i].data->rising});
        if (desktop_) {
            grid->addWidget(item, 0, i);
        } else {
            // Two cards side by side are wider than a phone; they share the
            // width and cut their change line rather than push the screen
            // wider than the window.
            item->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            grid->addWidget(item, i / 2, i % 2);
        }
    }
    // Equal stretch gives the columns equal shares of the width, however long a title or figure
    // is.
    for (int c = 0; c < (desktop_ ? 4 : 2); ++c) grid->setColumnStretch(c, 1);
    col->addLayout(grid);

    QBoxLayout* lists = desktop_ ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
    lists->setSpacing(desktop_ ? 12 : 16);
    // Aligned to the top, each panel keeps its own height instead of growing to match a longer
    // neighbour.
    lists->addWidget(new HomePaymentMethodsCard(s.paymentMethods), 1, Qt::AlignTop);
    lists->addWidget(new HomeTopSellingList(s.topSelling), 1, Qt::AlignTop);
    col->addLayout(lists);
    return box;
}
