/*
 * Builds the form for a new quotation and saves it, on desktop and phone layouts that share one
 * cubit. The sections send edits to the cubit and read their contents back from it when it reports
 * a change, so the draft lives there and not in the widgets. Callbacks hold the cubit weakly and
 * fall back on empty answers once it has gone. The line table reads the draft through a model
 * whose column order the phone cards depend on. Saving stores the quotation first, then optionally
 * shares it as a PDF, and closes the screen last.
 */
#include "app/presentation/offers_invoices/screens/creation_offers_invoice_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/provider.h"
#include "app/core/utils/text_controller.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/presentation/customers/widgets/add_customer_bottom_sheets.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/date_fields/custom_date_picker_field.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/headers.h"
#include "app/presentation/common/widgets/invoice_price_type_selector.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/cashier/controller/price_type_key_provider.h"
#include "app/presentation/customers/widgets/add_customer_dialog.h"
#include "app/presentation/main/controller/main_desktop_cubit.h"
#include "app/presentation/offers_invoices/controller/create_offers_invoice_cubit.h"
#include "app/presentation/offers_invoices/widgets/offers_elements.h"
#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"
#include "app/printing/pdf/invoice_pdf_exporters.h"
#include "app/navigation/ui/navigation.h"
#include "app/service_registry.h"
#include "app/presentation/main/ui/open_screen.h"
#include "helper/async.h"
#include "helper/layout_tests.h"
#include "helper/logging.h"
#include "helper/text_forms.h"
#include "platform/pdf_printer.h"

namespace {

const QString kCartIcon = QStringLiteral("assets/svg/shopping-cart_icon.svg");

// Ids are narrowed to int here, and OffersPaymentDetails::refresh() narrows the selected id in the
// same way so that the two can match. Payment method ids therefore have to fit in an int.
QList<DropItem> methodItems(const QList<PaymentMethodModel>& methods) {
    QList<DropItem> items;
    for (const PaymentMethodModel& m : methods) items.append({m.name(), int(m.id)});
    return items;
}

// Equal stretch gives both widgets the same share of the width, and the top alignment keeps a
// shorter one level with the upper edge of its neighbour. The row comes back without a parent, so
// the caller has to add it to a layout.
QHBoxLayout* pairRow(QWidget* a, QWidget* b) {
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(a, 1, Qt::AlignTop);
    row->addWidget(b, 1, Qt::AlignTop);
    return row;
}

// The field suggestions, answered as lists; parameters rather than captures
// so that they live in the coroutine frame.
QCoro::Task<std::vector<ClientModel>> customerSuggestions(
    std::weak_ptr<CreateOffersInvoiceCubit> weak, QString text) {
    // The strong reference is held in the coroutine frame until the search has answered, so the
    // cubit cannot be destroyed halfway. If it has gone before the search starts, the field simply
    // gets no suggestions.
    auto cubit = weak.lock();
    if (!cubit) co_return std::vector<ClientModel>{};
    const QList<ClientModel> found = co_await cubit->searchCustomers(std::move(text));
    co_return std::vector<ClientModel>(found.begin(), found.end());
}

QCoro::Task<std::vector<DelegateModel>> delegateSuggestions(
    std::weak_ptr<CreateOffersInvoiceCubit> weak, QString text) {
    auto cubit = weak.lock();
    if (!cubit) co_return std::vector<DelegateModel>{};
    const QList<DelegateModel> found = co_await cubit->searchDelegates(std::move(text));
    co_return std::vector<DelegateModel>(found.begin(), found.end());
}

// Works like the two above, but the product field takes a QList, so the answer goes through
// without being copied into a vector.
QCoro::Task<QList<ProductModel>> productSuggestions(std::weak_ptr<CreateOffersInvoiceCubit> weak,
                                                    QString text) {
    auto cubit = weak.lock();
    if (!cubit) co_return QList<ProductModel>{};
    co_return co_await cubit->searchProducts(std::move(text));
}

const QLoggingCategory& offersCreationLog() {
    return logFor(QStringLiteral("CreationOffersInvoiceScreen"));
}

}  // namespace

// ---- Main information --------------------------------------------------------------

