/*
 * Runs the sales sessions page: starting, continuing and ending a session, and browsing the
 * earlier ones. SessionsScreen hears the cubit's changes and passes them to its body, which
 * remakes the session slot, the list slot or both from the cubit's state. In the other direction
 * the body's widgets call the cubit directly or emit signals, which the screen turns into
 * navigation, dialogs and detached coroutines. The desktop and mobile bodies share their frame and
 * differ in how they fill the two slots. The screen's coroutines watch it through a QPointer,
 * because it can be gone when an await returns.
 */
#include "app/presentation/sessions/screens/sessions_screen.h"

#include <QEvent>
#include <exception>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/circular_progress.h"
#include "app/presentation/common/widgets/invoices_filter_dialog.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/shimmer/shimmer_box.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/cashier/screens/cashier_screen.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/sessions/controller/session_screen_descs.h"
#include "app/presentation/sessions/controller/sessions_cubit.h"
#include "app/presentation/sessions/dialogs/session_close_print_dialog.h"
#include "app/presentation/sessions/widgets/session_widgets.h"
#include "app/presentation/sessions/ui/session_invoices.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"
#include "helper/logging.h"
#include "helper/text_forms.h"
#include "platform/pdf_printer.h"

namespace {

// The scanner's keys are read for the cashier from the tap that opens it;
// when the session neither starts nor continues, no cashier comes and the
// keys are this screen's again.
QCoro::Task<> readingForTheCashier(QCoro::Task<> attempt, std::weak_ptr<SessionsCubit> weak,
                                   QPointer<QWidget> screen) {
    // Keeps a failure until the scanner has been given back, then passes it on. Without this a
    // throwing attempt would skip the disarm below and leave the keys armed for a cashier that
    // never opens.
    std::exception_ptr error;
    try {
        co_await std::move(attempt);
    } catch (...) {
        error = std::current_exception();
    }
    // Locked only after the attempt, since the cubit may have gone in the meantime. A missing
    // cubit counts as a session that does not open, so the screen is disarmed in that case too.
    auto c = weak.lock();
    const bool opens = c && (c->is<SessionsStarted>() || c->is<SessionsContinued>());
    if (!opens && screen) ScanReader::instance().disarm(screen);
    if (error) std::rethrow_exception(error);
}

// The states that concern the list of earlier sessions. redraw() leaves the session part alone in
// them, so loading a page does not replace a balance field in which someone is typing.
bool isListState(const SessionsCubit& c) {
    return c.is<SessionsAllLoading>() || c.is<SessionsAllLoaded>() || c.is<SessionsAllError>();
}

QLabel* title(const QString& text, const TextStyle& style, const char* name) {
    // The object name makes the label findable, and alignToStart() is applied here so that the
    // titles and subtitles made through this function line up alike.
    auto* label = styledLabel(text, style);
    label->setObjectName(QString::fromLatin1(name));
    alignToStart(label);
    return label;
}

// The start and end dates' line under a session's title.
QString sessionSubtitle(const SessionModel& s) {
    // Joins the start date and the branch name with a bullet between them; the end date takes no
    // part.
    return toMainFormat(s.startDate) + QStringLiteral("  •  ") + s.branch.name;
}

}  // namespace

// ---- SessionsBody ----------------------------------------------------------

SessionsBody::SessionsBody(std::shared_ptr<SessionsCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)) {}

// Just the slot's content is exchanged. The slot layout itself stays in the column, so the order
// on the page and the member pointers remain valid.
void SessionsBody::place(QVBoxLayout* slot, QWidget* content) {
    replaceLayoutContent(slot, content);
}

// Redraws as little as the state allows. SessionsStarting, for example, remakes the session part,
// which brings the loading look of the start button, while SessionsAllLoaded remakes the list. The
// count tests fill both slots on the first call, whatever the state. SessionsLoaded and
// SessionsBranchesLoaded renew both parts. Both slots must have been created by the body's
// constructor.
void SessionsBody::redraw() {
    const bool list = isListState(*cubit_);
    if (!list || sessionSlot_->count() == 0) place(sessionSlot_, buildSessionPart());
    if (list || listSlot_->count() == 0 || cubit_->is<SessionsBranchesLoaded>() ||
        cubit_->is<SessionsLoaded>())
        place(listSlot_, buildList());
    restyleFilter();
}

