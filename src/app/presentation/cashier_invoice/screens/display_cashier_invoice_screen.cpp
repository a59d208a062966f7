/*
 * Shows one saved order with its details, item cards and amounts, and offers to print it or start
 * a return. The screen keeps its own copy of the order and rebuilds the body from it when the
 * stored row changes, the layout switches or the language changes. Three section widgets are built
 * from that copy and then arranged differently for mobile and desktop. Reading a line's price can
 * throw, so the helpers here either replace the failed value or drop the line before amounts are
 * summed. The order total helper is also what the orders list uses, which keeps both screens on
 * the same rule.
 */
#include "app/presentation/cashier_invoice/screens/display_cashier_invoice_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/cashier_return/ui/open_cashier_return.h"
#include "app/presentation/common/controller/stored_row_follow.h"
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/printing/services/print_services.h"
#include "app/repository/cashier_repository.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/layout_tests.h"
#include "helper/text_forms.h"

namespace {

const QString kDisplayCashierInvoiceScreenSource = QStringLiteral("DisplayCashierInvoiceScreen");

// Falls back to default price details when the line's price throws, so one unreadable line still
// gets its card and does not stop the screen from being built.
PriceDetailsModel unitPrice(const CashierCartItem& item) {
    try {
        return item.price();
    } catch (const std::exception&) {
        return {};
    }
}

// Takes a pointer to one of the line's amount getters, so the same guard serves several of them. A
// getter that throws a std::exception counts as 0; other exception types would pass through.
double safely(double (CashierCartItem::*getter)() const, const CashierCartItem& item) {
    try {
        return (item.*getter)();
    } catch (const std::exception&) {
        return 0;
    }
}

QLabel* title(const QString& text) {
    auto* label = styledLabel(text, TextStyles::semiBold18PrimaryDark());
    alignToStart(label);
    return label;
}

// Puts a caption and its value widget in one row with a shared caption style, which keeps the rows
// of the details and summary sections alike.
QWidget* labelled(const QString& label, QWidget* value) {
    return captionValueRow(label, value, TextStyles::medium14SubText());
}

// The style sheet is addressed to the object name set just above, so the fill and padding apply to
// this label and not to widgets of other names. Word wrap lets a long text, such as several
// payment methods, run over more than one line.
QLabel* chip(const QString& text, const QColor& fill, const TextStyle& style) {
    auto* label = styledLabel(text, style);
    label->setObjectName(QStringLiteral("displayChip"));
    label->setStyleSheet(QStringLiteral("#displayChip{background:%1;border-radius:12px;"
                                        "padding:4px 12px;}")
                             .arg(cssColor(fill)));
    label->setWordWrap(true);
    return label;
}

// The order is taken by value, since it is used again after the branches have been awaited and the
// screen may have replaced or destroyed its own copy by then.
QCoro::Task<> printOrder(CashierInvoiceModel order) {
    // The branch header only for a branch of the signed-in employee.
    const QList<BranchModel> branches = co_await find<CashierRepository>()->getBranchesForEmployee();
    // Stays empty when no branch of the employee has the order's branchId; the order is still
    // printed, just without a branch.
    std::optional<BranchModel> branch;
    for (const BranchModel& b : branches)
        if (b.id == order.branchId) branch = b;
    co_await PrintServices::sharedInstance()->printCashierInvoice(order, branch);
}

}  // namespace

// The line's total behind the same guard as the card amounts: a line that throws gives 0 instead
// of an exception.
double lineTotal(const CashierCartItem& item) { return safely(&CashierCartItem::total, item); }

// Returns a copy without the lines whose price() throws, and leaves the given order as it was.
// With three lines of which the second throws, the copy holds the first and the third. Totals are
// then computed on the copy, where one bad line would otherwise make the whole sum fail.
CashierInvoiceModel readableOrder(const CashierInvoiceModel& order) {
    CashierInvoiceModel readable = order;
    readable.items.removeIf([](const CashierCartItem& item) {
        // The price is read only to see whether it throws, hence the cast to void. True tells
        // removeIf to drop the line.
        try {
            (void)item.price();
            return false;
        } catch (const std::exception&) {
            return true;
        }
    });
    return readable;
}

// Total after discount over the readable lines only, so an unreadable line adds nothing to it.
double orderTotal(const CashierInvoiceModel& order) {
    return readableOrder(order).totalAfterDiscount();
}

