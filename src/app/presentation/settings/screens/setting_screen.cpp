/*
 * Shows the device's settings and writes changes back through config(). A control's callback fills
 * a Changes object with the one field it owns; writeThen() stores it in a coroutine and reports
 * back if the owner is still alive. The report normally leads to a rebuild that reads stored()
 * again, so the controls show what was saved rather than what was tapped. The screen builds one
 * body at a time, desktop or mobile, and replaces it after a write, a layout switch or a language
 * change. The counter's text is the exception: it lives in a controller outside the bodies, and a
 * saved counter edit triggers no rebuild.
 */
#include "app/presentation/settings/screens/setting_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/models/price_type_lookup.h"
#include "app/models/product_variable_model.h"
#include "app/presentation/settings/controller/settings_rules.h"
#include "app/presentation/settings/dialogs/barcode_printer_settings_dialog.h"
#include "app/presentation/settings/dialogs/support_request_dialog.h"
#include "app/repository/auth_repository.h"
#include "app/repository/config_repository.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/services/local/price_type_local_service.h"
#include "helper/async.h"
#include "helper/english_digits_validator.h"
#include "helper/layout_tests.h"

namespace {

const QString kSettingScreenSource = QStringLiteral("SettingScreen");

// Returns a copy, so a value read before a write stays old and must be fetched again afterwards.
// When no settings are saved yet, a default-constructed model stands in and callers need no empty
// case.
LocalSettingModel stored() {
    return config()->localInstance().localeSettings.value_or(LocalSettingModel{});
}

// Stores one change; a failed write shows the error and hands back false so
// the caller can show the stored settings again.
QCoro::Task<bool> write(LocalSettingModel::Changes changes) {
    // An exception derived from std::exception counts as a failed write and becomes false; other
    // exceptions pass on to the awaiting coroutine.
    bool ok = true;
    try {
        co_await config()->updateSetting(std::move(changes));
    } catch (const std::exception&) {
        ok = false;
    }
    // The message is shown here, before the caller tests its owner, so the user learns of a
    // failure even when the widget that asked for the write has gone.
    if (!ok) setErrorMassage(t.main.somethingErrorTryAgain);
    co_return ok;
}

// Runs write() and passes its result to `done`. The arguments are taken by value because the
// coroutine can outlive the call that started it, and references would dangle after the first
// suspension.
QCoro::Task<> writeThen(LocalSettingModel::Changes changes, QPointer<QObject> owner,
                        std::function<void(bool)> done) {
    const bool ok = co_await write(std::move(changes));
    // The test has to follow the co_await, since the owner may be destroyed during the write. The
    // callbacks passed in capture a raw `this`, so calling one after the owner's death would touch
    // freed memory.
    if (owner) done(ok);
}

// Stacks the widgets from top to bottom in list order, skipping null entries. The layout makes the
// new widget their parent; that widget has no parent itself until the caller places it.
QWidget* column(std::initializer_list<QWidget*> children, int spacing) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    for (QWidget* c : children)
        if (c) col->addWidget(c);
    return w;
}

QLabel* caption(const QString& text, bool desktop) {
    return styledLabel(text, desktop ? TextStyles::semiBold16() : TextStyles::semiBold14());
}

}  // namespace

