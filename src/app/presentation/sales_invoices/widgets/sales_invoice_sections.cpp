/*
 * Builds the cards of a sales invoice: main information, product lines, payment summary and
 * payment details, editable over CreateSalesInvoicesCubit or read-only over a stored invoice.
 * Edits go from a field's callback to the cubit; the product and payment cards read it back in
 * refresh(), and the line model also follows the cubit's line notices. The edit sections share
 * ownership of the cubit, while the callbacks written here hold it weakly and do nothing, or
 * return empty values, once it is gone. Helper functions fill the parameter structs from which the
 * shared document widgets build their rows.
 */
#include "app/presentation/sales_invoices/widgets/sales_invoice_sections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/date_fields/custom_date_picker_field.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/presentation/common/widgets/invoice_price_type_selector.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/customers/widgets/add_customer_dialog.h"
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"
#include "app/presentation/sales_invoices/controller/create_sales_invoices_cubit.h"
#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"
#include "app/presentation/sales_invoices/widgets/sales_invoice_actions.h"
#include "app/navigation/ui/navigation.h"
#include "helper/async.h"
#include "helper/dates.h"
#include "helper/text_forms.h"

namespace {

const QString kSalesInvoiceSectionsSource = QStringLiteral("SalesInvoiceForm");

// The cards, the header and the summary all start from this default look, so a style set here
// reaches them together.
DocumentSectionLook salesLook() { return {}; }

QLabel* sectionTitle(const QString& text) {
    return documentSectionTitle(text, salesLook().titleStyle);
}

// Dresses the frame as a named section and returns the column to which the caller adds its rows.
QVBoxLayout* card(QFrame* frame, const QString& name, const QString& title) {
    DocumentSectionLook look = salesLook();
    look.name = name;
    return documentSectionColumn(frame, look, title);
}

// Equal stretch shares the width evenly as far as the widgets' minimum sizes allow: three fields
// in 632 px, less two gaps of 16, get 200 px each.
QWidget* rowOf(std::initializer_list<QWidget*> widgets) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (QWidget* w : widgets) layout->addWidget(w, 1);
    return row;
}

QWidget* labelled(const QString& label, const QString& value, const TextStyle& style,
                  bool wrap = false) {
    // Only free text wraps; a short value keeps its one line.
    QLabel* shown = wrap ? wrappedText(value, style) : fittedText(value, style, Qt::AlignTrailing);
    return captionValueRow(label, shown, TextStyles::medium14SubText());
}

QLabel* pill(const QString& text, const QColor& fill, const TextStyle& style) {
    auto* label = styledLabel(text, style);
    label->setObjectName(QStringLiteral("salesPill"));
    // The selector goes by object name, which keeps the fill and padding to the label itself. All
    // pills have the same name, but each carries its own sheet, so their colours don't mix.
    label->setStyleSheet(
        QStringLiteral("#salesPill{background:%1;color:%2;border-radius:12px;padding:4px 12px;}")
            .arg(cssColor(fill), cssColor(style.color)));
    return label;
}

DocumentPartyPickerParams<ClientModel> customerPicker(
    const std::shared_ptr<CreateSalesInvoicesCubit>& cubit) {
    // Weak, so that callbacks stored in the picker don't keep the cubit alive. The selected
    // customer is read once, when the parameters are made, while search and choice ask the cubit
    // at the time of the call.
    std::weak_ptr<CreateSalesInvoicesCubit> weak = cubit;
    return {.label = t.customer,
            .hint = t.selectCustomer,
            .key = QStringLiteral("salesCustomerPicker"),
            .selected = cubit->selectedCustomer,
            .name = [](const ClientModel& c) { return c.name; },
            .id = [](const ClientModel& c) { return QVariant(c.id); },
            .search = [weak](QString text) -> QCoro::Task<std::vector<ClientModel>> {
                // Locked before the wait and kept in the coroutine's frame, so the cubit lives
                // until its search is done and nothing is read from the lambda's capture
                // afterwards.
                auto c = weak.lock();
                if (!c) co_return std::vector<ClientModel>{};
                const QList<ClientModel> found = co_await c->searchCustomers(std::move(text));
                co_return std::vector<ClientModel>(found.begin(), found.end());
            },
            .onChosen =
                [weak](std::optional<ClientModel> chosen) {
                    if (auto c = weak.lock()) c->setSelectedCustomer(std::move(chosen));
                }};
}

