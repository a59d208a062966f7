/*
 * Builds the sections of the purchase invoice form and of the stored invoice's display, each in a
 * desktop and a phone layout. The editing sections share one PurchaseInvoicesCubit: fields write
 * each change into it, and the sections read it back in refresh when it reports a change.
 * Callbacks given to the fields and to the lines model hold the cubit weakly and do nothing once
 * it is gone. Draft lines are not copied into the lines model, which reads them from the cubit on
 * demand. The display sections are filled once from the data they are given and write nothing
 * back.
 */
#include "app/presentation/purchase_invoices/widgets/purchase_invoice_sections.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <limits>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/bottom_sheets/bottom_sheet.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/cards.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/date_fields/custom_date_picker_field.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/invoices_common/controller/line_notices.h"
#include "app/presentation/invoices_common/widgets/invoice_screen_parts.h"
#include "app/presentation/purchase_invoices/controller/purchase_invoices_cubit.h"
#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"
#include "app/navigation/ui/navigation.h"
#include "helper/async.h"
#include "helper/clock.h"
#include "helper/dates.h"
#include "helper/logging.h"
#include "helper/text_forms.h"

namespace {

// Names this code as the source both in the log and for the tasks it detaches.
const QString kPurchaseInvoiceSectionsSource = QStringLiteral("PurchaseInvoiceSections");
const QString kBox = QStringLiteral("assets/svg/directbox-send_icon.svg");
const QString kCoin = QStringLiteral("assets/svg/money_logo.svg");

// The one place for the sections' title style: the shared header section gets it whole, and
// sectionTitle takes the style and object name from it, so a change here reaches both.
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

// Margins are zero because the sections sit inside a page or another section; a margin here would
// add up when one is nested, as in PurchasePaymentDetailsDesktop.
QVBoxLayout* column(QWidget* owner, int spacing = 12) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A label at one end, its value at the other.
QWidget* labelled(const QString& label, QWidget* value, bool mobile) {
    return captionValueRow(label, value,
                           mobile ? TextStyles::medium14SubText() : TextStyles::medium16SubText());
}

// AlignTrailing means the end of the reading direction, so the value stands at the right in a
// left-to-right language and at the left in a right-to-left one.
QLabel* valueLabel(const QString& text, const TextStyle& style, const QString& name) {
    QLabel* label = fittedText(text, style, Qt::AlignTrailing);
    label->setObjectName(name);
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
    // The conversion fails on empty text, on "12.5" and on a number too large for 64 bits. All of
    // these give nullopt, so the caller can fall back on the value it has.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return Num(value);
}

// Besides the kept text, the filter returns where the cursor belongs, which is the count of kept
// characters that stood before it. "1a2b" with the cursor at 3 becomes "12" with the cursor at 2.
InputFilter digitsOnly() {
    return [](const QString& text, int cursor) {
        QString out;
        int kept = 0;
        for (int i = 0; i < text.size(); ++i) {
            // isDigit also accepts the digits of other scripts, such as Arabic-Indic ones; the
            // limit of 128 leaves just 0 to 9.
            if (text[i].isDigit() && text[i].unicode() < 128) {
                out += text[i];
                if (i < cursor) ++kept;
            }
        }
        return std::pair<QString, int>(out, kept);
    };
}

// The row owns the label. A caller that has to name or reach it later passes shownText and gets
// the pointer, as PurchaseInvoiceProductsView does for its title.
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

// The desktop picker stops at today and logs the pick.
DocumentHeaderParams::Date purchaseCreationDate(const std::shared_ptr<PurchaseInvoicesCubit>& cubit,
                                                bool mobile) {
    // The date field keeps these functions, so a strong pointer in them would hold the cubit alive
    // for as long as the field exists.
    std::weak_ptr<PurchaseInvoicesCubit> weak = cubit;
    DocumentHeaderParams::Date date;
    date.label = t.invoiceCreationDate;
    date.key = QStringLiteral("purchaseCreationDate");
    date.followsValue = true;
    // Without a cubit the value is an invalid QDateTime, not today's date.
    date.value = [weak] {
        auto c = weak.lock();
        return c ? c->creationDate() : QDateTime();
    };
    // Given as a function and not as a fixed value, so the clock is read when the limit is asked
    // for and not when the form is built.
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

// Gathers all that the shared header section needs. What can change later is passed as functions
// over the weak cubit, while starting values such as the number, supplier and notes are read right
// here, so the cubit must not be null.
DocumentHeaderParams purchaseHeader(const std::shared_ptr<PurchaseInvoicesCubit>& cubit,
                                    bool mobile) {
    std::weak_ptr<PurchaseInvoicesCubit> weak = cubit;
    DocumentHeaderParams p;
    p.title = mobile ? t.mainInformation : t.invoiceDetails;
    p.look = purchaseLook(mobile, QStringLiteral("purchaseMainInformation"));
    p.mobile = mobile;
    // A plain pointer, which doesn't keep the cubit alive; PurchaseMainInformationEdit holds a
    // shared pointer to it in cubit_ for that.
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
    // No branch chosen and no cubit left look the same to the header: both give nullopt.
    p.selectedBranch = [weak]() -> std::optional<qint64> {
        auto c = weak.lock();
        if (!c || !c->selectedBranch) return std::nullopt;
        return c->selectedBranch->id;
    };
    // With the cubit gone, the header is told that the choice changed nothing.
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
            // The strong pointer lives in the coroutine's frame, so the cubit stays alive until
            // the search returns even if the screen closes meanwhile. It is taken before the wait,
            // and the captured weak pointer isn't used after it.
            auto c = weak.lock();
            if (!c) co_return std::vector<SupplierModel>{};
            const QList<SupplierModel> found = co_await c->searchSuppliers(std::move(text));
            // The picker works with std::vector and the cubit with QList, so the result is copied
            // across.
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
        // The field has either a text area or a single-line editor, and the text goes into
        // whichever is there.
        if (notesField->textEdit())
            notesField->textEdit()->setPlainText(cubit->invoiceNotes);
        else
            notesField->lineEdit()->setText(cubit->invoiceNotes);
    }
    // The notes have to stay first in this list: the extra0 slot below and notesField() both find
    // them by position 0.
    p.extras = {notesField};
    // Each inner list is one row on the desktop, so supplier and branch share a row, as do number
    // and date, and the notes take one alone. The phone stacks the same five slots in the order
    // given after it; a new slot needs a place in both.
    p.desktopRows = {{HeaderSlot::party, HeaderSlot::branch},
                     {HeaderSlot::number, HeaderSlot::date0},
                     {HeaderSlot::extra0}};
    p.mobileOrder = {HeaderSlot::party, HeaderSlot::branch, HeaderSlot::number, HeaderSlot::date0,
                     HeaderSlot::extra0};
    return p;
}

}  // namespace