// Sizes are picked once from the current view: a 40 px badge with a 20 px icon on desktop, 32 px
// with 16 px on mobile. A card doesn't adapt later, which is why the screen builds new ones when
// the layout switches.
SettingsCard::SettingsCard(const QString& icon, const QColor& badgeColor, const QColor& iconColor,
                           const QString& title, QWidget* content, QWidget* parent)
    : QFrame(parent) {
    // The style sheet below selects by this name, which keeps the white background and rounded
    // corners off the widgets inside the card.
    setObjectName(QStringLiteral("settingsCard"));
    const bool desktop = !isMobileView();
    setStyleSheet(QStringLiteral("#settingsCard{background:white;border-radius:12px;}"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(desktop ? 32 : 16);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    const int badge = desktop ? 40 : 32;
    auto* circle = new QFrame;
    circle->setFixedSize(badge, badge);
    // A radius of half the side turns the square into a circle: 20 px for the 40 px badge, 16 px
    // for the 32 px one.
    circle->setStyleSheet(
        QStringLiteral("background:%1;border-radius:%2px;").arg(badgeColor.name()).arg(badge / 2));
    auto* cl = new QVBoxLayout(circle);
    // Leaves exactly the icon's size inside the badge: (40 - 20) / 2 = 10 on desktop, (32 - 16) /
    // 2 = 8 on mobile.
    const int pad = (badge - (desktop ? 20 : 16)) / 2;
    cl->setContentsMargins(pad, pad, pad, pad);
    cl->addWidget(new SvgLabel(icon, {desktop ? 20 : 16, desktop ? 20 : 16}, iconColor));
    header->addWidget(circle);
    title_ = styledLabel(title, desktop ? TextStyles::semiBold18() : TextStyles::semiBold16());
    header->addWidget(title_, 1);
    col->addLayout(header);
    // From here on the card is the content's parent and destroys it with itself.
    col->addWidget(content);
}

// ---- price settings --------------------------------------------------------

PriceSettingsSection::PriceSettingsSection(std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("priceSettingsSection"));
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    // The section is filled before the price types are known. loadPriceTypes() rebuilds it once
    // they arrive, this time with the list's items and the selection.
    rebuild();
    loadPriceTypes();
}

namespace {
// Reads the price types and hands them to `done`. A std::exception, from finding the service or
// from reading, leaves the list empty and `done` still runs, so the section counts as loaded after
// a failure too.
QCoro::Task<> loadTypes(QPointer<PriceSettingsSection> self,
                        std::function<void(QList<PriceTypeModel>)> done) {
    QList<PriceTypeModel> types;
    try {
        const auto service = find<PriceTypeLocalService>();
        types = co_await service->getAll();
    } catch (const std::exception&) {
        // An empty list offers nothing.
    }
    if (self) done(std::move(types));
}

// Filters a list already in memory; it is a coroutine just because the drop list takes its search
// results as a task. The list comes in by value, so replacing types_ meanwhile can't disturb a
// search, and QList's implicit sharing keeps that copy cheap.
QCoro::Task<std::vector<PriceTypeModel>> searchTypes(QList<PriceTypeModel> types, QString q) {
    const QList<PriceTypeModel> found = searchPriceTypes(types, q);
    co_return std::vector<PriceTypeModel>(found.begin(), found.end());
}
}  // namespace

void PriceSettingsSection::loadPriceTypes() {
    detach(loadTypes(this,
                     [this](QList<PriceTypeModel> types) {
                         // types_ has to be filled first, because the lookup two lines down
                         // searches it.
                         types_ = std::move(types);
                         const auto key = stored().selectedPriceTypeKey;
                         // Without a stored key the default price type is shown as selected,
                         // though nothing is written for it. pickType() relies on this difference.
                         selected_ = priceTypeForKey(types_, key.value_or(kDefaultPriceKey));
                         loaded_ = true;
                         rebuild();
                     }),
           QStringLiteral("PriceSettingsSection"));
}

// Empties the column and fills it again from stored() and selected_. After a failed write this
// puts the controls back to the saved values, undoing what the tap had shown.
void PriceSettingsSection::rebuild() {
    while (QLayoutItem* item = col_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A write may finish while the control's own callback is still running, so the control
            // can't be deleted on the spot. Hiding takes it off the screen until the event loop
            // deletes it.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the widget it held and must
        // be freed here.
        delete item;
    }
    const bool desktop = !isMobileView();
    col_->setSpacing(desktop ? 12 : 16);
    const bool variable = stored().priceMode == PriceMode::variable;
    col_->addWidget(caption(t.priceMode, desktop));
    // Option order is part of the contract with pickMode(): index 0 is the fixed price, index 1
    // the variable one.
    mode_ = new CustomRadioButtons({.options = {t.fixedPrice, t.variablePrice},
                                    .initialIndex = variable ? 1 : 0,
                                    .onChanged = [this](int i) { pickMode(i); }});
    mode_->setObjectName(QStringLiteral("priceModeChoice"));
    col_->addWidget(mode_);
    // Both pointers refer to widgets now due for deletion. One of them is set again below,
    // depending on the mode, and the other stays null.
    notice_ = nullptr;
    list_ = nullptr;
    if (variable) {
        auto* text = styledLabel(t.variablePriceDescription,
                                 TextStyles::medium14().withColor(AppColors::warning));
        text->setWordWrap(true);
        auto* row = new QWidget;
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(12, 12, 12, 12);
        rl->addWidget(
            new SvgLabel(QStringLiteral("assets/svg/warning.svg"), {20, 20}, AppColors::warning));
        rl->addWidget(text, 1);
        auto* panel = new CustomContainer({.color = AppColors::warningLight, .child = row});
        panel->setObjectName(QStringLiteral("variablePriceNotice"));
        notice_ = panel;
        col_->addWidget(panel);
        // Variable mode ends with the notice; the price type list belongs to fixed mode alone.
        return;
    }
    // With maxSelection at 1 the multi-select list works as a single choice. Its selection starts
    // from selected_, or from nothing while the types are still loading.
    auto* list = new CustomMultiSelectDropList<PriceTypeModel>({
        .label = t.priceType,
        .hint = t.selectPriceType,
        .maxSelection = 1,
        .initialSelectedItems =
            selected_ ? std::optional(std::vector<PriceTypeModel>{*selected_}) : std::nullopt,
        .itemLabel = [](const PriceTypeModel& type) { return type.name(); },
        .onChanged =
            [this](const std::vector<PriceTypeModel>& picked) {
                // An emptied selection is ignored, so the stored price type stays in force until
                // another one is picked.
                if (!picked.empty()) pickType(picked.front());
            },
        .onSearch = [this](QString q) { return searchTypes(types_, std::move(q)); },
        .itemKey = [](const PriceTypeModel& type) { return QVariant(type.key); },
    });
    list->setObjectName(QStringLiteral("priceTypeList"));
    list_ = list;
    col_->addWidget(list);
}

// Index 1 stores the variable mode and other indexes the fixed one. The section rebuilds whether
// or not the write succeeded, because the mode decides between notice and list and a failed change
// must be taken back on screen.
void PriceSettingsSection::pickMode(int index) {
    LocalSettingModel::Changes c;
    c.priceMode = index == 1 ? PriceMode::variable : PriceMode::fixed;
    detach(writeThen(c, this,
                     [this](bool ok) {
                         rebuild();
                         // Comes last on purpose: the screen answers by rebuilding its body, which
                         // schedules this very section for deletion.
                         if (ok && onChanged_) onChanged_();
                     }),
           QStringLiteral("PriceSettingsSection"));
}

void PriceSettingsSection::pickType(const PriceTypeModel& type) {
    // Both comparisons are needed. With no key stored, the default type is already in selected_,
    // yet picking it must still write its key; comparing selected_ alone would drop that choice.
    if (selected_ && selected_->key == type.key && stored().selectedPriceTypeKey == type.key)
        return;
    LocalSettingModel::Changes c;
    c.selectedPriceTypeKey = type.key;
    // The lambda keeps its own copy of `type`, because the reference points into the drop list's
    // data and may not last until the write ends.
    detach(writeThen(c, this,
                     [this, type](bool ok) {
                         // Changes after a successful write only, so a failure leaves the earlier
                         // choice in place for the rebuild to show.
                         if (ok) selected_ = type;
                         rebuild();
                         if (ok && onChanged_) onChanged_();
                     }),
           QStringLiteral("PriceSettingsSection"));
}

// ---- the screen ----------------------------------------------------------

SettingScreen::SettingScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingScreen"));
    // Owned by the screen and not by a body, so the counter's text survives when rebuild()
    // replaces the field that shows it.
    counterText_ = new TextController({}, this);
    auto* desktop = new QWidget;
    // The two hosts stay for the screen's lifetime, while the bodies placed in them come and go.
    // At a given time rebuild() fills just the host that matches mobile_.
    desktopHost_ = new QVBoxLayout(desktop);
    desktopHost_->setContentsMargins(0, 0, 0, 0);
    auto* mobile = new QWidget;
    mobileHost_ = new QVBoxLayout(mobile);
    mobileHost_->setContentsMargins(0, 0, 0, 0);
    scaffold_ = new CustomScaffold({.mobileBody = mobile,
                                    .desktopBody = desktop,
                                    .appBar = new CustomAppBar(t.settings, true)});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold_);
    // The order matters: the text and mobile_ must be set before the first rebuild(), which reads
    // both.
    updateControllers();
    mobile_ = isMobileView();
    rebuild();
}