// Number, branch, customer and dates as both layouts share them.
DocumentHeaderParams salesHeader(const std::shared_ptr<CreateSalesInvoicesCubit>& cubit,
                                 bool mobile) {
    std::weak_ptr<CreateSalesInvoicesCubit> weak = cubit;
    DocumentHeaderParams p;
    p.title = mobile ? t.mainInformation : t.invoiceDetails;
    p.look = salesLook();
    p.look.name = QStringLiteral("salesMainInformation");
    p.mobile = mobile;
    // The code can be typed on the phone and is read-only on the desktop. The controller is the
    // cubit's own, so the typed text is already the cubit's and needs no setter.
    p.number = DocumentHeaderParams::Number{.label = t.code,
                                            .hint = QStringLiteral("INV-2023-0001"),
                                            .readOnly = !mobile,
                                            .controller = &cubit->invoiceNumber};
    bindBranchList(p, cubit);
    // The order counts: the layouts below name the release date date0 and the due date date1. The
    // values are functions, so they give the cubit's present dates whenever asked, or an invalid
    // QDateTime once the cubit is gone.
    p.dates = {{.label = t.releaseDate,
                .value = [weak] {
                    auto c = weak.lock();
                    return c ? c->creationDate : QDateTime();
                },
                .onPicked =
                    [weak](const QDateTime& d) {
                        if (auto c = weak.lock()) c->setCreationDate(d);
                    }},
               {.label = t.dueDate,
                .value = [weak] {
                    auto c = weak.lock();
                    return c ? c->dueDate : QDateTime();
                },
                .onPicked = [weak](const QDateTime& d) {
                    if (auto c = weak.lock()) c->setDueDate(d);
                }}};
    p.party = documentPartyPicker(customerPicker(cubit));
    return p;
}

// Each field made here is bound to the cubit's one notes controller, so there is no onChanged and
// the notes are not copied back. Equal minimum and maximum keep the field at two lines.
CustomTextFormField* notesField(CreateSalesInvoicesCubit& cubit) {
    CustomTextFormFieldParams p;
    p.label = t.invoiceNotes;
    p.hint = t.enterYourNotes;
    p.controller = &cubit.notes;
    p.minLines = 2;
    p.maxLines = 2;
    return new CustomTextFormField(p);
}

QString paymentMethodName(const PaymentMethodModel& m) {
    // Arabic takes the Arabic name and any other locale the English one. If that name is empty the
    // "not specified" text is shown; the other language is not tried.
    const QString name = LocaleSettings::currentLocale() == AppLocale::ar ? m.nameAr : m.nameEn;
    return name.isEmpty() ? t.notSpecified : name;
}

}  // namespace

// A product "Shirt" with SKU "S1" gives "Shirt", a space, a line break and "S1"; as a multivariate
// product with the variable "Red" the first line is "Shirt - Red". The SKU is the product's in
// both cases, not the variable's.
QString salesLineTitle(const SalesItemDto& line) {
    const QString name = line.product.name();
    if (line.product.isMultivariate)
        return name + QStringLiteral(" - ") + line.variable.name() + QStringLiteral(" \n") +
               line.product.sku;
    return name + QStringLiteral(" \n") + line.product.sku;
}

// ---- Main information ----------------------------------------------------------

namespace {

DocumentHeaderParams salesDesktopHeader(const std::shared_ptr<CreateSalesInvoicesCubit>& cubit) {
    std::weak_ptr<CreateSalesInvoicesCubit> weak = cubit;
    DocumentHeaderParams p = salesHeader(cubit, false);
    CustomDropListParams type;
    type.label = t.invoiceType;
    type.hint = t.selectInvoiceType;
    // The values 1 for individual and 2 for company are used again in selectedValue and in
    // onChanged; the three places have to agree.
    type.items = {{t.simplifiedTaxInvoiceForIndividuals, 1}, {t.companyTaxInvoice, 2}};
    type.selectedValue = cubit->invoiceType == InvoiceType::company ? 2 : 1;
    type.onChanged = [weak](std::optional<DropItem> item) {
        // Anything but 2, a cleared choice included, sets the individual type.
        if (auto c = weak.lock())
            c->setInvoiceType(item && item->value == 2 ? InvoiceType(InvoiceType::company)
                                                       : InvoiceType(InvoiceType::individual));
    };
    p.extras = {new CustomDropList(type)};
    p.addNew = DocumentHeaderParams::AddNew::iconBeside;
    p.addKey = QStringLiteral("salesAddCustomer");
    // The dialog can be confirmed after the form has closed, so the cubit is locked only when a
    // client arrives. Adding is a coroutine and the dialog's callback can't wait for it, hence the
    // detach.
    p.onAdd = [weak](QPointer<QWidget> context) {
        AddCustomerDialog::show(context, [weak](const ClientModel& client) {
            if (auto c = weak.lock()) detach(c->addCustomer(client), kSalesInvoiceSectionsSource);
        });
    };
    // Three rows of two fields. extra0 is the first entry of p.extras, here the invoice type list.
    p.desktopRows = {{HeaderSlot::number, HeaderSlot::extra0},
                     {HeaderSlot::branch, HeaderSlot::party},
                     {HeaderSlot::date0, HeaderSlot::date1}};
    return p;
}

DocumentHeaderParams salesMobileHeader(const std::shared_ptr<CreateSalesInvoicesCubit>& cubit) {
    DocumentHeaderParams p = salesHeader(cubit, true);
    p.extras = {notesField(*cubit)};
    // extra0 is the notes field here, where the desktop header has the type list; the phone's
    // header therefore offers no choice of type.
    p.mobileOrder = {HeaderSlot::number, HeaderSlot::branch, HeaderSlot::party,
                     HeaderSlot::date0,  HeaderSlot::date1,  HeaderSlot::extra0};
    return p;
}

}  // namespace