// ---- main information ------------------------------------------------------

PurchaseMainInformationEdit::PurchaseMainInformationEdit(
    std::shared_ptr<PurchaseInvoicesCubit> cubit, bool mobile, QWidget* parent)
    : DocumentHeaderSection(purchaseHeader(cubit, mobile), parent), cubit_(std::move(cubit)) {}

// The cast is not checked at run time. It holds because purchaseHeader makes the picker for
// SupplierModel, so a change of type there has to be made here too.
CustomMultiSelectDropList<SupplierModel>* PurchaseMainInformationEdit::supplierField() const {
    return static_cast<CustomMultiSelectDropList<SupplierModel>*>(partyField());
}

// Also an unchecked cast: it relies on purchaseHeader putting the notes field, a
// CustomTextFormField, first among the extras.
CustomTextFormField* PurchaseMainInformationEdit::notesField() const {
    return static_cast<CustomTextFormField*>(extraField(0));
}

// ---- lines -----------------------------------------------------------------

LinesModel* makePurchaseLinesModel(std::shared_ptr<PurchaseInvoicesCubit> cubit, QObject* parent) {
    // The model keeps no lines of its own; its columns read the draft each time a view asks. A
    // change in the draft therefore shows up once the views are told of it by a notice or a reset.
    std::weak_ptr<PurchaseInvoicesCubit> weak = cubit;
    // Hands out a copy, so no reference into the draft is left behind when the list changes. A row
    // out of range or a missing cubit gives nullopt, which the columns below turn into an empty
    // variant.
    auto line = [weak](int row) -> std::optional<PurchaseItemDto> {
        auto c = weak.lock();
        if (!c || row < 0 || row >= c->draftItems().size()) return std::nullopt;
        return c->draftItems().at(row);
    };
    using Field = Num PurchaseItemDto::*;
    using Update = void (PurchaseInvoicesCubit::*)(qsizetype, Num);
    // Quantities and prices alike show the value they hold (0.125 stays
    // 0.125): only amounts are written to the cent.
    auto number = [weak, line](std::function<QString()> label, Field field, Update update) {
        LineColumn column;
        column.header = label;
        column.alignment = Qt::AlignCenter;
        column.display = [line, field](int row) -> QVariant {
            const auto l = line(row);
            return l ? QVariant(figureText((*l).*field, Figure::plain)) : QVariant();
        };
        // Editing starts from the number itself and not from the formatted text of the display.
        column.edit = [line, field](int row) -> QVariant {
            const auto l = line(row);
            return l ? fieldLineNumber((*l).*field) : QVariant();
        };
        // Lets PurchaseLineCardDelegate ask for the plain figure by its own role. Other roles get
        // an empty variant from here.
        column.extra = [line, field](int row, int role) -> QVariant {
            const auto l = line(row);
            return l && role == kPurchaseLinePlainRole ? QVariant(figureText((*l).*field, Figure::plain)) : QVariant();
        };
        // The return value says whether the value was handed to the cubit; with the cubit gone it
        // is false.
        column.commit = [weak, update](int row, const QVariant& value) {
            auto c = weak.lock();
            if (!c) return false;
            ((*c).*update)(row, documentLineNumber(value));
            return true;
        };
        return column;
    };
    // Other code counts on this order: the card delegate reads the name at 1 and the numbers at 2
    // to 4, and the desktop table lists its cell kinds in the same sequence. The first and last
    // columns have no display function, since the row number and the delete icon are not values of
    // the line.
    QList<LineColumn> columns{
        {.header = [] { return QStringLiteral("#"); }, .alignment = Qt::AlignCenter, .width = 66},
        {.header = [] { return t.productNameOrSKU; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto l = line(row);
             return l ? QVariant(l->name()) : QVariant();
         }},
        number([] { return t.quantity; }, &PurchaseItemDto::quantity, &PurchaseInvoicesCubit::updateProductQuantity),
        number([] { return t.purchasePrice; }, &PurchaseItemDto::purchasePrice,
               &PurchaseInvoicesCubit::updateProductPurchasePrice),
        number([] { return t.minSalePrice; }, &PurchaseItemDto::minSalePrice,
               &PurchaseInvoicesCubit::updateProductMinSalePrice),
        {.header = [] { return QString(); }, .width = 66},
    };
    return new LinesModel(
        std::move(columns),
        [weak] {
            auto c = weak.lock();
            // With the cubit gone the model simply has no rows.
            return c ? int(c->draftItems().size()) : 0;
        },
        parent);
}