namespace {

// Shared by the main information and payment summary sections, so that a change of margins or
// title style reaches both; only the name differs.
DocumentSectionLook offersLook(const QString& name) {
    return {.name = name,
            .margins = {16, 14, 16, 16},
            .titleName = QStringLiteral("offersCardTitle"),
            .nested = true};
}

DocumentHeaderParams offersHeader(const std::shared_ptr<CreateOffersInvoiceCubit>& cubit,
                                  bool mobile) {
    // The callbacks below capture this weak pointer and lock it at each call, so the header does
    // not keep the cubit alive through them. A failed lock gives a neutral answer: an empty
    // number, no branches, no change of branch.
    std::weak_ptr<CreateOffersInvoiceCubit> weak = cubit;
    DocumentHeaderParams p;
    p.title = t.mainInformation;
    p.look = offersLook(QStringLiteral("offersMainInformation"));
    p.mobile = mobile;
    // This is a bare pointer and owns nothing; the section built from these parameters holds a
    // shared reference to the cubit besides.
    p.follow = cubit.get();
    p.topAligned = {HeaderSlot::number, HeaderSlot::branch, HeaderSlot::date0, HeaderSlot::date1,
                    HeaderSlot::party,  HeaderSlot::extra0};
    // The field cannot be typed in. Its text starts as whatever the cubit holds while the form is
    // being built, and current reads the number afresh, since initialize() may still be running at
    // that point.
    p.number = DocumentHeaderParams::Number{.label = t.invoiceNumber,
                                            .key = QStringLiteral("offersNumberField"),
                                            .readOnly = true,
                                            .initialText = cubit->invoiceNumber,
                                            .current = [weak] {
                                                auto c = weak.lock();
                                                return c ? c->invoiceNumber : QString();
                                            }};
    p.branchKey = QStringLiteral("offersBranchList");
    p.branches = [weak] {
        auto c = weak.lock();
        return c ? c->branches : QList<BranchModel>{};
    };
    // An empty result covers two cases alike: the cubit has gone, or no branch has been selected
    // yet.
    p.selectedBranch = [weak]() -> std::optional<qint64> {
        auto c = weak.lock();
        if (!c || !c->selectedBranch) return std::nullopt;
        return c->selectedBranch->id;
    };
    // The phone's list falls back on the first branch for an unknown id.
    p.chooseBranch = [weak, mobile](qint64 id) {
        auto c = weak.lock();
        return c ? c->chooseBranch(id, mobile) : BranchChange::none;
    };
    p.confirmBranch = [weak, mobile](qint64 id) {
        if (auto c = weak.lock()) c->confirmBranchChange(id, mobile);
    };
    // A cubit that no longer exists counts as closed, so the header needs no separate case for it.
    p.closed = [weak] {
        auto c = weak.lock();
        return !c || c->isClosed();
    };
    // The order matters: the first entry fills the slot date0 and the second date1, which the row
    // lists further down refer to.
    p.dates = {{.label = t.releaseDate,
                .value = [weak] {
                    auto c = weak.lock();
                    return c ? c->releaseDate : QDateTime();
                },
                .onPicked =
                    [weak](const QDateTime& d) {
                        if (auto c = weak.lock()) c->setReleaseDate(d);
                    }},
               {.label = t.invoiceExpiryDate,
                .value = [weak] {
                    auto c = weak.lock();
                    return c ? c->expiryDate : QDateTime();
                },
                .onPicked = [weak](const QDateTime& d) {
                    if (auto c = weak.lock()) c->setExpiryDate(d);
                }}};
    p.party = documentPartyPicker(DocumentPartyPickerParams<ClientModel>{
        .label = t.customer,
        .hint = t.selectCustomer,
        .key = QStringLiteral("offersCustomerField"),
        .name = mobile ? std::function<QString(const ClientModel&)>(
                             [](const ClientModel& c) { return c.name; })
                       : [](const ClientModel& c) {
                             // The desktop list adds the phone number to tell customers of the
                             // same name apart: "Client A" with the phone " 555 " reads "Client A
                             // - 555". A missing or blank phone leaves the name alone, without a
                             // trailing dash.
                             const QString phone = c.phone.value_or(QString()).trimmed();
                             return phone.isEmpty() ? c.name : c.name + QStringLiteral(" - ") + phone;
                         },
        .id = [](const ClientModel& c) { return QVariant(c.id); },
        .search = [weak](QString q) { return customerSuggestions(weak, std::move(q)); },
        .onChosen =
            [weak](std::optional<ClientModel> chosen) {
                // The optional is handed on even when it is empty, so that the cubit also hears of
                // a choice that was taken back.
                if (auto c = weak.lock()) c->setSelectedCustomer(std::move(chosen));
            }});
    p.addNew = DocumentHeaderParams::AddNew::linkBelow;
    p.addText = t.addCustomer;
    p.addKey = QStringLiteral("offersAddCustomer");
    p.onAdd = [weak, mobile](QPointer<QWidget> context) {
        // Runs only once the customer has been saved, which can be long after the click. It
        // therefore holds the cubit weakly, and a customer saved after the form has gone is not
        // put on any draft.
        auto onSaved = [weak](const ClientModel& client) {
            if (auto c = weak.lock()) c->addCustomer(client);
        };
        if (mobile)
            AddCustomerBottomSheets::show(onSaved);
        else
            AddCustomerDialog::show(context, onSaved);
    };
    // The delegate picker has to stay the first entry, because delegateField() fetches extra field
    // 0 and casts it to this model type.
    p.extras = {documentPartyPicker(DocumentPartyPickerParams<DelegateModel>{
        .label = mobile ? t.representative : t.delegate,
        .hint = mobile ? t.selectRepresentative : t.selectDelegate,
        .key = QStringLiteral("offersDelegateField"),
        .name = [](const DelegateModel& d) { return d.name; },
        .id = [](const DelegateModel& d) { return QVariant(d.id); },
        .search = [weak](QString q) { return delegateSuggestions(weak, std::move(q)); },
        .onChosen = [weak](std::optional<DelegateModel> chosen) {
            if (auto c = weak.lock()) c->updateSelectedDelegate(std::move(chosen));
        }})};
    p.desktopRows = {{HeaderSlot::number, HeaderSlot::branch},
                     {HeaderSlot::date0, HeaderSlot::date1},
                     {HeaderSlot::party, HeaderSlot::extra0}};
    // The phone stacks the same six slots as the desktop rows, but puts the representative ahead
    // of the customer and the dates last. A slot added to one list needs a place in the other too.
    p.mobileOrder = {HeaderSlot::number, HeaderSlot::branch, HeaderSlot::extra0,
                     HeaderSlot::party,  HeaderSlot::date0,  HeaderSlot::date1};
    return p;
}

}  // namespace

