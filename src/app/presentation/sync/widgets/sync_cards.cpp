/*
 * Implements the cards of the sync page: update, upload, pending counts and upload failures, in
 * desktop and mobile shapes. A card builds its widgets in the constructor, mostly without text;
 * SyncCardBase then finds the controller through the widget tree and calls refresh(), which writes
 * texts, counts and button states. refresh() runs again on controller, language and layout
 * changes, so it must stand being repeated. Taps go the other way, into controller coroutines that
 * are detached, while the two automatic sync switches read and write the configuration repository
 * instead.
 */
#include "app/presentation/sync/widgets/sync_cards.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "app/core/theme/ui/text_style_apply.h"
#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/layout_notifier.h"
#include "app/core/utils/links.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/presentation/sync/widgets/sync_paint.h"
#include "app/repository/config_repository.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"

namespace {

const QString kSyncCardsSource = QStringLiteral("SyncScreens");

// The configuration as it stands, or none before it is loaded.
std::optional<ConfigModel> currentConfig() {
    // A repository that is not registered and one that throws both end as no configuration, so
    // cards can be built and refreshed before it is ready.
    if (!getIt().isRegistered<ConfigRepository>()) return std::nullopt;
    try {
        return find<ConfigRepository>()->localInstance();
    } catch (...) {
        return std::nullopt;
    }
}

LocalSettingModel currentSettings() {
    const auto config = currentConfig();
    // Defaults stand in both when there is no configuration and when it holds no settings, so
    // callers need no check of their own.
    return config ? config->localeSettings.value_or(LocalSettingModel{}) : LocalSettingModel{};
}

// The changes are taken by value so that the coroutine owns them across its suspension. Callers
// pass a temporary to a detached task, and a reference to it would dangle.
QCoro::Task<> writeSetting(LocalSettingModel::Changes changes) {
    co_await find<ConfigRepository>()->updateSetting(changes);
}

// Works on a copy, so the shared theme colour passed in keeps its own alpha.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return c;
}

void setLoading(PrimaryButton* button, bool loading) {
    // Refreshes come with each controller change, so the button is touched only when the flag
    // really differs.
    if (button->params().isLoading != loading) button->setLoading(loading);
}

// Through the button's own parameters, so its next rebuild keeps the width.
void setButtonWidth(PrimaryButton* button, std::optional<int> width) {
    // An empty width removes the one set before, as arrangeHeader() does when it changes to the
    // mobile shape.
    if (button->params().width == width) return;
    PrimaryButtonParams params = button->params();
    params.width = width;
    button->setParams(params);
}

QHBoxLayout* hbox(int spacing) {
    // Created without an owner: the caller has to add it to another layout, which then takes it
    // over.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QVBoxLayout* vbox(QWidget* owner, int spacing) {
    // Installs itself on the owner, which must not have a layout yet, since a widget holds only
    // one.
    auto* col = new QVBoxLayout(owner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    return col;
}

// The card look of the kit around a card's content.
void wrapIn(QWidget* owner, QWidget* content, const QColor& color, const QColor& border,
            int padding) {
    // The box becomes the only item of the owner's layout, so the owner must come without a
    // layout; the content is built on an inner widget of its own for that reason.
    auto* box = new CustomContainer(
        {.color = color, .child = content, .padding = padding, .borderColor = border});
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
}

QLabel* pillLabel(QWidget* parent = nullptr) {
    auto* label = new PlainLabel(parent);
    // The style sheet below selects by this name, so renaming one without the other would lose the
    // red pill look.
    label->setObjectName(QStringLiteral("failureKind"));
    label->setStyleSheet(
        QStringLiteral("QLabel#failureKind { background: rgb(233,39,39); color: white;"
                       " border-radius: 10px; padding: 2px 10px; }"));
    label->setFont(TextStyles::medium12().font);
    // The maximum policy keeps the pill from growing past its text when the row has room to spare.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

}  // namespace

// ---- Base ---------------------------------------------------------------

SyncCardBase::SyncCardBase(QWidget* parent) : QWidget(parent) {
    connect(&LayoutNotifier::instance(), &LayoutNotifier::layoutAnswerChanged, this, [this] {
        // Before the first tryBind() there is nothing to redraw; that first refresh reads the
        // current layout anyway.
        if (drawn_) refresh();
    });
}

SyncCubit* SyncCardBase::controller() const {
    return cubit_;
}

bool SyncCardBase::event(QEvent* e) {
    // While no controller is bound, each later show event tries again; once one is found, showing
    // the card costs nothing here.
    if (!cubit_ && (e->type() == QEvent::Polish || e->type() == QEvent::Show)) tryBind();
    return QWidget::event(e);
}

void SyncCardBase::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange && drawn_) refresh();
    QWidget::changeEvent(e);
}