namespace {

constexpr int kPurchaseCardPadding = 16;
// Room for a name and its SKU beneath it.
constexpr int kPurchaseCardHeadHeight = 40;
constexpr int kPurchaseCardRowHeight = 20;
constexpr int kPurchaseCardSpacing = 8;
constexpr int kPurchaseCardGap = 12;
constexpr int kPurchaseCardIcon = 22;
// Comes to 2 * 16 + 40 + 3 * (8 + 20) = 156. The three stand for the quantity and the two prices,
// so a further figure on the card needs a higher count here and in the paint loop.
constexpr int kPurchaseCardHeight = 2 * kPurchaseCardPadding + kPurchaseCardHeadHeight +
                                    3 * (kPurchaseCardSpacing + kPurchaseCardRowHeight);

// A rectangle laid out left to right, mirrored inside `card` on RTL.
QRect purchaseCardMirrored(const QRect& ltr, const QRect& card, bool rtl) {
    if (!rtl) return ltr;
    // QRect::right() is the last pixel inside, so the sum needs no correction. In a card from 0 to
    // 299, an icon from 262 to 283 moves to 0 + 299 - 283 = 16, as far from the left edge as it
    // was from the right.
    return QRect(card.left() + card.right() - ltr.right(), ltr.top(), ltr.width(), ltr.height());
}

// Painting and partRect both use this, so the icons are hit where they are drawn. The row includes
// the gap under the card, which is why the card's rectangle is cut to its own height first.
QRect purchaseCardPart(const QRect& row, PurchaseCardPart part, bool rtl) {
    const QRect card(row.left(), row.top(), row.width(), kPurchaseCardHeight);
    const int top = card.top() + kPurchaseCardPadding + (kPurchaseCardHeadHeight - kPurchaseCardIcon) / 2;
    // In a card 300 wide from 0, the delete icon starts at 299 - 16 - 22 + 1 = 262, and the edit
    // icon at 262 - 8 - 22 = 232. The 1 is there because right() already lies inside the card.
    const int removeLeft = card.right() - kPurchaseCardPadding - kPurchaseCardIcon + 1;
    const int left = part == PurchaseCardPart::remove ? removeLeft : removeLeft - kPurchaseCardSpacing - kPurchaseCardIcon;
    return purchaseCardMirrored(QRect(left, top, kPurchaseCardIcon, kPurchaseCardIcon), card, rtl);
}

// Paints one draft line as the phone's card: the box icon and name with the
// edit and delete icons, then the new quantity and prices, each after the
// coin icon.
class PurchaseLineCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The gap belongs to the row, 156 + 12 = 168 in all, but paint draws the card in the first
        // 156 and leaves the rest blank.
        return QSize(std::max(1, option.rect.width()), kPurchaseCardHeight + kPurchaseCardGap);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QAbstractItemModel* model = index.model();
        // An invalid index has no model, and the name and figures below are read through it.
        if (!model) return;
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), kPurchaseCardHeight);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(AppColors::borders, 1));
        p->setBrush(AppColors::white);
        // Moved in by half a pixel so that the antialiased border of width 1 falls on whole pixels
        // and isn't cut at the edge of the row.
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QRect edit = purchaseCardPart(option.rect, PurchaseCardPart::edit, rtl);
        const QRect remove = purchaseCardPart(option.rect, PurchaseCardPart::remove, rtl);
        p->drawPixmap(edit, tintedSvg(QStringLiteral("assets/svg/edit_icon.svg"), edit.size()));
        p->drawPixmap(remove, tintedSvg(QStringLiteral("assets/svg/delete_icon.svg"), remove.size(), AppColors::danger));

        const int left = card.left() + kPurchaseCardPadding;
        const int top = card.top() + kPurchaseCardPadding;
        // The side is already picked by rtl here. AlignAbsolute keeps Qt from mirroring it once
        // more in a right-to-left layout, which would put the text back on the wrong side.
        const Qt::Alignment start = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
        const Qt::Alignment end = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight);
        const QRect box = purchaseCardMirrored(QRect(left, top + (kPurchaseCardHeadHeight - 20) / 2, 20, 20), card, rtl);
        p->drawPixmap(box, tintedSvg(kBox, box.size(), AppColors::primary));
        const int nameLeft = left + 20 + kPurchaseCardSpacing;
        // Leaves room for both icons and a space before each. In a card 300 wide the name ends at
        // 299 - 16 - 2 * 30 = 223, which is 8 pixels short of the edit icon at 232.
        const int nameRight = card.right() - kPurchaseCardPadding - 2 * (kPurchaseCardIcon + kPurchaseCardSpacing);
        // The positions are worked out left to right and mirrored as a last step, so the
        // arithmetic exists just once. The width is kept at 1 or more for a very narrow card.
        const QRect name = purchaseCardMirrored(
            QRect(nameLeft, top, std::max(1, nameRight - nameLeft + 1), kPurchaseCardHeadHeight), card, rtl);
        const TextStyle nameStyle = TextStyles::medium14MainText();
        p->setFont(nameStyle.font);
        p->setPen(nameStyle.color);
        p->drawText(name, start,
                    fieldLineElided(model->index(index.row(), 1).data().toString(), QFontMetrics(nameStyle.font),
                                       name.width()));

        // Label i goes with model column 2 + i, so this order has to match quantity, purchase
        // price and minimum sale price in makePurchaseLinesModel.
        const QStringList labels{t.newQuantity, t.newPurchasePrice, t.newMinSalePrice};
        const TextStyle labelStyle = TextStyles::regular12Primary();
        const TextStyle valueStyle = TextStyles::medium14Primary();
        const QSize coinSize = svgSizeForHeight(kCoin, 20);
        // Rendered once before the loop, since all three rows show the same coin.
        const QPixmap coin = tintedSvg(kCoin, coinSize, AppColors::primary);
        int y = top + kPurchaseCardHeadHeight + kPurchaseCardSpacing;
        const int inner = card.width() - 2 * kPurchaseCardPadding;
        for (int i = 0; i < 3; ++i) {
            const QRect row(left, y, inner, kPurchaseCardRowHeight);
            p->drawPixmap(purchaseCardMirrored(QRect(left, y, coinSize.width(), coinSize.height()), card, rtl), coin);
            // Read by the plain role, which the column's extra function answers, and not by the
            // display role.
            const QString value = model->index(index.row(), 2 + i).data(kPurchaseLinePlainRole).toString();
            p->setFont(valueStyle.font);
            p->setPen(valueStyle.color);
            // The row isn't mirrored because it has the same padding on both sides, so its mirror
            // image is itself; the alignment alone picks the side.
            p->drawText(row, end, value);
            // The figure is shown whole and the label gets what is left, less a space of 8. With
            // the row from 16 to 283, a coin 20 wide and a value 50 wide, the label starts at 40
            // and has 283 - 50 - 8 - 40 + 1 = 186 pixels; a longer one is elided.
            const int valueWidth = QFontMetrics(valueStyle.font).horizontalAdvance(value);
            const int labelLeft = left + coinSize.width() + 4;
            const QRect labelLtr(labelLeft, y, std::max(1, row.right() - valueWidth - 8 - labelLeft + 1), kPurchaseCardRowHeight);
            p->setFont(labelStyle.font);
            p->setPen(labelStyle.color);
            const QRect label = purchaseCardMirrored(labelLtr, card, rtl);
            p->drawText(label, start, QFontMetrics(labelStyle.font).elidedText(labels[i], Qt::ElideRight, label.width()));
            y += kPurchaseCardRowHeight + kPurchaseCardSpacing;
        }
        p->restore();
    }
};

}  // namespace

