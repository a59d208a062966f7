#include "app/presentation/purchase_invoices/widgets/purchase_invoice_sections.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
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
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"
#include "app/presentation/purchase_invoices/controller/purchase_invoices_cubit.h"
#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"
#include "app/navigation/ui/navigation.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/dates.h"
#include "helper/logging.h"

namespace {

const QString kPurchaseInvoiceSectionsSource = QStringLiteral("PurchaseInvoiceSections");
const QString kBox = QStringLiteral("assets/svg/directbox-send_icon.svg");
const QString kCoin = QStringLiteral("assets/svg/money_logo.svg");

DocumentSectionLook purchaseLook(bool mobile, const QString& name) {
    return {.name = name,
            .margins = {},
            .spacing = 12,
            .titleStyle = mobile ? TextStyles::semiBold16PrimaryDark()
                                 : TextStyles::semiBold18PrimaryDark(),
            .titleName = QStringLiteral("sectionTitle"),
            .painted = false};
}

QLabel* sectionTitle(const QString& text, bool mobile) {
    const DocumentSectionLook look = purchaseLook(mobile, {});
    return documentSectionTitle(text, look.titleStyle, look.titleName);
}

QVBoxLayout* column(QWidget* owner, int spacing = 12) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A label at one end, its value at the other.
QWidget* labelled(const QString& label, QWidget* value, bool mobile) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption =
        styledLabel(label, mobile ? TextStyles::medium14SubText() : TextStyles::medium16SubText());
    alignToStart(caption);
    layout->addWidget(caption, 1);
    layout->addWidget(value);
    return row;
}

QLabel* valueLabel(const QString& text, const TextStyle& style, const QString& name) {
    auto* label = styledLabel(text, style);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

QWidget* money(const Num& amount, const TextStyle& style, const QString& name) {
    auto* price = new PriceWithMoneyLogo({.amount = amount.toDouble(), .style = style});
    setWidgetKey(price, name);
    return price;
}

QString dateOrDash(const std::optional<QDateTime>& date) {
    return date ? formatDate(*date) : QStringLiteral("-");
}

// A whole number typed on the sheet; anything else keeps the line's value.
std::optional<Num> wholeNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return Num(value);
}

InputFilter digitsOnly() {
    return [](const QString& text, int cursor) {
        QString out;
        int kept = 0;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i].isDigit() && text[i].unicode() < 128) {
                out += text[i];
                if (i < cursor) ++kept;
            }
        }
        return std::pair<QString, int>(out, kept);
    };
}

QWidget* iconAndText(const QString& icon, const QString& text, const TextStyle& style,
                     QLabel** shownText = nullptr) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SvgLabel(icon, {20, 20}, AppColors::primary));
    auto* label = styledLabel(text, style);
    label->setWordWrap(true);
    alignToStart(label);
    layout->addWidget(label, 1);
    if (shownText) *shownText = label;
    return row;
}

// One stored line as a card: name, price × quantity, and the minimum sale
// price in green below a divider.
QWidget* lineCard(const PurchaseItemDto& line, bool mobile) {
    auto* footer = new QWidget;
    auto* f = new QVBoxLayout(footer);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(6);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(AppColors::borders)));
    f->addWidget(divider);
    auto* minRow = new QWidget;
    auto* m = new QHBoxLayout(minRow);
    m->setContentsMargins(0, 0, 0, 0);
    m->setSpacing(4);
    auto* caption = styledLabel(t.minSalePrice + QStringLiteral(": "), TextStyles::medium14Success());
    m->addWidget(caption);
    m->addWidget(money(line.minSalePrice, TextStyles::medium14Success(), QStringLiteral("minSalePrice")));
    m->addStretch(1);
    f->addWidget(minRow);
    ProductCardWidgetParams p;
    p.name = line.name();
    p.price = line.purchasePrice.toDouble();
    p.quantity = line.quantity.toString();
    if (!mobile) p.width = 280;
    p.footer = footer;
    auto* card = new ProductCardWidget(p);
    setWidgetKey(card, QStringLiteral("purchaseLineCard"));
    return card;
}