// Client, employee and order type are optional and their rows are left out when missing. The
// payment and discount type rows are added to every order.
DemandDetails::DemandDetails(const CashierInvoiceModel& order, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DemandDetails"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(title(t.orderDetails));
    // Stores each label and its text in rows_ beside the widget it adds, so the plain values can
    // be read without digging through chips and fitted labels. Passing the same string to both
    // keeps them equal.
    auto add = [&](const QString& label, QString value, QWidget* shown) {
        rows_.append({label, value});
        column->addWidget(labelled(label, shown));
    };
    if (order.client) {
        add(t.customerName, order.client->name,
            fittedText(order.client->name, TextStyles::medium14MainText(), Qt::AlignTrailing));
    }
    if (order.employee) {
        add(t.employee.employeeName, order.employee->name,
            fittedText(order.employee->name, TextStyles::medium14MainText(), Qt::AlignTrailing));
    }
    if (order.orderType) {
        const QString name = order.orderType->name();
        add(t.orderTypeLabel, name, chip(name, AppColors::primaryLight, TextStyles::medium14Primary()));
    }
    // Each method is written as its name and amount in brackets, joined by commas: two methods
    // give the form "A (x), B (y)". With no methods the text is empty, yet the row is still added.
    QStringList payments;
    for (const SelectedPaymentMethod& p : order.paymentMethods)
        payments << p.model.name() + QStringLiteral(" (") + toPrice(p.amount) + QLatin1Char(')');
    const QString paid = payments.join(QStringLiteral(", "));
    add(t.paymentMethodLabel, paid, chip(paid, AppColors::primaryLight, TextStyles::medium14Primary()));
    // The type may be unset, so it is tested before it is dereferenced. Anything but percentage is
    // shown as a fixed amount.
    const QString type = order.discountType && *order.discountType == DiscountType::percentage
                             ? t.percentage
                             : t.fixedAmount;
    add(t.discountTypeLabel, type, chip(type, AppColors::successLight, TextStyles::medium14Success()));
}

// Makes one card per line, including lines whose price cannot be read, which is why each amount
// goes through a guarded helper.
DemandElemants::DemandElemants(const QList<CashierCartItem>& items, bool mobile, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("DemandElemants"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new CustomIcon({.iconPath = QStringLiteral("assets/svg/shopping-cart_icon.svg"),
                                    .iconColor = AppColors::primaryDark,
                                    .size = 22}));
    // The singular word is used below two, so 0 and 1 take t.item while 3 gives " ( 3 " followed
    // by t.items. The number counts all lines, readable or not.
    heading_ = styledLabel(t.demandElements + QStringLiteral(" ( ") +
                               QString::number(items.size()) + QLatin1Char(' ') +
                               (items.size() < 2 ? t.item : t.items) + QStringLiteral(" )"),
                           TextStyles::semiBold18PrimaryDark());
    heading_->setObjectName(QStringLiteral("demandElementsHeading"));
    head->addWidget(heading_);
    head->addStretch(1);
    column->addLayout(head);
    auto* cards = new QWidget;
    // Rows of fixed-width cards, or one full-width card under the other.
    QLayout* flow = mobile ? static_cast<QLayout*>(new QVBoxLayout(cards))
                           : static_cast<QLayout*>(new FlowLayout(cards, 8));
    flow->setSpacing(8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Each card shows amounts without tax: the unit price in its body and the line's sum in its
    // footer.
    for (const CashierCartItem& item : items) {
        auto* footer = new QWidget;
        auto* footerRow = new QHBoxLayout(footer);
        footerRow->setContentsMargins(0, 0, 0, 0);
        footerRow->setSpacing(4);
        auto* caption = styledLabel(t.totalAmount + QStringLiteral(": "),
                                    TextStyles::medium14SubText());
        footerRow->addWidget(caption);
        footerRow->addStretch(1);
        footerRow->addWidget(new PriceWithMoneyLogo(PriceWithMoneyLogoParams{
            safely(&CashierCartItem::totalWithoutTax, item), TextStyles::medium14Success(),
            AppColors::success, 14}));
        ProductCardWidgetParams p;
        p.name = item.name();
        p.price = unitPrice(item).priceWithOutTax;
        p.quantity = QVariant(item.quantity);
        // The flow layout needs a fixed width to set cards side by side. On mobile the width stays
        // unset, so the card can fill the column.
        if (!mobile) p.width = 220;
        p.footer = footer;
        flow->addWidget(new ProductCardWidget(p));
    }
    column->addWidget(cards);
}

OrderSummary::OrderSummary(const CashierInvoiceModel& order, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OrderSummary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(title(t.orderSummary));
    // Counts the lines of the order as given, while the amounts below come from the readable copy.
    // With three lines of which one is unreadable, the count is 3 and the sums cover two.
    column->addWidget(labelled(t.productsCount, styledLabel(QString::number(order.items.size()),
                                                             TextStyles::semiBold16PrimaryDark())));
    // The rows the receipt prints: what the amount charged holds, and the
    // discount that was taken off the lines.
    const CashierInvoiceModel readable = readableOrder(order);
    const ChargedTaxSplit charged = readable.chargedTaxSplit();
    // The text kept in rows_ is read back from the label just made, so it matches what is
    // displayed, formatting included. The logo colour is optional and is passed here for the tax
    // row.
    const auto amountRow = [&](const QString& label, double amount, const TextStyle& style,
                               std::optional<QColor> logo = std::nullopt) {
        auto* value = new PriceWithMoneyLogo({amount, style, logo});
        rows_.append({label, value->amountLabel()->text()});
        column->addWidget(labelled(label, value));
    };
    amountRow(t.totalBeforeTax, charged.withoutTax, TextStyles::semiBold16PrimaryDark());
    // Tobacco tax and discount get a row only when above zero, so orders without them show no zero
    // rows. The other rows appear in any case.
    if (charged.tobaccoTax > 0)
        amountRow(t.tobaccoTax, charged.tobaccoTax, TextStyles::semiBold16PrimaryDark());
    amountRow(t.totalTax, charged.tax, TextStyles::medium16Success(), AppColors::success);
    const double discount = readable.discountAmount();
    if (discount > 0) amountRow(t.discount, discount, TextStyles::semiBold16PrimaryDark());
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(AppColors::borders)));
    column->addWidget(rule);
    // The grand total is kept in total_ as text and is not added to rows_, which holds just the
    // rows above the rule.
    total_ = toPrice(charged.total);
    column->addWidget(
        labelled(t.totalAmount + QLatin1Char(':'),
                 new PriceWithMoneyLogo({charged.total, TextStyles::bold24Primary(), {}, 20})));
}