PurchaseLinesCards::PurchaseLinesCards(LinesModel* model, QWidget* parent)
    : LineActionsCards(model, new PurchaseLineCardDelegate, parent) {
    setObjectName(QStringLiteral("purchaseLineCards"));
}

// In viewport coordinates, taken from the same function that places the icons in paint, and with
// the view's own direction. A row that no longer exists gives an empty rectangle, which no click
// can hit.
QRect PurchaseLinesCards::partRect(int row, PurchaseCardPart part) const {
    const QModelIndex index = model()->index(row, 0);
    if (!index.isValid()) return {};
    return purchaseCardPart(visualRect(index), part, layoutDirection() == Qt::RightToLeft);
}

// Translates the shared list's parts into this card's own. Whatever isn't the edit part counts as
// remove, so a new part would need its own case here.
QRect PurchaseLinesCards::actionRect(int row, DocumentLinePart part) const {
    return partRect(row, part == DocumentLinePart::edit ? PurchaseCardPart::edit : PurchaseCardPart::remove);
}

// Puts the product search above the draft lines. A chosen product goes through
// chooseInvoiceProduct to one of two add callbacks and from there into the cubit; the lines are
// then shown from model_, as cards on the phone and as a table on the desktop.
PurchaseInvoiceProductsEdit::PurchaseInvoiceProductsEdit(
    std::shared_ptr<PurchaseInvoicesCubit> cubit, bool mobile, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), mobile_(mobile) {
    setObjectName(QStringLiteral("purchaseProducts"));
    auto* layout = column(this, 12);
    layout->addWidget(sectionTitle(t.invoiceProducts, mobile));
    std::weak_ptr<PurchaseInvoicesCubit> weak = cubit_;
    InvoiceProductSearchField::Search search = [weak](QString text) -> QCoro::Task<QList<ProductModel>> {
        // Held in the coroutine's frame so that the cubit outlives the wait for the search.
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
                // Both callbacks carry just the weak cubit and not the form, so a choice that is
                // made after the cubit is gone adds nothing.
                std::function<void(const ProductModel&)> add = [weak](const ProductModel& p) {
                    if (auto c = weak.lock()) c->addProduct(p);
                };
                std::function<void(const ProductModel&, const ProductVariableModel&)> withVariable =
                    [weak](const ProductModel& p, const ProductVariableModel& v) {
                        if (auto c = weak.lock()) c->addProductWithVariable(p, v);
                    };
                // Done before the choice starts, so the field is empty for the next search whether
                // or not a product is added in the end.
                self->search_->clearAndUnfocus();
                // A slot can't wait for a coroutine, so the task is left to run by itself under
                // this code's source name.
                detach(chooseInvoiceProduct(self.data(), product, mobile, add, withVariable), kPurchaseInvoiceSectionsSource);
            });

    model_ = makePurchaseLinesModel(cubit_, this);
    followLineNotices(model_, cubit_->lineNotices());
    // Shared by cards and table. The row comes from a view that may lag behind the draft, so it is
    // checked against the draft as it is now.
    auto remove = [weak](int row) {
        auto c = weak.lock();
        if (c && row >= 0 && row < c->draftItems().size()) c->removeProduct(row);
    };
    if (mobile) {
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
        cards_ = new PurchaseLinesCards(model_);
        // The form scrolls as a whole, so the list shows every card.
        cards_->fitRows(std::numeric_limits<int>::max() / 1024);
        connect(cards_, &PurchaseLinesCards::removeRequested, this, remove);
        connect(cards_, &PurchaseLinesCards::editRequested, this, [weak](int row) {
            auto c = weak.lock();
            // The sheet reads its line in its constructor without a check of its own, so the row
            // has to be valid before it is made. It is given the strong pointer, which keeps the
            // cubit alive while the sheet is open.
            if (!c || row < 0 || row >= c->draftItems().size()) return;
            showBottomSheet(new PurchaseLineEditSheet(c, row));
        });
        layout->addWidget(cards_);
    } else {
        // One kind per model column: row number, name, three numbers entered by keypad, and the
        // delete icon.
        table_ = new FieldLinesTable(model_, {FieldLineCell::index, FieldLineCell::text,
                                                 FieldLineCell::keypad, FieldLineCell::keypad,
                                                 FieldLineCell::keypad, FieldLineCell::remove});
        table_->setObjectName(QStringLiteral("purchaseLinesTable"));
        connect(table_, &FieldLinesTable::removeRequested, this, remove);
        layout->addWidget(table_);
    }
    connect(cubit_.get(), &Cubit::changed, this, &PurchaseInvoiceProductsEdit::refresh);
    // The signal reports later changes only, so the first state is set by hand.
    refresh();
}

