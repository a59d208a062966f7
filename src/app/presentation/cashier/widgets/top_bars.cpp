/*
 * Builds the cashier's desktop and phone bars, the cart tabs, the category chips and the sheet of
 * open carts. The cubit holds the state: taps on tabs and chips call it through weak pointers, and
 * the desktop bar and the category row rebuild their tabs or chips each time its changed signal
 * fires. The phone bar and the sheet do not listen; the sheet reads the carts once, when it is
 * built. A tab names its cart by position in the cubit's list, so its callbacks fit only the list
 * it was built from. Removing a cart goes through a confirm dialog first.
 */
#include "app/presentation/cashier/widgets/redraw.h"
#include "app/core/widgets/plain_text.h"
#include "app/presentation/cashier/widgets/top_bars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/cashier/controller/cashier_cubit.h"
#include "app/presentation/samples/ui/sample_screens.h"
#include "app/navigation/ui/navigation.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/logging.h"

namespace {

// A round 45 px action of the bars.
QWidget* roundAction(const QString& icon, const QColor& fill, const QColor& tint,
                     std::function<void()> onTap, const QString& name, int size = 45) {
    auto* button = new CustomIcon({std::move(onTap), icon, tint, 22});
    button->setObjectName(name);
    button->setFixedSize(size, size);
    // Half the size as corner radius turns the square into a circle: integer division gives 22 for
    // 45 and 20 for 40.
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: %3px; }")
                              .arg(cssColor(fill), cssColor(AppColors::borders))
                              .arg(size / 2));
    return button;
}

// The coroutine frame holds its own route and a guarded pointer to the widget, so both can be read
// after the caller has returned. Exceptions end here as a log line, so a failed push does not
// reach the click that started it.
QCoro::Task<> pushRoute(QPointer<const QWidget> context, PageRoute route) {
    try {
        co_await ContextExtentions::push(context, route);
    } catch (const std::exception& e) {
        qCWarning(logFor(QStringLiteral("CashierScreen"))) << e.what();
    }
}

// Click handlers are plain functions and cannot await, so the push is started here and left to
// finish by itself.
void pushLogged(const QWidget* context, PageRoute route) {
    detach(pushRoute(context, std::move(route)), QStringLiteral("CashierScreen.push"));
}

void leave(const QWidget* context) { ContextExtentions::pop(context); }

// Room for an icon and the label of a bar button, whatever the language.
int textButtonWidth(const QString& text) {
    // Measured in the medium14 font that the buttons using this width also draw with; a label 90
    // px wide gives a button of 154.
    return QFontMetrics(TextStyles::medium14().font).horizontalAdvance(text) + 64;
}

}  // namespace

// Removes no cart itself: the effect of a yes is wholly the caller's onConfirm. The desktop tabs
// and the sheet remove a cart there, while the phone bar asks the same question before it leaves
// the screen.
void AlertCashierDialog::showCloseCartConfirmation(const QWidget* context,
                                                   std::function<void()> onConfirm) {
    ConfirmDialogParams p;
    p.color = AppColors::danger;
    p.iconPath = QStringLiteral("assets/svg/shopping-cart_icon.svg");
    p.title = t.doYouWantToCloseThisCart;
    p.description = t.thisCartContainsProductsThatWillBeDeletedPermanently;
    p.onConfirm = std::move(onConfirm);
    p.cancelText = t.cancel;
    ConfirmDialog::show(context, p);
}