void SyncCardBase::tryBind() {
    // May be called again, as the screen does for cards that polishing has already bound. The
    // guard then prevents a second connection, which would refresh the card twice per change.
    if (!cubit_) {
        if (auto cubit = lookup<SyncCubit>(this)) {
            cubit_ = cubit.get();
            connect(cubit_, &Cubit::changed, this, [this] { refresh(); });
        }
    }
    // Set even when no controller was found: the card then shows its texts with zero counts, and
    // follows language and layout changes from here on.
    drawn_ = true;
    refresh();
}

// ---- Update card --------------------------------------------------------

UpdateDataDesktop::UpdateDataDesktop(std::function<void()> onFullUpdate,
                                     std::function<void()> onPartialUpdate, QWidget* parent)
    : UpdateDataDesktop(false, std::move(onFullUpdate), std::move(onPartialUpdate), parent) {}

UpdateDataDesktop::UpdateDataDesktop(bool mobile, std::function<void()> onFullUpdate,
                                     std::function<void()> onPartialUpdate, QWidget* parent)
    : SyncCardBase(parent),
      onFull_(std::move(onFullUpdate)),
      onPartial_(std::move(onPartialUpdate)) {
    // Both shapes share this constructor. The flag picks name, title style, button size and
    // arrangement, and leaves the behaviour alone.
    setObjectName(mobile ? QStringLiteral("updateDataMobile")
                         : QStringLiteral("updateDataDesktop"));
    title_ =
        styledLabel({}, mobile ? TextStyles::semiBold18Primary() : TextStyles::semiBold24Primary());
    title_->setObjectName(QStringLiteral("updateDataTitle"));
    auto* calendar =
        new SvgLabel(QStringLiteral("assets/svg/calender_icon.svg"), {16, 16}, AppColors::subText);
    lastUpdateLabel_ = styledLabel({}, TextStyles::regular14SubText());
    lastUpdate_ = styledLabel({}, TextStyles::medium14MainText());
    lastUpdate_->setObjectName(QStringLiteral("lastUpdateValue"));
    auto* dateRow = hbox(8);
    dateRow->addWidget(calendar);
    dateRow->addWidget(lastUpdateLabel_);
    dateRow->addWidget(lastUpdate_);
    dateRow->addStretch();
    switchLabel_ = styledLabel({}, TextStyles::medium14MainText());
    // Flipping this switch only stores the setting; unlike the upload switch, it starts no run of
    // its own.
    switch_ =
        new SwitchButton({.value = currentSettings().autoUpdateFromApi, .onChanged = [](bool on) {
                              detach(writeSetting({.autoUpdateFromApi = on}), kSyncCardsSource);
                          }});
    switch_->setObjectName(QStringLiteral("autoUpdateSwitch"));
    auto* switchRow = hbox(12);
    switchRow->addWidget(switchLabel_);
    switchRow->addWidget(switch_);
    switchRow->addStretch();

    // An action handed in takes precedence. The mobile card hands in none, so its taps go to the
    // controller, and do nothing as long as none is bound.
    const auto runFull = [this] {
        if (onFull_) return onFull_();
        if (SyncCubit* c = controller()) detach(c->startSyncAllData(/*byHand=*/true), kSyncCardsSource);
    };
    const auto runPartial = [this] {
        if (onPartial_) return onPartial_();
        if (SyncCubit* c = controller()) detach(c->startSyncData(/*byHand=*/true), kSyncCardsSource);
    };
    const int buttonHeight = mobile ? 40 : 48;
    PrimaryButtonOutlinedParams partial;
    partial.height = buttonHeight;
    if (!mobile) partial.width = 130;
    partial.onTap = runPartial;
    partial_ = new PrimaryButtonOutlined(partial);
    // The kit styles its buttons by their object name; ours are told
    // apart by their action.
    partial_->setProperty("syncAction", QStringLiteral("partialUpdate"));
    PrimaryButtonParams full;
    full.height = buttonHeight;
    if (!mobile) full.width = 130;
    full.onTap = runFull;
    full_ = new PrimaryButton(full);
    full_->setProperty("syncAction", QStringLiteral("fullUpdate"));

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(12);
    texts->addWidget(title_);
    texts->addLayout(dateRow);
    texts->addLayout(switchRow);
    auto* buttons = hbox(12);
    // Equal stretch makes the two mobile buttons share the row; on desktop they take none, and the
    // texts beside them get the spare room.
    buttons->addWidget(partial_, mobile ? 1 : 0);
    buttons->addWidget(full_, mobile ? 1 : 0);
    if (mobile) {
        auto* col = vbox(this, 16);
        col->addLayout(texts);
        col->addLayout(buttons);
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addLayout(texts, 1);
        row->addLayout(buttons);
        // Has to follow addLayout(), because the alignment can be set only for an item the row
        // already contains.
        row->setAlignment(buttons, Qt::AlignVCenter);
    }
}