// Gives the widget just when it applies, on the phone with no lines in the draft, and null
// otherwise; the desktop layout doesn't create one.
QWidget* PurchaseInvoiceProductsEdit::emptyText() const {
    return empty_ && cubit_->draftItems().isEmpty() ? empty_ : nullptr;
}

void PurchaseInvoiceProductsEdit::refresh() {
    // A list changed without a notice still shows right.
    if (model_->rowCount() != cubit_->draftItems().size()) model_->reset();
    // The empty text and the cards exist on the phone only, so the desktop must leave before they
    // are used.
    if (!mobile_) return;
    const bool none = cubit_->draftItems().isEmpty();
    // Exactly one of the two is visible: the hint while there are no lines, the cards from the
    // first line on.
    empty_->setVisible(none);
    cards_->setVisible(!none);
}

// The index must be inside the draft, because the line is read with at() straight away. The sheet
// then keeps the position, not the line, and save() looks it up again.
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
    // The present value is shown as the hint and not as text, so a field left empty means "keep
    // it", which save() relies on. The filter lets through whole numbers only, so a price of 0.125
    // stays as it is unless a whole number is typed over it.
    auto field = [&](const QString& label, const Num& current) {
        CustomTextFormFieldParams p;
        p.label = label;
        p.hint = figureText(current, Figure::plain);
        p.keyboardType = Qt::ImhDigitsOnly;
        p.inputFormatters = {digitsOnly()};
        p.number = true;
        auto* f = new CustomTextFormField(p);
        layout->addWidget(f);
        return f;
    };
    quantity_ = field(t.newQuantity, line.quantity);
    purchase_ = field(t.newPurchasePrice, line.purchasePrice);
    minSale_ = field(t.newMinSalePrice, line.minSalePrice);
}