// Copies the saved start number into the shared text. It runs at construction, after a failed
// write and after a reset; a successful edit leaves the text alone so that typing isn't disturbed.
void SettingScreen::updateControllers() {
    counterText_->setText(QString::number(stored().startNumberCount));
}

void SettingScreen::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) {
        // The app bar is made once in the constructor and isn't part of the bodies, so rebuild()
        // would leave its title in the old language.
        if (auto* bar = scaffold_->findChild<CustomAppBar*>()) bar->title()->setText(t.settings);
        // Queued, because the event can arrive while a control of the old body is still handling
        // its tap. The body is then replaced from the event loop, and the call is dropped if the
        // screen is destroyed first.
        QMetaObject::invokeMethod(this, &SettingScreen::rebuild, Qt::QueuedConnection);
    }
    QWidget::changeEvent(e);
}

void SettingScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Only a change between the two layouts rebuilds; doing so on each resize step would recreate
    // the controls and lose focus and scroll position. Flipping mobile_ is enough, as the two
    // values are known to differ here.
    if (isMobileView() != mobile_) {
        mobile_ = !mobile_;
        rebuild();
    }
}

// Replaces the whole body from the stored settings. Control pointers obtained earlier become
// invalid, so callers must fetch them again through the accessors.
void SettingScreen::rebuild() {
    // Old bodies are hidden now and deleted later, since this can run from a callback of one of
    // their own controls. The QPointers turn null on deletion, so a body that has already gone is
    // skipped.
    for (QPointer<QWidget>* body : {&desktopBody_, &mobileBody_})
        if (*body) {
            (*body)->hide();
            (*body)->deleteLater();
        }
    // Cleared first, so that an accessor gives null for a control the new body lacks and not a
    // pointer to one about to be deleted. The reset button, for instance, is built on desktop
    // only.
    counterStart_ = nullptr;
    counterType_ = payment_ = nullptr;
    supermarket_ = nullptr;
    language_ = selling_ = nullptr;
    price_ = nullptr;
    reset_ = support_ = logout_ = nullptr;
    // Only the body on show is built: the controls' accessors name its own.
    if (mobile_) {
        mobileBody_ = buildMobile();
        mobileHost_->addWidget(mobileBody_);
    } else {
        desktopBody_ = buildDesktop();
        desktopHost_->addWidget(desktopBody_);
    }
}