// The base is initialised before the member, whatever the order of writing, so the header is built
// from `cubit` while it still holds the pointer and only then is it moved into cubit_.
SalesMainInformationEditDesktop::SalesMainInformationEditDesktop(
    std::shared_ptr<CreateSalesInvoicesCubit> cubit, QWidget* parent)
    : DocumentHeaderSection(salesDesktopHeader(cubit), parent), cubit_(std::move(cubit)) {}

// Index 0 matches the single entry that salesDesktopHeader() puts in p.extras. If another widget
// takes that place, the cast gives null.
CustomDropList* SalesMainInformationEditDesktop::typeList() const {
    return qobject_cast<CustomDropList*>(extraField(0));
}

SalesMainInformationEditMobile::SalesMainInformationEditMobile(
    std::shared_ptr<CreateSalesInvoicesCubit> cubit, QWidget* parent)
    : DocumentHeaderSection(salesMobileHeader(cubit), parent), cubit_(std::move(cubit)) {}

// ---- Products ------------------------------------------------------------------

SalesInvoiceProductsEdit::SalesInvoiceProductsEdit(std::shared_ptr<CreateSalesInvoicesCubit> cubit,
                                                   bool mobile, QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)), mobile_(mobile) {
    auto* column = card(this, QStringLiteral("salesInvoiceProducts"), t.invoiceProducts);
    // Taken from cubit_, because the parameter `cubit` was moved from in the initialiser list and
    // is null by now.
    std::weak_ptr<CreateSalesInvoicesCubit> weak = cubit_;
    InvoicePriceTypeSelectorParams price;
    price.priceTypeKey = cubit_->effectivePriceTypeKey();
    price.onChanged = [weak](const QString& key) {
        if (auto c = weak.lock()) c->updateInvoicePriceType(key);
    };
    priceType_ = new InvoicePriceTypeSelector(price);
    column->addWidget(priceType_);
    search_ =
        new InvoiceProductSearchField([weak](QString text) -> QCoro::Task<QList<ProductModel>> {
            // Locked before the first wait, into the coroutine's own frame. The captured `weak`
            // lives in the lambda object and is not touched after that.
            auto c = weak.lock();
            if (!c) co_return QList<ProductModel>{};
            co_return co_await c->searchProducts(std::move(text));
        });
    column->addWidget(search_);
    QPointer<SalesInvoiceProductsEdit> self(this);
    connect(search_, &InvoiceProductSearchField::productChosen, this,
            [self, weak](const ProductModel& product) {
                if (!self) return;
                auto add = [weak](const ProductModel& p) {
                    if (auto c = weak.lock()) c->addProduct(p);
                };
                auto addWithVariable = [weak](const ProductModel& p,
                                              const ProductVariableModel& v) {
                    if (auto c = weak.lock()) c->addProductWithVariable(p, v);
                };
                // This coroutine captures nothing and gets what it needs as parameters, which are
                // copied into its frame. Captures would belong to the local `choose` object, which
                // is gone when the handler returns, while the variable dialog may still be open.
                auto choose =
                    [](QPointer<SalesInvoiceProductsEdit> screen, ProductModel p, bool sheet,
                       std::function<void(const ProductModel&)> a,
                       std::function<void(const ProductModel&, const ProductVariableModel&)> av)
                    -> QCoro::Task<> {
                    QPointer<QWidget> context(screen.data());
                    const bool added =
                        co_await chooseInvoiceProduct(context, std::move(p), sheet, a, av);
                    // The search field is emptied only when a line was asked for: after a
                    // cancelled dialog or a refused product the text stays for another try. The
                    // screen is checked again because it may have closed during the wait.
                    if (added && screen) screen->search_->clearAndUnfocus();
                };
                detach(choose(self, product, self->mobile_, add, addWithVariable), kSalesInvoiceSectionsSource);
            });
    std::weak_ptr<CreateSalesInvoicesCubit> lines = cubit_;
    model_ = makeSalesLinesModel(cubit_, this);
    // The note is made on the phone only, which is why refresh() touches empty_ only where there
    // are cards.
    if (mobile_) {
        empty_ = documentLinesEmptyNote(QStringLiteral("assets/svg/shopping-cart_icon.svg"),
                                        TextStyles::medium16MainText(), 12);
        column->addWidget(empty_);
    }
    // The column numbers count from 0 in the list built by makeSalesLinesModel(): 1 is the
    // product, 2 the quantity, 3 the unit price. Moving a column there means changing the numbers
    // here.
    const DocumentLinesViews views = addDocumentLinesViews(
        column, model_, mobile_,
        {.icon = QStringLiteral("assets/svg/shopping-cart_icon.svg"),
         .iconColor = AppColors::primary,
         .editColor = AppColors::primary,
         .titleColumn = 1,
         .titleStyle = TextStyles::semiBold14(),
         .captionStyle = TextStyles::medium14SubText(),
         .valueStyle = TextStyles::medium14MainText(),
         .amountStyle = TextStyles::medium14MainText(),
         .rows = {{.caption = [] { return t.newQuantity; }, .column = 2},
                  {.caption = [] { return t.unitPrice; }, .column = 3}}},
        this, [this](int row) { openEditSheet(row); },
        [lines](int row) {
            if (auto c = lines.lock()) c->removeProduct(row);
        });
    cards_ = views.cards;
    table_ = views.table;
    // Comes last because refresh() uses the price selector, the model and the views made above.
    refresh();
}

