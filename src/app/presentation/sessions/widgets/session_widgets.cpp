/*
 * Builds the small widgets that present a session: its numbered badge, the grid of totals, the
 * icon lines and the card of a previous session. They read the session while being constructed and
 * don't follow later changes, so a new state needs new widgets, which replaceLayoutContent can
 * swap into a layout. The card stacks a header over info lines and hands its two callbacks to that
 * header, whose menu runs them.
 */
#include "app/presentation/sessions/widgets/session_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "helper/dates.h"
#include "helper/text_forms.h"

namespace {

// Amounts and plain counts share this path, which is why counts arrive as double; isPrice is what
// tells them apart for the counter item.
CounterItemParams counter(const QString& title, double value, bool isPrice, const char* icon) {
    CounterItemParams p;
    p.title = title;
    p.value = realText(value);
    p.isPrice = isPrice;
    p.iconPath = QString::fromLatin1(icon);
    // At the bottom end, clear of the value at the top start.
    p.cornerAtStart = false;
    return p;
}

}  // namespace

void replaceLayoutContent(QLayout* layout, QWidget* content) {
    // Taking item 0 moves the rest down, so the loop runs until the layout is empty and takeAt
    // returns null.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            // Once detached, the widget is no longer freed with its former parent; the deleteLater
            // below is what frees it, when control is back in the event loop.
            old->setParent(nullptr);
            old->deleteLater();
        }
        // takeAt hands the item over to the caller. Deleting it doesn't delete the widget it
        // wrapped.
        delete item;
    }
    if (content) layout->addWidget(content);
}

QString sessionEndText(const SessionModel& session) {
    return session.endDate ? toMainFormat(*session.endDate) : QStringLiteral("---");
}

SessionNumber::SessionNumber(const QString& code, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sessionNumber"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* badge = new QFrame;
    badge->setObjectName(QStringLiteral("sessionNumberBadge"));
    badge->setFixedSize(36, 36);
    // The id selector keeps the background and the rounding off the icon inside. A radius of 18 is
    // half of the 36 pixel side, which makes the square a circle.
    badge->setStyleSheet(QStringLiteral("#sessionNumberBadge{background:%1;border-radius:18px;}")
                             .arg(cssColor(AppColors::secondaryLight1)));
    auto* inner = new QHBoxLayout(badge);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(new SvgLabel(QStringLiteral("assets/svg/sidebar/cashier-Invoices.svg"),
                                  {18, 18}, AppColors::secondaryDark),
                     0, Qt::AlignCenter);
    row->addWidget(badge);
    text_ = styledLabel(t.session + u' ' + code, TextStyles::semiBold16PrimaryDark());
    text_->setObjectName(QStringLiteral("sessionNumberText"));
    row->addWidget(text_, 1);
}

SessionDetailsOverview::SessionDetailsOverview(const SessionModel& session, bool mobile,
                                               QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sessionDetailsOverview"));
    const InformationSession& i = session.info;
    // The order here fixes both the cell and the key of each counter, so inserting one in the
    // middle shifts all that follow.
    QList<CounterItemParams> items{
        counter(t.openingBoxBalance, session.startBalance.toDouble(), true,
                "assets/svg/money_logo.svg"),
        counter(t.totalSales, i.totalSales.toDouble(), true, "assets/svg/bill_icon.svg"),
        counter(t.totalReturns, i.totalReturns.toDouble(), true, "assets/svg/sidebar/returns.svg"),
        counter(t.totalDiscounts, i.totalDiscounts.toDouble(), true, "assets/svg/offers_icon.svg"),
        counter(t.numberOfInvoices, double(i.numberOfInvoices), false,
                "assets/svg/sidebar/cashier-Invoices.svg"),
        counter(t.numberOfReturnInvoices, double(i.numberOfReturnInvoices), false,
                "assets/svg/sidebar/returns.svg"),
        counter(t.totalPaymentCash, i.totalPaymentCash.toDouble(), true,
                "assets/svg/money_logo.svg"),
        counter(t.totalVisaPayment, i.totalVisaPayment.toDouble(), true,
                "assets/svg/bill_icon.svg"),
    };
    // An open session has no closing balance and shows eight counters. With one, the ninth gets
    // index 8 and sits alone at the left of the fifth row.
    if (session.endBalance)
        items << counter(t.closingBoxBalance, session.endBalance->toDouble(), true,
                         "assets/svg/money_logo.svg");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(mobile ? 8 : 16);
    grid->setVerticalSpacing(0);
    for (int n = 0; n < items.size(); ++n) {
        auto* item = new CounterItem(items[n]);
        item->setProperty("key", QStringLiteral("sessionCounter%1").arg(n));
        // Cells fill row by row: index 5 goes to row 5 / 2 = 2, column 5 % 2 = 1.
        grid->addWidget(item, n / 2, n % 2);
    }
    // Equal stretch shares the spare width evenly between the two columns, also in a row with a
    // single counter.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

// The line is returned without a parent, so the caller must add it to a layout or otherwise take
// ownership. The stretch between caption and value pushes the value to the far end.
QWidget* sessionInfoLine(const QString& iconPath, const QString& label, const QString& value,
                         const TextStyle& valueStyle) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SvgLabel(iconPath, {18, 18}, AppColors::subText));
    auto* caption = styledLabel(label, TextStyles::regular14SubText());
    row->addWidget(caption);
    row->addStretch(1);
    auto* text = styledLabel(value, valueStyle);
    // Each line uses this same name, so a card holds several matches; to find one value, search
    // within its own line.
    text->setObjectName(QStringLiteral("sessionInfoValue"));
    row->addWidget(text);
    return line;
}