// Shared by both layouts. It creates the button and sets labelPrinter_, so a build must call it
// once.
QWidget* SettingScreen::makeLabelPrinterButton() {
    labelPrinter_ =
        new PrimaryButton({.text = t.labelPdfPrinterSettings,
                           .onTap = [this] { BarcodePrinterSettingsDialog::show(this); },
                           .leadingIcon = QStringLiteral("assets/svg/printer_icon.svg")});
    labelPrinter_->setProperty("settingsRole", QStringLiteral("labelPrinter"));
    return labelPrinter_;
}

// Builds the sign-out card along with its button, in the danger colours on both layouts.
QWidget* SettingScreen::logoutSection() {
    logout_ = new PrimaryButton({.text = t.logout,
                                 .textColor = AppColors::danger,
                                 .backgroundColor = AppColors::dangerLight,
                                 .onTap = [this] { logoutFromSettings(); },
                                 .leadingIcon = QStringLiteral("assets/svg/logout.svg"),
                                 .leadingIconColor = AppColors::danger});
    logout_->setProperty("settingsRole", QStringLiteral("logout"));
    return new SettingsCard(QStringLiteral("assets/svg/logout.svg"), AppColors::dangerLight,
                            AppColors::danger, t.logout, logout_);
}

// The counter type, payment method and supermarket controls, alike on both
// layouts; each layout places them.
void SettingScreen::makeCashierControls(std::optional<int> selectedType) {
    // Leaves its results in counterType_, payment_ and supermarket_, so each build must call this
    // before it places those fields. column() would silently skip them while they are null.
    const LocalSettingModel s = stored();
    counterType_ = new CustomDropList({.label = t.counterType,
                                       .items = {{t.odd, CounterNumberType::odd},
                                                 {t.even, CounterNumberType::even},
                                                 {t.both, CounterNumberType::both}},
                                       .selectedValue = selectedType,
                                       .onChanged =
                                           [this](std::optional<DropItem> item) {
                                               // The list may report that nothing is selected;
                                               // there is no counter type to store then, and the
                                               // saved one stays.
                                               if (!item) return;
                                               LocalSettingModel::Changes c;
                                               // Items carry the enumerator as a plain number,
                                               // which is turned back into the enum's value here.
                                               // The initial selection goes the other way, through
                                               // index().
                                               c.counterNumberType =
                                                   CounterNumberType::Value(item->value);
                                               store(c);
                                           },
                                       .hint = t.selectCounterType});
    counterType_->setObjectName(QStringLiteral("counterTypeList"));
    payment_ = new CustomDropList({.label = t.defaultPaymentMethod,
                                   .items = {{t.cash, 0}, {t.creditCard, 1}},
                                   .hint = t.selectPaymentMethod});
    payment_->setObjectName(QStringLiteral("paymentMethodList"));
    supermarket_ =
        new SwitchButton({.value = s.isSuperMarketViewActive, .onChanged = [this](bool on) {
                              LocalSettingModel::Changes c;
                              c.isSuperMarketViewActive = on;
                              store(c);
                          }});
    supermarket_->setObjectName(QStringLiteral("supermarketSwitch"));
}

