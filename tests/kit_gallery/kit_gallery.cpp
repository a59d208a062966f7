/*
 * Builds a window that shows the app's widgets page by page, with a tab bar, a language box and
 * window-size buttons above them. pages() pairs names with builder functions: the constructor
 * turns the names into tabs and rebuild() turns the builders into stacked pages, so a tab and its
 * page share one index. showPage() keeps the tab bar and the stack on that index. A language
 * change waits for the new locale and then builds the pages afresh, because the builders read the
 * translated texts from t while they run.
 */
#include "kit_gallery/kit_gallery.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/error_support_actions.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/shimmer/shimmer_box.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "helper/async.h"
#include "kit_gallery/kit_gallery_kit2.h"

// The label is made without a parent, so the caller has to add it to a layout, which hands it to
// the page. The shared object name lets a search or a style sheet tell captions from labels inside
// the elements on show.
QLabel* galleryCaption(const QString& text) {
    auto* l = styledLabel(text, TextStyles::semiBold14SecondaryDark());
    l->setObjectName(QStringLiteral("galleryCaption"));
    return l;
}

// A scrollable page whose column the builder fills.
QWidget* galleryScrollPage(const std::function<void(QVBoxLayout*)>& fill) {
    // fill runs right here, before the function returns, on an empty column whose margins and
    // spacing are already set. Nothing here keeps fill afterwards, so callbacks that a builder
    // stores in its widgets must hold their own copies of what they use, not references to the
    // builder's locals.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("galleryContent"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    fill(col);
    // Takes the spare height, so a short page keeps its elements packed at the top. It has to come
    // after fill, or the elements would land below the stretch.
    col->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("galleryPage"));
    // Lets the content follow the width of the viewport. Without it the page would stay at its own
    // size hint and not react when the window is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area owns content from here on, so deleting the returned widget frees the whole
    // page.
    scroll->setWidget(content);
    // The selectors match the two object names set above, which keeps the grey on the page itself.
    // A bare background rule would also reach the child widgets and recolour the elements on show.
    // Renaming either object means changing its selector too.
    scroll->setStyleSheet(QStringLiteral("QScrollArea#galleryPage, QWidget#galleryContent { background: #E9ECEF; }"));
    return scroll;
}

namespace {



// Puts the items side by side and reparents them to the new row, so callers can pass freshly
// created widgets. The zero margins keep the row flush with the other elements of the column, and
// the closing stretch takes the spare width so the items stay together at the leading edge.
QWidget* rowOf(std::initializer_list<QWidget*> items) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (QWidget* item : items) row->addWidget(item);
    row->addStretch(1);
    return w;
}

// A dialog's content shown in place, in a frame like the dialog layer's.
QWidget* dialogFrame(QWidget* content) {
    // The selector limits the white rounded look to this frame and leaves frames inside content
    // alone. The margins come on top of the width of content: content fixed at 400 pixels gives a
    // frame of 24 + 400 + 24 = 448.
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("galleryDialogFrame"));
    frame->setStyleSheet(QStringLiteral("QFrame#galleryDialogFrame { background: white; border-radius: 16px; }"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(content);
    return frame;
}

// The desktop and mobile bodies carry different words, so the visible text tells which one the
// scaffold has picked. They have to be two labels, since a widget can sit in one parent at a time.
QWidget* scaffoldPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        col->addWidget(galleryCaption(QStringLiteral("CustomScaffold with desktop and mobile bodies")));
        auto* desktop = styledLabel(QStringLiteral("Desktop body"), TextStyles::medium16Primary());
        auto* mobile = styledLabel(QStringLiteral("Mobile body"), TextStyles::medium16Primary());
        desktop->setAlignment(Qt::AlignCenter);
        mobile->setAlignment(Qt::AlignCenter);
        auto* fab = new PrimaryButton({.text = QStringLiteral("+"), .width = 56, .height = 56});
        auto* scaffold = new CustomScaffold({.mobileBody = mobile,
                                             .desktopBody = desktop,
                                             .appBar = new CustomAppBar(t.main.confirm),
                                             .drawer = new PlainLabel(QStringLiteral("Drawer")),
                                             .floatingButton = fab});
        // The page's spare height goes to the stretch at its end, so the room for the bar, the
        // body and the floating button is fixed here.
        scaffold->setFixedHeight(260);
        col->addWidget(scaffold);
        col->addWidget(galleryCaption(QStringLiteral("CustomScaffold with a background colour, body only")));
        auto* body = styledLabel(QStringLiteral("Body"), TextStyles::medium16Primary());
        body->setAlignment(Qt::AlignCenter);
        auto* plain = new CustomScaffold({.body = body, .backgroundColor = AppColors::secondaryLight2});
        plain->setFixedHeight(120);
        col->addWidget(plain);
        col->addWidget(galleryCaption(QStringLiteral("CustomAppBar with and without the back arrow")));
        col->addWidget(new CustomAppBar(QStringLiteral("Title"), true));
        col->addWidget(new CustomAppBar(QStringLiteral("Title"), false));
    });
}