// The desktop picker stops at today and logs the pick.
DocumentHeaderParams::Date purchaseCreationDate(const std::shared_ptr<PurchaseInvoicesCubit>& cubit,
                                                bool mobile) {
    std::weak_ptr<PurchaseInvoicesCubit> weak = cubit;
    DocumentHeaderParams::Date date;
    date.label = t.invoiceCreationDate;
    date.key = QStringLiteral("purchaseCreationDate");
    date.followsValue = true;
    date.value = [weak] {
        auto c = weak.lock();
        return c ? c->creationDate() : QDateTime();
    };
    if (!mobile) date.lastDate = [] { return Clock::now(); };
    date.onPicked = [weak, mobile](const QDateTime& picked) {
        auto c = weak.lock();
        if (!c) return;
        if (!mobile)
            qCInfo(logFor(kPurchaseInvoiceSectionsSource)).noquote()
                << QStringLiteral("Selected creation date: ") + picked.toString(Qt::ISODateWithMs);
        c->setCreationDate(picked);
    };
    return date;
}

DocumentHeaderParams purchaseHeader(const std::shared_ptr<PurchaseInvoicesCubit>& cubit,
                                    bool mobile) {
    std::weak_ptr<PurchaseInvoicesCubit> weak = cubit;
    DocumentHeaderParams p;
    p.title = mobile ? t.mainInformation : t.invoiceDetails;
    p.look = purchaseLook(mobile, QStringLiteral("purchaseMainInformation"));
    p.mobile = mobile;
    p.follow = cubit.get();
    p.rowSpacing = 24;
    p.number = DocumentHeaderParams::Number{
        .label = t.supplierInvoiceNumber,
        .hint = t.enterSupplierInvoiceNumber,
        .key = QStringLiteral("purchaseSupplierNumber"),
        .initialText = cubit->supplierInvoiceNumber,
        .onEdited = [weak](const QString& text) {
            if (auto c = weak.lock()) c->setSupplierInvoiceNumber(text);
        }};
    p.branchKey = QStringLiteral("purchaseBranch");
    p.branches = [weak] {
        auto c = weak.lock();
        return c ? c->branches() : QList<BranchModel>{};
    };
    p.selectedBranch = [weak]() -> std::optional<qint64> {
        auto c = weak.lock();
        if (!c || !c->selectedBranch) return std::nullopt;
        return c->selectedBranch->id;
    };
    p.chooseBranch = [weak](qint64 id) {
        auto c = weak.lock();
        return c ? c->chooseBranch(id) : BranchChange::none;
    };
    p.dates = {purchaseCreationDate(cubit, mobile)};
    p.party = documentPartyPicker(DocumentPartyPickerParams<SupplierModel>{
        .label = t.supplierName,
        .hint = t.selectSupplier,
        .key = QStringLiteral("purchaseSupplier"),
        .selected = cubit->selectedSupplier,
        .name = [](const SupplierModel& s) { return s.name; },
        .id = [](const SupplierModel& s) { return QVariant(s.id); },
        .search = [weak](QString text) -> QCoro::Task<std::vector<SupplierModel>> {
            auto c = weak.lock();
            if (!c) co_return std::vector<SupplierModel>{};
            const QList<SupplierModel> found = co_await c->searchSuppliers(std::move(text));
            co_return std::vector<SupplierModel>(found.begin(), found.end());
        },
        .onChosen =
            [weak](std::optional<SupplierModel> chosen) {
                if (auto c = weak.lock()) c->setSelectedSupplier(std::move(chosen));
            }});

    CustomTextFormFieldParams notes;
    notes.label = t.invoiceNotes;
    notes.hint = t.enterYourNotes;
    notes.minLines = 2;
    notes.maxLines = 2;
    notes.onChanged = [weak](const QString& text) {
        if (auto c = weak.lock()) c->setInvoiceNotes(text);
    };
    auto* notesField = new CustomTextFormField(notes);
    setWidgetKey(notesField, QStringLiteral("purchaseNotes"));
    // A section built again (language or layout change) keeps what was typed.
    if (!cubit->invoiceNotes.isEmpty()) {
        if (notesField->textEdit())
            notesField->textEdit()->setPlainText(cubit->invoiceNotes);
        else
            notesField->lineEdit()->setText(cubit->invoiceNotes);
    }
    p.extras = {notesField};
    p.desktopRows = {{HeaderSlot::party, HeaderSlot::branch},
                     {HeaderSlot::number, HeaderSlot::date0},
                     {HeaderSlot::extra0}};
    p.mobileOrder = {HeaderSlot::party, HeaderSlot::branch, HeaderSlot::number, HeaderSlot::date0,
                     HeaderSlot::extra0};
    return p;
}

}  // namespace