// The language and selling-method choices, alike on both layouts.
void SettingScreen::makeGeneralControls(const LocalSettingModel& s) {
    // Like the cashier controls, these must be made before the build places language_ and
    // selling_. Index 0 stands for Arabic and 1 for English, both when showing and when choosing.
    language_ = new CustomRadioButtons(
        {.options = {t.arabic, QStringLiteral("English")},
         .initialIndex = LocaleSettings::currentLocale() == AppLocale::ar ? 0 : 1,
         .onChanged = [](int i) {
             // The language goes through LocaleSettings instead of store(), so it doesn't count in
             // pending_. The lambda captures nothing and therefore doesn't depend on the screen
             // staying alive.
             detach(LocaleSettings::setLocale(i == 0 ? AppLocale::ar : AppLocale::en), kSettingScreenSource);
         }});
    language_->setObjectName(QStringLiteral("languageChoice"));
    // Index 1 means wholesale and index 0 retail, in the initial choice and in the callback alike.
    selling_ =
        new CustomRadioButtons({.options = {t.retailPrice, t.wholesalePrice},
                                .initialIndex = s.sellingMethod == SellingMethod::wholesale ? 1 : 0,
                                .onChanged = [this](int i) {
                                    LocalSettingModel::Changes c;
                                    c.sellingMethod =
                                        i == 1 ? SellingMethod::wholesale : SellingMethod::retail;
                                    store(c);
                                }});
    selling_->setObjectName(QStringLiteral("sellingMethodChoice"));
}

// Lays the cards out in two columns under a header that carries the reset and support buttons. The
// settings are read once at the top, so the controls built from `s` show the same state.
QWidget* SettingScreen::buildDesktop() {
    const LocalSettingModel s = stored();
    // Wider than the others so the Arabic label fits on one line.
    reset_ = new PrimaryButtonOutlined(
        {.text = t.resetToDefault,
         .width = 240,
         .height = 48,
         .onTap = [this] { reset(); },
         .leadingIcon = QStringLiteral("assets/svg/sidebar/returns.svg")});
    reset_->setProperty("settingsRole", QStringLiteral("reset"));
    support_ = new PrimaryButton({.text = t.requestSupport,
                                  .width = 200,
                                  .height = 48,
                                  .onTap = [this] { SupportRequestDialog::show(this); },
                                  .leadingIcon = QStringLiteral("assets/svg/headphone_icon.svg")});
    support_->setProperty("settingsRole", QStringLiteral("support"));
    auto* header = new MainScreenDesktopHeader(
        {.title = t.settings, .showBack = false, .actions = {reset_, support_}});

    // The field takes its text from the shared controller, so a rebuilt field shows the same
    // number as the one it replaces.
    counterStart_ = new CustomTextFormField(
        {.label = t.counterStart,
         .hint = t.main.enter,
         .controller = counterText_,
         .keyboardType = Qt::ImhDigitsOnly,
         .onChanged = [this](const QString& text) { onCounterEdited(text); },
         // A whole number: letters, signs and points never stand in it.
         .inputFormatters = {digitCharactersOnly},
         .number = true});
    counterStart_->setObjectName(QStringLiteral("counterStartField"));
    const int typeValue = s.counterNumberType.index();
    makeCashierControls(typeValue);
    auto* switchRow = new QWidget;
    auto* sr = new QHBoxLayout(switchRow);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->addWidget(supermarket_);
    sr->addWidget(styledLabel(t.enableSupermarketInterface, TextStyles::medium14MainText()), 1);
    auto* cashier = new SettingsCard(
        QStringLiteral("assets/svg/clock.svg"), AppColors::secondaryLight1, AppColors::secondary,
        t.cashierSettings, column({counterStart_, counterType_, payment_, switchRow}, 16));

    makeGeneralControls(s);
    auto* general = new SettingsCard(QStringLiteral("assets/svg/setting_icon.svg"),
                                     AppColors::linkLight, AppColors::link, t.generalSettings,
                                     column({caption(t.defaultSystemLanguage, true), language_,
                                             caption(t.sellingMethod, true), selling_},
                                            12));
    // A saved price change rebuilds the whole screen body, this section included. The new section
    // then reads the price types again.
    price_ = new PriceSettingsSection([this] { rebuild(); });
    auto* priceCard =
        new SettingsCard(QStringLiteral("assets/svg/money_logo.svg"), AppColors::successLight,
                         AppColors::success, t.priceSettings, price_);

    auto* columns = new QWidget;
    auto* cr = new QHBoxLayout(columns);
    cr->setContentsMargins(0, 0, 0, 0);
    cr->setSpacing(24);
    // Equal stretch gives both columns the same width. Aligning to the top keeps the shorter
    // column at its natural height instead of stretching its cards.
    cr->addWidget(column({cashier}, 12), 1, Qt::AlignTop);
    cr->addWidget(column({general, priceCard}, 12), 1, Qt::AlignTop);

    auto* labelText = styledLabel(t.labelPdfTestDesc, TextStyles::regular14SubText());
    labelText->setWordWrap(true);
    auto* labelCard = new SettingsCard(
        QStringLiteral("assets/svg/printer_icon.svg"), AppColors::primaryLight, AppColors::primary,
        t.labelPdfPrinterSettings, column({labelText, makeLabelPrinterButton()}, 12));

    auto* panel = column({columns, labelCard, logoutSection()}, 24);
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(24, 0, 24, 24);
    col->addWidget(header);
    // The header is added outside the scroll area and stays in view while the cards scroll beneath
    // it.
    col->addWidget(transparentScrollArea(
                       new CustomContainer({.color = Qt::white, .child = panel, .padding = 24})),
                   1);
    return body;
}