QString UpdateDataDesktop::lastUpdateText() {
    const auto config = currentConfig();
    // A missing configuration, a missing date and an invalid date all show as a dash. A valid one
    // is turned into local time before formatting.
    if (!config || !config->lastDateTimeUpdated || !config->lastDateTimeUpdated->isValid())
        return QStringLiteral("-");
    return formatDateTime(config->lastDateTimeUpdated->toLocalTime());
}

void UpdateDataDesktop::refresh() {
    title_->setText(t.updateData);
    lastUpdateLabel_->setText(t.lastUpdate);
    lastUpdate_->setText(lastUpdateText());
    switchLabel_->setText(t.automaticDataSync);
    partial_->setLabelText(t.partialUpdate);
    full_->setLabelText(t.fullUpdate);
    // setParams() takes a whole parameter set, so the handler is given again along with the value.
    // Reading the value from the configuration makes the switch follow what is stored.
    switch_->setParams({.value = currentSettings().autoUpdateFromApi, .onChanged = [](bool on) {
                            detach(writeSetting({.autoUpdateFromApi = on}), kSyncCardsSource);
                        }});
}

UpdateDataMobile::UpdateDataMobile(QWidget* parent) : UpdateDataDesktop(true, {}, {}, parent) {}

// ---- Upload card --------------------------------------------------------

UploadDataDesktop::UploadDataDesktop(std::function<void()> onUpload, bool isUploading,
                                     QWidget* parent)
    : UploadDataDesktop(false, std::move(onUpload), isUploading, parent) {}

UploadDataDesktop::UploadDataDesktop(bool mobile, std::function<void()> onUpload, bool isUploading,
                                     QWidget* parent)
    : SyncCardBase(parent),
      onUpload_(std::move(onUpload)),
      uploading_(isUploading),
      mobile_(mobile) {
    // Also shared by both shapes. On desktop the upload state comes in from outside, on mobile
    // refresh() takes it from the controller.
    setObjectName(mobile ? QStringLiteral("uploadDataMobile")
                         : QStringLiteral("uploadDataDesktop"));
    title_ =
        styledLabel({}, mobile ? TextStyles::semiBold18Primary() : TextStyles::semiBold24Primary());
    title_->setObjectName(QStringLiteral("uploadDataTitle"));
    switchLabel_ = styledLabel({}, TextStyles::medium14MainText());
    onSwitch_ = [this](bool on) {
        // The new value is stored before the run starts, whichever it is.
        QPointer<UploadDataDesktop> self(this);
        // The lambda has no captures on purpose: parameters are copied into the coroutine and
        // survive its suspension, while captures would be gone with the lambda object as soon as
        // the handler returns.
        auto write = [](QPointer<UploadDataDesktop> card, bool value) -> QCoro::Task<> {
            co_await writeSetting({.autoUploadToApi = value});
            // The card may be deleted while the write is pending. The setting is then still
            // stored, but no upload is started from here.
            if (card) card->upload();
        };
        detach(write(self, on), kSyncCardsSource);
    };
    switch_ =
        new SwitchButton({.value = currentSettings().autoUploadToApi, .onChanged = onSwitch_});
    switch_->setObjectName(QStringLiteral("autoUploadSwitch"));
    auto* switchRow = hbox(12);
    switchRow->addWidget(switchLabel_);
    switchRow->addWidget(switch_);
    switchRow->addStretch();
    PrimaryButtonParams button;
    button.height = mobile ? 40 : 48;
    if (!mobile) button.width = 130;
    button.isLoading = uploading_;
    button.onTap = [this] { upload(); };
    upload_ = new PrimaryButton(button);
    upload_->setProperty("syncAction", QStringLiteral("manualUpload"));

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(12);
    texts->addWidget(title_);
    texts->addLayout(switchRow);
    if (mobile) {
        auto* col = vbox(this, 16);
        col->addLayout(texts);
        col->addWidget(upload_);
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addLayout(texts, 1);
        row->addWidget(upload_, 0, Qt::AlignVCenter);
    }
}