// Builds the editable line model. Its columns hold functions that look up the line at each call,
// so the cubit's list stays the single source and the model keeps no lines of its own.
LinesModel* makeSalesLinesModel(const std::shared_ptr<CreateSalesInvoicesCubit>& cubit, QObject* parent) {
    std::weak_ptr<CreateSalesInvoicesCubit> weak = cubit;
    // Returns a copy, so the cubit need not stay locked while the cell is formatted. A row outside
    // the list, or a cubit that is gone, gives nullopt, and the cell is then blank.
    auto line = [weak](int row) -> std::optional<SalesItemDto> {
        auto c = weak.lock();
        if (!c || row < 0 || row >= c->items().size()) return std::nullopt;
        return c->items()[row];
    };
    // Makes a column's commit function from a pointer to one of the cubit's setters, so quantity,
    // price, discount and tax share one path: the entered Num becomes a double and goes to that
    // setter with its row.
    auto commit = [weak](void (CreateSalesInvoicesCubit::*op)(int, double)) {
        return [weak, op](int row, Num n) {
            if (auto c = weak.lock()) ((*c).*op)(row, n.toDouble());
        };
    };
    // The phone's card reads the quantity and the price as amounts.
    auto cardText = [line](Num SalesItemDto::*field) {
        return [line, field](int row, int role) -> QVariant {
            // The kind of cell is the same for all rows, so it is answered before the line is
            // looked up. Only the card role needs the line; other roles get an empty QVariant.
            if (role == kDocumentLineCellRole) return int(DocumentLineCell::keypad);
            if (role != kDocumentLineCardRole) return {};
            const auto l = line(row);
            return l ? QVariant(toPrice((*l).*field)) : QVariant();
        };
    };
    // Quantity and price are made ahead of the list because their `extra` is set afterwards;
    // discount and tax go straight in without one.
    LineColumn quantity = documentLineKeypadColumn(
        [] { return t.quantity; },
        [line](int row) -> QVariant {
            const auto l = line(row);
            return l ? QVariant(figureText(l->quantity, Figure::plain)) : QVariant();
        },
        commit(&CreateSalesInvoicesCubit::updateProductQuantity));
    quantity.extra = cardText(&SalesItemDto::quantity);
    LineColumn price = documentLineKeypadColumn(
        [] { return t.unitPrice; },
        [line](int row) -> QVariant {
            const auto l = line(row);
            return l ? QVariant(figureText(l->sellingPrice, Figure::money)) : QVariant();
        },
        commit(&CreateSalesInvoicesCubit::updateProductSellingPrice));
    price.extra = cardText(&SalesItemDto::sellingPrice);
    QList<LineColumn> columns{
        documentLineIndexColumn(),
        {.header = [] { return t.productNameOrSKU; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto l = line(row);
             return l ? QVariant(salesLineTitle(*l)) : QVariant();
         }},
        quantity,
        price,
        documentLineKeypadColumn(
            [] { return t.discount + QStringLiteral("%"); },
            [line](int row) -> QVariant {
                const auto l = line(row);
                return l ? QVariant(figureText(l->discountPercentage, Figure::percent)) : QVariant();
            },
            commit(&CreateSalesInvoicesCubit::updateProductDiscount)),
        documentLineKeypadColumn(
            [] { return t.tax + QStringLiteral("%"); },
            [line](int row) -> QVariant {
                const auto l = line(row);
                return l ? QVariant(figureText(l->taxPercentage, Figure::percent)) : QVariant();
            },
            commit(&CreateSalesInvoicesCubit::updateProductTax)),
        {.header = [] { return t.totalPrice; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto l = line(row);
             return l ? QVariant(figureText(l->total(), Figure::money)) : QVariant();
         }},
        documentLineRemoveColumn(),
    };
    auto* model = new LinesModel(
        std::move(columns),
        [weak] {
            // Counted from the cubit at each call. Without the cubit there are 0 rows, in keeping
            // with the blank cells above.
            auto c = weak.lock();
            return c ? int(c->items().size()) : 0;
        },
        parent);
    // Connects the model to the cubit's line notices, so changes to the lines can reach the views
    // without a rebuild of the card.
    followLineNotices(model, cubit->lineNotices());
    return model;
}