// The disabled and busy buttons carry an onTap just like the enabled one, so their look comes from
// the flags and not from a missing handler.
QWidget* buttonsPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        col->addWidget(galleryCaption(QStringLiteral("PrimaryButton: enabled, disabled, busy, with icons")));
        col->addWidget(new PrimaryButton({.text = t.main.confirm, .onTap = [] {}}));
        col->addWidget(new PrimaryButton({.text = t.main.confirm, .onTap = [] {}, .isDisabled = true,
                                          .leadingIcon = QStringLiteral("assets/svg/save_icon.svg")}));
        col->addWidget(new PrimaryButton({.text = t.main.confirm, .onTap = [] {}, .isLoading = true}));
        col->addWidget(new PrimaryButton({.text = t.main.save,
                                          .width = 240,
                                          .onTap = [] {},
                                          .leadingIcon = QStringLiteral("assets/svg/save_icon.svg"),
                                          .trailingIcon = QStringLiteral("assets/svg/arrow-next.svg")}));
        col->addWidget(galleryCaption(QStringLiteral("PrimaryButtonOutlined and SecondaryButton")));
        col->addWidget(rowOf({new PrimaryButtonOutlined({.text = t.main.close, .width = 180}),
                              new SecondaryButton({.text = t.print, .width = 180,
                                                   .leadingIcon = QStringLiteral("assets/svg/printer_icon.svg")})}));
        col->addWidget(galleryCaption(QStringLiteral("CustomIcon, TextWithUnderline, PriceWithMoneyLogo")));
        // The three amounts cover a whole number, one decimal and a negative with two decimals:
        // 12, 12.5 and -2.25. Keep one of each kind when changing them, as they show how an amount
        // is formatted.
        col->addWidget(rowOf({new CustomIcon({.iconPath = QStringLiteral("assets/svg/edit_icon.svg"),
                                              .iconColor = AppColors::primary}),
                              new TextWithUnderline({.text = t.main.tryAgain, .style = TextStyles::medium14Primary()}),
                              new PriceWithMoneyLogo({.amount = 12, .style = TextStyles::medium16Primary()}),
                              new PriceWithMoneyLogo({.amount = 12.5, .style = TextStyles::medium16Primary()}),
                              new PriceWithMoneyLogo({.amount = -2.25, .style = TextStyles::medium16Primary()})}));
        col->addWidget(galleryCaption(QStringLiteral("CustomContainer")));
        col->addWidget(new CustomContainer({.child = styledLabel(t.screenDetails, TextStyles::medium14Primary()),
                                            .margin = QMargins(0, 0, 0, 12)}));
        col->addWidget(galleryCaption(QStringLiteral("ShimmerBox: 14, 24, 32 high")));
        col->addWidget(new ShimmerBox({.height = 14, .width = 200}));
        col->addWidget(new ShimmerBox({.height = 24, .width = 260}));
        // No width is given here, unlike the two boxes above, so this one shows the element's
        // default.
        col->addWidget(new ShimmerBox({.height = 32}));
        col->addWidget(galleryCaption(QStringLiteral("EmptyState with picture")));
        col->addWidget(new EmptyState(true));
    });
}