void UploadDataDesktop::upload() {
    // Both the button and the switch end here. An action handed in replaces the controller call,
    // it does not run in addition to it.
    if (onUpload_) return onUpload_();
    if (SyncCubit* c = controller()) detach(c->uploadAllData(), kSyncCardsSource);
}

void UploadDataDesktop::setUploading(bool uploading) {
    // The flag is kept as well as shown, because refresh() sets the desktop button from it again
    // after a language or layout change.
    uploading_ = uploading;
    setLoading(upload_, uploading);
}

void UploadDataDesktop::refresh() {
    title_->setText(t.uploadData);
    switchLabel_->setText(t.automaticDataUpload);
    upload_->setLabelText(t.manualUpload);
    // The mobile card follows its controller; the desktop one is told.
    if (mobile_ && controller()) uploading_ = controller()->isUploading();
    setLoading(upload_, uploading_);
    const bool on = currentSettings().autoUploadToApi;
    // The handler is kept as a member so that the same one can be handed over with each new
    // parameter set.
    switch_->setParams({.value = on, .onChanged = onSwitch_});
}

UploadDataMobile::UploadDataMobile(QWidget* parent) : UploadDataDesktop(true, {}, false, parent) {}

// ---- Pending counts -----------------------------------------------------

PendingKindTile::PendingKindTile(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pendingKindTile"));
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    label_ = styledLabel({}, TextStyles::medium14MainText());
    label_->setObjectName(QStringLiteral("pendingKindLabel"));
    label_->setWordWrap(true);
    badge_ = new CountBadge(CountBadge::Shape::circle, AppColors::primary, AppColors::white);
    row->addWidget(label_, 1);
    row->addWidget(badge_);
    wrapIn(this, inner, AppColors::bg, AppColors::borders, 10);
}

void PendingKindTile::set(const QString& label, qint64 count) {
    label_->setText(label);
    badge_->setCount(count);
}

QList<PendingKind> pendingKinds(const SyncCubit& c) {
    // The order is a contract: kDesktopRows refers to these entries by index and the mobile card
    // by position. A new entry needs a place in that table and one more mobile tile, and moving
    // one changes what the desktop cells show.
    const SyncRepository::PendingCounts& pending = c.pendingCounts();
    // value() yields a default, here 0, for a cashier entry that is not there.
    return {{t.salesSessions, pending.cashier.value(0)},
            {t.cashierInvoices, pending.cashier.value(1)},
            {t.cashierInvoiceReturns, pending.cashier.value(2)},
            {t.purchaseInvoice, pending.purchaseInvoices},
            {t.purchaseReturn, pending.purchaseReturns},
            {t.salesInvoice, pending.salesInvoices},
            {t.OfferInvoice, pending.offersInvoices},
            {t.expensesInvoice, pending.expenseInvoices},
            {t.inventorySessions, pending.inventorySessions},
            {t.stockTransfer, pending.stockTransfers}};
}

namespace {
// The desktop card's rows as indexes into pendingKinds; -1 leaves a cell
// empty.
constexpr int kDesktopRows[6][2] = {{0, 1}, {2, -1}, {3, 6}, {4, 5}, {7, 8}, {9, -1}};
}  // namespace