// Puts the same settings into one scrolling column. There is no desktop header here: support gets
// a card of its own, and reset_ stays null.
QWidget* SettingScreen::buildMobile() {
    const LocalSettingModel s = stored();
    makeGeneralControls(s);
    auto* general = new SettingsCard(QStringLiteral("assets/svg/setting_icon.svg"),
                                     AppColors::linkLight, AppColors::link, t.generalSettings,
                                     column({caption(t.defaultSystemLanguage, false), language_,
                                             caption(t.sellingMethod, false), selling_},
                                            12));
    counterStart_ = new CustomTextFormField(
        {.label = t.counterStart,
         .hint = QStringLiteral("1"),
         .controller = counterText_,
         .keyboardType = Qt::ImhDigitsOnly,
         .onChanged = [this](const QString& text) { onCounterEdited(text); },
         .number = true});
    counterStart_->setObjectName(QStringLiteral("counterStartField"));
    makeCashierControls(s.counterNumberType.index());
    auto* switchRow = new QWidget;
    auto* sr = new QHBoxLayout(switchRow);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->addWidget(supermarket_);
    auto* switchText = styledLabel(t.enableSupermarketInterface, TextStyles::medium14MainText());
    // On a narrow screen the text may need several lines; without wrapping it would force the row
    // wider.
    switchText->setWordWrap(true);
    sr->addWidget(switchText, 1);
    auto* cashier = new SettingsCard(
        QStringLiteral("assets/svg/clock.svg"), AppColors::secondaryLight1, AppColors::secondary,
        t.cashierSettings, column({counterStart_, counterType_, payment_, switchRow}, 12));
    price_ = new PriceSettingsSection([this] { rebuild(); });
    auto* priceCard =
        new SettingsCard(QStringLiteral("assets/svg/money_logo.svg"), AppColors::successLight,
                         AppColors::success, t.priceSettings, price_);
    auto* labelText = styledLabel(t.labelPdfTestDesc, TextStyles::regular14SubText());
    labelText->setWordWrap(true);
    auto* labelCard = new SettingsCard(
        QStringLiteral("assets/svg/printer_icon.svg"), AppColors::primaryLight, AppColors::primary,
        t.labelPdfPrinterSettings, column({labelText, makeLabelPrinterButton()}, 12));
    auto* supportText =
        styledLabel(t.allYourDataWillBeSentToTheSupportTeam, TextStyles::regular14SubText());
    supportText->setWordWrap(true);
    support_ = new PrimaryButton({.text = t.requestSupport,
                                  .onTap = [this] { SupportRequestDialog::show(this); },
                                  .leadingIcon = QStringLiteral("assets/svg/headphone_icon.svg")});
    support_->setProperty("settingsRole", QStringLiteral("support"));
    auto* supportCard =
        new SettingsCard(QStringLiteral("assets/svg/headphone_icon.svg"), AppColors::primaryLight,
                         AppColors::primary, t.requestSupport, column({supportText, support_}, 12));
    auto* list = column({general, cashier, priceCard, labelCard, supportCard, logoutSection()}, 16);
    list->setContentsMargins(8, 8, 8, 8);
    return transparentScrollArea(list);
}