// The three callbacks are moved into the buttons and run long after this constructor returns, so
// the caller must make them cope with a screen that is gone; rebuild() does this with a QPointer.
DisplayCashierHeaderDesktop::DisplayCashierHeaderDesktop(const CashierInvoiceModel& order,
                                                         std::function<void()> onBack,
                                                         std::function<void()> onReturn,
                                                         std::function<void()> onPrint,
                                                         QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("DisplayCashierHeaderDesktop"));
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* back = new CustomIcon({.onTap = std::move(onBack),
                                 .iconPath = QStringLiteral("assets/svg/arrow-back.svg"),
                                 .iconColor = AppColors::primaryDark,
                                 .size = 24,
                                 .drawnFor = Qt::LeftToRight});
    markBackControl(back);
    titleRow->addWidget(back);
    titleRow->addWidget(styledLabel(t.viewInvoice, TextStyles::semiBold20PrimaryDark()));
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    auto* facts = new QHBoxLayout;
    facts->setSpacing(24);
    facts->addWidget(
        new InvoiceDateItem(formatDate(order.createdAt), TextStyles::medium14SubText(), 18));
    facts->addWidget(new InvoiceNumberItem(order.displayCode(), TextStyles::medium14SubText(), 18));
    facts->addStretch(1);
    titles->addLayout(facts);
    headerRow->addLayout(titles, 1);
    PrimaryButtonOutlinedParams ret;
    ret.text = t.kReturn;
    ret.leadingIcon = QStringLiteral("assets/svg/refresh_icon.svg");
    ret.width = 130;
    ret.onTap = std::move(onReturn);
    // Both buttons are kept as members because the screen takes them over through returnButton()
    // and printButton() once the header is built.
    return_ = new PrimaryButtonOutlined(ret);
    PrimaryButtonParams print;
    print.text = t.print;
    print.leadingIcon = QStringLiteral("assets/svg/printer_icon.svg");
    print.width = 130;
    print.onTap = std::move(onPrint);
    print_ = new PrimaryButton(print);
    headerRow->addWidget(return_);
    headerRow->addWidget(print_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CustomContainer(CustomContainerParams{Qt::white, header}));
}

DisplayCashierInvoiceScreen::DisplayCashierInvoiceScreen(CashierInvoiceModel order, QWidget* parent)
    : QWidget(parent), order_(std::move(order)) {
    setObjectName(QStringLiteral("DisplayCashierInvoiceScreen"));
    // The layout must be in place before rebuild(), which ends by adding the body to layout().
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    auto orders = ::find<CashierRepository>();
    // The id is copied, so the follower keeps loading the same row even after order_ has been
    // replaced. The load callback captures the repository and the id but not the screen.
    const qint64 id = order_.id;
    // Follows the cashier_invoices table with three steps: load the row, compare it with the shown
    // order, then take it over. The comparison is made on the JSON form, so a stored row with
    // equal content does not replace the widgets the user is looking at.
    followStoredRow<CashierInvoiceModel>(
        this, {QStringLiteral("cashier_invoices")},
        {[orders, id] { return orders->getInvoice(id); },
         [this](const CashierInvoiceModel& stored) { return order_.toJson() != stored.toJson(); },
         [this](CashierInvoiceModel stored) {
             // order_ has to be replaced before rebuild(), since the sections, the return and the
             // print job all read from it.
             order_ = std::move(stored);
             rebuild();
         }});
}

