/*
 * Shows one session that the caller already holds, in a mobile or a desktop arrangement, and leads
 * to that session's invoices. The screen keeps its own SessionModel, and rebuild() makes the whole
 * widget tree from it, with isMobileView() choosing the arrangement. The constructor must set the
 * outer layout first, because rebuild() fetches that layout, empties it and fills it again. A
 * language change, or a resize that changes the answer of isMobileView(), runs rebuild() once
 * more. On the desktop the header is a frame of its own, and the screen adds the invoices button
 * to its row afterwards.
 */
#include "app/presentation/sessions/screens/display_session_screen.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/sessions/widgets/session_widgets.h"
#include "app/presentation/sessions/ui/session_invoices.h"
#include "app/navigation/ui/navigation.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"

namespace {

// The object name doubles as the style selector: "displaySessionCard" gives a rule for
// #displaySessionCard, so the white fill and the border stay on this frame and are not inherited
// by the widgets inside it. The frame's layout takes over the content, and the caller must place
// the returned frame in a layout of its own.
QFrame* card(const char* name, QWidget* content, int padding) {
    auto* frame = new QFrame;
    frame->setObjectName(QString::fromLatin1(name));
    frame->setStyleSheet(QStringLiteral("#%1{background:white;border:1px solid %2;"
                                        "border-radius:16px;}")
                             .arg(QString::fromLatin1(name), cssColor(AppColors::borders)));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(content);
    return frame;
}

// The name goes on the text label and not on the box around it, so a search by object name finds
// the text itself. The box has no parent until the caller adds it to a layout.
QWidget* iconText(const char* icon, const QString& text, const QColor& tint, const TextStyle& style,
                  const char* name) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new SvgLabel(QString::fromLatin1(icon), {18, 18}, tint));
    auto* label = styledLabel(text, style);
    label->setObjectName(QString::fromLatin1(name));
    row->addWidget(label);
    return box;
}

PrimaryButton* invoicesButton(DisplaySessionScreen* screen, bool fitText) {
    PrimaryButtonOutlinedParams p;
    p.text = t.sessionInvoices;
    p.height = 44;
    // The measured text plus 48 pixels for the space around it: a label 120 wide gives a button of
    // 168. The width belongs to the current language, which is one more reason why a language
    // change has to build the button again.
    if (fitText) p.width = QFontMetrics(TextStyles::medium16().font).horizontalAdvance(p.text) + 48;
    // The tap handler is stored in the button, so it holds the screen weakly: the pointer turns
    // null with the screen and a late tap does nothing.
    QPointer<DisplaySessionScreen> self(screen);
    p.onTap = [self] {
        if (self) self->openInvoices();
    };
    auto* b = new PrimaryButtonOutlined(p);
    b->setProperty("key", QStringLiteral("displaySessionInvoices"));
    return b;
}

}  // namespace