QString purchaseCellText(const Num& value, const QString& label) {
    return value == Num(0) ? label : value.toString();
}

// ---- main information ------------------------------------------------------

PurchaseMainInformationEdit::PurchaseMainInformationEdit(
    std::shared_ptr<PurchaseInvoicesCubit> cubit, bool mobile, QWidget* parent)
    : DocumentHeaderSection(purchaseHeader(cubit, mobile), parent), cubit_(std::move(cubit)) {}

CustomMultiSelectDropList<SupplierModel>* PurchaseMainInformationEdit::supplierField() const {
    return static_cast<CustomMultiSelectDropList<SupplierModel>*>(partyField());
}

CustomTextFormField* PurchaseMainInformationEdit::notesField() const {
    return static_cast<CustomTextFormField*>(extraField(0));
}

// ---- lines -----------------------------------------------------------------

PurchaseInvoiceProductsEdit::PurchaseInvoiceProductsEdit(
    std::shared_ptr<PurchaseInvoicesCubit> cubit, bool mobile, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), mobile_(mobile) {
    setObjectName(QStringLiteral("purchaseProducts"));
    auto* layout = column(this, 12);
    layout->addWidget(sectionTitle(t.invoiceProducts, mobile));
    std::weak_ptr<PurchaseInvoicesCubit> weak = cubit_;
    InvoiceProductSearchField::Search search = [weak](QString text) -> QCoro::Task<QList<ProductModel>> {
        auto c = weak.lock();
        if (!c) co_return QList<ProductModel>{};
        co_return co_await c->searchProducts(std::move(text));
    };
    search_ = new InvoiceProductSearchField(search);
    setWidgetKey(search_, QStringLiteral("purchaseProductSearch"));
    layout->addWidget(search_);
    QPointer<PurchaseInvoiceProductsEdit> self(this);
    connect(search_, &InvoiceProductSearchField::productChosen, this,
            [self, weak, mobile](const ProductModel& product) {
                if (!self) return;
                std::function<void(const ProductModel&)> add = [weak](const ProductModel& p) {
                    if (auto c = weak.lock()) c->addProduct(p);
                };
                std::function<void(const ProductModel&, const ProductVariableModel&)> withVariable =
                    [weak](const ProductModel& p, const ProductVariableModel& v) {
                        if (auto c = weak.lock()) c->addProductWithVariable(p, v);
                    };
                self->search_->clearAndUnfocus();
                detach(chooseInvoiceProduct(self.data(), product, mobile, add, withVariable), kPurchaseInvoiceSectionsSource);
            });
    if (!mobile) {
        layout->addWidget(new HeadTable({{t.productNameOrSKU, t.quantity, t.purchasePrice,
                                          t.minSalePrice},
                                         true,
                                         50,
                                         false,
                                         true}));
    }
    list_ = new QVBoxLayout;
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(mobile ? 12 : 6);
    layout->addLayout(list_);
    connect(cubit_.get(), &Cubit::changed, this, &PurchaseInvoiceProductsEdit::refresh);
    refresh();
}

