/*
 * Shows the checkout of one cart in a desktop or a mobile layout and keeps it in step with the
 * controller. The widgets write choices to the controller; it emits a state, and the screen then
 * refreshes its summary, amount fields, notices and buttons from it. The whole body is rebuilt
 * when the layout kind or the language changes, and the parts are reached through members that
 * each build sets anew. Once an order is stored, the screen queues its own closing and stops
 * refreshing. Saving and sharing run detached and hold the controller, so they go on without the
 * screen.
 */
#include "app/presentation/checkout/screens/checkout_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <vector>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/presentation/customers/widgets/add_customer_bottom_sheets.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/checkout/controller/checkout_cubit.h"
#include "app/presentation/checkout/widgets/checkout_bars.h"
#include "app/presentation/checkout/widgets/checkout_summary.h"
#include "app/presentation/customers/widgets/add_customer_dialog.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/navigation/ui/navigation.h"
#include "app/navigation/ui/navigator.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/logging.h"
#include "helper/parse.h"
#include "platform/pdf_printer.h"

namespace {

const QString kCheckoutScreenSource = QStringLiteral("CheckoutScreen");

// Adapts a search result to the vector that the pickers expect. The otherwise unused first
// parameter sits in the coroutine frame and keeps the controller alive while its own search
// coroutine is suspended.
template <typename T>
QCoro::Task<std::vector<T>> asVector([[maybe_unused]] std::shared_ptr<CheckoutCubit> keep,
                                     QCoro::Task<QList<T>> task) {
    const QList<T> list = co_await std::move(task);
    co_return std::vector<T>(list.begin(), list.end());
}

// Wraps a list that is already at hand in a task, because the picker's search callback has to
// return one.
QCoro::Task<std::vector<PaymentMethodModel>> ready(std::vector<PaymentMethodModel> methods) {
    co_return methods;
}

// Turns an optional choice into a picker's starting selection. No choice gives an empty list
// inside a filled optional, not a missing one.
template <typename T>
std::optional<std::vector<T>> single(const std::optional<T>& value) {
    if (!value) return std::vector<T>{};
    return std::vector<T>{*value};
}

// The way back from a picker: an emptied selection becomes no value, which takes the choice off
// the cart.
template <typename T>
std::optional<T> firstOf(const std::vector<T>& items) {
    if (items.empty()) return std::nullopt;
    return items.front();
}

// The order's PDF to the share layer; the checkout may be gone by now.
QCoro::Task<> shareOrder(SavedOrder saved) {
    // This runs detached, so a failure is logged and reported here instead of reaching a caller.
    // The order is already stored by then and is not affected.
    try {
        const QByteArray bytes =
            co_await CashierInvoicePdfExporter::buildPdf(saved.branch, saved.invoice);
        const QString name = CashierInvoicePdfExporter::fileNameFor(saved.invoice) +
                             QStringLiteral(".pdf");
        co_await shareService()->shareFile(name, bytes);
    } catch (...) {
        qCWarning(logFor(kCheckoutScreenSource)).noquote()
            << QStringLiteral("Error sharing order: ") + exceptionText(std::current_exception());
        setErrorMassage(t.main.somethingErrorTryAgain);
    }
}

// The controller is taken by value, so this frame keeps it alive until the save has finished.
// Sharing hangs on the stored callback and therefore starts before the tickets print, and not at
// all when the save is refused or fails.
QCoro::Task<> saveOrderOf(std::shared_ptr<CheckoutCubit> cubit, bool share) {
    CheckoutCubit::OnStored onStored;
    if (share)
        onStored = [](const SavedOrder& saved) {
            detach(shareOrder(saved), QStringLiteral("CheckoutScreen.share"));
        };
    co_await cubit->saveOrder(std::move(onStored));
}

// Each item gets the same stretch, so they share the width evenly, and they align at the top when
// their heights differ.
QWidget* row(std::initializer_list<QWidget*> items, int spacing = 16) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : items) layout->addWidget(w, 1, Qt::AlignTop);
    return box;
}