QWidget* fieldsPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        // Created before the fields because the failing field below is given it as its form.
        auto* form = new FormValidator(col);
        col->addWidget(galleryCaption(QStringLiteral("CustomTextFormField: plain, search, with an error, notes")));
        col->addWidget(new CustomTextFormField({.label = QStringLiteral("Name")}));
        col->addWidget(new CustomTextFormField({.hint = t.main.search,
                                                .prefixIcon = QStringLiteral("assets/svg/search-icon.svg")}));
        // The validator ignores the text and returns an error for any input, so the error state
        // needs no typing.
        auto* failing = new CustomTextFormField({.label = t.price,
                                                 .validator = [](const QString&) -> std::optional<QString> {
                                                     return t.main.errorOccurred;
                                                 },
                                                 .form = form});
        col->addWidget(failing);
        // Asks for the check while the page is being built, so the error is there from the start
        // and again after each rebuild.
        failing->validate();
        col->addWidget(new CustomTextFormField({.label = t.notes, .minLines = 3, .maxLines = 4}));
        col->addWidget(galleryCaption(QStringLiteral("CustomPasswordTextFormField")));
        col->addWidget(new CustomPasswordTextFormField(t.password, new TextController({}, col)));
    });
}

QWidget* tablesPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        col->addWidget(galleryCaption(QStringLiteral("HeadTable and RowTable with every cell kind")));
        // The four titles line up with the four cells in both rows below, and the index, status
        // and actions columns with their leading, isUploaded and actions values. Adding a title
        // means adding a cell to both rows.
        col->addWidget(new HeadTable({.titles = {t.customerName, t.price, t.quantity, t.screenType},
                                      .showIndex = true,
                                      .indexWidth = 46,
                                      .showStatus = true,
                                      .showActions = true}));
        const QList<DropItem> types{{t.cash, 1}, {t.paymentMethodCard, 2}};
        const QList<ActionTable> actions{ActionTable::show, ActionTable::print, ActionTable::delete_};
        // Each cell has a trait of its own: copyable text, a price, a number with a change
        // handler, and a drop list. The handlers are empty, so using the row changes nothing
        // outside it.
        col->addWidget(new RowTable({.leading = 1,
                                     .isUploaded = true,
                                     .cells = {{.text = QStringLiteral("CI-7-42"), .isCopyable = true},
                                               {.text = QStringLiteral("12.5"), .isPrice = true},
                                               {.text = QStringLiteral("3"), .onNumberChanged = [](Num) {}},
                                               {.text = t.main.select, .dropItems = types, .onDropChanged = [](auto) {}}},
                                     .actions = actions,
                                     .onAction = [](ActionTable) {}}));
        // The same columns with mostly plain cells. actions is an explicit empty list here, which
        // is a different case from the code-led row further down that leaves actions out.
        col->addWidget(new RowTable({.leading = 2,
                                     .backgroundColor = AppColors::bg,
                                     .isUploaded = false,
                                     .cells = {{.text = QStringLiteral("Tea")},
                                               {.text = QStringLiteral("7"), .isPrice = true},
                                               {.text = QStringLiteral("1")},
                                               {.text = QStringLiteral("-")}},
                                     .actions = QList<ActionTable>{},
                                     .onAction = [](ActionTable) {}}));
        col->addWidget(galleryCaption(QStringLiteral("RowTable led by a code, with delete")));
        // leading holds text here, where the rows above pass a number. This row stands apart from
        // the HeadTable, so its two cells need not match the four titles.
        col->addWidget(new RowTable({.leading = QStringLiteral("SI-2-105"),
                                     .cells = {{.text = QStringLiteral("Coffee")}, {.text = QStringLiteral("18"), .isPrice = true}},
                                     .showDelete = true,
                                     .onAction = [](ActionTable) {},
                                     .onDelete = [] {}}));
        col->addWidget(galleryCaption(QStringLiteral("CustomPagination, 7 pages, page 4")));
        // Page 4 of 7 has three pages on either side, so neither end of the range is reached. The
        // totals agree with each other: 42 items over 7 pages make 6 a page.
        col->addWidget(new CustomPagination({.currentPage = 4, .totalPages = 7, .totalItems = 42}));
        col->addWidget(galleryCaption(QStringLiteral("BuildActionsCell")));
        col->addWidget(new BuildActionsCell(actions, [](ActionTable) {}));
    });
}