void SalesInvoiceProductsEdit::refresh() {
    // The parameters are passed as a whole, so the handler goes along with the key each time,
    // again holding the cubit weakly.
    priceType_->setParams(
        {cubit_->effectivePriceTypeKey(), [w = std::weak_ptr(cubit_)](const QString& key) {
             if (auto c = w.lock()) c->updateInvoicePriceType(key);
         }});
    catchUpLines(model_, int(cubit_->items().size()));
    // The note and the cards take turns: no lines show the note, one or more show the cards.
    if (cards_) {
        const bool none = cubit_->items().isEmpty();
        empty_->setVisible(none);
        cards_->setVisible(!none);
    }
}

// Opens the phone's sheet for one line. Nothing reaches the cubit while typing; only the save
// button writes the quantity and the price.
void SalesInvoiceProductsEdit::openEditSheet(int index) {
    if (index < 0 || index >= cubit_->items().size()) return;
    // A copy, since the save handler needs the old quantity and price later, when the cubit's list
    // may have changed.
    const SalesItemDto line = cubit_->items()[index];
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("salesLineSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    // Both fields start empty and show the present values only as hints, so an empty field means
    // "keep the old value". The controllers are children of the sheet and go away with it.
    auto* quantity = new TextController(QString(), content);
    auto* price = new TextController(QString(), content);
    auto digits = [](const QString& label, const QString& hint, TextController* controller) {
        CustomTextFormFieldParams p;
        p.label = label;
        p.hint = hint;
        p.controller = controller;
        p.keyboardType = Qt::ImhDigitsOnly;
        p.number = true;
        // Digits only: "12.5" is taken as 125.
        p.onChanged = [controller](const QString& text) {
            QString only;
            for (QChar ch : text)
                if (ch.isDigit()) only += ch;
            // Set only when something was stripped. If setText() leads back here, the text already
            // holds digits alone, the comparison fails and the round ends.
            if (only != text) controller->setText(only);
        };
        return new CustomTextFormField(p);
    };
    std::weak_ptr<CreateSalesInvoicesCubit> weak = cubit_;
    PrimaryButtonParams save;
    save.text = t.main.save;
    save.height = 40;
    save.width = 96;
    QPointer<QWidget> sheet(content);
    save.onTap = [weak, index, line, quantity, price, sheet] {
        auto c = weak.lock();
        // A closed sheet or a cubit that is gone saves nothing. Testing the sheet covers the two
        // controllers too, as they are its children.
        if (!c || !sheet) return;
        bool ok = false;
        // Empty text doesn't parse, nor does a number too large for qint64, and the old value is
        // then written back. With quantity 3 and price 20, leaving the quantity empty and typing
        // 25 as the price saves 3 and 25.
        const qint64 q = quantity->text().toLongLong(&ok);
        c->updateProductQuantity(index, ok ? double(q) : line.quantity.toDouble());
        const qint64 p = price->text().toLongLong(&ok);
        c->updateProductSellingPrice(index, ok ? double(p) : line.sellingPrice.toDouble());
        ContextExtentions::pop(sheet);
    };
    auto* head = new QHBoxLayout;
    head->addWidget(sectionTitle(t.addProductForInvoice), 1);
    head->addWidget(new PrimaryButton(save));
    column->addLayout(head);
    auto* name = styledLabel(salesLineTitle(line), TextStyles::medium14MainText());
    alignToStart(name);
    column->addWidget(name);
    column->addWidget(digits(t.newQuantity, figureText(line.quantity, Figure::plain), quantity));
    column->addWidget(digits(t.unitPrice, toPrice(line.sellingPrice.toDouble()), price));
    showBottomSheet(content);
}

// ---- Payment summary -------------------------------------------------------------

namespace {

DocumentPaymentSummaryParams salesSummary(const std::shared_ptr<CreateSalesInvoicesCubit>& cubit) {
    std::weak_ptr<CreateSalesInvoicesCubit> weak = cubit;
    DocumentPaymentSummaryParams p;
    p.title = t.paymentSummary;
    p.look = salesLook();
    p.look.name = QStringLiteral("salesPaymentSummary");
    p.rows.totalBand = true;
    // A function and not a fixed list, so the totals are the cubit's at the time of asking. No
    // sums are worked out here, and without the cubit the summary has no lines.
    p.lines = [weak]() -> QList<DocumentSummaryLine> {
        auto c = weak.lock();
        if (!c) return {};
        return {{t.totalDiscount, c->totalDiscount()},
                {t.taxValue, c->totalTax()},
                {t.totalBeforeTax, c->totalBeforeTax()},
                {t.totalAfterTax, c->totalAmount(), true}};
    };
    return p;
}

}  // namespace

// As in the header sections, the base gets its parameters from `cubit` before the pointer moves
// into cubit_.
SalesPaymentSummaryDesktop::SalesPaymentSummaryDesktop(
    std::shared_ptr<CreateSalesInvoicesCubit> cubit, QWidget* parent)
    : DocumentPaymentSummary(salesSummary(cubit), parent), cubit_(std::move(cubit)) {}

// ---- Payment details -------------------------------------------------------------

SalesPaymentDetails::SalesPaymentDetails(std::shared_ptr<CreateSalesInvoicesCubit> cubit,
                                         bool mobile, QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)) {
    auto* column = card(this, QStringLiteral("salesPaymentDetails"), t.paymentDetails);
    std::weak_ptr<CreateSalesInvoicesCubit> weak = cubit_;
    // Made without items; refresh() at the end of this constructor fills in the methods and the
    // selected one.
    CustomDropListParams methods;
    methods.label = t.paymentMethodLabel;
    methods.hint = t.selectPaymentMethod;
    methods.onChanged = [weak](std::optional<DropItem> item) {
        auto c = weak.lock();
        // A cleared choice is ignored, so this list can change the payment method but not unset
        // it.
        if (!c || !item) return;
        // Picking the method that is already selected ends here, so the cubit isn't told of a
        // change that is none.
        if (c->selectedPaymentMethod() && c->selectedPaymentMethod()->id == item->value) return;
        c->selectPaymentMethodById(item->value);
    };
    methods_ = new CustomDropList(methods);
    CustomTextFormFieldParams paid;
    paid.label = t.paidAmount;
    paid.controller = &paidText_;
    // Nothing is typed into this field. A tap opens the number pad, the pad's result goes to the
    // cubit, and refresh() writes the cubit's amount back into paidText_.
    paid.readOnly = true;
    QPointer<QWidget> self(this);
    paid.onTap = [self, weak] {
        if (!self) return;
        KeyboardNumber::show(self, [weak](Num n) {
            if (auto c = weak.lock()) c->updatePaidAmount(n.toDouble());
        });
    };
    paid_ = new CustomTextFormField(paid);
    setWidgetKey(paid_, QStringLiteral("salesPaidAmount"));
    CustomTextFormFieldParams remaining;
    remaining.label = t.remainingAmount;
    remaining.controller = &remainingText_;
    remaining.readOnly = true;
    auto* remainingField = new CustomTextFormField(remaining);
    remaining_ = remainingField;
    // The same three fields are stacked on the phone and share one row of equal widths on the
    // desktop.
    if (mobile) {
        column->addWidget(methods_);
        column->addWidget(paid_);
        column->addWidget(remainingField);
    } else {
        column->addWidget(rowOf({methods_, paid_, remainingField}));
    }
    column->addWidget(notesField(*cubit_));
    refresh();
}