void PurchaseInvoiceProductsEdit::refresh() {
    dropLater(content_);
    lines_.clear();
    empty_ = nullptr;
    auto* content = new QWidget;
    auto* layout = column(content, mobile_ ? 12 : 6);
    const auto& items = cubit_->draftItems();
    if (items.isEmpty() && mobile_) {
        auto* empty = new QWidget;
        auto* e = column(empty, 6);
        e->addWidget(new SvgLabel(kBox, {40, 40}, AppColors::subText), 0, Qt::AlignHCenter);
        auto* title = styledLabel(t.noProductsAddedYet, TextStyles::medium16MainText());
        title->setAlignment(Qt::AlignCenter);
        e->addWidget(title);
        auto* hint = styledLabel(t.searchForProductToAdd, TextStyles::regular14SubText());
        hint->setAlignment(Qt::AlignCenter);
        e->addWidget(hint);
        empty->setObjectName(QStringLiteral("purchaseNoLines"));
        empty_ = empty;
        layout->addWidget(empty);
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        QWidget* line = mobile_ ? mobileCard(i) : desktopRow(i);
        lines_ << line;
        layout->addWidget(line);
    }
    list_->addWidget(content);
    content_ = content;
}

QWidget* PurchaseInvoiceProductsEdit::desktopRow(qsizetype index) {
    const PurchaseItemDto& line = cubit_->draftItems().at(index);
    std::weak_ptr<PurchaseInvoicesCubit> weak = cubit_;
    RowTableParams p;
    p.leading = qint64(index + 1);
    RowTableItem name{line.name()};
    RowTableItem quantity{purchaseCellText(line.quantity, t.quantity)};
    quantity.onNumberChanged = [weak, index](Num n) {
        if (auto c = weak.lock()) c->updateProductQuantity(index, n);
    };
    RowTableItem purchase{purchaseCellText(line.purchasePrice, t.purchasePrice)};
    purchase.onNumberChanged = [weak, index](Num n) {
        if (auto c = weak.lock()) c->updateProductPurchasePrice(index, n);
    };
    RowTableItem minSale{purchaseCellText(line.minSalePrice, t.minSalePrice)};
    minSale.onNumberChanged = [weak, index](Num n) {
        if (auto c = weak.lock()) c->updateProductMinSalePrice(index, n);
    };
    p.cells = {name, quantity, purchase, minSale};
    p.showDelete = true;
    p.onDelete = [weak, index] {
        if (auto c = weak.lock()) c->removeProduct(index);
    };
    auto* row = new RowTable(p);
    setWidgetKey(row, QStringLiteral("purchaseLineRow"));
    return row;
}

QWidget* PurchaseInvoiceProductsEdit::mobileCard(qsizetype index) {
    const PurchaseItemDto& line = cubit_->draftItems().at(index);
    std::weak_ptr<PurchaseInvoicesCubit> weak = cubit_;
    auto* content = new QWidget;
    auto* layout = column(content, 8);
    auto* head = new QWidget;
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(iconAndText(kBox, line.name(), TextStyles::medium14MainText()), 1);
    auto* edit = new CustomIcon({.onTap =
                                     [weak, index] {
                                         auto c = weak.lock();
                                         if (!c || index >= c->draftItems().size()) return;
                                         showBottomSheet(new PurchaseLineEditSheet(c, index));
                                     },
                                 .iconPath = QStringLiteral("assets/svg/edit_icon.svg"),
                                 .size = 22});
    setWidgetKey(edit, QStringLiteral("purchaseLineEdit"));
    auto* remove = new CustomIcon({.onTap =
                                       [weak, index] {
                                           if (auto c = weak.lock()) c->removeProduct(index);
                                       },
                                   .iconPath = QStringLiteral("assets/svg/delete_icon.svg"),
                                   .iconColor = AppColors::danger,
                                   .size = 22});
    setWidgetKey(remove, QStringLiteral("purchaseLineDelete"));
    h->addWidget(edit);
    h->addWidget(remove);
    layout->addWidget(head);
    const QList<std::pair<QString, QString>> values{
        {t.newQuantity, line.quantity.toString()},
        {t.newPurchasePrice, line.purchasePrice.toString()},
        {t.newMinSalePrice, line.minSalePrice.toString()}};
    for (const auto& [label, value] : values) {
        OverviewItemParams item;
        item.label = label;
        item.value = value;
        item.iconPath = kCoin;
        item.iconColor = AppColors::primary;
        layout->addWidget(new OverviewItem(item));
    }
    CustomContainerParams card;
    card.child = content;
    card.borderColor = AppColors::borders;
    auto* container = new CustomContainer(card);
    setWidgetKey(container, QStringLiteral("purchaseLineCard"));
    return container;
}