PreviousSessionsResultHeader::PreviousSessionsResultHeader(const SessionModel& session,
                                                           std::function<void()> onView,
                                                           std::function<void()> onInvoices,
                                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("previousSessionsResultHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new SessionNumber(session.displayCode()), 1);
    menu_ = new QToolButton;
    menu_->setObjectName(QStringLiteral("sessionMoreActions"));
    menu_->setToolTip(t.main.moreActions);
    menu_->setAutoRaise(true);
    // The button has no action of its own: a press opens the menu at once.
    menu_->setPopupMode(QToolButton::InstantPopup);
    menu_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;}"));
    menu_->setIcon(
        tintedSvgIcon(QStringLiteral("assets/svg/more.svg"), {20, 20}, AppColors::primary));
    menu_->setIconSize({20, 20});
    // setMenu doesn't take ownership, so the menu is made a child of the button and is deleted
    // with it.
    auto* menu = new QMenu(menu_);
    QAction* view = menu->addAction(
        tintedSvgIcon(QStringLiteral("assets/svg/view_icon.svg"), {20, 20}, AppColors::primary),
        t.main.view);
    view->setObjectName(QStringLiteral("sessionViewAction"));
    QAction* invoices =
        menu->addAction(tintedSvgIcon(QStringLiteral("assets/svg/sidebar/cashier-Invoices.svg"),
                                      {20, 20}, AppColors::primary),
                        t.sessionInvoices);
    invoices->setObjectName(QStringLiteral("sessionInvoicesAction"));
    // Calling an empty std::function throws, so a missing callback leaves the entry without
    // effect. The callback is moved into the lambda and lives as long as the connection, which
    // ends when this header is destroyed.
    connect(view, &QAction::triggered, this, [onView = std::move(onView)] {
        if (onView) onView();
    });
    connect(invoices, &QAction::triggered, this, [onInvoices = std::move(onInvoices)] {
        if (onInvoices) onInvoices();
    });
    menu_->setMenu(menu);
    row->addWidget(menu_);
}

PreviousSessionsResultContainer::PreviousSessionsResultContainer(const SessionModel& session,
                                                                 std::function<void()> onView,
                                                                 std::function<void()> onInvoices,
                                                                 QWidget* parent)
    : QFrame(parent) {
    paintCard(this, QStringLiteral("previousSessionCard"), AppColors::white, AppColors::borders);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);
    // Both callbacks are moved on to the header and are empty or unspecified here afterwards, so
    // nothing below may use them.
    header_ = new PreviousSessionsResultHeader(session, std::move(onView), std::move(onInvoices));
    column->addWidget(header_);
    column->addWidget(sessionInfoLine(QStringLiteral("assets/svg/home_icon.svg"), t.branch,
                                      session.branch.name, TextStyles::medium14MainText()));
    // The figure under this caption is the session's total sales as they stand; returns and
    // discounts aren't subtracted here.
    column->addWidget(sessionInfoLine(QStringLiteral("assets/svg/money_logo.svg"), t.totalSession,
                                      toPrice(session.info.totalSales),
                                      TextStyles::semiBold14SecondaryDark()));
    column->addWidget(sessionInfoLine(QStringLiteral("assets/svg/verify.svg"),
                                      t.employee.employeeName, session.employee.name,
                                      TextStyles::medium14MainText()));
    column->addWidget(sessionInfoLine(QStringLiteral("assets/svg/clock.svg"), t.startOfSession,
                                      toMainFormat(session.startDate),
                                      TextStyles::medium14Success()));
    // A session without an end date still gets this line, with "---" as its value, so every card
    // has the same five lines.
    column->addWidget(sessionInfoLine(QStringLiteral("assets/svg/clock.svg"), t.endOfSession,
                                      sessionEndText(session), TextStyles::medium14Danger()));
}