void SessionsBody::restyleFilter() {
    // The button exists once searchRow() has run. It lies outside both slots and so is not remade
    // by redraw(); its colours are changed in place instead.
    if (!filter_) return;
    PrimaryButtonParams p = filter_->params();
    // An active filter shows white on the primary colour and an inactive one the reverse. The icon
    // takes the text's colour, as it would otherwise vanish against the swapped background.
    const bool active = cubit_->isFilterActive();
    p.backgroundColor = active ? AppColors::primary : AppColors::white;
    p.textColor = active ? AppColors::white : AppColors::primary;
    p.leadingIconColor = p.textColor;
    p.borderColor = AppColors::primary;
    filter_->setParams(p);
    filter_->setProperty("filterActive", active);
}

QWidget* SessionsBody::branchList() {
    // While the branches load, a placeholder 72 high stands in the list's place. The redraw() for
    // the next state outside the list states replaces it.
    if (cubit_->is<SessionsBranchesLoading>()) {
        ShimmerBoxParams shimmer;
        shimmer.height = 72;
        auto* placeholder = new ShimmerBox(shimmer);
        placeholder->setProperty("key", QStringLiteral("sessionBranchLoading"));
        return placeholder;
    }
    CustomDropListParams p;
    p.label = t.branch;
    for (const BranchModel& b : cubit_->branches()) p.items.append(DropItem{b.name, int(b.id)});
    // Without a selected branch the value stays unset, so the list opens with no choice made.
    if (cubit_->selectedBranch()) p.selectedValue = int(cubit_->selectedBranch()->id);
    std::weak_ptr<SessionsCubit> weak = cubit_;
    p.onChanged = [weak](std::optional<DropItem> item) {
        // A cleared choice reaches the cubit as 0, so selectedBranchId() has to cope with 0 as
        // well as with a branch's id.
        if (auto c = weak.lock()) c->selectedBranchId(item ? item->value : 0);
    };
    auto* list = new CustomDropList(p);
    list->setProperty("key", QStringLiteral("sessionBranchList"));
    return list;
}

QWidget* SessionsBody::balanceField() {
    CustomTextFormFieldParams p;
    p.label = t.boxBalance;
    // The text's controller belongs to the cubit and not to this widget, which redraw() throws
    // away and makes again with the session part.
    p.controller = cubit_->openingBalanceField();
    p.keyboardType = Qt::ImhFormattedNumbersOnly;
    p.number = true;
    auto* field = new CustomTextFormField(p);
    // Enter or leaving the field takes the balance in cents and shows it so.
    std::weak_ptr<SessionsCubit> weak = cubit_;
    // The field is the connection's context, so the connection ends when the field is replaced.
    // The cubit is held weakly, because the lambda must not prolong its life.
    connect(field->lineEdit(), &QLineEdit::editingFinished, field, [weak] {
        if (auto c = weak.lock()) c->commitOpeningBalance();
    });
    field->setProperty("key", QStringLiteral("sessionBoxBalance"));
    return field;
}

// The loading look is read once, while building. It appears and goes because redraw() makes a new
// button for the states outside the list, not because this one is updated.
PrimaryButton* SessionsBody::startButton() {
    PrimaryButtonParams p;
    p.text = t.startSession;
    p.isLoading = cubit_->is<SessionsStarting>();
    std::weak_ptr<SessionsCubit> weak = cubit_;
    QPointer<SessionsBody> self(this);
    p.onTap = [weak, self] {
        auto c = weak.lock();
        if (!c) return;
        // A started session opens the cashier at once: a scan from now on
        // is for its cart.
        if (self) ScanReader::instance().arm(self);
        // The wrapper receives the same widget that was armed above, so an attempt that fails or
        // does not lead to a started session disarms that very widget. It takes the cubit weakly
        // and locks it again after the attempt.
        detach(readingForTheCashier(c->startSession(), c, self.data()),
               QStringLiteral("SessionsScreen.start"));
    };
    auto* button = new PrimaryButton(p);
    button->setProperty("key", QStringLiteral("startSessionButton"));
    return button;
}