// The read-only card of a stored invoice. cubit_ stays null, which makes refresh() return at once,
// so the rows are formatted once here and don't change later.
SalesPaymentDetails::SalesPaymentDetails(const SalesInvoiceModel& invoice, bool mobile,
                                         QWidget* parent)
    : QFrame(parent) {
    Q_UNUSED(mobile);
    auto* column = card(this, QStringLiteral("salesPaymentDetails"), t.paymentDetails);
    const double paid = invoice.paidAmount.toDouble();
    const double remaining = invoice.amountLeftToPay();
    viewRows_ = {{t.paidAmount, toPrice(paid)},
                 {t.remainingAmount, toPrice(remaining)},
                 {t.paymentMethodLabel, paymentMethodName(invoice.paymentMethod)}};
    // The notes get a row only when there are any, so no caption stands without a value.
    if (!invoice.invoiceNotes.isEmpty()) viewRows_.append({t.invoiceNotes, invoice.invoiceNotes});
    // The translated label also serves as the row's key: the remaining amount takes the danger
    // style, even when it is 0, and only the notes wrap. The labels therefore have to differ from
    // each other in each language.
    for (const auto& [label, value] : viewRows_)
        column->addWidget(labelled(label, value,
                                   label == t.remainingAmount ? TextStyles::medium14Danger()
                                                              : TextStyles::medium14MainText(),
                                   label == t.invoiceNotes));
}