// A tab is a snapshot: the selection, opening time and number of items are read once and the cart
// is not kept. A change is shown by building a new tab, not by updating this one.
CartTab::CartTab(const CashierCartModel& cart, int index, bool selected, bool mobile,
                 std::function<void()> onSelect, std::function<void()> onRemove, QWidget* parent)
    : QFrame(parent), selected_(selected), onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("cartTab"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(mobile ? 50 : 40);
    const QColor fill = selected ? AppColors::primary : AppColors::white;
    const QColor text = selected ? AppColors::white : AppColors::mainText;
    // The #cartTab selector keeps fill and border on the frame alone; a rule without a selector
    // would pass down to the labels inside.
    setStyleSheet(QStringLiteral("#cartTab { background: %1; border: %2; border-radius: 10px; }")
                      .arg(cssColor(fill),
                           selected ? QStringLiteral("none")
                                    : QStringLiteral("1.3px solid ") + cssColor(AppColors::borders)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 8, 4);
    row->setSpacing(8);
    // The index counts from 0 and the label from 1, so the cart at index 0 shows 1.
    auto* number = styledLabel(QString::number(index + 1), TextStyles::medium12().withColor(AppColors::mainText));
    number->setAlignment(Qt::AlignCenter);
    number->setMinimumWidth(24);
    // Setting a style sheet replaces the old one, so the label's own font and colour rules are put
    // in front of the badge's.
    number->setStyleSheet(number->styleSheet() +
                          QStringLiteral("background: %1; border-radius: 6px; padding: 2px 4px;")
                              .arg(cssColor(AppColors::primaryLight)));
    row->addWidget(number);
    row->addWidget(styledLabel(cart.openAt.toString(QStringLiteral("HH:mm:ss")), TextStyles::medium14().withColor(text)));
    // The chip counts the entries of cart.items, not the sum of their quantities. The stretch
    // after it pushes the close icon to the far end of the tab.
    if (mobile) {
        auto* chip = styledLabel(QStringLiteral("%1 %2").arg(cart.items.size()).arg(t.product),
                                 TextStyles::regular12().withColor(text));
        row->addWidget(chip);
        row->addStretch();
    }
    close_ = new CustomIcon({std::move(onRemove), QStringLiteral("assets/svg/close.svg"), text, 16});
    close_->setObjectName(QStringLiteral("closeCartTab"));
    row->addWidget(close_);
}

// Selects on release inside the tab, so a press that is dragged off selects nothing. Keep the
// callback as the last step: selecting may make the cubit signal a change, and the desktop bar
// then discards this very tab.
void CartTab::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onSelect_)
        onSelect_();
}

CategoryItems::CategoryItems(std::shared_ptr<CashierCubit> cubit, QWidget* parent)
    : QScrollArea(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("categoryItems"));
    setFixedHeight(44);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("categoryRow"));
    inner->setStyleSheet(QStringLiteral("#categoryRow { background: transparent; }"));
    row_ = new QHBoxLayout(inner);
    row_->setContentsMargins(0, 0, 0, 4);
    row_->setSpacing(8);
    // The stretch must stay the last item: refresh() inserts the chips before it, which keeps them
    // packed at the start of the row.
    row_->addStretch();
    setWidget(inner);
    // The signal only tells of later changes, so refresh() is also called once by hand to show the
    // categories the cubit already has.
    connect(cubit_.get(), &Cubit::changed, this, &CategoryItems::refresh);
    refresh();
}

// Rebuilds the whole row. The insert position is chips_.size(), which relies on the list being
// empty after the discard: three categories then go in at 0, 1 and 2, ahead of the stretch. With
// no category selected, no chip is marked.
void CategoryItems::refresh() {
    cashier_ui::discardRows(row_, chips_);
    const auto& selected = cubit_->selectedCategory();
    std::weak_ptr<CashierCubit> weak = cubit_;
    for (const CategoryWithProductCount& row : cubit_->categories()) {
        // Copied out because the tap comes long after the loop's reference to the row has ended.
        const qint64 id = row.categoryId;
        auto* chip = new CategoryItem({row.name(), int(row.productCount),
                                       selected && selected->categoryId == id, [weak, id] {
                                           if (auto c = weak.lock()) c->selectCategory(id);
                                       }});
        chip->setFixedHeight(35);
        row_->insertWidget(int(chips_.size()), chip);
        chips_.append(chip);
    }
}