PurchaseLineEditSheet::PurchaseLineEditSheet(std::shared_ptr<PurchaseInvoicesCubit> cubit,
                                             qsizetype index, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), index_(index) {
    setObjectName(QStringLiteral("purchaseLineEditSheet"));
    const PurchaseItemDto line = cubit_->draftItems().at(index);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 16);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->addWidget(sectionTitle(t.addProductForInvoice, true), 1);
    QPointer<PurchaseLineEditSheet> self(this);
    auto* save = new PrimaryButton({.text = t.main.save, .width = 96, .height = 40, .onTap = [self] {
                                        if (self) self->save();
                                    }});
    setWidgetKey(save, QStringLiteral("purchaseLineSheetSave"));
    head->addWidget(save);
    layout->addLayout(head);
    auto* name = styledLabel(line.name(), TextStyles::medium14MainText());
    name->setWordWrap(true);
    alignToStart(name);
    layout->addWidget(name);
    auto field = [&](const QString& label, const Num& current) {
        CustomTextFormFieldParams p;
        p.label = label;
        p.hint = current.toString();
        p.keyboardType = Qt::ImhDigitsOnly;
        p.inputFormatters = {digitsOnly()};
        auto* f = new CustomTextFormField(p);
        layout->addWidget(f);
        return f;
    };
    quantity_ = field(t.newQuantity, line.quantity);
    purchase_ = field(t.newPurchasePrice, line.purchasePrice);
    minSale_ = field(t.newMinSalePrice, line.minSalePrice);
}

void PurchaseLineEditSheet::save() {
    if (index_ < cubit_->draftItems().size()) {
        const PurchaseItemDto line = cubit_->draftItems().at(index_);
        // All three run, even unchanged: the quantity and price updates put the
        // paid amount back to the total.
        cubit_->updateProductQuantity(index_, wholeNumber(quantity_->text()).value_or(line.quantity));
        cubit_->updateProductPurchasePrice(
            index_, wholeNumber(purchase_->text()).value_or(line.purchasePrice));
        cubit_->updateProductMinSalePrice(
            index_, wholeNumber(minSale_->text()).value_or(line.minSalePrice));
    }
    ContextExtentions::pop(this);
}

// ---- payment details -------------------------------------------------------