// Each body calls this while it is being constructed, before its first redraw(), so that
// restyleFilter() finds filter_ set and can colour it at once. The row is outside the slots, so a
// search that reloads the list does not replace the field being typed in.
QWidget* SessionsBody::searchRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    CustomTextFormFieldParams p;
    p.hint = t.searchBySessionNumberOrBranchOrEmployee;
    p.controller = cubit_->searchField();
    p.prefixIcon = QStringLiteral("assets/svg/search-icon.svg");
    auto* search = new CustomTextFormField(p);
    search->setProperty("key", QStringLiteral("sessionsSearch"));
    layout->addWidget(search, 1);
    PrimaryButtonParams f;
    f.text = t.main.filter;
    f.leadingIcon = QStringLiteral("assets/svg/filter-search.svg");
    f.width = 120;
    std::weak_ptr<SessionsCubit> weak = cubit_;
    f.onTap = [weak] {
        if (auto c = weak.lock())
            detach(showSessionsFilterDialog(c), QStringLiteral("SessionsScreen.filter"));
    };
    filter_ = new PrimaryButton(f);
    filter_->setProperty("key", QStringLiteral("sessionsFilter"));
    layout->addWidget(filter_, 0, Qt::AlignBottom);
    return row;
}

// The branches are awaited first, because the dialog takes them as a finished list. The cubit
// comes as a shared_ptr by value, so the coroutine keeps it alive through both awaits.
QCoro::Task<> showSessionsFilterDialog(std::shared_ptr<SessionsCubit> cubit) {
    QList<BranchModel> branches = co_await cubit->ensureFilterBranches();
    InvoicesFilterDialogParams p;
    p.branches = std::move(branches);
    // The dialog starts from the filter now in force, so opening it and changing one value keeps
    // the others.
    p.selectedBranchId = cubit->filterBranchId();
    p.fromDate = cubit->filterFromDate();
    p.toDate = cubit->filterToDate();
    // The callback is stored in the dialog's parameters and holds the cubit weakly. It cannot
    // await, so the filtering runs as a detached task.
    std::weak_ptr<SessionsCubit> weak = cubit;
    p.onApply = [weak](std::optional<qint64> branchId, std::optional<QDateTime> from,
                       std::optional<QDateTime> to) {
        if (auto c = weak.lock())
            detach(c->applyFilter(branchId, std::move(from), std::move(to)),
                   QStringLiteral("SessionsScreen.filter"));
    };
    co_await InvoicesFilterDialog::show(std::move(p));
}

namespace {

// The column both bodies scroll: the session part, then the previous
// sessions' title, search and list.
void buildFrame(SessionsBody* body, QVBoxLayout*& sessionSlot, QVBoxLayout*& listSlot,
                QWidget* search, QMargins margins, int spacing) {
    // The slots are references to the body's members and are assigned here, still empty. The
    // body's constructor must therefore call this before redraw(), and the search row passed in is
    // adopted by the scrolled column.
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    sessionSlot = new QVBoxLayout;
    sessionSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(sessionSlot);
    column->addWidget(
        title(t.previousSessions, TextStyles::semiBold20PrimaryDark(), "previousSessionsTitle"));
    column->addWidget(search);
    listSlot = new QVBoxLayout;
    listSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(listSlot);
    // Keeps the parts together at the top when the list is short; the spare height goes below
    // them.
    column->addStretch(1);
    outer->addWidget(transparentScrollArea(inner, QStringLiteral("sessionsScroll")));
}

// The three session buttons; the desktop puts them in one row.
struct SessionButtons {
    // The buttons are created without a parent, so whoever asks for them must put all three into a
    // layout, which then takes them over.
    PrimaryButton* continueButton;
    PrimaryButton* endButton;
    PrimaryButton* invoicesButton;
};

// The buttons do no work themselves but emit the body's signals, so the desktop and the mobile
// body share the screen's handling. A width of 170 makes the desktop's buttons equal; nullopt sets
// none, and the mobile layout shares out the row.
SessionButtons sessionButtons(SessionsBody* body, const SessionsCubit& cubit,
                              std::optional<int> width) {
    QPointer<SessionsBody> self(body);
    PrimaryButtonParams c;
    c.text = t.continueSession;
    c.isLoading = cubit.is<SessionsContinuing>();
    c.width = width;
    c.onTap = [self] {
        if (self) emit self->continueRequested();
    };
    PrimaryButtonParams e;
    e.text = t.endSession;
    e.backgroundColor = AppColors::danger;
    e.width = width;
    e.onTap = [self] {
        if (self) emit self->endRequested();
    };
    PrimaryButtonOutlinedParams i;
    i.text = t.sessionInvoices;
    i.width = width;
    i.onTap = [self] {
        // No session is named here. The screen puts in the one that is current when the signal
        // arrives, so the button need not know it.
        if (self) emit self->invoicesRequested(std::nullopt);
    };
    SessionButtons b{new PrimaryButton(c), new PrimaryButton(e), new PrimaryButtonOutlined(i)};
    b.continueButton->setProperty("key", QStringLiteral("continueSessionButton"));
    b.endButton->setProperty("key", QStringLiteral("endSessionButton"));
    b.invoicesButton->setProperty("key", QStringLiteral("sessionInvoicesButton"));
    return b;
}

QWidget* illustration(int width) {
    // The picture is at least 120 wide and three quarters as high: 200 gives 200 by 150, while 96
    // is raised to 120 and gives 120 by 90.
    const int w = std::max(120, width);
    auto* picture =
        new SvgLabel(QStringLiteral("assets/svg/cashier_session_illustration.svg"), {w, w * 3 / 4});
    picture->setProperty("key", QStringLiteral("sessionIllustration"));
    return picture;
}

}  // namespace