QWidget* headersPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        col->addWidget(galleryCaption(QStringLiteral("MainScreenDesktopHeader")));
        col->addWidget(new MainScreenDesktopHeader(
            {.title = t.screenDetails,
             .showBack = true,
             .margin = QMargins(0, 0, 0, 16),
             .actions = {new PrimaryButton({.text = t.main.add, .width = 150, .height = 40, .onTap = [] {}})}}));
        col->addWidget(galleryCaption(QStringLiteral("SearchBarMainScreenDesktop: filter active and inactive")));
        // The two bars differ in isFilterActive alone; the second leaves it at its default.
        col->addWidget(new SearchBarMainScreenDesktop({.hint = t.main.search, .showFilter = true, .isFilterActive = true}));
        col->addWidget(new SearchBarMainScreenDesktop({.hint = t.main.search, .showFilter = true}));
        col->addWidget(galleryCaption(QStringLiteral("InvoicesResultHeader, InvoiceDateItem, InvoiceNumberItem")));
        // This header gets a cell of actions, while the next one passes a null pointer in the same
        // place to show a header without them.
        col->addWidget(new InvoicesResultHeader(QStringLiteral("CI-7-42"), true,
                                                new BuildActionsCell({ActionTable::show}, [](ActionTable) {})));
        col->addWidget(new InvoicesResultHeader(QStringLiteral("SI-2-105"), false, nullptr));
        col->addWidget(new InvoiceDateItem(QStringLiteral("14/12/2026"), TextStyles::medium14Primary(), 16));
        col->addWidget(new InvoiceNumberItem(QStringLiteral("CI-7-42"), std::nullopt, 22));
        col->addWidget(galleryCaption(QStringLiteral("MobileInvoiceActionButtons")));
        col->addWidget(new MobileInvoiceActionButtons({.primaryText = t.print,
                                                       .primaryIcon = QStringLiteral("assets/svg/printer_icon.svg"),
                                                       .secondaryText = t.share,
                                                       .secondaryIcon = QStringLiteral("assets/svg/share_icon.svg")}));
        col->addWidget(galleryCaption(QStringLiteral("OverviewItem")));
        col->addWidget(new OverviewItem({.label = t.price, .value = QStringLiteral("20.5"),
                                         .iconPath = QStringLiteral("assets/svg/bill_icon.svg"), .isPrice = true}));
        col->addWidget(new OverviewItem({.label = t.customerName, .value = QStringLiteral("Tovan"),
                                         .iconPath = QStringLiteral("assets/svg/calender_icon.svg")}));
    });
}