void PurchaseLineEditSheet::save() {
    // Lines may have been removed while the sheet was open. If the position is gone nothing is
    // written, but the sheet still closes.
    if (index_ < cubit_->draftItems().size()) {
        // Copied before the updates start, so a field left empty falls back on the value from
        // before this save and not on one changed along the way.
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
    // Nothing can be typed here. A tap opens the keypad, and its number goes through submitPaid,
    // where the phone's cap is applied.
    paid.readOnly = true;
    paid.onTap = [self] {
        if (!self) return;
        // The pointer is checked again inside the callback, because the section may have closed
        // between the tap and the number.
        KeyboardNumber::show(self, [self](Num n) {
            if (self) self->submitPaid(n);
        });
    };
    paid_ = new CustomTextFormField(paid);
    setWidgetKey(paid_, QStringLiteral("purchasePaid"));
    CustomTextFormFieldParams due;
    due.label = t.supplierAmountDue;
    // The cubit works this amount out; the field just shows it and has no tap action.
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
        // Equal stretch gives both columns the same width, whatever the fields in them would ask
        // for.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        layout->addLayout(grid);
    }
    connect(cubit_.get(), &Cubit::changed, this, &PurchasePaymentDetailsEdit::refresh);
    // Fills both amounts at the start, as the signal speaks up on the next change only.
    refresh();
}

// With a total of 100 and 150 entered, the phone passes on 100, while the desktop passes on 150
// and leaves the answer to the cubit.
void PurchasePaymentDetailsEdit::submitPaid(Num value) {
    // The phone caps the amount itself, so it never shows the warning.
    if (mobile_ && value > cubit_->totalAmount()) value = cubit_->totalAmount();
    cubit_->updatePaidAmount(value);
}

// The amounts come from the cubit and not from the keypad, so the fields show what it has
// accepted. Neither field has an onChanged, so setting the text here doesn't lead back into the
// cubit.
void PurchasePaymentDetailsEdit::refresh() {
    paid_->lineEdit()->setText(toPrice(cubit_->paidAmount()));
    due_->lineEdit()->setText(toPrice(cubit_->supplierAmountDue()));
}

// Serves a draft: it wraps the editor in its desktop layout and keeps it in editor_. The other
// constructor serves a stored invoice with a read-only viewer and doesn't touch editor_.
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
    // All labels are filled here from the invoice and aren't linked to it afterwards, so a changed
    // invoice needs a new viewer.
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
            // Shows what follows the last slash, so "files/scans/bill.pdf" appears as "bill.pdf".
            // A path without a slash is shown whole.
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

// The phone picks the unit by count, t.product for 0 and 1 and t.products from 2 on, while the
// desktop uses t.items for any count. Three lines on the phone give t.invoiceProducts followed by
// " ( 3 ", t.products and " )".
QString PurchaseInvoiceProductsView::titleText(qsizetype count, bool mobile) {
    const QString unit = !mobile ? t.items : (count <= 1 ? t.product : t.products);
    return t.invoiceProducts + QStringLiteral(" ( ") + QString::number(count) + QLatin1Char(' ') +
           unit + QStringLiteral(" )");
}