QLabel* notice(const QString& text, const TextStyle& style, const QString& name) {
    auto* label = styledLabel(text, style);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

CheckoutScreen::CheckoutScreen(std::shared_ptr<CheckoutCubit> cubit, RouteCallback onCreateOrder,
                               QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), onCreateOrder_(std::move(onCreateOrder)) {
    setObjectName(QStringLiteral("CheckoutScreen"));
    // The layout has to exist before rebuild(), which adds the body to it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With this screen as the receiver, Qt drops the connection when the screen is destroyed, even
    // if a running save keeps the controller alive.
    connect(cubit_.get(), &Cubit::changed, this, &CheckoutScreen::onState);
    rebuild();
}

void CheckoutScreen::onState() {
    if (cubit_->is<CheckoutOrderSaved>()) {
        // The saved state may be announced again before the queued closing runs; without this flag
        // the pages would be popped twice.
        if (closing_) return;
        closing_ = true;
        // Left to the event loop: the page holding this screen goes with the
        // pop, and the controller is still inside its own save.
        QPointer<Navigator> nav = ContextExtentions::navigator(this);
        // On mobile, the page beneath the checkout is closed along with it.
        const int pops = mobile_ ? 2 : 1;
        RouteCallback done = onCreateOrder_;
        // The queued call needs a receiver that outlives this screen: the navigator, or the
        // controller when there is none. Qt discards the call if its receiver is destroyed first.
        QObject* context = nav ? static_cast<QObject*>(nav.data()) : cubit_.get();
        QMetaObject::invokeMethod(
            context,
            [nav, pops, done] {
                // The closure uses its own copies and never this screen, which the first pop may
                // destroy. The navigator is checked again before each pop.
                for (int i = 0; i < pops && nav; ++i) nav->pop();
                // Both the pointer and the function it holds may be empty.
                if (done && *done) (*done)();
            },
            Qt::QueuedConnection);
        return;
    }
    refresh();
}

void CheckoutScreen::rebuild() {
    // The old body is taken out at once but deleted later, since a rebuild can start inside a
    // signal from one of its own widgets.
    if (body_) {
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    amountFields_.clear();
    shownAmounts_.clear();
    // Parts of the old body are gone once it is; none may be read meanwhile.
    summary_ = nullptr;
    save_ = share_ = close_ = split_ = nullptr;
    overPayment_ = noMethod_ = nullptr;
    back_ = addCustomer_ = nullptr;
    // Has to be set before building, because the pickers and the summary choose their form by it.
    mobile_ = isMobileView();
    // Either builder also points summaryHost_ and amountsHost_ at its own empty places, which
    // refresh() then fills.
    body_ = mobile_ ? buildMobile() : buildDesktop();
    layout()->addWidget(body_);
    refresh();
}

void CheckoutScreen::refresh() {
    // Done first: on desktop this replaces the save and share buttons, whose loading state is set
    // at the end.
    rebuildSummary();
    QList<std::shared_ptr<TextController>> entries;
    for (const PaymentMethodModel& m : cubit_->selectedPaymentMethods())
        entries << cubit_->amountController(m.id);
    // The entries are compared by identity, not by text. Typing keeps the same objects, so the
    // field in use survives with its focus; a new selection or an applied discount brings new
    // objects and with them new fields.
    if (entries != shownAmounts_) rebuildAmounts();
    // The controller also changes the selection by itself, after loading the methods or applying a
    // discount, so the picker is set to match each time.
    if (payments_) {
        QList<DropEntry> chosen;
        for (const PaymentMethodModel& m : cubit_->selectedPaymentMethods())
            chosen << DropEntry{m.name(), QVariant(m.id), std::any(m)};
        payments_->setInitialSelection(chosen);
    }
    const bool noMethod = cubit_->selectedPaymentMethods().isEmpty();
    // The two notices exist on desktop alone; the mobile build leaves these pointers null.
    if (noMethod_) noMethod_->setVisible(!mobile_ && noMethod);
    if (overPayment_) overPayment_->setVisible(!mobile_ && cubit_->isHaveOverPayment());
    // On desktop, the link makes way once the cart has a customer; on mobile, it stays.
    if (addCustomer_) addCustomer_->setVisible(mobile_ || !cubit_->cart().client);
    if (save_) save_->setLoading(cubit_->isSaving());
    if (share_) share_->setLoading(cubit_->isSaving());
}

void CheckoutScreen::rebuildSummary() {
    // Without a layout to hold it there is nowhere to put a summary.
    if (!summaryHost_) return;
    if (summary_) {
        // The tapped button may still be inside its own signal.
        summary_->hide();
        summary_->setParent(nullptr);
        summary_->deleteLater();
    }
    QPointer<CheckoutScreen> self(this);
    CheckoutSummaryParams p;
    p.cart = cubit_->cart();
    // On mobile, the bottom bar has the buttons, so the summary goes without them.
    p.showButtons = !mobile_;
    p.isSaving = cubit_->isSaving();
    p.onSave = [self] {
        if (self) self->save();
    };
    p.onShare = [self] {
        if (self) self->share();
    };
    summary_ = new CheckoutSummary(p);
    // Position 0 keeps the summary above the payment picker in both layouts, however often it is
    // replaced.
    summaryHost_->insertWidget(0, summary_);
    // On mobile, save_ and share_ belong to the bottom bar and must not be overwritten here.
    if (!mobile_) {
        save_ = summary_->saveButton();
        share_ = summary_->shareButton();
    }
}

void CheckoutScreen::rebuildAmounts() {
    if (!amountsHost_) return;
    QLayout* layout = amountsHost_->layout();
    // takeAt() passes the layout item to the caller, and deleting the item does not delete its
    // widget. The widget is deleted later, because the rebuild can come from its own editing
    // signal.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    amountFields_.clear();
    shownAmounts_.clear();
    for (const PaymentMethodModel& method : cubit_->selectedPaymentMethods()) {
        const auto entry = cubit_->amountController(method.id);
        // A selected method without an amount entry gets no field.
        if (!entry) continue;
        // Filled in the order in which refresh() collects the entries, as the two lists are
        // compared element by element.
        shownAmounts_ << entry;
        QPointer<CheckoutScreen> self(this);
        const qint64 id = method.id;
        CustomTextFormFieldParams p;
        p.label = method.name();
        p.hint = QStringLiteral("0");
        p.controller = entry.get();
        p.keyboardType = Qt::ImhFormattedNumbersOnly;
        p.number = true;
        // Each keystroke goes to the controller, which rewrites the other method's entry and emits
        // a state. The refresh that follows finds the same entries and leaves this field in place.
        // The id is captured, not the method, since the selection can change.
        p.onChanged = [self, id](const QString& text) {
            if (self) self->cubit_->setPaymentAmount(id, text);
        };
        auto* field = new CustomTextFormField(p);
        // Enter or leaving the field takes the amount in cents and shows it so.
        connect(field->lineEdit(), &QLineEdit::editingFinished, this, [self, id] {
            if (self) self->cubit_->commitPaymentAmount(id);
        });
        field->setProperty("key", QStringLiteral("checkoutAmount"));
        field->setProperty("methodId", id);
        amountFields_ << field;
        layout->addWidget(field);
    }
    // Hidden when empty, so the surrounding layout leaves no gap for it.
    amountsHost_->setVisible(!amountFields_.isEmpty());
}

// The detached task has its own share of the controller and goes on after the screen closes. A
// repeated tap needs no guard here, as the controller refuses a second save while one is being
// stored.
void CheckoutScreen::save() {
    detach(saveOrderOf(cubit_, false), QStringLiteral("CheckoutScreen.save"));
}

void CheckoutScreen::share() {
    detach(saveOrderOf(cubit_, true), QStringLiteral("CheckoutScreen.share"));
}

void CheckoutScreen::openAddCustomer() {
    // The callback can be called long after the dialog was opened, so it holds the controller
    // weakly and does nothing once the checkout is gone.
    std::weak_ptr<CheckoutCubit> weak = cubit_;
    auto onSaved = [weak](const ClientModel& client) {
        if (auto cubit = weak.lock())
            detach(cubit->addCustomer(client), QStringLiteral("CheckoutScreen.addCustomer"));
    };
    if (mobile_)
        AddCustomerBottomSheets::show(onSaved);
    else
        AddCustomerDialog::show(this, onSaved);
}

// Starts from the employee already on the cart, so a rebuilt body shows the earlier choice again,
// and writes each change straight back to the controller. The other pickers follow the same
// pattern.
QWidget* CheckoutScreen::employeePickerWidget() {
    CustomMultiSelectDropListParams<EmployeeModel> p;
    p.label = t.employee.employee;
    p.hint = t.selectEmployee;
    p.maxSelection = 1;
    p.initialSelectedItems = single(cubit_->cart().employee);
    p.itemLabel = [](const EmployeeModel& e) { return e.name; };
    p.itemKey = [](const EmployeeModel& e) { return QVariant(e.id); };
    auto cubit = cubit_;
    // The controller goes along with the search task, so closing the picker in the middle of a
    // search does not pull it away.
    p.onSearch = [cubit](QString q) { return asVector(cubit, cubit->searchEmployees(q)); };
    p.onChanged = [cubit](const std::vector<EmployeeModel>& v) { cubit->setNewEmployee(firstOf(v)); };
    auto* picker = new CustomMultiSelectDropList<EmployeeModel>(p);
    picker->setProperty("key", QStringLiteral("checkoutEmployee"));
    employees_ = picker;
    return picker;
}

QWidget* CheckoutScreen::orderTypePickerWidget() {
    CustomMultiSelectDropListParams<OrderTypeModel> p;
    p.label = t.orderTypeLabel;
    p.hint = t.selectOrderType;
    p.maxSelection = 1;
    p.initialSelectedItems = single(cubit_->cart().orderType);
    p.itemLabel = [](const OrderTypeModel& o) { return o.name(); };
    p.itemKey = [](const OrderTypeModel& o) { return QVariant(o.id); };
    auto cubit = cubit_;
    p.onSearch = [cubit](QString q) { return asVector(cubit, cubit->searchOrderTypes(q)); };
    // With at most one choice allowed, the first element is the whole selection, and an empty list
    // clears the order type.
    p.onChanged = [cubit](const std::vector<OrderTypeModel>& v) {
        cubit->setNewOrderType(firstOf(v));
    };
    auto* picker = new CustomMultiSelectDropList<OrderTypeModel>(p);
    picker->setProperty("key", QStringLiteral("checkoutOrderType"));
    orderTypes_ = picker;
    return picker;
}

QWidget* CheckoutScreen::customerPickerWidget() {
    CustomMultiSelectDropListParams<ClientModel> p;
    p.label = t.customer;
    p.hint = t.selectCustomer;
    p.maxSelection = 1;
    p.initialSelectedItems = single(cubit_->cart().client);
    // A customer without phone reads as the name alone.
    const bool withPhone = !mobile_;
    p.itemLabel = [withPhone](const ClientModel& c) {
        if (!withPhone || !c.phone || c.phone->isEmpty()) return c.name;
        return c.name + QStringLiteral(" - ") + *c.phone;
    };
    // The key joins phone and id, as in 555|7, or |7 without a phone. Entries with the same id but
    // different phones therefore stay apart.
    p.itemKey = [](const ClientModel& c) {
        return QVariant(c.phone.value_or(QString()) + QLatin1Char('|') + QString::number(c.id));
    };
    auto cubit = cubit_;
    p.onSearch = [cubit](QString q) { return asVector(cubit, cubit->searchCustomers(q)); };
    p.onChanged = [cubit](const std::vector<ClientModel>& v) { cubit->setNewCustomer(firstOf(v)); };
    auto* picker = new CustomMultiSelectDropList<ClientModel>(p);
    picker->setProperty("key", QStringLiteral("checkoutCustomer"));
    customers_ = picker;
    return picker;
}

QWidget* CheckoutScreen::paymentPickerWidget() {
    CustomMultiSelectDropListParams<PaymentMethodModel> p;
    p.label = t.paymentMethodLabel;
    p.hint = t.selectPaymentMethod;
    p.maxSelection = CheckoutCubit::kMaxPaymentMethods;
    const QList<PaymentMethodModel>& selected = cubit_->selectedPaymentMethods();
    // The picker gets a copy, because the controller replaces its own list whenever the selection
    // changes.
    p.initialSelectedItems = std::vector<PaymentMethodModel>(selected.begin(), selected.end());
    p.itemLabel = [](const PaymentMethodModel& m) { return m.name(); };
    p.itemKey = [](const PaymentMethodModel& m) { return QVariant(m.id); };
    auto cubit = cubit_;
    // Every method whatever is typed, less those already chosen.
    p.onSearch = [cubit](QString) {
        std::vector<PaymentMethodModel> offers;
        for (const PaymentMethodModel& m : cubit->allPaymentMethods()) {
            bool chosen = false;
            // The selection is read at the time of the search, so a method taken off again is
            // offered once more.
            for (const PaymentMethodModel& s : cubit->selectedPaymentMethods())
                chosen = chosen || s.id == m.id;
            if (!chosen) offers.push_back(m);
        }
        return ready(std::move(offers));
    };
    // Each change sets the amounts anew: adding a second method gives the first the whole total
    // again and the second 0, whatever was typed before.
    p.onChanged = [cubit](const std::vector<PaymentMethodModel>& v) {
        cubit->setNewSelectedPaymentMethods(QList<PaymentMethodModel>(v.begin(), v.end()));
    };
    auto* picker = new CustomMultiSelectDropList<PaymentMethodModel>(p);
    picker->setProperty("key", QStringLiteral("checkoutPaymentMethods"));
    payments_ = picker;
    return picker;
}

QWidget* CheckoutScreen::discountTypeWidget() {
    CustomDropListParams p;
    p.label = t.selectDiscountType;
    p.hint = t.selectDiscountType;
    // The numbers 1 and 2 have meaning only within this function; the preselection and the
    // callback below must use the same pairs.
    p.items = {{t.fixedAmount, 1}, {t.percentage, 2}};
    p.selectedValue = cubit_->cart().discountType == DiscountType::amount ? 1 : 2;
    auto cubit = cubit_;
    p.onChanged = [cubit](std::optional<DropItem> item) {
        // A cleared choice leaves the cart's discount type as it was.
        if (!item) return;
        cubit->setNewDiscountType(item->value == 1 ? DiscountType::amount
                                                   : DiscountType::percentage);
    };
    discountType_ = new CustomDropList(p);
    discountType_->setProperty("key", QStringLiteral("checkoutDiscountType"));
    return discountType_;
}

QWidget* CheckoutScreen::discountFieldWidget() {
    CustomTextFormFieldParams p;
    p.label = t.discount;
    p.hint = t.addDiscount;
    // The text belongs to the screen and not to the field, so what was typed survives a rebuild of
    // the body.
    p.controller = &discountText_;
    p.keyboardType = Qt::ImhFormattedNumbersOnly;
    p.number = true;
    discountField_ = new CustomTextFormField(p);
    discountField_->setProperty("key", QStringLiteral("checkoutDiscount"));
    QPointer<CheckoutScreen> self(this);
    PrimaryButtonParams apply;
    apply.text = t.apply;
    apply.width = 96;
    apply.height = 44;
    // Typing alone does not touch the cart; the discount is applied on this tap. Text that is not
    // a number is passed on as 0.
    apply.onTap = [self] {
        if (!self) return;
        self->cubit_->makeDiscount(
            Parse::toNumOrZero(Json(self->discountText_.text().trimmed().toStdString())));
    };
    apply_ = new PrimaryButton(apply);
    apply_->setProperty("key", QStringLiteral("checkoutApplyDiscount"));
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(discountField_, 1);
    layout->addWidget(apply_, 0, Qt::AlignBottom);
    return box;
}

QWidget* CheckoutScreen::addCustomerWidget() {
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(6);
    layout->addWidget(new CustomIcon({.iconPath = QStringLiteral("assets/svg/plus.svg"),
                                      .iconColor = AppColors::primary,
                                      .size = 20}));
    layout->addWidget(styledLabel(t.addCustomer, TextStyles::medium14Primary()));
    layout->addStretch(1);
    QPointer<CheckoutScreen> self(this);
    auto* link = new CustomInkWell(
        [self] {
            if (self) self->openAddCustomer();
        },
        content);
    link->setObjectName(QStringLiteral("checkoutAddCustomer"));
    // Remembered so that refresh() can show or hide the link.
    addCustomer_ = link;
    return link;
}

QWidget* CheckoutScreen::buildDesktop() {
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("checkoutDesktop"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<CheckoutScreen> self(this);
    // Used by both the close button and the back arrow. It pops the page without saving, and what
    // was chosen stays on the cart.
    auto closeCheckout = [self] {
        if (self) ContextExtentions::pop(self);
    };

    auto* top = new CheckoutDesktopTopBar(closeCheckout);
    close_ = top->closeButton();
    column->addWidget(top);

    auto* outer = new QWidget;
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(24, 16, 24, 24);

    auto* panel = new QWidget;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* back = new CustomIcon({.onTap = closeCheckout,
                                 .iconPath = QStringLiteral("assets/svg/arrow-back.svg"),
                                 .iconColor = AppColors::primaryDark,
                                 .size = 24,
                                 .drawnFor = Qt::LeftToRight});
    back->setProperty("key", QStringLiteral("checkoutBack"));
    back_ = back;
    header->addWidget(back);
    header->addWidget(styledLabel(t.orderDetails, TextStyles::semiBold20PrimaryDark()));
    header->addStretch(1);
    PrimaryButtonOutlinedParams splitParams;
    splitParams.text = t.splitInvoice;
    splitParams.width = 160;
    splitParams.height = 44;
    splitParams.onTap = [] { setWarningMassage(t.underDevelopment); };
    split_ = new PrimaryButtonOutlined(splitParams);
    split_->setProperty("key", QStringLiteral("checkoutSplitInvoice"));
    header->addWidget(split_);
    panelLayout->addLayout(header);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(28);
    auto* choices = new QVBoxLayout;
    choices->setSpacing(16);
    // Building the rows also sets the picker members, which were left from the previous body until
    // now.
    choices->addWidget(row({employeePickerWidget(), orderTypePickerWidget()}));
    choices->addWidget(row({discountTypeWidget(), discountFieldWidget()}));
    choices->addWidget(customerPickerWidget());
    choices->addWidget(addCustomerWidget(), 0, Qt::AlignLeading);
    choices->addStretch(1);

    auto* payment = new QVBoxLayout;
    payment->setSpacing(16);
    // The summary is not created here: the refresh at the end of rebuild() inserts it above the
    // picker that is added next.
    summaryHost_ = payment;
    payment->addWidget(paymentPickerWidget());
    // An empty place for the amount fields, side by side on desktop. rebuildAmounts() works with
    // whatever layout is set on it, so the mobile build can stack them instead.
    amountsHost_ = new QWidget;
    auto* amounts = new QHBoxLayout(amountsHost_);
    amounts->setContentsMargins(0, 0, 0, 0);
    amounts->setSpacing(12);
    payment->addWidget(amountsHost_);
    overPayment_ = notice(t.overPaymentNotAllowed, TextStyles::medium14Danger(),
                          QStringLiteral("checkoutOverPayment"));
    noMethod_ = notice(t.pleaseSelectPaymentMethod, TextStyles::medium14Warning(),
                       QStringLiteral("checkoutNoMethod"));
    // Both notices are added unconditionally, and refresh() decides which of them is visible
    // before the new body is used.
    payment->addWidget(overPayment_);
    payment->addWidget(noMethod_);
    payment->addStretch(1);

    // Choices and payment share the width three to two.
    columns->addLayout(choices, 3);
    columns->addLayout(payment, 2);
    panelLayout->addLayout(columns);
    outerLayout->addWidget(new CustomContainer(CustomContainerParams{Qt::white, panel}));
    outerLayout->addStretch(1);
    // The top bar was added outside the scroll area, so it stays in view while the panel scrolls.
    column->addWidget(transparentScrollArea(outer), 1);
    return body;
}

QWidget* CheckoutScreen::buildMobile() {
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("checkoutMobile"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new CustomAppBar(t.completePurchase, true);
    back_ = bar->backArrow();
    column->addWidget(bar);

    auto* list = new CheckoutTextFieldsMobile;
    // The cast is not checked at run time: the field list must keep a QVBoxLayout as its layout.
    // The summary is later inserted at the head of this same layout.
    auto* fields = static_cast<QVBoxLayout*>(list->layout());
    summaryHost_ = fields;
    fields->addWidget(paymentPickerWidget());
    amountsHost_ = new QWidget;
    // Stacked here, as two amount fields side by side would be narrow on a phone.
    auto* amounts = new QVBoxLayout(amountsHost_);
    amounts->setContentsMargins(0, 0, 0, 0);
    amounts->setSpacing(12);
    fields->addWidget(amountsHost_);
    fields->addWidget(customerPickerWidget());
    fields->addWidget(addCustomerWidget(), 0, Qt::AlignLeading);
    fields->addWidget(employeePickerWidget());
    fields->addWidget(discountTypeWidget());
    fields->addWidget(discountFieldWidget());
    fields->addWidget(orderTypePickerWidget());
    fields->addStretch(1);
    column->addWidget(transparentScrollArea(list), 1);

    QPointer<CheckoutScreen> self(this);
    MobileInvoiceActionButtonsParams buttons;
    buttons.primaryText = t.saveOrder;
    buttons.primaryIcon = QStringLiteral("assets/svg/save_icon.svg");
    buttons.onPrimary = [self] {
        if (self) self->save();
    };
    buttons.secondaryText = t.orderAndShare;
    buttons.secondaryIcon = QStringLiteral("assets/svg/share_icon.svg");
    buttons.onSecondary = [self] {
        if (self) self->share();
    };
    auto* actions = new MobileInvoiceActionButtons(buttons);
    // These come from the fixed bar below the scroll area and last as long as the body, unlike the
    // desktop buttons, which change with each summary.
    save_ = actions->primary();
    share_ = actions->secondary();
    column->addWidget(actions);
    return body;
}

void CheckoutScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Rebuilds only when the width class changes, not on each resize. Amounts typed so far are
    // kept, since their entries belong to the controller.
    if (isMobileView() != mobile_) rebuild();
}

void CheckoutScreen::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Labels and hints are read while building, so a new language needs a new body. Before the
    // first build there is nothing to replace.
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}