QWidget* choicesPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        // Each item pairs a label with a number. The second list below sets selectedValue = 2, the
        // number paired with the card label, while the other two set no selection.
        const QList<DropItem> items{{t.cash, 1}, {t.paymentMethodCard, 2}, {QStringLiteral("Other"), 3}};
        col->addWidget(galleryCaption(QStringLiteral("CustomDropList: hint, selected, accent")));
        col->addWidget(new CustomDropList({.label = t.screenType, .items = items}));
        col->addWidget(new CustomDropList({.items = items, .selectedValue = 2}));
        col->addWidget(new CustomDropList({.items = items, .accentColor = AppColors::secondaryDark}));
        col->addWidget(galleryCaption(QStringLiteral("CustomRadioButtons")));
        // The radio buttons take bare labels and a starting index, not the numbers paired with the
        // items above.
        col->addWidget(new CustomRadioButtons({.options = {t.cash, t.paymentMethodCard, QStringLiteral("Other")},
                                               .initialIndex = 1}));
        col->addWidget(galleryCaption(QStringLiteral("SwitchButton: on, off, without onChanged")));
        // The first and third switches have the same value and differ in the handler alone, so a
        // difference in look comes from the missing onChanged.
        col->addWidget(rowOf({new SwitchButton({.value = true, .onChanged = [](bool) {}}),
                              new SwitchButton({.value = false, .onChanged = [](bool) {}}),
                              new SwitchButton({.value = true})}));
    });
}

QWidget* confirmPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        col->addWidget(galleryCaption(QStringLiteral("ConfirmDialog (the element; the button opens it)")));
        auto* dialog = new ConfirmDialog({.color = AppColors::danger,
                                          .iconPath = QStringLiteral("assets/svg/delete_icon.svg"),
                                          .title = t.main.delete_,
                                          .description = t.noDataHasBeenAddedYet,
                                          .onConfirm = [] {},
                                          .secondaryColor = AppColors::white});
        // Shown in place, the dialog sits in an ordinary column, so its width is set by hand from
        // dialogWidth(). dialogFrame then adds 48 pixels for its two side margins.
        dialog->setFixedWidth(ConfirmDialog::dialogWidth());
        col->addWidget(dialogFrame(dialog), 0, Qt::AlignHCenter);
        // The button is made first and gets its handler in a second step, because the handler
        // captures the pointer open. Inside the initialiser of open itself, the capture would copy
        // a pointer that has no value yet.
        auto* open = new PrimaryButton({.text = t.main.confirm, .width = 200});
        // setParams takes a whole new parameter set, so the text and width are repeated; leaving
        // them out would pass their defaults.
        open->setParams({.text = t.main.confirm, .width = 200, .onTap = [open] {
                             ConfirmDialog::show(open, {.color = AppColors::primary,
                                                        .iconPath = QStringLiteral("assets/svg/verify.svg"),
                                                        .title = t.main.confirm,
                                                        .description = t.noDataHasBeenAddedYet,
                                                        .onConfirm = [] { setSuccessMassage(t.main.confirm); }});
                         }});
        col->addWidget(open, 0, Qt::AlignHCenter);
    });
}

QWidget* keypadPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        col->addWidget(galleryCaption(QStringLiteral("KeyboardNumber (the element)")));
        // The keys are fed in by code, in the order a user would press them for 1.5, so the keypad
        // is shown with an entry under way. They have to follow construction and keep this order.
        auto* keypad = new KeyboardNumber([](Num) {});
        keypad->onKeyTap(QStringLiteral("1"));
        keypad->onKeyTap(QStringLiteral("."));
        keypad->onKeyTap(QStringLiteral("5"));
        col->addWidget(dialogFrame(keypad), 0, Qt::AlignHCenter);
        col->addWidget(galleryCaption(QStringLiteral("UpdateCounter: 3, and 2.5")));
        // One whole and one fractional start value, both inside their limits: 3 within 0 to 5, and
        // 2.5 within 1 to 10.
        col->addWidget(rowOf({new UpdateCounter({.initialValue = Num(3), .maxValue = 5, .minValue = 0}),
                              new UpdateCounter({.initialValue = Num(2.5), .maxValue = 10, .minValue = 1})}));
    });
}