// Takes a function that returns a reference, so the model reads the owner's list in place without
// a copy. The list has to stay alive as long as the model is read. No column has an edit or commit
// function, as stored lines are for viewing.
LinesModel* makePurchaseStoredLinesModel(std::function<const QList<PurchaseItemDto>&()> items,
                                         QObject* parent) {
    // Turns a reader of one line into a display function that checks the row first, so each column
    // below has just its own field to name. A row outside the list gives an empty variant.
    auto value = [items](std::function<QString(const PurchaseItemDto&)> read) {
        return [items, read](int row) -> QVariant {
            const QList<PurchaseItemDto>& all = items();
            return row >= 0 && row < all.size() ? QVariant(read(all[row])) : QVariant();
        };
    };
    // There is no number column in front as there is for draft lines, so the name is at 0 here,
    // not at 1. PurchaseStoredLineDelegate reads these four by position: name, quantity, purchase
    // price, minimum sale price.
    QList<LineColumn> columns{
        {.header = [] { return t.productNameOrSKU; },
         .alignment = Qt::AlignCenter,
         .display = value([](const PurchaseItemDto& l) { return l.name(); })},
        {.header = [] { return t.quantity; },
         .alignment = Qt::AlignCenter,
         .display = value([](const PurchaseItemDto& l) { return figureText(l.quantity, Figure::plain); })},
        {.header = [] { return t.purchasePrice; },
         .alignment = Qt::AlignCenter,
         .display = value([](const PurchaseItemDto& l) { return figureText(l.purchasePrice, Figure::plain); })},
        {.header = [] { return t.minSalePrice; },
         .alignment = Qt::AlignCenter,
         .display = value([](const PurchaseItemDto& l) { return figureText(l.minSalePrice, Figure::plain); })},
    };
    return new LinesModel(std::move(columns), [items] { return int(items().size()); }, parent);
}

namespace {

constexpr int kStoredCardPadding = 16;
constexpr int kStoredCardNameHeight = 40;
constexpr int kStoredCardPriceHeight = 30;
constexpr int kStoredCardFooterHeight = 22;
// Adds up to 32 + 40 + 8 + 30 + 4 + 1 + 6 + 22 = 143. The paint method steps down the card by the
// same numbers, so a change in one has to be made in the other, or the footer leaves its padding.
constexpr int kStoredCardHeight =
    2 * kStoredCardPadding + kStoredCardNameHeight + 8 + kStoredCardPriceHeight + 4 + 1 + 6 + kStoredCardFooterHeight;
constexpr int kStoredCardGap = 12;

// Draws `text` then the money logo after it from `x` on the reading side;
// gives the width used.
int drawStoredCardMoney(QPainter* p, const QString& text, const TextStyle& style, int x, const QRect& row, bool rtl,
                        int logo, const QColor& logoColor) {
    const QFontMetrics metrics(style.font);
    const int textWidth = metrics.horizontalAdvance(text);
    const QSize logoSize = svgSizeForHeight(kCoin, logo);
    const int width = textWidth + 4 + logoSize.width();
    // Here x is the edge where reading starts, so in a right-to-left layout the block lies to the
    // left of it. Text 50 wide with a logo 15 wide takes 50 + 4 + 15 = 69, and from x = 200 it
    // starts at 131.
    const int left = rtl ? x - width : x;
    p->setFont(style.font);
    p->setPen(style.color);
    // The amount reads first, its logo after it.
    const QRect textRect(rtl ? left + logoSize.width() + 4 : left, row.top(), textWidth, row.height());
    // The rectangle is exactly as wide as the text and already on the right side, so the alignment
    // is fixed to the left and kept from being mirrored.
    p->drawText(textRect, Qt::AlignVCenter | Qt::AlignAbsolute | Qt::AlignLeft, text);
    const QRect logoRect(rtl ? left : left + textWidth + 4, row.center().y() - logoSize.height() / 2,
                         logoSize.width(), logoSize.height());
    p->drawPixmap(logoRect, tintedSvg(kCoin, logoSize, logoColor));
    // The caller needs the width to place what follows; the paint method moves x by it before it
    // draws the quantity.
    return width;
}

// Paints a stored line as the phone's card: the name, price × quantity, and
// the minimum sale price in green below a divider.
class PurchaseStoredLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(std::max(1, option.rect.width()), kStoredCardHeight + kStoredCardGap);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QAbstractItemModel* model = index.model();
        // The texts are read through the model, and an invalid index has none.
        if (!model) return;
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), kStoredCardHeight);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(AppColors::borders, 1));
        p->setBrush(AppColors::white);
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QRect inner = card.adjusted(kStoredCardPadding, kStoredCardPadding, -kStoredCardPadding, -kStoredCardPadding);
        // Column numbers follow makePurchaseStoredLinesModel: 0 name, 1 quantity, 2 purchase
        // price, 3 minimum sale price.
        auto text = [&](int column) { return model->index(index.row(), column).data().toString(); };

        const TextStyle nameStyle = TextStyles::medium14Primary();
        const QRect name(inner.left(), inner.top(), inner.width(), kStoredCardNameHeight);
        p->setFont(nameStyle.font);
        p->setPen(nameStyle.color);
        p->drawText(name, Qt::AlignCenter, fieldLineElided(text(0), QFontMetrics(nameStyle.font), name.width()));

        const QRect price(inner.left(), name.bottom() + 1 + 8, inner.width(), kStoredCardPriceHeight);
        // drawStoredCardMoney measures from an edge, and right() is the last pixel inside, so 1 is
        // added to reach the edge itself.
        int x = rtl ? price.right() + 1 : price.left();
        const int used = drawStoredCardMoney(p, text(2), TextStyles::semiBold20SecondaryDark(), x, price, rtl, 15,
                                             AppColors::secondaryDark);
        // Moves on past the price and a space of 6 in the reading direction: from 16 with 69 used,
        // x becomes 91 in a left-to-right card.
        x += rtl ? -(used + 6) : used + 6;
        const TextStyle quantityStyle = TextStyles::medium18SecondaryDark();
        const QString quantity = text(1) + QStringLiteral("×");
        // Measured with the font it is drawn in, as the rectangle below has exactly this width
        // and, in a right-to-left card, starts this far to the left of x.
        const int quantityWidth = QFontMetrics(quantityStyle.font).horizontalAdvance(quantity);
        p->setFont(quantityStyle.font);
        p->setPen(quantityStyle.color);
        // A number and its sign read left to right in either language.
        p->setLayoutDirection(Qt::LeftToRight);
        p->drawText(QRect(rtl ? x - quantityWidth : x, price.top(), quantityWidth, price.height()),
                    Qt::AlignVCenter | Qt::AlignAbsolute | Qt::AlignLeft, quantity);
        // Put back so that the caption and minimum price below are drawn in the row's own
        // direction again.
        p->setLayoutDirection(option.direction);

        // bottom() is the last pixel row inside, hence the 1 before each space. For a card from 0,
        // the name takes 16 to 55, the price 64 to 93, the divider 98 and the footer 105 to 126,
        // which leaves the padding of 16 up to the card's end at 142.
        const int dividerY = price.bottom() + 1 + 4;
        p->setPen(QPen(AppColors::primaryLight, 1));
        p->drawLine(inner.left(), dividerY, inner.right(), dividerY);

        const QRect footer(inner.left(), dividerY + 1 + 6, inner.width(), kStoredCardFooterHeight);
        const TextStyle green = TextStyles::medium14Success();
        const QString caption = t.minSalePrice + QStringLiteral(": ");
        const int captionWidth = QFontMetrics(green.font).horizontalAdvance(caption);
        p->setFont(green.font);
        p->setPen(green.color);
        p->drawText(QRect(rtl ? footer.right() + 1 - captionWidth : footer.left(), footer.top(), captionWidth,
                          footer.height()),
                    Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), caption);
        // Starts 4 pixels past the caption in the reading direction, so the amount follows its
        // label on either side.
        drawStoredCardMoney(p, text(3), green, rtl ? footer.right() + 1 - captionWidth - 4 : footer.left() + captionWidth + 4,
                            footer, rtl, 15, AppColors::subText);
        p->restore();
    }
};

}  // namespace