// The super market form gets neither the search field nor the tables button, so search_ and
// tables_ stay null there and callers of their getters must check.
CashierDesktopTopBarView::CashierDesktopTopBarView(std::shared_ptr<CashierCubit> cubit,
                                                   RouteCallback openInvoiceScreen, bool superMarket,
                                                   QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("cashierDesktopTopBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(12);
    auto* logo = new PlainLabel;
    logo->setFixedSize(45, 45);
    logo->setPixmap(QPixmap(QStringLiteral(":/png/logo.png"))
                        .scaled(45, 45, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(logo);
    std::weak_ptr<CashierCubit> weak = cubit_;
    if (!superMarket) {
        CustomTextFormFieldParams field;
        field.hint = t.searchAboutProducts;
        // The field works on the cubit's own controller, so what is typed here and what other code
        // writes there is one text.
        field.controller = &cubit_->searchText();
        field.prefixIcon = QStringLiteral("assets/svg/search-icon.svg");
        // Only the user's own edits search: digits the key region appends
        // change the controller's text without a search.
        field.onChanged = [weak](const QString& text) {
            if (auto c = weak.lock())
                detach(c->searchProducts(text), QStringLiteral("CashierDesktopTopBarView.search"));
        };
        search_ = new CustomTextFormField(field);
        search_->setObjectName(QStringLiteral("cashierSearch"));
        fitSearchWidth();
        row->addWidget(search_);
    }
    auto* stripScroll = new QScrollArea;
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setWidgetResizable(true);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setFixedHeight(50);
    stripScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* stripBox = new QWidget;
    stripBox->setObjectName(QStringLiteral("cartStrip"));
    stripBox->setStyleSheet(QStringLiteral("#cartStrip { background: transparent; }"));
    strip_ = new QHBoxLayout(stripBox);
    strip_->setContentsMargins(0, 0, 0, 0);
    strip_->setSpacing(8);
    auto* add = new PrimaryButton({.text = t.newCart,
                                   .textColor = AppColors::mainText,
                                   .textStyle = TextStyles::medium14(),
                                   .backgroundColor = AppColors::primaryLight,
                                   .width = textButtonWidth(t.newCart),
                                   .height = 40,
                                   .onTap = [weak] {
                                       if (auto c = weak.lock()) c->addCartTab();
                                   },
                                   .leadingIcon = QStringLiteral("assets/svg/plus.svg"),
                                   .leadingIconColor = AppColors::mainText});
    newCart_ = add;
    // The button and the stretch form the fixed tail of the strip: refresh() puts tab i at
    // position i, so the tabs stand in front of them.
    strip_->addWidget(add);
    strip_->addStretch();
    stripScroll->setWidget(stripBox);
    // A stretch of 1 gives the strip the width the other items leave over; carts that do not fit
    // are reached by scrolling inside it.
    row->addWidget(stripScroll, 1);

    auto* invoices = new PrimaryButton({.text = t.sessionInvoices,
                                        .textColor = AppColors::primary,
                                        .textStyle = TextStyles::medium14(),
                                        .backgroundColor = AppColors::white,
                                        .width = textButtonWidth(t.sessionInvoices),
                                        .height = 45,
                                        .onTap = [openInvoiceScreen] {
                                            // Both levels are checked: the callback holder may be
                                            // null, and the function it points to may be empty.
                                            // Either way the tap does nothing.
                                            if (openInvoiceScreen && *openInvoiceScreen) (*openInvoiceScreen)();
                                        },
                                        .leadingIcon = QStringLiteral("assets/svg/bill_icon.svg"),
                                        .borderColor = AppColors::primary,
                                        .leadingIconColor = AppColors::primary});
    invoices_ = invoices;
    row->addWidget(invoices);
    if (!superMarket) {
        tables_ = roundAction(QStringLiteral("assets/svg/empty_table.svg"), AppColors::white, AppColors::primary,
                              [this] { pushLogged(this, TablesRoute()); }, QStringLiteral("tablesButton"));
        row->addWidget(tables_);
    }
    addService_ = roundAction(QStringLiteral("assets/svg/plus.svg"), AppColors::white, AppColors::primary,
                              [] { setWarningMassage(t.addServiceFeatureNotAvailableYet); },
                              QStringLiteral("addServiceButton"));
    row->addWidget(addService_);
    // Leaves at once, while the phone bar's button asks first.
    leave_ = roundAction(QStringLiteral("assets/svg/logout.svg"), AppColors::dangerLight, AppColors::danger,
                         [this] { leave(this); }, QStringLiteral("leaveCashier"));
    row->addWidget(leave_);
    connect(cubit_.get(), &Cubit::changed, this, &CashierDesktopTopBarView::refresh);
    refresh();
}

// A quarter of the window, at most 280: followed on every resize, since the
// bar is built once at whatever size the window had then.
void CashierDesktopTopBarView::fitSearchWidth() {
    // A window 1000 px wide gives 250, and from 1120 on the width stays at 280. The null check
    // serves the super market form, which has no field.
    if (search_) search_->setFixedWidth(std::min(280, layoutWindowSize().width() / 4));
}

void CashierDesktopTopBarView::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    fitSearchWidth();
}

// Discards all tabs and builds them anew, since each one carries its index in its callbacks: after
// a cart is removed, the carts behind it move down by one and the old tabs would name the wrong
// ones.
void CashierDesktopTopBarView::refresh() {
    cashier_ui::discardRows(strip_, tabs_);
    std::weak_ptr<CashierCubit> weak = cubit_;
    const auto& carts = cubit_->carts();
    for (int i = 0; i < carts.size(); ++i) {
        auto* tab = new CartTab(
            *carts[i], i, cubit_->isSelectedCartTab(i), false,
            [weak, i] {
                if (auto c = weak.lock()) c->selectCartTab(i);
            },
            {});
        // The close action is set after construction because it needs the tab itself as the
        // dialog's context. The raw pointer holds because the icon is a child of the tab and
        // cannot be tapped once the tab is gone.
        tab->closeIcon()->setParams({[tab, weak, i] {
                                         // The confirm callback carries only the weak cubit and
                                         // the index, not the tab, because a change may discard
                                         // the tab while the question is still open.
                                         AlertCashierDialog::showCloseCartConfirmation(tab, [weak, i] {
                                             if (auto c = weak.lock()) c->removeCartTab(i);
                                         });
                                     },
                                     QStringLiteral("assets/svg/close.svg"),
                                     tab->isSelected() ? AppColors::white : AppColors::mainText, 16});
        strip_->insertWidget(i, tab);
        tabs_.append(tab);
    }
}

// Shows nothing that depends on the carts, so it needs no refresh. The carts button's callback
// holds the cubit by shared pointer in order to hand it to a new sheet on each tap.
CashierMobileTopBarView::CashierMobileTopBarView(std::shared_ptr<CashierCubit> cubit,
                                                 RouteCallback openInvoiceScreen, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("cashierMobileTopBar"));
    setStyleSheet(QStringLiteral("#cashierMobileTopBar { background: %1; border-bottom: 1px solid %2; }")
                      .arg(cssColor(AppColors::white), cssColor(AppColors::borders)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    carts_ = roundAction(QStringLiteral("assets/svg/shopping-cart_icon.svg"), AppColors::white, AppColors::primary,
                         [this, cubit] { NewOrderBottomSheet::show(this, cubit); },
                         QStringLiteral("mobileCartsButton"), 40);
    row->addWidget(carts_);
    row->addWidget(roundAction(QStringLiteral("assets/svg/empty_table.svg"), AppColors::white, AppColors::primary,
                               [this] { pushLogged(this, TablesRoute()); }, QStringLiteral("mobileTablesButton"), 40));
    row->addWidget(roundAction(QStringLiteral("assets/svg/plus.svg"), AppColors::white, AppColors::primary,
                               [this] { openAddServiceSheet(this); }, QStringLiteral("mobileAddItemButton"), 40));
    row->addStretch();
    row->addWidget(new TextWithUnderline({t.sessionInvoices, TextStyles::medium14Primary(), AppColors::primary,
                                          [openInvoiceScreen] {
                                              if (openInvoiceScreen && *openInvoiceScreen) (*openInvoiceScreen)();
                                          }}));
    leave_ = roundAction(QStringLiteral("assets/svg/logout.svg"), AppColors::dangerLight, AppColors::danger,
                         [this] {
                             // The bar may be gone by the time the question is answered, so the
                             // callback goes through a guarded pointer and then does nothing.
                             QPointer<QWidget> self(this);
                             AlertCashierDialog::showCloseCartConfirmation(this, [self] {
                                 if (self) leave(self);
                             });
                         },
                         QStringLiteral("mobileLeaveCashier"), 40);
    row->addWidget(leave_);
}

// Lists the carts as they stand now. Choosing a cart, confirming a removal and adding an order
// each close the sheet, so it does not stay open with a list that its own action has made out of
// date.
NewOrderBottomSheet::NewOrderBottomSheet(std::shared_ptr<CashierCubit> cubit, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("newOrderSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    std::weak_ptr<CashierCubit> weak = cubit;
    const auto& carts = cubit->carts();
    for (int i = 0; i < carts.size(); ++i) {
        auto* tab = new CartTab(
            *carts[i], i, cubit->isSelectedCartTab(i), true,
            [this, weak, i] {
                // The cubit is told before the sheet is closed, since closing may end the life of
                // the sheet that owns this callback.
                if (auto c = weak.lock()) c->selectCartTab(i);
                popDialog(this);
            },
            {});
        const QColor tint = tab->isSelected() ? AppColors::white : AppColors::mainText;
        tab->closeIcon()->setParams({[this, tab, weak, i] {
                                         QPointer<QWidget> sheet(this);
                                         // The sheet may be dismissed while the question is open,
                                         // so it is closed only if it still exists; the cart is
                                         // removed in both cases. The callback keeps its own
                                         // copies of the weak pointer and index for that reason.
                                         AlertCashierDialog::showCloseCartConfirmation(tab, [sheet, weak, i] {
                                             if (sheet) popDialog(sheet);
                                             if (auto c = weak.lock()) c->removeCartTab(i);
                                         });
                                     },
                                     QStringLiteral("assets/svg/close.svg"), tint, 16});
        column->addWidget(tab);
        tabs_.append(tab);
    }
    newOrder_ = new PrimaryButton({.text = t.newOrder,
                                   .onTap = [this, weak] {
                                       if (auto c = weak.lock()) c->addCartTab();
                                       popDialog(this);
                                   },
                                   .leadingIcon = QStringLiteral("assets/svg/plus.svg")});
    column->addWidget(newOrder_);
}

// A new sheet is built on each call, which is what makes its list of carts current at opening. It
// has no parent when it is handed over.
void NewOrderBottomSheet::show(const QWidget*, std::shared_ptr<CashierCubit> cubit) {
    showBottomSheet(new NewOrderBottomSheet(std::move(cubit)));
}