// The base class is initialised before cubit_, so offersHeader() still sees the full pointer and
// the move happens afterwards.
OffersMainInformationEdit::OffersMainInformationEdit(
    std::shared_ptr<CreateOffersInvoiceCubit> cubit, bool mobile, QWidget* parent)
    : DocumentHeaderSection(offersHeader(cubit, mobile), parent), cubit_(std::move(cubit)) {}

// The cast is unchecked. It holds because offersHeader() makes the party picker for ClientModel; a
// picker of another type there would make this undefined behaviour.
CustomMultiSelectDropList<ClientModel>* OffersMainInformationEdit::customerField() const {
    return static_cast<CustomMultiSelectDropList<ClientModel>*>(partyField());
}

// Unchecked as well, and it rests on the delegate picker being the first of the header's extras.
CustomMultiSelectDropList<DelegateModel>* OffersMainInformationEdit::delegateField() const {
    return static_cast<CustomMultiSelectDropList<DelegateModel>*>(extraField(0));
}

// ---- Products ------------------------------------------------------------------------

OffersInvoiceProductsEdit::OffersInvoiceProductsEdit(
    std::shared_ptr<CreateOffersInvoiceCubit> cubit, bool mobile, QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)), mobile_(mobile) {
    auto* card = new OffersCard(t.invoiceProducts, QStringLiteral("offersProducts"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    QVBoxLayout* column = card->column();
    // The constructor's parameter has been moved from by now, so the body has to use the member
    // cubit_.
    std::weak_ptr<CreateOffersInvoiceCubit> weak = cubit_;

    // Remembers the key the selector is showing, so that refresh() can tell a real change of price
    // type from the many other changes the cubit reports.
    shownKey_ = cubit_->effectivePriceTypeKey();
    priceType_ = new InvoicePriceTypeSelector(
        {.priceTypeKey = shownKey_, .onChanged = [weak](const QString& key) {
             if (auto c = weak.lock()) c->updateInvoicePriceType(key);
         }});
    column->addWidget(priceType_);

    search_ = new InvoiceProductSearchField(
        [weak](QString q) { return productSuggestions(weak, std::move(q)); });
    setWidgetKey(search_, QStringLiteral("offersProductSearch"));
    connect(search_, &InvoiceProductSearchField::productChosen, this,
            [this](const ProductModel& product) {
                // choose() is a coroutine that may wait for the user, and a signal handler cannot
                // await it; detach lets it run on under the given name.
                detach(choose(product), QStringLiteral("OffersInvoiceProducts.choose"));
            });
    column->addWidget(search_);

    model_ = makeOffersLinesModel(cubit_, this);
    // Only the phone gets this note, as empty_ is not created on the desktop. refresh() uses it
    // inside its check of cards_, so the two have to exist together.
    if (mobile) {
        empty_ = documentLinesEmptyNote(kCartIcon, TextStyles::semiBold16PrimaryDark(), 6);
        empty_->setObjectName(QStringLiteral("offersNoProducts"));
        column->addWidget(empty_);
    }
    // The column numbers are positions in the list built by makeOffersLinesModel(): 1 is the
    // product name, 2 the quantity, 3 the unit price and 4 the discount. Moving a column there
    // without changing these would put the wrong figures under the captions.
    const DocumentLinesViews views = addDocumentLinesViews(
        column, model_, mobile,
        {.icon = kCartIcon,
         .iconColor = AppColors::primary,
         .titleColumn = 1,
         .titleStyle = TextStyles::semiBold14PrimaryDark(),
         .captionStyle = TextStyles::medium14SubText(),
         .valueStyle = TextStyles::medium14MainText(),
         .amountStyle = TextStyles::semiBold16PrimaryDark(),
         .amountLogo = 15,
         .rows = {{.caption = [] { return t.quantity; }, .column = 2},
                  {.caption = [] { return t.unitPrice; },
                   .column = 3,
                   .captionStyle = TextStyles::medium16SubText()},
                  {.caption = [] { return t.discount; },
                   .column = 4,
                   .captionStyle = TextStyles::medium16SubText()}}},
        this, [this](int row) { openLineSheet(row); },
        [weak](int row) {
            if (auto c = weak.lock()) c->removeProduct(row);
        });
    cards_ = views.cards;
    table_ = views.table;
    // The signal tells only of later changes, so the call to refresh() that follows is needed to
    // show what the cubit already holds.
    connect(cubit_.get(), &Cubit::changed, this, [this] { refresh(); });
    refresh();
}

// Takes the product by value, since the signal's reference need not outlast the first suspension.
// The widget may be deleted while the user is choosing, so after the wait it is reached only
// through self. The add callbacks go straight to the cubit and do not need the widget.
QCoro::Task<> OffersInvoiceProductsEdit::choose(ProductModel product) {
    QPointer<OffersInvoiceProductsEdit> self(this);
    std::weak_ptr<CreateOffersInvoiceCubit> weak = cubit_;
    std::function<void(const ProductModel&)> add = [weak](const ProductModel& p) {
        if (auto c = weak.lock()) c->addProduct(p);
    };
    std::function<void(const ProductModel&, const ProductVariableModel&)> addWithVariable =
        [weak](const ProductModel& p, const ProductVariableModel& v) {
            if (auto c = weak.lock()) c->addProductWithVariable(p, v);
        };
    const bool asked = co_await chooseInvoiceProduct(self.data(), std::move(product), mobile_, add,
                                                     addWithVariable);
    // The search text is cleared only when the choice reports true; otherwise it stays, so the
    // user can pick again from the same search.
    if (self && asked) self->search_->clearAndUnfocus();
}

void OffersInvoiceProductsEdit::refresh() {
    const QString key = cubit_->effectivePriceTypeKey();
    // This runs at each change of the cubit, typed quantities included, so the selector is given
    // new parameters only when its key really differs.
    if (key != shownKey_) {
        shownKey_ = key;
        std::weak_ptr<CreateOffersInvoiceCubit> weak = cubit_;
        // The parameters are replaced as a set, which is why the callback is passed again along
        // with the new key.
        priceType_->setParams({.priceTypeKey = key, .onChanged = [weak](const QString& k) {
                                   if (auto c = weak.lock()) c->updateInvoicePriceType(k);
                               }});
    }
    catchUpLines(model_, int(cubit_->items.size()));
    // On the phone exactly one of the two is visible: the note with no lines, the cards from the
    // first line on.
    if (cards_) {
        const bool none = cubit_->items.isEmpty();
        empty_->setVisible(none);
        cards_->setVisible(!none);
    }
}

LinesModel* makeOffersLinesModel(const std::shared_ptr<CreateOffersInvoiceCubit>& cubit, QObject* parent) {
    // The cells keep no copy of the draft: each reads its line from the cubit when the view asks,
    // and edits go back to the cubit by row number. The model belongs to parent and does not keep
    // the cubit alive.
    std::weak_ptr<CreateOffersInvoiceCubit> weak = cubit;
    auto line = [weak](int row) -> std::optional<OffersItemDto> {
        auto c = weak.lock();
        // A view may still ask for a row that has just been removed. Such a row gives nullopt,
        // which the columns turn into an invalid QVariant and so into an empty cell, instead of
        // reading past the end of the list.
        if (!c || row < 0 || row >= c->items.size()) return std::nullopt;
        return c->items[row];
    };
    LineColumn quantity = documentLineKeypadColumn(
        [] { return t.quantity; },
        [line](int row) -> QVariant {
            const auto l = line(row);
            return l ? QVariant(figureText(l->quantity, Figure::plain)) : QVariant();
        },
        [weak](int row, Num n) {
            // Quantities are whole numbers, and the fraction is cut off rather than rounded: 2.7
            // becomes 2 and 0.9 becomes 0.
            if (auto c = weak.lock()) c->updateItemQuantity(row, Num(qint64(std::trunc(n.toDouble()))));
        });
    // Answers the roles beyond the plain text: the cell role marks it as a keypad cell, and the
    // card role gives the quantity again as text for the phone's cards. Other roles get an invalid
    // QVariant.
    quantity.extra = [line](int row, int role) -> QVariant {
        if (role == kDocumentLineCellRole) return int(DocumentLineCell::keypad);
        if (role != kDocumentLineCardRole) return {};
        const auto l = line(row);
        return l ? QVariant(figureText(l->quantity, Figure::plain)) : QVariant();
    };
    LineColumn price = documentLineKeypadColumn(
        [] { return t.unitPrice; },
        [line](int row) -> QVariant {
            const auto l = line(row);
            // This is the price before tax, and a figure keyed in here is passed to the cubit as
            // entered, without any conversion in this column.
            return l ? QVariant(figureText(l->price().priceWithOutTax, Figure::money)) : QVariant();
        },
        [weak](int row, Num n) {
            if (auto c = weak.lock()) c->updateProductUnitPrice(row, n);
        });
    // Unlike the quantity, the price answers the amount role, and with a bare number instead of
    // formatted text, so the formatting is left to whoever draws the amount.
    price.extra = [line](int row, int role) -> QVariant {
        if (role == kDocumentLineCellRole) return int(DocumentLineCell::keypad);
        if (role != kDocumentLineAmountRole) return {};
        const auto l = line(row);
        return l ? QVariant(double(l->price().priceWithOutTax)) : QVariant();
    };
    LineColumn discount = documentLineKeypadColumn(
        [] { return t.discount + QStringLiteral("%"); },
        [line](int row) -> QVariant {
            const auto l = line(row);
            return l ? QVariant(figureText(l->discountPercentage, Figure::percent)) : QVariant();
        },
        [weak](int row, Num n) {
            if (auto c = weak.lock()) c->updateItemDiscount(row, n.toDouble());
        });
    // The discount has two faces: the table cell shows and edits the percentage, while the amount
    // role gives the money it takes off the line. The phone's cards can thus show a sum where the
    // table shows a percent figure.
    discount.extra = [line](int row, int role) -> QVariant {
        if (role == kDocumentLineCellRole) return int(DocumentLineCell::keypad);
        if (role != kDocumentLineAmountRole) return {};
        const auto l = line(row);
        return l ? QVariant(l->discountAmount().toDouble()) : QVariant();
    };
    // The order is a contract with the products section, which names columns by position. Counting
    // from 0 it runs: index, name, quantity, unit price, discount, tax, total, remove. New columns
    // are best added after the discount, where positions 1 to 4 stay as they are.
    QList<LineColumn> columns{
        documentLineIndexColumn(),
        {.header = [] { return t.productNameOrSKU; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto l = line(row);
             return l ? QVariant(l->name()) : QVariant();
         }},
        quantity,
        price,
        discount,
        {.header = [] { return t.tax + QStringLiteral("%"); },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto l = line(row);
             return l ? QVariant(figureText(l->product.tax, Figure::percent)) : QVariant();
         }},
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
            // With the cubit gone the model reports no rows, so a view that outlives it has
            // nothing left to draw.
            auto c = weak.lock();
            return c ? int(c->items.size()) : 0;
        },
        parent);
    followLineNotices(model, cubit->lineNotices());
    return model;
}