PurchaseInvoiceProductsView::PurchaseInvoiceProductsView(const QList<PurchaseItemDto>& items,
                                                         bool mobile, QWidget* parent)
    : QWidget(parent), items_(items) {
    setObjectName(QStringLiteral("purchaseProductsViewer"));
    auto* layout = column(this, 12);
    if (mobile) {
        // On the phone the title label sits inside the icon row, so iconAndText hands it out
        // through title_. Both branches have to set title_, because it is given its object name
        // below.
        auto* head = iconAndText(kBox, titleText(items_.size(), true),
                                 TextStyles::semiBold16PrimaryDark(), &title_);
        layout->addWidget(head);
    } else {
        title_ = sectionTitle(titleText(items_.size(), false), false);
        layout->addWidget(title_);
    }
    title_->setObjectName(QStringLiteral("purchaseProductsTitle"));
    // The return type has to be spelled out: without it the lambda would return a copy, and the
    // reference the model receives would point to a list already destroyed. The model is this
    // widget's child and so isn't left behind with a dead pointer.
    model_ = makePurchaseStoredLinesModel([this]() -> const QList<PurchaseItemDto>& { return items_; }, this);
    if (mobile) {
        auto* cards = new LinesCardView(model_, new PurchaseStoredLineDelegate);
        cards->setObjectName(QStringLiteral("purchaseStoredLineCards"));
        // The page scrolls as a whole: the list is as tall as its cards.
        cards->fitRows(int(items_.size()));
        layout->addWidget(cards);
        return;
    }
    // All four columns are plain text, so the table has no keypad or delete cells.
    auto* table = new FieldLinesTable(
        model_, {FieldLineCell::text, FieldLineCell::text, FieldLineCell::text, FieldLineCell::text});
    table->setObjectName(QStringLiteral("purchaseStoredLinesTable"));
    layout->addWidget(table);
}

// Shows the details as they are at this moment; there is no link to later changes. A due or
// delivery date that isn't set appears as "-", through dateOrDash, so both rows are present either
// way.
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