void SalesPaymentDetails::refresh() {
    if (!cubit_) return;
    QList<DropItem> items;
    // Item values and the selected value are both the method's id as int, so they can be matched,
    // and onChanged above looks the method up by the same id.
    for (const PaymentMethodModel& m : cubit_->paymentMethods())
        items.append({paymentMethodName(m), int(m.id)});
    CustomDropListParams p;
    p.label = t.paymentMethodLabel;
    p.hint = t.selectPaymentMethod;
    p.items = items;
    // With no method selected the value is left unset, so no item is marked.
    if (cubit_->selectedPaymentMethod()) p.selectedValue = int(cubit_->selectedPaymentMethod()->id);
    methods_->setParams(p);
    const double paid = cubit_->paidAmount();
    // Both amounts come from the cubit, so a newly entered payment shows here, with the remainder
    // that follows from it, after the next refresh().
    paidText_.setText(toPrice(paid));
    remainingText_.setText(toPrice(cubit_->customerAmountDue()));
}

// ---- Viewers -----------------------------------------------------------------------

SalesMainInformationViewer::SalesMainInformationViewer(const SalesInvoiceModel& invoice,
                                                       bool mobile, QWidget* parent)
    : QFrame(parent) {
    auto* column = card(this, QStringLiteral("salesMainInformation"), t.mainInformation);
    const bool uploaded = salesInvoiceUploaded(invoice);
    // The number row shows invoiceCode() and the code row the field invoiceNumber; these are two
    // values and must not be swapped because of their names.
    rows_ = {{t.invoiceNumber, invoice.invoiceCode()},
             {t.code, invoice.invoiceNumber},
             {t.customerName, salesCustomerName(invoice)},
             {t.branch, invoice.branch.name},
             {t.releaseDate, formatDate(invoice.creationDate)},
             {t.dueDate, formatDate(invoice.dueDate)},
             {t.invoiceType, salesInvoiceTypeTitle(invoice.invoiceType)},
             {t.status, uploaded ? t.isUploaded : t.isNotUploaded}};
    // The label decides the form of the row: the status is a pill in both layouts, the invoice
    // type only on the phone, and the other rows are plain text. `shown` stays null for those.
    for (const auto& [label, value] : rows_) {
        QWidget* shown = nullptr;
        if (label == t.status) {
            shown = pill(value, uploaded ? AppColors::successLight : AppColors::dangerLight,
                         uploaded ? TextStyles::medium14Success() : TextStyles::medium14Danger());
        } else if (label == t.invoiceType && mobile) {
            shown = pill(value, AppColors::primaryLight, TextStyles::medium14Primary());
        }
        if (!shown) {
            column->addWidget(labelled(label, value, TextStyles::medium14MainText()));
            continue;
        }
        column->addWidget(captionValueRow(label, shown, TextStyles::medium14SubText()));
    }
}