// ---- Mobile line sheet -----------------------------------------------------------------

void OffersInvoiceProductsEdit::applySheet(CreateOffersInvoiceCubit& cubit, int index,
                                   const QString& quantity, const QString& discount) {
    // The index was taken when the sheet opened, and the line may have been removed since, so it
    // is checked again before anything is written.
    if (index < 0 || index >= cubit.items.size()) return;
    bool ok = false;
    const qint64 q = quantity.trimmed().toLongLong(&ok);
    // Text that is not a whole number, an empty field included, writes the present quantity back.
    // Typing "5" sets 5, while leaving the field blank keeps the old figure.
    cubit.updateItemQuantity(index, ok ? Num(q) : cubit.items[index].quantity);
    const double d = discount.trimmed().toDouble(&ok);
    cubit.updateItemDiscount(index, ok ? d : cubit.items[index].discountPercentage.toDouble());
}

void OffersInvoiceProductsEdit::openLineSheet(int index) {
    if (index < 0 || index >= cubit_->items.size()) return;
    // This reference is good only while the sheet is being built, because the list can change
    // while it is open. The save callback therefore keeps the index and not the line.
    const OffersItemDto& line = cubit_->items[index];
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("offersLineSheet"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->addWidget(styledLabel(t.addProductForInvoice, TextStyles::semiBold18PrimaryDark()), 1);
    column->addLayout(head);
    auto* product = new QHBoxLayout;
    product->addWidget(new SvgLabel(kCartIcon, {22, 22}, AppColors::primary));
    auto* productName =
        styledLabel(line.product.name() + QStringLiteral(" - ") + line.variable.name() +
                        QStringLiteral(" \n") + line.product.sku,
                    TextStyles::medium14MainText());
    productName->setWordWrap(true);
    product->addWidget(productName, 1);
    column->addLayout(product);
    // Keeps only the ASCII digits and moves the cursor back one step for each character dropped in
    // front of it: "1a2" with the cursor at 3 becomes "12" with the cursor at 2. The test against
    // 128 is needed because isDigit also accepts the digits of other scripts.
    const InputFilter digits = [](const QString& text, int cursor) {
        QString out;
        int at = cursor;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i].isDigit() && text[i].unicode() < 128)
                out += text[i];
            else if (i < cursor)
                --at;
        }
        return std::pair<QString, int>(out, at);
    };
    CustomTextFormFieldParams quantity;
    quantity.label = t.quantity;
    // The present quantity appears only as a hint and is not put in as text, so an untouched field
    // reads as empty and applySheet() leaves the value alone.
    quantity.hint = figureText(line.quantity, Figure::plain);
    quantity.keyboardType = Qt::ImhDigitsOnly;
    quantity.inputFormatters = {digits};
    quantity.number = true;
    auto* quantityField = new CustomTextFormField(quantity);
    quantityField->setObjectName(QStringLiteral("offersSheetQuantity"));
    CustomTextFormFieldParams discount;
    discount.label = t.discount;
    discount.hint = figureText(line.discountPercentage, Figure::plain);
    discount.keyboardType = Qt::ImhDigitsOnly;
    discount.inputFormatters = {digits};
    discount.number = true;
    auto* discountField = new CustomTextFormField(discount);
    discountField->setObjectName(QStringLiteral("offersSheetDiscount"));
    column->addWidget(quantityField);
    column->addWidget(discountField);
    std::weak_ptr<CreateOffersInvoiceCubit> weak = cubit_;
    // The button stands in the head row but is made last, because its callback captures both
    // fields and they have to exist first.
    auto* save = new PrimaryButton({.text = t.main.save, .onTap = [=] {
                                        // Both texts are read before the dialog is popped, since
                                        // the fields are children of the sheet and may go with it.
                                        const QString q = quantityField->text();
                                        const QString d = discountField->text();
                                        popDialog(sheet);
                                        if (auto c = weak.lock()) applySheet(*c, index, q, d);
                                    }});
    setWidgetKey(save, QStringLiteral("offersSheetSave"));
    head->addWidget(save);
    save->setFixedWidth(120);
    // The sheet was made without a parent. Here it passes to the frame; with no host to show it,
    // it has to be deleted by hand, which takes its fields and button along.
    if (DialogHost* host = DialogHost::instance())
        detach(host->show(new BottomSheetFrame(sheet)), QStringLiteral("OffersInvoiceProducts.sheet"));
    else
        delete sheet;
}