// Lays out a row with one stretched column: back and title, number, branch with employee, then the
// dates. The row has room after that column, where the screen appends its invoices button through
// layout(). The texts are fixed when the header is made, so another session or language needs a
// new header.
DisplaySessionHeaderDesktop::DisplaySessionHeaderDesktop(const SessionModel& s, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("displaySessionHeader"));
    setStyleSheet(QStringLiteral("#displaySessionHeader{background:white;border:1px solid %1;"
                                 "border-radius:16px;}")
                      .arg(cssColor(AppColors::borders)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(16);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    CustomIconParams back;
    back.iconPath = QStringLiteral("assets/svg/arrow-back.svg");
    back.drawnFor = Qt::LeftToRight;
    QPointer<DisplaySessionHeaderDesktop> self(this);
    back.onTap = [self] {
        if (!self) return;
        // The shell is looked up at the tap and not while building, because rebuild() creates this
        // header without a parent. Without a shell the tap has no effect.
        if (auto shell = shellOf(self)) shell->popScreen();
    };
    auto* backIcon = new CustomIcon(back);
    backIcon->setProperty("key", QStringLiteral("displaySessionBack"));
    markBackControl(backIcon);
    top->addWidget(backIcon);
    top->addWidget(styledLabel(t.viewSession, TextStyles::semiBold20PrimaryDark()));
    top->addStretch(1);
    column->addLayout(top);
    column->addWidget(new SessionNumber(s.displayCode()));
    auto* who = new QHBoxLayout;
    who->setSpacing(24);
    who->addWidget(iconText("assets/svg/home_icon.svg", s.branch.name, AppColors::subText,
                            TextStyles::medium14MainText(), "displaySessionBranch"));
    who->addWidget(iconText("assets/svg/verify.svg", s.employee.name, AppColors::subText,
                            TextStyles::medium14MainText(), "displaySessionEmployee"));
    who->addStretch(1);
    column->addLayout(who);
    auto* dates = new QHBoxLayout;
    dates->setSpacing(24);
    dates->addWidget(iconText(
        "assets/svg/clock.svg", t.startOfSession + QStringLiteral(": ") + toMainFormat(s.startDate),
        AppColors::success, TextStyles::medium14Success(), "displaySessionStart"));
    // The end date is optional. A session without one gets no end line, and the value is read only
    // behind this check.
    if (s.endDate)
        dates->addWidget(iconText("assets/svg/clock.svg",
                                  t.endOfSession + QStringLiteral(": ") + toMainFormat(*s.endDate),
                                  AppColors::danger, TextStyles::medium14Danger(),
                                  "displaySessionEnd"));
    dates->addStretch(1);
    column->addLayout(dates);
    row->addLayout(column, 1);
}

// The layout has to be in place before rebuild(), which casts layout() to QVBoxLayout without
// testing it. The margins are zero because the column inside the scroll area brings its own.
DisplaySessionScreen::DisplaySessionScreen(SessionModel session, QWidget* parent)
    : QWidget(parent), session_(std::move(session)) {
    setObjectName(QStringLiteral("DisplaySessionScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rebuild();
}

// Starts the coroutine and returns at once, without waiting for the invoices to close. The text is
// the name under which the detached task runs.
void DisplaySessionScreen::openInvoices() {
    detach(openSessionCashierInvoices(this, session_),
           QStringLiteral("DisplaySessionScreen.invoices"));
}

void DisplaySessionScreen::rebuild() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    replaceLayoutContent(layout);
    // Stored on every build, since resizeEvent() compares against it: with an old value here, each
    // later resize would build the screen again.
    mobile_ = isMobileView();
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    if (mobile_) {
        layout->addWidget(new CustomAppBar(t.viewSession, true));
        column->setContentsMargins(16, 12, 16, 16);
        column->setSpacing(12);
        auto* head = new QWidget;
        auto* lines = new QVBoxLayout(head);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(8);
        lines->addWidget(new SessionNumber(session_.displayCode()));
        lines->addWidget(sessionInfoLine(QStringLiteral("assets/svg/home_icon.svg"), t.branch,
                                         session_.branch.name, TextStyles::medium14MainText()));
        lines->addWidget(sessionInfoLine(QStringLiteral("assets/svg/verify.svg"),
                                         t.employee.employeeName, session_.employee.name,
                                         TextStyles::medium14MainText()));
        lines->addWidget(sessionInfoLine(QStringLiteral("assets/svg/clock.svg"), t.startOfSession,
                                         toMainFormat(session_.startDate),
                                         TextStyles::medium14Success()));
        if (session_.endDate)
            lines->addWidget(sessionInfoLine(QStringLiteral("assets/svg/clock.svg"), t.endOfSession,
                                             toMainFormat(*session_.endDate),
                                             TextStyles::medium14Danger()));
        column->addWidget(card("displaySessionCard", head, 16));
        // The flag given to SessionDetailsOverview is true in this arrangement and false on the
        // desktop, where the card also gets a wider padding, 20 instead of 12.
        column->addWidget(
            card("displaySessionTotals", new SessionDetailsOverview(session_, true), 12));
        column->addWidget(invoicesButton(this, false));
    } else {
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(16);
        auto* header = new DisplaySessionHeaderDesktop(session_);
        // This cast relies on the header's constructor setting a QHBoxLayout. The button comes
        // after the stretched column, so it lands at the far end of the row, and the top alignment
        // keeps it from being centred against the taller column.
        auto* headerRow = static_cast<QHBoxLayout*>(header->layout());
        headerRow->addWidget(invoicesButton(this, true), 0, Qt::AlignTop);
        column->addWidget(header);
        column->addWidget(
            card("displaySessionTotals", new SessionDetailsOverview(session_, false), 20));
    }
    // Takes up the spare height, so the cards stay at the top when the content is shorter than the
    // window.
    column->addStretch(1);
    body_ = transparentScrollArea(inner, QStringLiteral("displaySessionScroll"));
    layout->addWidget(body_, 1);
}

// Most resizes are left to the layouts. Building again on each of them would also throw the scroll
// position back to the top.
void DisplaySessionScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (isMobileView() != mobile_) rebuild();
}

void DisplaySessionScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The translated texts were copied into the widgets, so they change only by building anew.
    // body_ is null until the first rebuild() has finished, which keeps an earlier event from
    // starting one.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
