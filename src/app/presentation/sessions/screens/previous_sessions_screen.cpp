/*
 * Shows the earlier sessions on a page of their own, with a search row that stays put above a
 * scrolled list. The screen holds the cubit and connects its changes to the body's redraw(), and
 * turns the body's signals into navigation. The first load starts after those connections exist,
 * so its states get drawn. Destroying the screen closes the cubit, even one that was passed in.
 */
#include "app/presentation/sessions/screens/previous_sessions_screen.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/sessions/controller/sessions_cubit.h"
#include "app/presentation/sessions/widgets/session_widgets.h"
#include "app/presentation/sessions/ui/session_invoices.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "helper/async.h"

// Both slots must be set before the redraw() at the end, which fills them through the overrides
// below.
PreviousSessionsBody::PreviousSessionsBody(std::shared_ptr<SessionsCubit> cubit, QWidget* parent)
    : SessionsBody(std::move(cubit), parent) {
    setObjectName(QStringLiteral("PreviousSessionsBody"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 0);
    outer->setSpacing(12);
    sessionSlot_ = new QVBoxLayout;
    outer->addLayout(sessionSlot_);
    outer->addWidget(searchRow());
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 16);
    listSlot_ = new QVBoxLayout;
    column->addLayout(listSlot_);
    column->addStretch(1);
    outer->addWidget(transparentScrollArea(inner, QStringLiteral("previousSessionsScroll")), 1);
    redraw();
}

// This page has no part for a current session, but redraw() still places one. A hidden widget
// without height fills the slot, so its count is no longer zero.
QWidget* PreviousSessionsBody::buildSessionPart() {
    auto* none = new QWidget;
    none->setFixedHeight(0);
    none->hide();
    return none;
}

QWidget* PreviousSessionsBody::buildList() {
    // The false leaves out the page buttons.
    return buildPreviousSessionsMobileList(this, *cubit_, false);
}

PreviousSessionsScreen::PreviousSessionsScreen(std::shared_ptr<SessionsCubit> cubit,
                                               QWidget* parent)
    : QWidget(parent), cubit_(cubit ? std::move(cubit) : getIt().get<SessionsCubit>()) {
    // A null cubit argument is replaced by one from the registry.
    setObjectName(QStringLiteral("PreviousSessionsScreen"));
    provide<SessionsCubit>(this, cubit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    rebuild();
    detach(cubit_->initSessionsList(), QStringLiteral("PreviousSessionsScreen.init"));
}

PreviousSessionsScreen::~PreviousSessionsScreen() {
    cubit_->close();
}

void PreviousSessionsScreen::rebuild() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    replaceLayoutContent(layout, new CustomAppBar(t.previousSessions, true));
    body_ = new PreviousSessionsBody(cubit_);
    layout->addWidget(body_, 1);
    // The body is the receiver, so this connection ends with it and repeated rebuilds do not pile
    // up redraws.
    connect(cubit_.get(), &Cubit::changed, body_, &SessionsBody::redraw);
    connect(body_, &SessionsBody::displayRequested, this, [this](SessionModel s) {
        detach(ContextExtentions::push(this, DisplaySessionRoute(std::move(s))),
               QStringLiteral("PreviousSessionsScreen.display"));
    });
    connect(body_, &SessionsBody::invoicesRequested, this, [this](std::optional<SessionModel> s) {
        detach(openSessionCashierInvoices(this, std::move(s)),
               QStringLiteral("PreviousSessionsScreen.invoices"));
    });
}

void PreviousSessionsScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The app bar's title and the body's texts are translated while building.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