// ---- Summary -----------------------------------------------------------------------------

namespace {

// The phone reads the amounts off before the total they make.
DocumentPaymentSummaryParams offersSummary(const std::shared_ptr<CreateOffersInvoiceCubit>& cubit,
                                           bool mobile) {
    std::weak_ptr<CreateOffersInvoiceCubit> weak = cubit;
    DocumentPaymentSummaryParams p;
    p.title = t.paymentSummary;
    p.look = offersLook(QStringLiteral("offersPaymentSummary"));
    p.rows = {.caption = TextStyles::medium16SubText(),
              .value = TextStyles::semiBold16PrimaryDark(),
              .totalCaption = TextStyles::semiBold18PrimaryDark(),
              .totalValue = TextStyles::bold22Primary(),
              .logoSize = 15,
              .totalLogoSize = 20,
              .rowName = QStringLiteral("offersSummaryRow"),
              .spacing = 10};
    p.follow = cubit.get();
    // The totals are asked of the cubit at each call and not stored, so the rows agree with the
    // draft as it stands at that moment. Without a cubit there are no rows at all.
    p.lines = [weak, mobile]() -> QList<DocumentSummaryLine> {
        auto c = weak.lock();
        if (!c) return {};
        const DocumentSummaryLine before{t.totalBeforeTax, c->getTotalSubtotal().toDouble()};
        const DocumentSummaryLine discount{t.totalDiscount, c->totalDiscount().toDouble()};
        const DocumentSummaryLine tax{t.taxValue, c->totalTaxAmount().toDouble()};
        // The last value marks this line as the total, which sets it apart from the three amounts
        // above it.
        const DocumentSummaryLine after{t.totalAfterTax, c->totalAmount().toDouble(), true};
        if (mobile) return {discount, tax, before, after};
        return {before, discount, tax, after};
    };
    return p;
}

}  // namespace