// The model reads through the given pointer and copies nothing, so the list has to outlive it;
// both callers pass the address of their own items_. Unlike the editable model it follows no
// notices, as a stored invoice's lines are taken as fixed.
LinesModel* makeStoredSalesLinesModel(const QList<SalesItemDto>* items, QObject* parent) {
    // Points into the list itself, or is null for a row outside it, and the cell is then blank.
    auto line = [items](int row) -> const SalesItemDto* {
        return row >= 0 && row < items->size() ? &(*items)[row] : nullptr;
    };
    QList<LineColumn> columns{
        documentLineIndexColumn(),
        {.header = [] { return t.productNameOrSKU; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto* l = line(row);
             return l ? QVariant(salesLineTitle(*l)) : QVariant();
         },
         // The phone's card is titled by the product alone.
         .extra = [line](int row, int role) -> QVariant {
             const auto* l = line(row);
             return l && role == kDocumentLineCardRole ? QVariant(l->product.name()) : QVariant();
         }},
        {.header = [] { return t.quantity; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto* l = line(row);
             return l ? QVariant(figureText(l->quantity, Figure::plain)) : QVariant();
         }},
        {.header = [] { return t.unitPrice; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto* l = line(row);
             return l ? QVariant(figureText(l->sellingPrice, Figure::money)) : QVariant();
         },
         .extra = [line](int row, int role) -> QVariant {
             const auto* l = line(row);
             // The amount role gives the bare number, while the display text above is already
             // formatted as money.
             return l && role == kDocumentLineAmountRole ? QVariant(l->sellingPrice.toDouble()) : QVariant();
         }},
        {.header = [] { return t.discount + QStringLiteral("%"); },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto* l = line(row);
             return l ? QVariant(figureText(l->discountPercentage, Figure::percent)) : QVariant();
         },
         .extra = [line](int row, int role) -> QVariant {
             const auto* l = line(row);
             // The two roles differ in meaning here: the display text is the percentage, the
             // amount role gives the discount as a sum.
             return l && role == kDocumentLineAmountRole ? QVariant(l->discountAmount().toDouble()) : QVariant();
         }},
        {.header = [] { return t.totalPrice; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto* l = line(row);
             return l ? QVariant(figureText(l->total(), Figure::money)) : QVariant();
         }},
    };
    return new LinesModel(std::move(columns), [items] { return int(items->size()); }, parent);
}

SalesInvoiceProductsViewDesktop::SalesInvoiceProductsViewDesktop(const QList<SalesItemDto>& items,
                                                                 QWidget* parent)
    : QFrame(parent), items_(items) {
    // The title carries the number of lines in brackets: with 3 lines it ends in "( 3", the
    // translated word for items and ")".
    auto* column = card(this, QStringLiteral("salesInvoiceProducts"),
                        t.invoiceProducts + QStringLiteral(" ( ") + QString::number(items_.size()) +
                            u' ' + t.items + QStringLiteral(" )"));
    // Takes the address of the member, not of the parameter `items`, which the caller may drop
    // once the card is built.
    model_ = makeStoredSalesLinesModel(&items_, this);
    auto* table = new DocumentLinesTable(model_);
    // The page scrolls as a whole: the table is as tall as its lines.
    table->fitRows(int(items_.size()));
    column->addWidget(table);
}

SalesInvoiceProductsViewerMobile::SalesInvoiceProductsViewerMobile(const SalesInvoiceModel& invoice,
                                                                   QWidget* parent)
    : QFrame(parent), items_(invoice.items) {
    // An invoice without lines gets no card at all: the frame is hidden at height 0, and the
    // constructor returns before a model is made.
    if (items_.isEmpty()) {
        setFixedHeight(0);
        hide();
        return;
    }
    auto* column = card(this, QStringLiteral("salesInvoiceProducts"), t.invoiceProducts);
    model_ = makeStoredSalesLinesModel(&items_, this);
    // The number of cards is fixed at this moment, which suits a card that holds its own copy of
    // the stored lines.
    addStoredDocumentLineCards(column, model_, int(items_.size()), TextStyles::semiBold14(),
                               TextStyles::medium14MainText(), 14);
}