NotUploadedInvoicesDesktop::NotUploadedInvoicesDesktop(QWidget* parent) : SyncCardBase(parent) {
    setObjectName(QStringLiteral("notUploadedInvoicesDesktop"));
    auto* col = vbox(this, 16);
    auto* header = hbox(12);
    title_ = styledLabel({}, TextStyles::semiBold24Primary());
    title_->setObjectName(QStringLiteral("unuploadedTitle"));
    total_ = new CountBadge(CountBadge::Shape::pill, AppColors::secondaryLight1,
                            AppColors::secondaryDark);
    total_->setObjectName(QStringLiteral("unuploadedTotal"));
    header->addWidget(title_);
    header->addWidget(total_);
    header->addStretch();
    col->addLayout(header);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 2; ++c) {
            // Six rows of two hold ten tiles; the two cells marked -1, beside entries 2 and 9,
            // stay empty.
            if (kDesktopRows[r][c] < 0) continue;
            auto* tile = new PendingKindTile;
            // The tile remembers its entry because its place in tiles_ can differ: the fifth tile,
            // at position 4, shows entry 6.
            tile->setProperty("kindIndex", kDesktopRows[r][c]);
            grid->addWidget(tile, r, c);
            tiles_.append(tile);
        }
    }
    col->addLayout(grid);
}

void NotUploadedInvoicesDesktop::refresh() {
    title_->setText(t.unuploadedData);
    SyncCubit* c = controller();
    total_->setCount(c ? c->totalNotUploadedInvoices() : 0);
    const QList<PendingKind> kinds = c ? pendingKinds(*c) : QList<PendingKind>{};
    for (PendingKindTile* tile : tiles_) {
        const int index = tile->property("kindIndex").toInt();
        // Without a controller the list is empty, and value() then returns a default entry where
        // operator[] would need a valid index.
        const PendingKind kind = kinds.value(index);
        tile->set(c ? kind.label : QString(), kind.count);
    }
}

UnuploadedInvoicesMobile::UnuploadedInvoicesMobile(QWidget* parent) : SyncCardBase(parent) {
    setObjectName(QStringLiteral("unuploadedInvoicesMobile"));
    auto* col = vbox(this, 10);
    auto* header = hbox(8);
    title_ = styledLabel({}, TextStyles::semiBold18Primary());
    title_->setObjectName(QStringLiteral("unuploadedTitle"));
    title_->setWordWrap(true);
    total_ = new CountBadge(CountBadge::Shape::circle, AppColors::secondaryLight1,
                            AppColors::secondaryDark);
    total_->setObjectName(QStringLiteral("unuploadedTotal"));
    PrimaryButtonParams button;
    button.width = 90;
    button.height = 40;
    button.textStyle = TextStyles::medium14White();
    button.leadingIcon = QStringLiteral("assets/svg/connect.svg");
    button.onTap = [this] {
        if (SyncCubit* c = controller()) detach(c->uploadAllData(), kSyncCardsSource);
    };
    upload_ = new PrimaryButton(button);
    upload_->setProperty("syncAction", QStringLiteral("mobileUpload"));
    header->addWidget(title_, 1);
    header->addWidget(total_);
    header->addWidget(upload_);
    col->addLayout(header);
    // Ten tiles for the ten entries of pendingKinds(). Tile i shows entry i, so no index is stored
    // here.
    for (int i = 0; i < 10; ++i) {
        auto* tile = new PendingKindTile;
        col->addWidget(tile);
        tiles_.append(tile);
    }
}

void UnuploadedInvoicesMobile::refresh() {
    title_->setText(t.unuploadedInvoices);
    upload_->setLabelText(t.upload);
    // 90 wide unless the label of the language needs more.
    const int label = QFontMetrics(TextStyles::medium14().font).horizontalAdvance(t.upload);
    // The fixed parts add 60 to the text width: a text of 40 gives 100, while anything up to 30
    // stays at 90. Measured on each refresh, as the label changes with the language.
    setButtonWidth(upload_, std::max(90, label + 20 + 8 + 32));
    SyncCubit* c = controller();
    total_->setCount(c ? c->totalNotUploadedInvoices() : 0);
    setLoading(upload_, c && c->isUploading());
    const QList<PendingKind> kinds = c ? pendingKinds(*c) : QList<PendingKind>{};
    for (int i = 0; i < tiles_.size(); ++i)
        tiles_[i]->set(kinds.value(i).label, kinds.value(i).count);
}

// ---- Failures -----------------------------------------------------------