QWidget* cardsPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        col->addWidget(galleryCaption(QStringLiteral("CategoryItem: selected and not")));
        col->addWidget(rowOf({new CategoryItem({.name = t.productsPageDataCategory, .productCount = 12, .isSelected = true}),
                              new CategoryItem({.name = QStringLiteral("Drinks"), .productCount = 5})}));
        col->addWidget(galleryCaption(QStringLiteral("CounterItem: amount with increase, count with decrease, plain")));
        // The three counters cover a rise, a fall with cornerAtStart turned off, and a card with
        // no changePercent at all. The first two share the value 12.6 but only the first sets
        // isPrice, so the amount and the plain count can be compared.
        col->addWidget(new CounterItem({.title = t.salesInvoicesAmount, .value = QStringLiteral("12.6"), .isPrice = true,
                                        .iconPath = QStringLiteral("assets/svg/bill_icon.svg"),
                                        .changePercent = 12.5, .isIncrease = true}));
        col->addWidget(new CounterItem({.title = t.quantity, .value = QStringLiteral("12.6"),
                                        .iconPath = QStringLiteral("assets/svg/shopping-cart_icon.svg"),
                                        .changePercent = 25.0, .isIncrease = false, .cornerAtStart = false}));
        col->addWidget(new CounterItem({.title = t.customerName, .value = QStringLiteral("7"),
                                        .iconPath = QStringLiteral("assets/svg/view_icon.svg")}));
        col->addWidget(galleryCaption(QStringLiteral("ProductCardWidget")));
        // The footer is fixed text that agrees with the card's own numbers, 12.5 × 3 = 37.50, so
        // it has to be changed by hand along with the price or quantity. The second card has no
        // footer and a fractional quantity.
        col->addWidget(rowOf({new ProductCardWidget({.name = QStringLiteral("Coffee"), .price = 12.5, .quantity = 3,
                                                     .width = 280,
                                                     .footer = styledLabel(QStringLiteral("37.50"), TextStyles::medium14Primary())}),
                              new ProductCardWidget({.name = QStringLiteral("Tea"), .price = 4, .quantity = 2.5,
                                                     .width = 280})}));
        col->addWidget(galleryCaption(QStringLiteral("ScreenDetails")));
        col->addWidget(new ScreenDetails({.screenName = QStringLiteral("Cashier 1"),
                                          .address = {},
                                          .showConnectionSwitch = true,
                                          .connectionEnabled = true,
                                          .onConnectionChanged = [](bool) {},
                                          .typeLabel = t.screenType,
                                          .typeItems = {{t.cash, 1}, {t.paymentMethodCard, 2}},
                                          .typeHint = t.cash}));
    });
}

QWidget* errorPage() {
    return galleryScrollPage([](QVBoxLayout* col) {
        col->addWidget(galleryCaption(QStringLiteral("ErrorSupportActions")));
        col->addWidget(new ErrorSupportActions(QStringLiteral("database file cannot be opened"), t.screenDetails, [] {}));
    });
}

}  // namespace

// Stores the builders without running them, so a call is cheap and creates no widgets. The order
// matters: the constructor and rebuild() both walk this list, and position i gives tab i and stack
// page i. A new page needs an entry here or in kit2GalleryPages(), and nothing else in this class.
QList<KitGallery::Page> KitGallery::pages() {
    QList<Page> all{{QStringLiteral("scaffold"), scaffoldPage},  {QStringLiteral("buttons"), buttonsPage},
            {QStringLiteral("fields"), fieldsPage},      {QStringLiteral("tables"), tablesPage},
            {QStringLiteral("headers"), headersPage},    {QStringLiteral("choices"), choicesPage},
            {QStringLiteral("confirm"), confirmPage},    {QStringLiteral("keypad"), keypadPage},
            {QStringLiteral("cards"), cardsPage},        {QStringLiteral("errors"), errorPage}};
    // The ten pages above take indexes 0 to 9, so the appended ones start at 10.
    return all + kit2GalleryPages();
}