// ---- Desktop ---------------------------------------------------------------

SessionsDesktopBody::SessionsDesktopBody(std::shared_ptr<SessionsCubit> cubit, QWidget* parent)
    : SessionsBody(std::move(cubit), parent) {
    setObjectName(QStringLiteral("SessionsDesktopBody"));
    buildFrame(this, sessionSlot_, listSlot_, searchRow(), {24, 24, 24, 24}, 16);
    // Has to be called from this constructor and not from that of SessionsBody: redraw() reaches
    // the virtual build methods, and while the base is being constructed the overrides of this
    // class are not yet in effect.
    redraw();
}

// The cubit's current session decides between two contents: its titles, buttons and totals, or the
// form that starts a new one. Both end up in the same card beside the illustration.
QWidget* SessionsDesktopBody::buildSessionPart() {
    auto* part = new QWidget;
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (const auto& s = cubit_->currentSession()) {
        auto* head = new QHBoxLayout;
        auto* titles = new QVBoxLayout;
        titles->addWidget(title(t.session + u' ' + s->displayCode(),
                                TextStyles::semiBold24PrimaryDark(), "currentSessionTitle"));
        titles->addWidget(
            title(sessionSubtitle(*s), TextStyles::regular16SubText(), "currentSessionSubtitle"));
        head->addLayout(titles, 1);
        const SessionButtons b = sessionButtons(this, *cubit_, 170);
        head->addWidget(b.continueButton, 0, Qt::AlignTop);
        head->addWidget(b.endButton, 0, Qt::AlignTop);
        head->addWidget(b.invoicesButton, 0, Qt::AlignTop);
        column->addLayout(head);
        // The end balance is cleared on a copy, so the overview goes without it while the cubit's
        // session keeps its value.
        auto overview = *s;
        overview.endBalance.reset();
        column->addWidget(new SessionDetailsOverview(overview, false));
    } else {
        column->addWidget(title(t.startNewSalesSession, TextStyles::semiBold24PrimaryDark(),
                                "startSessionTitle"));
        column->addWidget(branchList());
        column->addWidget(balanceField());
        auto* start = startButton();
        column->addWidget(start);
        column->addStretch(1);
    }
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("sessionCard"));
    // The selector names the card, so the border is not repeated around the widgets inside it.
    card->setStyleSheet(QStringLiteral("#sessionCard{background:white;border:1px solid %1;"
                                       "border-radius:16px;}")
                            .arg(cssColor(AppColors::borders)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(24);
    row->addWidget(part, 1);
    // A quarter of the window's width at the time of building: 1280 gives a picture of 320 by 240.
    // Resizing inside the desktop arrangement leaves it as it is until the session part is next
    // remade.
    row->addWidget(illustration(layoutWindowSize().width() / 4), 0, Qt::AlignCenter);
    return card;
}

QWidget* SessionsDesktopBody::buildList() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("previousSessionsTable"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    HeadTableParams head;
    // The titles and the cells of the rows below correspond by position, so a column must be
    // added, moved or removed in both places. The index, status and action columns come from the
    // flags instead.
    head.titles = {t.branch, t.numberOfInvoices, t.totalSales, t.startTime, t.endTime};
    head.showIndex = true;
    head.indexWidth = 120;
    head.showStatus = true;
    head.showActions = true;
    column->addWidget(new HeadTable(head));
    QPointer<SessionsBody> self(this);
    for (const SessionModel& s : cubit_->previousSessions().items) {
        RowTableParams row;
        // The session's display code fills the index column, which is why that column is given a
        // width of 120 above.
        row.leading = s.displayCode();
        row.cells = {RowTableItem{s.branch.name},
                     RowTableItem{intText(s.info.numberOfInvoices) + u' ' + t.orders},
                     RowTableItem{toPrice(s.info.totalSales), false, true},
                     RowTableItem{toMainFormat(s.startDate)}, RowTableItem{sessionEndText(s)}};
        // Both conditions are needed: a session that has a remote id but whose isClosedUploaded is
        // still false is not marked as uploaded.
        row.isUploaded = s.remoteId.has_value() && s.isClosedUploaded;
        row.actions = QList<ActionTable>{ActionTable::show, ActionTable::print, ActionTable::share,
                                         ActionTable::save};
        // The session is captured by value. The loop's reference points into the cubit's page,
        // which another load can replace before the action is chosen.
        row.onAction = [self, s](ActionTable action) {
            if (self) emit self->rowAction(s, action);
        };
        auto* rowWidget = new RowTable(row);
        rowWidget->setObjectName(QStringLiteral("sessionRow_%1").arg(s.id));
        column->addWidget(rowWidget);
    }
    // The page numbers come from the cubit and not from the widget. A chosen page goes to
    // loadAllSessions(), and the redraw() that follows makes a new table with new pagination.
    const auto& page = cubit_->previousSessions();
    CustomPaginationParams pages;
    pages.currentPage = int(page.page);
    pages.totalPages = int(page.numberOfPages);
    pages.totalItems = int(page.count);
    std::weak_ptr<SessionsCubit> weak = cubit_;
    pages.onPageChanged = [weak](int p) {
        if (auto c = weak.lock())
            detach(c->loadAllSessions(p), QStringLiteral("SessionsScreen.page"));
    };
    auto* pagination = new CustomPagination(pages);
    pagination->setProperty("key", QStringLiteral("sessionsPagination"));
    column->addSpacing(12);
    column->addWidget(pagination);
    return box;
}

// ---- Mobile ----------------------------------------------------------------

SessionsMobileBody::SessionsMobileBody(std::shared_ptr<SessionsCubit> cubit, QWidget* parent)
    : SessionsBody(std::move(cubit), parent) {
    setObjectName(QStringLiteral("SessionsMobileBody"));
    // The same frame as on the desktop with narrower margins and spacing. searchRow() is evaluated
    // as an argument, so filter_ is set before the redraw() that follows.
    buildFrame(this, sessionSlot_, listSlot_, searchRow(), {16, 12, 16, 16}, 12);
    redraw();
}

// With a current session this stacks its title, start, branch, buttons and totals in one column;
// without one it shows the start form under the picture. The result has no card around it, unlike
// the desktop's.
QWidget* SessionsMobileBody::buildSessionPart() {
    auto* part = new QWidget;
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (const auto& s = cubit_->currentSession()) {
        auto* head = new QHBoxLayout;
        head->addWidget(title(t.session + u' ' + s->displayCode(),
                              TextStyles::semiBold18PrimaryDark(), "currentSessionTitle"),
                        1);
        // The handlers are stored in child widgets and look at the body through a weak pointer, so
        // a tap that comes while the body is going away emits nothing.
        QPointer<SessionsBody> self(this);
        PrimaryButtonParams link;
        link.text = t.previousSessions;
        link.textColor = AppColors::link;
        link.trailingIcon = QStringLiteral("assets/svg/arrow-right.svg");
        link.trailingIconColor = AppColors::link;
        link.height = 32;
        // As wide as its label and arrow, so the title beside it cannot
        // squeeze it.
        link.width = QFontMetrics(TextStyles::medium16().font).horizontalAdvance(link.text) + 48;
        link.onTap = [self] {
            if (self) emit self->previousSessionsRequested();
        };
        auto* linkButton = new CustomTextButton(link);
        linkButton->setProperty("key", QStringLiteral("previousSessionsLink"));
        // Drawn pointing right: mirrored in right-to-left.
        if (linkButton->trailingIconLabel())
            linkButton->trailingIconLabel()->setDirectional(Qt::LeftToRight);
        head->addWidget(linkButton);
        column->addLayout(head);
        auto* info = new QHBoxLayout;
        auto* lines = new QVBoxLayout;
        lines->addWidget(title(toMainFormat(s->startDate), TextStyles::regular14SubText(),
                               "currentSessionStart"));
        lines->addWidget(
            title(s->branch.name, TextStyles::medium16PrimaryDark(), "currentSessionBranch"));
        info->addLayout(lines, 1);
        info->addWidget(illustration(96));
        column->addLayout(info);
        const SessionButtons b = sessionButtons(this, *cubit_, std::nullopt);
        // Continue and end share the row in equal parts through the same stretch of 1, and the
        // invoices button takes the full width below them.
        auto* pair = new QHBoxLayout;
        pair->setSpacing(12);
        pair->addWidget(b.continueButton, 1);
        pair->addWidget(b.endButton, 1);
        column->addLayout(pair);
        column->addWidget(b.invoicesButton);
        // Cleared on a copy, as in the desktop body, since the reference s belongs to the cubit.
        auto overview = *s;
        overview.endBalance.reset();
        column->addWidget(new SessionDetailsOverview(overview, true));
    } else {
        column->addWidget(illustration(200), 0, Qt::AlignHCenter);
        column->addWidget(branchList());
        column->addWidget(balanceField());
        column->addWidget(startButton());
    }
    return part;
}

// Serves both the mobile sessions body and the page of previous sessions. The owner is the body
// whose signals the cards emit, and withPages decides whether page buttons may appear. The
// returned widget has no parent; place() puts it into the list slot.
QWidget* buildPreviousSessionsMobileList(SessionsBody* owner, SessionsCubit& cubit,
                                         bool withPages) {
    const auto& page = cubit.previousSessions();
    if (page.items.isEmpty()) {
        // The progress circle appears only when there is nothing to show. If the cubit still holds
        // items during a reload, their cards stay visible, and an empty list that is not loading
        // gets the empty state.
        if (cubit.is<SessionsAllLoading>()) {
            auto* holder = new QWidget;
            auto* l = new QVBoxLayout(holder);
            l->addWidget(new CircularProgress(AppColors::primary), 0, Qt::AlignCenter);
            holder->setObjectName(QStringLiteral("previousSessionsLoading"));
            return holder;
        }
        auto* empty = new EmptyState(true);
        empty->setProperty("key", QStringLiteral("previousSessionsEmpty"));
        return empty;
    }
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("previousSessionsCards"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QPointer<SessionsBody> self(owner);
    // Both handlers carry their own copy of the session, so a card stays usable after the cubit
    // has replaced its page.
    for (const SessionModel& s : page.items) {
        auto* card = new PreviousSessionsResultContainer(
            s,
            [self, s] {
                if (self) emit self->displayRequested(s);
            },
            [self, s] {
                if (self) emit self->invoicesRequested(s);
            });
        card->setProperty("sessionId", s.id);
        column->addWidget(card);
    }
    // A single page needs no buttons: with numberOfPages at 1 they are left out even when
    // withPages is true, and from 2 on they are shown.
    if (withPages && page.numberOfPages > 1) {
        CustomPaginationParams pages;
        pages.currentPage = int(page.page);
        pages.totalPages = int(page.numberOfPages);
        pages.totalItems = int(page.count);
        // The cubit arrives here as a plain reference, so no weak_ptr can be made from it. A
        // QPointer does the same service, as the cubit is a QObject.
        QPointer<SessionsCubit> weak(&cubit);
        pages.onPageChanged = [weak](int p) {
            if (weak) detach(weak->loadAllSessions(p), QStringLiteral("SessionsScreen.page"));
        };
        auto* pagination = new CustomPagination(pages);
        pagination->setProperty("key", QStringLiteral("sessionsPagination"));
        column->addWidget(pagination);
    }
    return box;
}

QWidget* SessionsMobileBody::buildList() {
    return buildPreviousSessionsMobileList(this, *cubit_, true);
}

// ---- Screen ----------------------------------------------------------------

SessionsScreen::SessionsScreen(std::shared_ptr<SessionsCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(cubit ? std::move(cubit) : getIt().get<SessionsCubit>()) {
    setObjectName(QStringLiteral("SessionsScreen"));
    // Comes before rebuild(), so that the cubit is already provided on this screen when the child
    // widgets are created.
    provide<SessionsCubit>(this, cubit_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Connected once and to the screen, not to the body as on the previous sessions page, because
    // a change can also open the cashier. It stands before init(), so that the first states are
    // not missed.
    connect(cubit_.get(), &Cubit::changed, this, &SessionsScreen::onState);
    rebuild();
    detach(cubit_->init(), QStringLiteral("SessionsScreen.init"));
}

SessionsScreen::~SessionsScreen() {
    // The detached tasks can still hold the cubit through a shared_ptr after the screen has gone,
    // so it is closed explicitly and not left to its destructor. A cubit handed in by the caller
    // is closed as well.
    cubit_->close();
}

void SessionsScreen::onState() {
    if (body_) body_->redraw();
    // These are the same two states in which readingForTheCashier() leaves the scanner armed. A
    // further state that opens the cashier has to be added in both places, or its scans would be
    // disarmed.
    if (cubit_->is<SessionsStarted>() || cubit_->is<SessionsContinued>())
        detach(openCashier(), QStringLiteral("SessionsScreen.openCashier"));
}

// Empties the outer layout and makes a new body for the current arrangement and language. What has
// to survive this lives in the cubit. The connections below have the new body as sender, so they
// vanish with it and a later rebuild does not double them.
void SessionsScreen::rebuild() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    replaceLayoutContent(layout);
    // Kept for resizeEvent(), which compares against it, and for openDisplay(), which passes it
    // on.
    mobile_ = isMobileView();
    SessionsBody* body;
    if (mobile_) {
        layout->addWidget(new CustomAppBar(t.sidebar.salesSessions, false));
        body = new SessionsMobileBody(cubit_);
    } else {
        body = new SessionsDesktopBody(cubit_);
    }
    body_ = body;
    layout->addWidget(body, 1);
    QPointer<SessionsScreen> self(this);
    connect(body, &SessionsBody::continueRequested, this, [this] {
        // Armed before continueSession() is called, so scans made while it runs already count for
        // the cashier. The screen is armed here and is also what the wrapper disarms, whereas the
        // start button uses the body for both.
        ScanReader::instance().arm(this);
        detach(readingForTheCashier(cubit_->continueSession(), cubit_, this),
               QStringLiteral("SessionsScreen.continue"));
    });
    connect(body, &SessionsBody::endRequested, this,
            [this] { detach(endSessionAction(), QStringLiteral("SessionsScreen.endSession")); });
    connect(body, &SessionsBody::invoicesRequested, this,
            [this](std::optional<SessionModel> session) {
                // The session buttons send no value, and the current session takes its place; a
                // mobile card sends its own session. If there is no current session either, the
                // empty value is passed on.
                if (!session) session = cubit_->currentSession();
                detach(openSessionCashierInvoices(this, session),
                       QStringLiteral("SessionsScreen.invoices"));
            });
    connect(body, &SessionsBody::displayRequested, this, &SessionsScreen::openDisplay);
    // The desktop table reports its actions here, while the mobile cards use displayRequested.
    // Showing a session ends in openDisplay() on both ways.
    connect(body, &SessionsBody::rowAction, this, [this](SessionModel s, ActionTable action) {
        detach(runRowAction(std::move(s), action), QStringLiteral("SessionsScreen.rowAction"));
    });
    connect(body, &SessionsBody::previousSessionsRequested, this, [this] {
        detach(ContextExtentions::push(this, PreviousSessionsRoute()),
               QStringLiteral("SessionsScreen.previousSessions"));
    });
}

// Opens the cashier and refreshes the session once the awaited push has completed. The shared_ptr
// in the coroutine keeps the cubit alive until then, but the callback given to the route holds it
// weakly, so the route does not prolong its life.
QCoro::Task<> SessionsScreen::openCashier() {
    QPointer<SessionsScreen> self(this);
    std::shared_ptr<SessionsCubit> cubit = cubit_;
    std::weak_ptr<SessionsCubit> weak = cubit_;
    // Above the cashier: leaving it would drop the carts' unsaved edits.
    RouteCallback openInvoices = makeRouteCallback([self, weak] {
        auto c = weak.lock();
        // The current session is read at the moment of the call, not when the cashier was opened.
        // Without a screen, a cubit or a session nothing is pushed.
        if (!self || !c || !c->currentSession()) return;
        detach(pushSessionCashierInvoices(self, *c->currentSession()),
               QStringLiteral("SessionsScreen.cashierInvoices"));
    });
    try {
        auto pushed = ContextExtentions::push(this, CashierRoute(openInvoices));
        co_await std::move(pushed);
    } catch (const std::exception& e) {
        // A push that fails is logged and ends here, so the session is not refreshed after a
        // cashier that did not open.
        qCWarning(logFor(QStringLiteral("SessionsScreen.openCashier"))).noquote()
            << QString::fromUtf8(e.what());
        co_return;
    }
    // If the screen has gone, its destructor has already closed the cubit, so there is nothing
    // left to refresh.
    if (!self) co_return;
    co_await cubit->refreshSession();
}

// The cubit decides how the session ends and the screen merely answers the outcome: a question
// before deleting, the print dialog after a close, and nothing for other outcomes.
QCoro::Task<> SessionsScreen::endSessionAction() {
    QPointer<SessionsScreen> self(this);
    std::shared_ptr<SessionsCubit> cubit = cubit_;
    const EndSessionOutcome outcome = co_await cubit->endSession();
    // Both dialogs below take this screen as their host, so the coroutine must stop if the screen
    // was destroyed while the session was being ended.
    if (!self) co_return;
    if (std::holds_alternative<EndSessionAskToDelete>(outcome)) {
        ConfirmDialogParams p;
        p.color = AppColors::danger;
        p.iconPath = QStringLiteral("assets/svg/delete_icon.svg");
        p.title = t.emptySession;
        p.description = t.ifTheSessionIsEmptyItWillNotBeRecordedAndWillBeCompletelyDeleted;
        p.confirmText = t.deleteSession;
        p.cancelText = t.cancel;
        std::weak_ptr<SessionsCubit> weak = cubit;
        // The session is deleted only from this callback. Cancelling has no handler here, so it
        // leaves the session as it was.
        p.onConfirm = [weak] {
            if (auto c = weak.lock())
                detach(c->deleteSession(), QStringLiteral("SessionsScreen.deleteSession"));
        };
        ConfirmDialog::show(this, p);
        co_return;
    }
    // The pair holds the orders first and the session second, in the order the dialog expects. The
    // pointer stays valid during the await, because the outcome lives in the coroutine's own
    // frame.
    if (const auto* closed = std::get_if<EndSessionClosed>(&outcome)) {
        auto shown = SessionClosePrintDialog::show(this, closed->data.first, closed->data.second);
        co_await std::move(shown);
    }
}

void SessionsScreen::openDisplay(SessionModel session) {
    // The session is copied here because the next statement moves it into the route. Moving it
    // already at this point would leave the route with an emptied session.
    auto screen = std::make_shared<DisplaySessionScreenDesc>(session);
    detach(openScreen(this, !mobile_, std::move(screen), DisplaySessionRoute(std::move(session))),
           QStringLiteral("SessionsScreen.display"));
}

// Showing works with the session from the row and needs no loading. The other actions need the
// orders too, so they load the print data first.
QCoro::Task<> SessionsScreen::runRowAction(SessionModel session, ActionTable action) {
    if (action == ActionTable::show) {
        openDisplay(std::move(session));
        co_return;
    }
    QPointer<SessionsScreen> self(this);
    std::shared_ptr<SessionsCubit> cubit = cubit_;
    std::optional<SessionPrintData> data = co_await cubit->loadSessionPrintData(std::move(session));
    // Loading can come back without data, and the screen can have gone during it. The action then
    // ends without opening anything.
    if (!data || !self) co_return;
    // Printing leaves the choice of reports to the dialog, so no PDF is built here. Sharing and
    // saving both go on to use the PDF made below.
    if (action == ActionTable::print) {
        auto shown = SessionClosePrintDialog::show(this, data->first, data->second);
        co_await std::move(shown);
        co_return;
    }
    const QString name = SessionReportsPdfExporter::fileNameFor(data->second);
    QByteArray pdf = co_await SessionReportsPdfExporter::buildPdf(data->first, data->second);
    // Checked a second time, since building the PDF is another await: a screen closed during it
    // should not bring up a share or a preview afterwards.
    if (!self) co_return;
    if (action == ActionTable::share) {
        // The name from fileNameFor() is given its ending here, while the preview receives the
        // bare name.
        co_await shareService()->shareFile(name + QStringLiteral(".pdf"), pdf);
    } else if (action == ActionTable::save) {
        co_await PdfPreviewDialog::show(name, pdf, false, true);
    }
}

void SessionsScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Also discards the body's widgets, so it runs only when the arrangement really changes; the
    // new body reads its state from the cubit.
    if (isMobileView() != mobile_) rebuild();
}

void SessionsScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // init() is not repeated here: the new body draws in the new language what the cubit already
    // holds.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