FailureRow::FailureRow(const SyncFailure& failure, bool mobile, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("failureRow"));
    auto* inner = new QWidget;
    kind_ = pillLabel();
    kind_->setText(failure.kind);
    auto* pillRow = hbox(8);
    pillRow->addWidget(kind_);
    // A failure without a reference gets no code label, so code_ is not assigned for it.
    if (!failure.reference.isEmpty()) {
        code_ = styledLabel({}, TextStyles::semiBold14Primary());
        code_->setText(failure.reference);
        code_->setObjectName(QStringLiteral("failureCode"));
        pillRow->addWidget(code_);
    }
    error_ = new ClampedLabel(3);
    error_->setObjectName(QStringLiteral("failureError"));
    applyTextStyle(error_, TextStyles::regular12SubText());
    error_->setFullText(failure.error);
    if (mobile) {
        // On mobile the error goes on its own line, and the stretch keeps the pill and code at the
        // leading edge. On desktop the error takes the rest of the row instead.
        pillRow->addStretch();
        auto* col = new QVBoxLayout(inner);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        col->addLayout(pillRow);
        col->addWidget(error_);
    } else {
        auto* row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        row->addLayout(pillRow);
        row->addWidget(error_, 1);
    }
    wrapIn(this, inner, AppColors::white, AppColors::borders, 10);
}

UploadFailuresCard::UploadFailuresCard(QWidget* parent) : SyncCardBase(parent) {
    setObjectName(QStringLiteral("uploadFailuresCard"));
    icon_ = new SvgLabel(QStringLiteral("assets/svg/warning.svg"), {22, 22}, AppColors::danger);
    title_ = styledLabel({}, TextStyles::semiBold18Danger());
    title_->setObjectName(QStringLiteral("uploadErrorsTitle"));
    pill_ = new CountBadge(CountBadge::Shape::pill, AppColors::danger, AppColors::white);
    pill_->setObjectName(QStringLiteral("failuresCount"));
    PrimaryButtonParams retry;
    retry.backgroundColor = AppColors::danger;
    retry.height = 40;
    // Makes the same uploadAllData() call as the upload buttons; the listed failures are not
    // passed along.
    retry.onTap = [this] {
        if (SyncCubit* c = controller()) detach(c->uploadAllData(), kSyncCardsSource);
    };
    retry_ = new PrimaryButton(retry);
    retry_->setProperty("syncAction", QStringLiteral("retryUpload"));
    const QColor green = AppColors::success;
    SecondaryButtonParams support;
    support.leadingIcon = QStringLiteral("assets/svg/whatsapp.svg");
    support.height = 40;
    support.textStyle = TextStyles::medium14().withColor(green);
    support.textColor = green;
    support.leadingIconColor = green;
    support.backgroundColor = withAlpha(green, 0.08);
    support.borderColor = withAlpha(green, 0.35);
    support.onTap = [this] {
        // shown_ is read at the tap, so the message carries the failures the card displays at that
        // moment, not those from when the button was built.
        detach(SupportWhatsApp::open(supportText(shown_), t.syncData), kSyncCardsSource);
    };
    support_ = new SecondaryButton(support);
    support_->setProperty("syncAction", QStringLiteral("sendProblemToSupport"));
    // The card does not hide itself here. It goes away in refresh(), once the controller reports
    // an empty list.
    close_ = new CustomIcon({.onTap =
                                 [this] {
                                     if (SyncCubit* c = controller()) c->clearUploadFailures();
                                 },
                             .iconPath = QStringLiteral("assets/svg/close.svg"),
                             .iconColor = AppColors::danger,
                             .size = 20});
    close_->setObjectName(QStringLiteral("clearUploadFailures"));
    hint_ = styledLabel({}, TextStyles::regular12SubText());
    hint_->setObjectName(QStringLiteral("uploadErrorsHint"));
    hint_->setWordWrap(true);
    // Left without a layout, since its shape depends on the view; arrangeHeader() gives it one
    // before the card is first shown.
    header_ = new QWidget;
    header_->setObjectName(QStringLiteral("uploadErrorsHeader"));

    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(header_);
    col->addWidget(hint_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(8);
    col->addLayout(rowsLayout_);
    wrapIn(this, inner, AppColors::dangerLight, withAlpha(AppColors::danger, 0.3), 16);
    // Hidden until refresh() finds failures. A hidden card gets no show event to bind on, so the
    // screen has to call tryBind() itself.
    hide();
}

QString UploadFailuresCard::supportText(const QList<SyncFailure>& failures) {
    QStringList lines;
    for (const SyncFailure& f : failures) {
        QString line = f.kind;
        // Kind A with reference 12 and error x gives "A (12): x", without a reference "A: x".
        // Failures are joined one per line, with no line break at the end, and an empty list gives
        // an empty text.
        if (!f.reference.isEmpty()) line += QStringLiteral(" (") + f.reference + QLatin1Char(')');
        lines.append(line + QStringLiteral(": ") + f.error);
    }
    return lines.join(QLatin1Char('\n'));
}

QList<FailureRow*> UploadFailuresCard::rows() const {
    QList<FailureRow*> out;
    // The layout is the only record of the rows, so they are collected from it, in the order of
    // the failures.
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* row = qobject_cast<FailureRow*>(rowsLayout_->itemAt(i)->widget()))
            out.append(row);
    return out;
}