// The order of the steps matters. tabs_ and stack_ have no initial value, and showPage() uses
// both, so it must not be reachable through a signal or rebuild() until both widgets exist.
KitGallery::KitGallery(QWidget* parent) : KitHost(parent) {
    setWindowTitle(QStringLiteral("Tovan kit gallery"));
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("galleryBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    tabs_ = new QTabBar;
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    // Adding the first tab already makes it current and emits currentChanged. The signal is
    // therefore connected further down, once stack_ has been created.
    for (const Page& p : pages()) tabs_->addTab(p.name);
    row->addWidget(tabs_, 1);
    auto* language = new QComboBox;
    language->addItems({QStringLiteral("ar"), QStringLiteral("en")});
    // Selects the language in use before the signal is connected; the other way round, opening the
    // gallery in English would start a language change. Index 0 is Arabic and 1 English, and the
    // handler below relies on the same order.
    language->setCurrentIndex(isArabic() ? 0 : 1);
    connect(language, &QComboBox::currentIndexChanged, this, [this](int i) {
        // A slot can't await the task, so detach() takes it over. The page swap happens later,
        // inside setLanguage().
        detach(setLanguage(i == 0 ? AppLocale::ar : AppLocale::en), QStringLiteral("KitGallery"));
    });
    row->addWidget(language);
    for (QSize preset : kPresets) {
        auto* b = new QPushButton(QStringLiteral("%1×%2").arg(preset.width()).arg(preset.height()));
        // preset is captured by value, since the loop variable is gone by the time the button is
        // clicked.
        connect(b, &QPushButton::clicked, this, [this, preset] { resize(preset); });
        row->addWidget(b);
    }
    content()->addWidget(bar);
    stack_ = new QStackedWidget;
    // The stretch of 1 gives the pages all the height that the bar doesn't need.
    content()->addWidget(stack_, 1);
    connect(tabs_, &QTabBar::currentChanged, this, &KitGallery::showPage);
    rebuild();
}

// Counts the pages actually built, which equals the length of pages() once the constructor has
// run.
int KitGallery::pageCount() const { return stack_->count(); }

// Serves both directions: a tab click arrives through currentChanged, and code can call it
// directly. With tab 0 current, showPage(3) moves the tab bar, whose signal calls showPage(3)
// again; that inner call finds the tabs already at 3 and just sets the stack, which ends the loop.
// The outer call then sets the same page again, to no effect. An index outside the pages leaves
// both widgets as they are.
void KitGallery::showPage(int index) {
    if (tabs_->currentIndex() != index) tabs_->setCurrentIndex(index);
    stack_->setCurrentIndex(index);
}

// The pointer is good until the next rebuild(), which schedules the old pages for deletion. Fetch
// it again after a language change.
QWidget* KitGallery::currentPage() const { return stack_->currentWidget(); }

QCoro::Task<> KitGallery::setLanguage(AppLocale locale) {
    // The rebuild has to wait for the locale, or the builders would read their texts in the old
    // language. The gallery must still exist when the wait ends, as the rest of the task uses it.
    co_await LocaleSettings::setLocale(locale);
    rebuild();
}

// Replaces the pages while keeping the user's place in the list. What was typed or chosen in the
// old pages is lost, since the builders start from their fixed values. The tabs stay, because page
// names are not translated.
void KitGallery::rebuild() {
    // Read before the pages go, as removing them changes the current index. On the first call the
    // stack is empty and reports -1, which max() turns into page 0.
    const int current = std::max(0, stack_->currentIndex());
    while (stack_->count() > 0) {
        // Taking index 0 each time works because the remaining pages move down after a removal.
        QWidget* w = stack_->widget(0);
        stack_->removeWidget(w);
        // removeWidget() doesn't delete the page. Deletion is left to the event loop, so a page
        // whose own signal led here isn't destroyed in the middle of its handler.
        w->deleteLater();
    }
    for (const Page& p : pages()) stack_->addWidget(p.build());
    // The first page added to an empty stack becomes current, so the saved index has to be
    // restored at the end.
    showPage(current);
}