// As in the main information section, the base class reads cubit before the member initialiser
// moves it away.
OffersPaymentSummary::OffersPaymentSummary(std::shared_ptr<CreateOffersInvoiceCubit> cubit,
                                           bool mobile, QWidget* parent)
    : DocumentPaymentSummary(offersSummary(cubit, mobile), parent), cubit_(std::move(cubit)) {}

// ---- Payment details ------------------------------------------------------------------------

namespace {

// A pick that is already the draft's method changes nothing.
CustomDropListParams paymentMethodParams(const std::shared_ptr<CreateOffersInvoiceCubit>& cubit) {
    // The result has neither items nor a selection; refresh() adds both before handing it to the
    // list. The constructor can therefore use it as it is to create the list empty.
    std::weak_ptr<CreateOffersInvoiceCubit> weak = cubit;
    CustomDropListParams params;
    params.label = t.paymentMethodLabel;
    params.hint = t.selectPaymentMethod;
    params.onChanged = [weak](std::optional<DropItem> item) {
        auto c = weak.lock();
        if (!c || !item) return;
        // The drop list knows only a name and an id, so the full method is looked up in the
        // cubit's current list. An id that is no longer there changes nothing.
        for (const PaymentMethodModel& m : c->paymentMethods)
            if (m.id == item->value) {
                if (!c->selectedPaymentMethod || c->selectedPaymentMethod->id != m.id)
                    c->setSelectedPaymentMethod(m);
                return;
            }
    };
    return params;
}

}  // namespace