PurchasePaymentDetailsEdit::PurchasePaymentDetailsEdit(std::shared_ptr<PurchaseInvoicesCubit> cubit,
                                                       bool mobile, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), mobile_(mobile) {
    setObjectName(QStringLiteral("purchasePaymentDetails"));
    auto* layout = column(this, 12);
    layout->addWidget(sectionTitle(t.paymentDetails, mobile));
    QPointer<PurchasePaymentDetailsEdit> self(this);
    CustomTextFormFieldParams paid;
    paid.label = t.paidAmount;
    paid.readOnly = true;
    paid.onTap = [self] {
        if (!self) return;
        KeyboardNumber::show(self, [self](Num n) {
            if (self) self->submitPaid(n);
        });
    };
    paid_ = new CustomTextFormField(paid);
    setWidgetKey(paid_, QStringLiteral("purchasePaid"));
    CustomTextFormFieldParams due;
    due.label = t.supplierAmountDue;
    due.readOnly = true;
    due_ = new CustomTextFormField(due);
    setWidgetKey(due_, QStringLiteral("purchaseDue"));
    std::weak_ptr<PurchaseInvoicesCubit> weak = cubit_;
    // Both report today once they first show, so a draft that shows this
    // section has both dates; a pick goes to the draft at once.
    dueDate_ = new CustomDatePickerField({.label = t.paymentDueDate,
                                          .onDateSelected = [weak](const QDateTime& d) {
                                              if (auto c = weak.lock()) c->setPaymentDueDate(d);
                                          }});
    setWidgetKey(dueDate_, QStringLiteral("purchaseDueDate"));
    delivery_ = new CustomDatePickerField({.label = t.productDeliveryDate,
                                           .onDateSelected = [weak](const QDateTime& d) {
                                               if (auto c = weak.lock()) c->setProductDeliveryDate(d);
                                           }});
    setWidgetKey(delivery_, QStringLiteral("purchaseDeliveryDate"));
    if (mobile) {
        for (QWidget* w : QList<QWidget*>{paid_, due_, dueDate_, delivery_}) layout->addWidget(w);
    } else {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(24);
        grid->setVerticalSpacing(12);
        grid->addWidget(paid_, 0, 0);
        grid->addWidget(due_, 0, 1);
        grid->addWidget(dueDate_, 1, 0);
        grid->addWidget(delivery_, 1, 1);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
    }
    connect(cubit_.get(), &Cubit::changed, this, &PurchasePaymentDetailsEdit::refresh);
    refresh();
}

void PurchasePaymentDetailsEdit::submitPaid(Num value) {
    // The phone caps the amount itself, so it never shows the warning.
    if (mobile_ && value > cubit_->totalAmount()) value = cubit_->totalAmount();
    cubit_->updatePaidAmount(value);
}

void PurchasePaymentDetailsEdit::refresh() {
    paid_->lineEdit()->setText(cubit_->paidAmount().toString());
    due_->lineEdit()->setText(cubit_->supplierAmountDue().toString());
}

PurchasePaymentDetailsDesktop::PurchasePaymentDetailsDesktop(
    std::shared_ptr<PurchaseInvoicesCubit> cubit, QWidget* parent)
    : QWidget(parent) {
    auto* layout = column(this, 0);
    editor_ = new PurchasePaymentDetailsEdit(std::move(cubit), false);
    layout->addWidget(editor_);
}

PurchasePaymentDetailsDesktop::PurchasePaymentDetailsDesktop(const PaymentDetailsModel& details,
                                                             QWidget* parent)
    : QWidget(parent) {
    auto* layout = column(this, 0);
    layout->addWidget(new PurchasePaymentDetailsViewer(details, false));
}

// ---- display ---------------------------------------------------------------