// Lets counterStartFor() judge the typed text together with the saved counter type. Its outcome
// may hold a warning, a corrected text and the number to save, which can differ from what was
// typed.
void SettingScreen::onCounterEdited(const QString& text) {
    const LocalSettingModel s = stored();
    const CounterStartOutcome out = counterStartFor(text, s.counterNumberType, t);
    if (out.warning) setWarningMassage(*out.warning);
    if (out.fieldText && counterStart_) counterStart_->lineEdit()->setText(*out.fieldText);
    // The controller is corrected along with the visible field. Otherwise the next rebuild would
    // bring the rejected text back.
    if (out.fieldText) counterText_->setText(*out.fieldText);
    LocalSettingModel::Changes c;
    c.startNumberCount = out.stored;
    store(c);
}

// Saves one change made on the screen and counts it in pending_ until its callback runs. A saved
// counter edit leaves the body as it is, other saved changes rebuild it, and a failure first
// restores the counter's text and then rebuilds.
void SettingScreen::store(LocalSettingModel::Changes changes) {
    ++pending_;
    // Must be read before `changes` is moved into the coroutine on the next line.
    const bool counter = changes.startNumberCount.has_value();
    detach(writeThen(std::move(changes), this,
                     [this, counter](bool ok) {
                         --pending_;
                         // A failed write shows what is still stored.
                         if (!ok) updateControllers();
                         // Rebuilding after a successful counter edit would replace the field the
                         // user is typing in and take its focus away.
                         if (!ok || !counter) rebuild();
                     }),
           kSettingScreenSource);
}

namespace {
// Calls `done` after success and failure alike, because it lowers the pending count and shows
// whatever is stored now.
QCoro::Task<> resetThen(QPointer<SettingScreen> self, std::function<void()> done) {
    bool ok = true;
    try {
        co_await config()->resetSettings();
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) setErrorMassage(t.main.somethingErrorTryAgain);
    if (self) done();
}

// Navigation follows the sign-out. If logout() throws, the coroutine ends there and the current
// page stays open.
QCoro::Task<> logoutThen(QPointer<QWidget> self) {
    const auto auth = find<AuthRepository>();
    co_await auth->logout();
    // The widget serves as the context for navigation, so there is nowhere to navigate from once
    // it has been destroyed during the sign-out.
    if (!self) co_return;
    co_await ContextExtentions::pushAndPopAll(self.data(), SignInRoute(SignInRouteArgs{}));
}
}  // namespace

// Asks first; settings are touched only when the user confirms.
void SettingScreen::reset() {
    ConfirmDialog::show(
        this,
        {.color = AppColors::primary,
         .iconPath = QStringLiteral("assets/svg/sidebar/returns.svg"),
         .title = t.resetToDefault,
         .description =
             t.settingsWillBeRestoredToTheirDefaultStateAndYouMayLoseYourCurrentCustomizations,
         .onConfirm = [self = QPointer<SettingScreen>(this)] {
             // The confirmation holds a guarded pointer, so a screen destroyed while the dialog is
             // open turns it into a no-op.
             if (!self) return;
             ++self->pending_;
             detach(resetThen(self,
                              [self] {
                                  --self->pending_;
                                  // The counter's text isn't part of the body, so it has to be
                                  // refreshed separately before the rebuild.
                                  self->updateControllers();
                                  self->rebuild();
                              }),
                    kSettingScreenSource);
         }});
}

void SettingScreen::logoutFromSettings() {
    // Starts at once, without the confirmation that reset() asks for.
    detach(logoutThen(this), kSettingScreenSource);
}