// The editable version, tied to the cubit. The constructor further down takes a stored quotation
// instead and makes neither a drop list nor a notes field.
OffersPaymentDetails::OffersPaymentDetails(std::shared_ptr<CreateOffersInvoiceCubit> cubit,
                                           bool mobile, QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)), mobile_(mobile) {
    auto* card = new OffersCard(t.paymentDetails, QStringLiteral("offersPaymentDetails"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    std::weak_ptr<CreateOffersInvoiceCubit> weak = cubit_;
    methods_ = new CustomDropList(paymentMethodParams(cubit_));
    setWidgetKey(methods_, QStringLiteral("offersPaymentMethod"));
    // The controller starts with the draft's notes and is connected afterwards, so the starting
    // text is not written back. From then on the notes flow only from field to cubit: refresh()
    // does not touch the field, which leaves the cursor undisturbed while typing.
    notesText_ = new TextController(cubit_->notes, this);
    connect(notesText_, &TextController::changed, this, [weak, this] {
        if (auto c = weak.lock()) c->setNotes(notesText_->text());
    });
    CustomTextFormFieldParams notes;
    notes.label = t.invoiceNotes;
    notes.hint = t.enterYourNotes;
    notes.controller = notesText_;
    notes.minLines = 2;
    notes.maxLines = mobile ? 4 : 2;
    notes_ = new CustomTextFormField(notes);
    setWidgetKey(notes_, QStringLiteral("offersNotes"));
    if (mobile) {
        card->column()->addWidget(methods_);
        card->column()->addWidget(notes_);
        outer->addSpacing(16);
        // The phone's summary is part of this widget, below the card, whereas desktopBody() adds
        // the summary as a section of its own. Adding it to mobileBody() too would show it twice.
        outer->addWidget(new OffersPaymentSummaryMobile(cubit_));
    } else {
        card->column()->addLayout(pairRow(methods_, notes_));
    }
    connect(cubit_.get(), &Cubit::changed, this, [this] { refresh(); });
    refresh();
}

void OffersPaymentDetails::refresh() {
    // Only the editing constructor sets these two; the read-only version has nothing to refresh.
    if (!methods_ || !cubit_) return;
    // The parameters are built anew each time because the payment methods can arrive after the
    // form is on screen. With no method selected, selectedValue stays unset.
    CustomDropListParams params = paymentMethodParams(cubit_);
    params.items = methodItems(cubit_->paymentMethods);
    if (cubit_->selectedPaymentMethod)
        params.selectedValue = int(cubit_->selectedPaymentMethod->id);
    methods_->setParams(params);
}

OffersPaymentDetails::OffersPaymentDetails(const OffersInvoiceModel& invoice, bool mobile,
                                           QWidget* parent)
    : QFrame(parent), mobile_(mobile) {
    // Everything here is read once from the stored quotation. There is no cubit and no signal to
    // follow, so showing another quotation takes a new widget.
    auto* card = new OffersCard(t.paymentDetails, QStringLiteral("offersPaymentDetails"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    QVBoxLayout* column = card->column();
    // A quotation without a payment method is treated differently by the layouts: the desktop says
    // that none was specified, while the phone leaves the row out.
    if (invoice.paymentMethod)
        column->addWidget(
            offersWidgetRow(t.paymentMethodLabel, offersBadge(invoice.paymentMethod->name())));
    else if (!mobile)
        column->addWidget(offersValueRow(t.paymentMethodLabel, t.notSpecified,
                                         QStringLiteral("offersNoPaymentMethod")));
    QWidget* before = offersAmountRow(t.totalBeforeTax, offersSubtotal(invoice).toDouble());
    QWidget* discount = offersAmountRow(t.totalDiscount, invoice.totalDiscount.toDouble());
    QWidget* tax = offersAmountRow(t.taxValue, invoice.totalTaxAmount.toDouble());
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(AppColors::borders)));
    QWidget* after = offersAmountRow(
        t.totalAfterTax, (mobile ? invoice.finalAmount : invoice.totalAmount).toDouble(), true);
    // Both orders have to contain all five widgets, because they were made without a parent and
    // get one only by being added to the column. The phone puts the total before tax right above
    // the divider, the desktop puts it first.
    const QList<QWidget*> order = mobile ? QList<QWidget*>{discount, tax, before, divider, after}
                                         : QList<QWidget*>{before, discount, tax, divider, after};
    for (QWidget* w : order) column->addWidget(w);
}

// ---- Screen ----------------------------------------------------------------------------------

CreationOffersInvoiceScreen::CreationOffersInvoiceScreen(
    std::shared_ptr<CreateOffersInvoiceCubit> cubit, QWidget* parent)
    : QWidget(parent), cubit_(cubit ? std::move(cubit) : ::find<CreateOffersInvoiceCubit>()) {
    setObjectName(QStringLiteral("creationOffersInvoiceScreen"));
    // Provided before the bodies are built, so that a lookup from any widget inside this screen
    // finds this form's cubit.
    provide<CreateOffersInvoiceCubit>(this, cubit_);
    // The variable choice prices new lines under this form's key.
    provide<PriceTypeKeyProvider>(this, std::static_pointer_cast<PriceTypeKeyProvider>(cubit_));
    // The form does not wait for this to finish. The products and payment sections read the cubit
    // as they are built and again at each change, so they show what was loaded early as well as
    // what comes later.
    detach(cubit_->initialize(), QStringLiteral("CreateOffersInvoiceCubit.initialize"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CustomScaffoldParams params;
    // Both layouts are built at once on the same cubit, so an edit made in one is already in the
    // draft the other one shows.
    params.desktopBody = desktopBody();
    params.mobileBody = mobileBody();
    auto* bar = new CustomAppBar(t.createInvoice, true);
    params.appBar = bar;
    layout->addWidget(new CustomScaffold(params));
    // Connected last, once both bodies have set the button pointers that refreshButtons() goes
    // through.
    connect(cubit_.get(), &Cubit::changed, this, [this] { refreshButtons(); });
}

CreationOffersInvoiceScreen::~CreationOffersInvoiceScreen() {
    // The cubit is closed here even if the caller passed it in, so one cubit serves one screen.
    // Closing does not free it: a save() still under way has its own reference.
    cubit_->close();
}

QWidget* CreationOffersInvoiceScreen::desktopBody() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The button callbacks go through this guarded pointer, so a tap delivered after the screen
    // has gone does nothing.
    QPointer<CreationOffersInvoiceScreen> self(this);
    desktopShare_ = new PrimaryButton({.text = t.saveAndShare,
                                       .textColor = AppColors::primary,
                                       .backgroundColor = AppColors::white,
                                       .width = 190,
                                       .onTap =
                                           [self] {
                                               if (self)
                                                   detach(self->save(true),
                                                          QStringLiteral("offers.saveAndShare"));
                                           },
                                       .leadingIcon = QStringLiteral("assets/svg/share_icon.svg"),
                                       .borderColor = AppColors::primary,
                                       .leadingIconColor = AppColors::primary});
    setWidgetKey(desktopShare_, QStringLiteral("offersSaveAndShare"));
    desktopSave_ =
        new PrimaryButton({.text = t.main.save,
                           .width = 150,
                           .onTap =
                               [self] {
                                   if (self)
                                       detach(self->save(false), QStringLiteral("offers.save"));
                               },
                           .leadingIcon = QStringLiteral("assets/svg/save_icon.svg")});
    setWidgetKey(desktopSave_, QStringLiteral("offersSave"));
    column->addWidget(withShellBack(new MainScreenDesktopHeader({.title = t.createInvoice,
                                                   .showBack = true,
                                                   .margin = {24, 16, 24, 8},
                                                   .actions = {desktopShare_, desktopSave_}})));
    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(24, 8, 24, 24);
    sections->setSpacing(16);
    sections->addWidget(new OffersMainInformationEditDesktop(cubit_));
    sections->addWidget(new OffersInvoiceProductsEditDesktop(cubit_));
    sections->addWidget(new OffersPaymentDetailsDesktop(cubit_));
    sections->addWidget(new OffersPaymentSummaryDesktop(cubit_));
    sections->addStretch(1);
    // Only the sections scroll. The header with the two save buttons was added to the outer column
    // and stays in view however long the quotation gets.
    column->addWidget(transparentScrollArea(content, QStringLiteral("offersFormScroll")), 1);
    return body;
}

QWidget* CreationOffersInvoiceScreen::mobileBody() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(12, 12, 12, 12);
    sections->setSpacing(12);
    sections->addWidget(new OffersMainInformationEditMobile(cubit_));
    sections->addWidget(new OffersInvoiceProductsEditMobile(cubit_));
    sections->addWidget(new OffersPaymentDetailsMobile(cubit_));
    sections->addStretch(1);
    column->addWidget(transparentScrollArea(content, QStringLiteral("offersFormScrollMobile")), 1);
    QPointer<CreationOffersInvoiceScreen> self(this);
    auto* buttons = new MobileInvoiceActionButtons(
        {.primaryText = t.main.save,
         .primaryIcon = QStringLiteral("assets/svg/save_icon.svg"),
         .onPrimary =
             [self] {
                 if (self) detach(self->save(false), QStringLiteral("offers.save"));
             },
         .secondaryText = t.saveAndShare,
         .secondaryIcon = QStringLiteral("assets/svg/share_icon.svg"),
         .onSecondary =
             [self] {
                 if (self) detach(self->save(true), QStringLiteral("offers.saveAndShare"));
             }});
    mobileSave_ = buttons->primary();
    mobileShare_ = buttons->secondary();
    // Added beside the scroll area and not inside it, so the buttons stay at the bottom of the
    // screen while the form scrolls.
    column->addWidget(buttons);
    return body;
}

void CreationOffersInvoiceScreen::refreshButtons() {
    // The buttons of both layouts are set, not just the visible pair, so a change of layout during
    // a save does not bring up a button that looks idle. They return to normal at the first change
    // reported after isSaving() turns false.
    const bool busy = cubit_->isSaving();
    for (PrimaryButton* b : {desktopSave_, desktopShare_, mobileSave_, mobileShare_})
        if (b) b->setLoading(busy);
}

QCoro::Task<> CreationOffersInvoiceScreen::save(bool share) {
    // The screen can be closed during any of the waits below. The local shared pointer keeps the
    // cubit usable until the end, and self tells whether there is still a screen to close.
    QPointer<CreationOffersInvoiceScreen> self(this);
    std::shared_ptr<CreateOffersInvoiceCubit> cubit = cubit_;
    const bool stored = co_await cubit->saveInvoice();
    // When nothing was stored the form stays open with its contents, so the user can correct them
    // and save again.
    if (!stored) co_return;
    if (share && cubit->savedInvoice()) {
        // A copy, so that the PDF, the file name and the shared file describe the same quotation
        // even if the cubit moves on during the waits.
        const OffersInvoiceModel invoice = *cubit->savedInvoice();
        // Only the sharing is guarded. An exception from saveInvoice() is not caught here and ends
        // the coroutine before anything is shared or closed.
        try {
            auto build = OffersInvoicePdfExporter::buildPdf(invoice);
            const QByteArray bytes = co_await std::move(build);
            auto sharing = shareService();
            const QString name =
                OffersInvoicePdfExporter::fileNameFor(invoice) + QStringLiteral(".pdf");
            // A platform without a share service skips this step without an error, and the screen
            // closes as after a plain save.
            if (sharing) co_await sharing->shareFile(name, bytes);
        } catch (const std::exception& e) {
            // The quotation is stored; only the sharing failed.
            qCWarning(offersCreationLog()).noquote() << QStringLiteral("Error sharing quotation: ") + e.what();
            setErrorMassage(QString::fromUtf8(e.what()));
        }
    }
    // Reached after a failed sharing too, since the quotation is stored and leaving the form open
    // would invite a second save. Up to here self was not needed, so sharing goes ahead even if
    // the screen was closed meanwhile.
    if (!self) co_return;
    // The layout is looked at now and not when the save began, as it may have changed in between.
    // On the phone the form is a page that answers true to whoever opened it; on the desktop it is
    // a screen of the shell, which is popped without a result.
    if (isMobileView()) {
        ContextExtentions::pop(self, QVariant(true));
    } else if (auto shell = shellOf(self)) {
        shell->popScreen();
    }
}