// Deleting a layout also deletes the layouts nested in it but not the widgets, which stay children
// of header_ and can be placed again. The old one must go first, because vbox() installs a new one
// on the same widget. On the first call there is none, and deleting null does nothing.
void UploadFailuresCard::arrangeHeader(bool mobile) {
    // The header's widgets move into a fresh layout of the new shape.
    delete header_->layout();
    auto* first = hbox(8);
    first->addWidget(icon_);
    first->addWidget(title_);
    first->addWidget(pill_);
    first->addStretch(1);
    if (mobile) {
        first->addWidget(close_);
        auto* col = vbox(header_, 10);
        col->addLayout(first);
        col->addWidget(retry_);
        col->addWidget(support_);
        // Both widths are cleared because an earlier desktop arrangement may have set them.
        setButtonWidth(retry_, std::nullopt);
        setButtonWidth(support_, std::nullopt);
    } else {
        first->addWidget(retry_);
        first->addWidget(support_);
        first->addWidget(close_);
        setButtonWidth(retry_, 130);
        // 170 wide unless the label needs more (it does in both languages).
        const int label = QFontMetrics(TextStyles::medium14().font)
                              .horizontalAdvance(t.main.sendProblemToSupport);
        // The fixed parts add 68: a text of 120 gives 188, and anything up to 102 stays at 170.
        setButtonWidth(support_, std::max(170, label + 20 + 8 + 40));
        auto* col = vbox(header_, 0);
        col->addLayout(first);
    }
}

void UploadFailuresCard::refresh() {
    SyncCubit* c = controller();
    const QList<SyncFailure> failures = c ? c->uploadFailures() : QList<SyncFailure>{};
    const bool uploading = c && c->isUploading();
    title_->setText(t.uploadErrors);
    hint_->setText(t.uploadErrorsHint);
    retry_->setLabelText(t.retryUpload);
    support_->setLabelText(t.main.sendProblemToSupport);
    setLoading(retry_, uploading);
    // Also hidden during a run, so failures of the last upload do not stand beside a new one.
    // Returning early leaves the rows and the remembered state untouched, so an unchanged list can
    // be shown again without a rebuild.
    if (failures.isEmpty() || uploading) {
        hide();
        return;
    }
    const bool mobile = isMobileView();
    // The translated support label doubles as the mark of the language, since the desktop button
    // width is measured from it and must be worked out again when it changes.
    if (!built_ || mobile != shownMobile_ || language_ != t.main.sendProblemToSupport)
        arrangeHeader(mobile);
    language_ = t.main.sendProblemToSupport;
    // Rows are rebuilt only for a first draw, another shape or a different list, not for each
    // controller change. Language is not tested, because a row takes its text from the failure
    // itself.
    if (!built_ || mobile != shownMobile_ || failures != shown_) {
        // takeAt() hands the item over to the caller and leaves its widget alive, so both are
        // deleted, the widget first while the item still points to it.
        while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const SyncFailure& f : failures) rowsLayout_->addWidget(new FailureRow(f, mobile));
    }
    // Remembered only after both comparisons above; storing the shape between them would make the
    // row test miss a layout change.
    built_ = true;
    shownMobile_ = mobile;
    shown_ = failures;
    pill_->setCount(failures.size());
    // Comes last, when header, rows and count are in place. The show event does not bind again,
    // since failures can only have come from a bound controller.
    show();
}