void DisplayCashierInvoiceScreen::onReturn() {
    detach(openCashierReturnInvoice(this, order_), kDisplayCashierInvoiceScreenSource);
}

// printOrder receives its own copy of the order, so a stored change that arrives during printing
// does not alter the job.
void DisplayCashierInvoiceScreen::onPrint() { detach(printOrder(order_), kDisplayCashierInvoiceScreenSource); }

// Replaces the whole body from order_. mobile_ is set first, because the item cards are sized by
// it and resizeEvent compares against it.
void DisplayCashierInvoiceScreen::rebuild() {
    mobile_ = isMobileView();
    QVBoxLayout* column = freshScreenBody(this, body_);
    QWidget* body = column->parentWidget();
    // The button callbacks can fire after the screen has been deleted, so they hold a QPointer and
    // do nothing once it is null.
    QPointer<DisplayCashierInvoiceScreen> self(this);
    auto doReturn = [self] {
        if (self) self->onReturn();
    };
    auto doPrint = [self] {
        if (self) self->onPrint();
    };
    // The three sections are made without a parent, and each branch below must place all of them:
    // adding them to a layout is what gives them an owner.
    details_ = new DemandDetails(order_);
    lines_ = new DemandElemants(order_.items, mobile_);
    summary_ = new OrderSummary(order_);

    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);

    if (mobile_) {
        column->addWidget(new CustomAppBar(t.viewInvoice, true));
        list->setContentsMargins(16, 12, 16, 16);
        list->setSpacing(20);
        auto* head = new QHBoxLayout;
        head->addWidget(new InvoiceNumberItem(order_.displayCode(), TextStyles::semiBold16PrimaryDark(), 20));
        head->addStretch(1);
        head->addWidget(new InvoiceDateItem(formatDateTime(order_.createdAt),
                                            TextStyles::medium14SubText(), 18));
        list->addLayout(head);
        // On mobile the items come before the order details; on desktop the details come first.
        list->addWidget(lines_);
        list->addWidget(details_);
        list->addWidget(summary_);
        list->addStretch(1);
        column->addWidget(transparentScrollArea(inner), 1);
        MobileInvoiceActionButtonsParams buttons;
        buttons.primaryText = t.print;
        buttons.primaryIcon = QStringLiteral("assets/svg/printer_icon.svg");
        buttons.onPrimary = doPrint;
        buttons.secondaryText = t.kReturn;
        buttons.secondaryIcon = QStringLiteral("assets/svg/refresh_icon.svg");
        buttons.onSecondary = doReturn;
        auto* actions = new MobileInvoiceActionButtons(buttons);
        // print_ and return_ are pointed at the new buttons in both branches, since the earlier
        // ones went with the old body.
        print_ = actions->primary();
        return_ = actions->secondary();
        column->addWidget(actions);
    } else {
        auto* headerCard = new DisplayCashierHeaderDesktop(
            order_,
            [self] {
                if (!self) return;
                closeScreen(self, true);  // a page of its own pops its route
            },
            doReturn, doPrint);
        return_ = headerCard->returnButton();
        print_ = headerCard->printButton();
        auto* top = new QWidget;
        auto* topLayout = new QVBoxLayout(top);
        topLayout->setContentsMargins(24, 16, 24, 8);
        // The header card sits outside the scroll area, so back, return and print stay in reach
        // while a long order is scrolled. On mobile the action bar below the scroll area does the
        // same.
        topLayout->addWidget(headerCard);
        column->addWidget(top);

        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(24);
        list->addWidget(details_);
        list->addWidget(lines_);
        list->addWidget(summary_);
        list->addStretch(1);
        auto* card = new CustomContainer(CustomContainerParams{Qt::white, inner});
        auto* wrap = new QWidget;
        auto* wrapLayout = new QVBoxLayout(wrap);
        wrapLayout->setContentsMargins(24, 8, 24, 24);
        wrapLayout->addWidget(transparentScrollArea(card));
        column->addWidget(wrap, 1);
    }
    // The finished body joins the screen's layout here, and body_ remembers it so the next rebuild
    // can replace it.
    layout()->addWidget(body);
    body_ = body;
}

// A rebuild is needed only when the layout kind changes. It ends by itself, because rebuild()
// stores the new kind in mobile_.
void DisplayCashierInvoiceScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (isMobileView() != mobile_) rebuild();
}

// Labels hold the text of the language they were built in, so a language change builds them again.
// Until the first body exists there is nothing to translate.
void DisplayCashierInvoiceScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