MainInformationViewer::MainInformationViewer(const PurchaseInvoiceModel& invoice, bool mobile,
                                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("purchaseMainInformationViewer"));
    auto* layout = column(this, 12);
    layout->addWidget(sectionTitle(t.mainInformation, mobile));
    const TextStyle style = mobile ? TextStyles::medium14MainText() : TextStyles::medium16MainText();
    layout->addWidget(labelled(t.supplierName,
                               valueLabel(invoice.supplier.name, style, QStringLiteral("viewSupplier")),
                               mobile));
    layout->addWidget(labelled(t.branch,
                               valueLabel(invoice.branch.name, style, QStringLiteral("viewBranch")),
                               mobile));
    if (!mobile) {
        layout->addWidget(labelled(
            t.invoiceCreationDate,
            valueLabel(formatDate(invoice.creationDate), style, QStringLiteral("viewCreationDate")),
            mobile));
    }
    layout->addWidget(labelled(t.supplierInvoiceNumber,
                               valueLabel(invoice.supplierInvoiceNumber, style,
                                          QStringLiteral("viewSupplierNumber")),
                               mobile));
    // Keeps its own object name, which its style sheet selects.
    QLabel* pill = uploadStatusPill(invoice.remoteId > 0, QStringLiteral("8px 16px"));
    layout->addWidget(labelled(t.status, pill, mobile));
    if (!invoice.attachments.isEmpty()) {
        if (!mobile) layout->addWidget(sectionTitle(t.attachments, mobile));
        for (const QString& path : invoice.attachments) {
            auto* tile = new QWidget;
            auto* row = new QHBoxLayout(tile);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(new SvgLabel(QStringLiteral("assets/svg/bill_icon.svg"), {20, 20},
                                        AppColors::primary));
            auto* name = styledLabel(path.section(QLatin1Char('/'), -1), style);
            alignToStart(name);
            row->addWidget(name, 1);
            // Only files of another system can be here; the link names them.
            row->addWidget(new TextWithUnderline(
                {.text = t.imageUploader.seeInvoice, .style = TextStyles::medium14Link()}));
            layout->addWidget(tile);
        }
    }
}

QString PurchaseInvoiceProductsView::titleText(qsizetype count, bool mobile) {
    const QString unit = !mobile ? t.items : (count <= 1 ? t.product : t.products);
    return t.invoiceProducts + QStringLiteral(" ( ") + QString::number(count) + QLatin1Char(' ') +
           unit + QStringLiteral(" )");
}

PurchaseInvoiceProductsView::PurchaseInvoiceProductsView(const QList<PurchaseItemDto>& items,
                                                         bool mobile, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("purchaseProductsViewer"));
    auto* layout = column(this, 12);
    if (mobile) {
        auto* head = iconAndText(kBox, titleText(items.size(), true),
                                 TextStyles::semiBold16PrimaryDark(), &title_);
        layout->addWidget(head);
    } else {
        title_ = sectionTitle(titleText(items.size(), false), false);
        layout->addWidget(title_);
    }
    title_->setObjectName(QStringLiteral("purchaseProductsTitle"));
    if (mobile) {
        for (const PurchaseItemDto& line : items) layout->addWidget(lineCard(line, true));
        return;
    }
    auto* cards = new QWidget;
    auto* flow = new FlowLayout(cards, 12);
    for (const PurchaseItemDto& line : items) flow->addWidget(lineCard(line, false));
    layout->addWidget(cards);
}

PurchasePaymentDetailsViewer::PurchasePaymentDetailsViewer(const PaymentDetailsModel& details,
                                                           bool mobile, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("purchasePaymentViewer"));
    auto* layout = column(this, 12);
    layout->addWidget(sectionTitle(t.paymentDetails, mobile));
    const TextStyle dark = mobile ? TextStyles::medium14PrimaryDark() : TextStyles::medium16PrimaryDark();
    const TextStyle red = mobile ? TextStyles::medium14Danger() : TextStyles::medium16Danger();
    const TextStyle green = mobile ? TextStyles::medium14Success() : TextStyles::medium16Success();
    layout->addWidget(labelled(t.paidAmount, money(details.paidAmount, dark, QStringLiteral("viewPaid")),
                               mobile));
    layout->addWidget(labelled(t.supplierAmountDue,
                               money(details.supplierAmountDue, red, QStringLiteral("viewDue")),
                               mobile));
    layout->addWidget(labelled(t.paymentDueDate,
                               valueLabel(dateOrDash(details.paymentDueDate), red,
                                          QStringLiteral("viewDueDate")),
                               mobile));
    layout->addWidget(labelled(t.productDeliveryDate,
                               valueLabel(dateOrDash(details.productDeliveryDate), green,
                                          QStringLiteral("viewDeliveryDate")),
                               mobile));
}
