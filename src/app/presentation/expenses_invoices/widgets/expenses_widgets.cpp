/*
 * Builds the parts of the expense invoice screens: the header form, the line editor as a desktop
 * table or phone cards, the total, and the read-only views of a stored invoice. An edit goes from
 * a field's callback to the cubit, and line notices or a refresh() call bring the cubit's state
 * back into the widgets. The widgets own the cubit jointly, but their callbacks hold it weakly and
 * do nothing once it is gone. Editors that stay with a line remember its key and turn it into a
 * row only at the moment of a change, because rows shift when lines are removed.
 */
#include "app/presentation/expenses_invoices/widgets/expenses_widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <limits>
#include <memory>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/text_controller.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/date_fields/custom_date_picker_field.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/table/table_elements.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/expenses_invoices/controller/expenses_invoices_cubit.h"
#include "app/presentation/invoices_common/controller/line_notices.h"
#include "app/presentation/inventory/widgets/counting_widgets.h"
#include "helper/dates.h"
#include "helper/parse.h"
#include "helper/text_forms.h"

namespace {

const QString kExpensesWidgetsPlusIcon = QStringLiteral("assets/svg/plus.svg");


// Only Arabic is told apart; any other interface language gets English formats.
QLocale interfaceLocale() {
    return QLocale(LocaleSettings::currentLocale() == AppLocale::ar ? QLocale::Arabic
                                                                    : QLocale::English);
}

void whiteCard(QFrame* card, const QString& name) {
    paintCard(card, name, AppColors::white, AppColors::borders);
}

// The caller picks the name, margins and spacing, while the title style is fixed here so that the
// section titles match.
DocumentSectionLook expensesLook(const QString& name, QMargins margins, int spacing) {
    return {.name = name,
            .margins = margins,
            .spacing = spacing,
            .titleStyle = TextStyles::semiBold16().withColor(AppColors::primary)};
}

// Only titleStyle is read from this look, so the empty name and the zero sizes have no effect.
QLabel* sectionTitle(const QString& text) {
    return documentSectionTitle(text, expensesLook({}, {}, 0).titleStyle);
}

// The type's id travels as the item's value, which lets typeById() turn a pick back into its type.
QList<DropItem> typeItems(const QList<ExpenseTypeModel>& types) {
    QList<DropItem> items;
    for (const ExpenseTypeModel& type : types) items.append({expenseTypeName(type), int(type.id)});
    return items;
}

// Returns the first match, or nothing when the list no longer holds the id. The callers then leave
// the line's type as it was.
std::optional<ExpenseTypeModel> typeById(const QList<ExpenseTypeModel>& types, int id) {
    for (const ExpenseTypeModel& type : types)
        if (type.id == id) return type;
    return std::nullopt;
}

// Meant for display only. The edit value of the name column keeps the raw empty text, so the dash
// does not end up as a stored name.
QString dashIfEmpty(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

QWidget* labelValueRow(const QString& label, QWidget* value) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* caption = startText(label, TextStyles::medium14SubText());
    // The fixed width makes the values of stacked rows start at the same place, however long each
    // caption is.
    caption->setFixedWidth(140);
    layout->addWidget(caption);
    layout->addWidget(value, 1);
    return row;
}

// The key is set on the value's label and not on the row, so a lookup by key lands on the text
// itself.
QWidget* labelValueRow(const QString& label, const QString& value, const QString& key) {
    QLabel* text = fittedText(value, TextStyles::medium14MainText());
    alignToStart(text);
    setWidgetKey(text, key);
    return labelValueRow(label, text);
}

}  // namespace

// A price of zero gives an empty text, so the field of an unpriced line is blank and the user need
// not delete a 0 first.
QString expenseUnitPriceText(double unitPrice) {
    return unitPrice == 0 ? QString() : figureText(unitPrice, Figure::plain);
}

QString expenseListDate(const QDateTime& date) { return inventoryDateText(date); }

// The pattern pads nothing: 5 March 2024 gives 5/3/2024. The digits are converted after formatting
// because an Arabic locale may write its own.
QString expenseViewerDate(const QDateTime& date) {
    return toAsciiDigits(interfaceLocale().toString(date, QStringLiteral("d/M/yyyy")));
}

// A missing remote id counts as 0, so no id, 0 and a negative id all mean not uploaded. An id of 1
// is the smallest that counts.
bool isExpenseUploaded(const ExpenseInvoiceModel& invoice) {
    return invoice.remoteId.value_or(0) >= 1;
}

QString expenseTypeName(const ExpenseTypeModel& type) {
    return type.name(LocaleSettings::currentLocale());
}

// ---- Main information, editable --------------------------------------------------

namespace {

CustomTextFormField* expensesTextField(const QString& label, const QString& text, int maxLength,
                                       const QString& key,
                                       std::function<void(const QString&)> onChanged) {
    auto* controller = new TextController(text);
    CustomTextFormFieldParams p;
    p.label = label;
    p.hint = label;
    p.controller = controller;
    p.maxLength = maxLength;
    p.onChanged = std::move(onChanged);
    auto* field = new CustomTextFormField(p);
    // The controller had to exist before the field could be built. Making it a child now ties its
    // life to the field's.
    controller->setParent(field);
    setWidgetKey(field, key);
    return field;
}

// The extras are found by position: the payee is number 0 and the notes are number 1. The slot
// lists below, payeeField() and notesField() all count on that order, so they must change together
// with it.
DocumentHeaderParams expensesHeader(const std::shared_ptr<ExpensesInvoicesCubit>& cubit,
                                    bool mobile) {
    // The section keeps these callbacks after this function returns. Holding the cubit weakly
    // means they do not prolong its life.
    std::weak_ptr<ExpensesInvoicesCubit> weak = cubit;
    DocumentHeaderParams p;
    p.title = t.mainInformation;
    p.look = expensesLook(QStringLiteral("expensesMainInformation"), {16, 12, 16, 16}, 12);
    p.mobile = mobile;
    p.branchKey = QStringLiteral("expenseBranch");
    bindBranchList(p, cubit);
    p.dates = {{.label = mobile ? t.creationDate : t.invoiceCreationDate,
                .key = QStringLiteral("expenseDate"),
                .value = [weak] {
                    auto c = weak.lock();
                    // With the cubit gone the field gets a null date.
                    return c ? c->expenseDate() : QDateTime();
                },
                .onPicked = [weak](const QDateTime& chosen) {
                    if (auto c = weak.lock()) c->setExpenseDate(chosen);
                }}};
    p.extras = {expensesTextField(t.entity, cubit->payee(), 200, QStringLiteral("expensePayee"),
                                  [weak](const QString& text) {
                                      if (auto c = weak.lock()) c->setPayee(text);
                                  }),
                expensesTextField(t.invoiceNotes, cubit->notes(), 500,
                                  QStringLiteral("expenseNotes"), [weak](const QString& text) {
                                      if (auto c = weak.lock()) c->setNotes(text);
                                  })};
    // On the desktop the payee sits beside the branch and the date beside the notes. The phone
    // stacks the same four fields in the order given by mobileOrder.
    p.desktopRows = {{HeaderSlot::extra0, HeaderSlot::branch},
                     {HeaderSlot::date0, HeaderSlot::extra1}};
    p.topAligned = {HeaderSlot::date0};
    p.mobileOrder = {HeaderSlot::extra0, HeaderSlot::branch, HeaderSlot::date0,
                     HeaderSlot::extra1};
    return p;
}

}  // namespace

// The base class is initialised before the members, so expensesHeader() reads the cubit while the
// parameter still holds it. Only then is it moved into cubit_.
ExpensesMainInformationEdit::ExpensesMainInformationEdit(
    std::shared_ptr<ExpensesInvoicesCubit> cubit, bool mobile, QWidget* parent)
    : DocumentHeaderSection(expensesHeader(cubit, mobile), parent), cubit_(std::move(cubit)) {}

// The cast is unchecked. It holds because expensesHeader() puts text fields made by
// expensesTextField() into the extras.
CustomTextFormField* ExpensesMainInformationEdit::payeeField() const {
    return static_cast<CustomTextFormField*>(extraField(0));
}

CustomTextFormField* ExpensesMainInformationEdit::notesField() const {
    return static_cast<CustomTextFormField*>(extraField(1));
}

// ---- Lines, editable ---------------------------------------------------------------

LinesModel* makeExpenseLinesModel(std::shared_ptr<ExpensesInvoicesCubit> cubit, QObject* parent) {
    // The model keeps no copy of the lines. Each column asks the cubit through the weak pointer
    // when a cell is read, so the cubit remains the one place where line data is held.
    std::weak_ptr<ExpensesInvoicesCubit> weak = cubit;
    // Returns a copy, because the lock on the cubit ends with this function and a reference could
    // outlive the list. A gone cubit or a row out of range gives nothing, which the columns turn
    // into an invalid QVariant.
    auto line = [weak](int row) -> std::optional<ExpenseInvoiceItemDto> {
        auto c = weak.lock();
        if (!c || row < 0 || row >= c->items().size()) return std::nullopt;
        return c->items().at(row);
    };
    // The order is shared with ExpenseLinesEditor, which lists one cell kind per column and sets
    // its editors on columns 1 and 2. Adding or moving a column here means changing both there.
    QList<LineColumn> columns{
        {.header = [] { return QStringLiteral("#"); }, .alignment = Qt::AlignCenter, .width = 66},
        {.header = [] { return t.expenseName; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto l = line(row);
             return l ? QVariant(dashIfEmpty(l->name)) : QVariant();
         },
         .edit = [line](int row) -> QVariant {
             const auto l = line(row);
             return l ? QVariant(l->name) : QVariant();
         }},
        {.header = [] { return t.expenseType; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto l = line(row);
             return l ? QVariant(expenseTypeName(l->expenseType)) : QVariant();
         },
         .edit = [line](int row) -> QVariant {
             // The type is shown by its name but edited by its id, since the name depends on the
             // interface language and the id does not.
             const auto l = line(row);
             return l ? QVariant(l->expenseType.id) : QVariant();
         }},
        {.header = [] { return t.quantity; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto l = line(row);
             return l ? QVariant(figureText(Num(l->quantity), Figure::plain)) : QVariant();
         },
         .edit = [line](int row) -> QVariant {
             const auto l = line(row);
             return l ? QVariant(qint64(l->quantity)) : QVariant();
         },
         .commit = [weak](int row, const QVariant& value) {
             // The quantity returns the cubit's own answer, so a refused number is reported as
             // such. The price column below returns true whenever the cubit is still there.
             auto c = weak.lock();
             if (!c) return false;
             return c->enterItemQuantity(row, documentLineNumber(value));
         }},
        {.header = [] { return t.unitPrice; },
         .alignment = Qt::AlignCenter,
         .display = [line](int row) -> QVariant {
             const auto l = line(row);
             return l ? QVariant(figureText(l->unitPrice, Figure::plain)) : QVariant();
         },
         .edit = [line](int row) -> QVariant {
             const auto l = line(row);
             return l ? QVariant(l->unitPrice) : QVariant();
         },
         .commit = [weak](int row, const QVariant& value) {
             auto c = weak.lock();
             if (!c) return false;
             c->updateItemUnitPrice(row, documentLineNumber(value).toDouble());
             return true;
         }},
        {.header = [] { return QString(); }, .width = 66},
    };
    return new LinesModel(
        std::move(columns),
        [weak] {
            // A gone cubit counts as zero rows, so no cell is left to read.
            auto c = weak.lock();
            return c ? int(c->items().size()) : 0;
        },
        parent);
}

namespace {

// The name field of a desktop line, kept with the line through its key.
FieldLineEditor expenseNameEditor(const std::shared_ptr<ExpensesInvoicesCubit>& cubit) {
    std::weak_ptr<ExpensesInvoicesCubit> weak = cubit;
    return {.create = [weak](int row, QWidget* parent) -> QWidget* {
                auto c = weak.lock();
                if (!c || row < 0 || row >= c->itemKeys().size()) return nullptr;
                const quint64 key = c->itemKeys()[row];
                // The row was checked against itemKeys() but is used on items(), so the two lists
                // must keep the same length and order.
                auto* controller = new TextController(c->items()[row].name);
                CustomTextFormFieldParams name;
                name.hint = t.expenseName;
                name.controller = controller;
                name.maxLength = 200;
                name.onChanged = [weak, key](const QString& text) {
                    if (auto c = weak.lock()) c->updateItemName(int(c->itemKeys().indexOf(key)), text);
                };
                auto* field = new CustomTextFormField(name, parent);
                controller->setParent(field);
                setWidgetKey(field, QStringLiteral("expenseLineName"));
                return field;
            },
            .show = [weak](QWidget* editor, int row) {
                auto c = weak.lock();
                if (!c || row < 0 || row >= c->items().size()) return;
                // The lookup works because create() made the controller a direct child of the
                // field. Without that parent it would find nothing, and changes made elsewhere
                // would not show.
                auto* controller = editor->findChild<TextController*>(QString(), Qt::FindDirectChildrenOnly);
                // Typing leaves both equal; a change made elsewhere is shown.
                const QString& name = c->items()[row].name;
                if (controller && controller->text() != name) controller->setText(name);
            }};
}

// The types and the selection are read at the time of the call, so a list that has to follow a
// change needs a fresh set of these parameters.
CustomDropListParams expenseTypeParams(const std::shared_ptr<ExpensesInvoicesCubit>& c, quint64 key,
                                       std::optional<int> selected) {
    std::weak_ptr<ExpensesInvoicesCubit> weak = c;
    CustomDropListParams p;
    p.items = typeItems(c->expenseTypes());
    p.hint = t.expenseType;
    p.selectedValue = selected;
    p.onChanged = [weak, key](std::optional<DropItem> item) {
        auto c = weak.lock();
        // A cleared choice is ignored, so a line cannot lose its type through this list.
        if (!c || !item) return;
        // The pick arrives as an id and is looked up in the types the cubit holds now, which may
        // differ from those the list was filled with.
        if (auto type = typeById(c->expenseTypes(), item->value))
            c->updateItemExpenseType(int(c->itemKeys().indexOf(key)), *type);
    };
    p.accentColor = AppColors::secondaryDark;
    return p;
}

// The type list of a desktop line: it shows the line's type and hands a
// pick to the controller.
FieldLineEditor expenseTypeEditor(const std::shared_ptr<ExpensesInvoicesCubit>& cubit) {
    std::weak_ptr<ExpensesInvoicesCubit> weak = cubit;
    return {.create = [weak](int row, QWidget* parent) -> QWidget* {
                auto c = weak.lock();
                if (!c || row < 0 || row >= c->itemKeys().size()) return nullptr;
                const quint64 key = c->itemKeys()[row];
                const int type = int(c->items()[row].expenseType.id);
                auto* drop = new CustomDropList(expenseTypeParams(c, key, type), parent);
                // Polished under the table's style first, the list keeps the
                // accent colour its parameters give its text.
                drop->ensurePolished();
                drop->setParams(expenseTypeParams(c, key, type));
                // show() receives only the widget and a row, so the line's key and the type last
                // shown travel as properties on the widget.
                drop->setProperty("lineKey", QVariant::fromValue(key));
                drop->setProperty("shownType", type);
                setWidgetKey(drop, QStringLiteral("expenseLineType"));
                return drop;
            },
            .show = [weak](QWidget* editor, int row) {
                auto c = weak.lock();
                auto* drop = qobject_cast<CustomDropList*>(editor);
                if (!c || !drop || row < 0 || row >= c->items().size()) return;
                const int type = int(c->items()[row].expenseType.id);
                // This skips setting the parameters again when nothing changed. With shownType 3
                // and a line of type 3 it stops here; once the line has type 5, the property
                // becomes 5 and the list is given new parameters.
                if (drop->property("shownType").toInt() == type) return;
                drop->setProperty("shownType", type);
                drop->setParams(expenseTypeParams(c, drop->property("lineKey").value<quint64>(), type));
            }};
}

// A phone line's card, kept with the line through its key.
FieldLineEditor expenseCardEditor(const std::shared_ptr<ExpensesInvoicesCubit>& cubit) {
    std::weak_ptr<ExpensesInvoicesCubit> weak = cubit;
    return {.create = [weak](int row, QWidget* parent) -> QWidget* {
                auto c = weak.lock();
                if (!c || row < 0 || row >= c->itemKeys().size()) return nullptr;
                return new ExpenseLineMobile(c, c->itemKeys()[row], parent);
            },
            .show = [weak](QWidget* editor, int row) {
                auto c = weak.lock();
                auto* card = qobject_cast<ExpenseLineMobile*>(editor);
                // The row is checked here because ExpenseLineMobile::refresh() indexes the cubit's
                // list without a check of its own.
                if (c && card && row >= 0 && row < c->items().size()) card->refresh(row);
            }};
}

}  // namespace

// A key that belongs to no line is accepted: index() is then -1 and the card starts from an empty
// line. The editor makes use of this when it builds a card just to measure it.
ExpenseLineMobile::ExpenseLineMobile(std::shared_ptr<ExpensesInvoicesCubit> cubit, quint64 key,
                                     QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)), key_(key) {
    paintCard(this, QStringLiteral("expenseLineMobile"), AppColors::white, AppColors::borders, 10);
    const int at = index();
    const ExpenseInvoiceItemDto line = at >= 0 ? cubit_->items()[at] : ExpenseInvoiceItemDto{};
    nameController_ = new TextController(line.name, this);
    priceController_ = new TextController(expenseUnitPriceText(line.unitPrice), this);
    // The callbacks take the weak pointer and the key by value and do not capture the card, so
    // they stay valid whatever happens to it.
    std::weak_ptr<ExpensesInvoicesCubit> weak = cubit_;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(10);

    CustomTextFormFieldParams name;
    name.label = t.expenseName;
    name.hint = t.expenseName;
    name.controller = nameController_;
    name.maxLength = 200;
    name.onChanged = [weak, key](const QString& text) {
        if (auto c = weak.lock()) c->updateItemName(int(c->itemKeys().indexOf(key)), text);
    };
    name_ = new CustomTextFormField(name);
    setWidgetKey(name_, QStringLiteral("expenseLineName"));
    column->addWidget(name_);

    // Only the label is set here. The types, the selection and the callback come from refresh(),
    // so the list can offer nothing until that has run once.
    type_ = new CustomDropList(CustomDropListParams{.label = t.expenseType});
    setWidgetKey(type_, QStringLiteral("expenseLineType"));
    column->addWidget(type_);

    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    auto* quantityColumn = new QVBoxLayout;
    quantityColumn->setSpacing(6);
    quantityColumn->addWidget(startText(t.quantity, TextStyles::medium14SubText()));
    UpdateCounterParams counter;
    counter.initialValue = Num(line.quantity);
    counter.whole = true;
    counter.onChanged = [weak, key](Num n) {
        if (auto c = weak.lock()) c->enterItemQuantity(int(c->itemKeys().indexOf(key)), n);
    };
    counter_ = new UpdateCounter(counter);
    setWidgetKey(counter_, QStringLiteral("expenseLineQuantity"));
    quantityColumn->addWidget(counter_, 0, Qt::AlignLeading);
    numbers->addLayout(quantityColumn);

    CustomTextFormFieldParams price;
    price.label = t.unitPrice;
    price.hint = t.unitPrice;
    price.controller = priceController_;
    price.keyboardType = Qt::ImhFormattedNumbersOnly;
    // The text the line last took: a price the line refuses (its total past
    // the figure rule) goes back to it, so the field never shows a price the
    // line does not hold.
    auto taken = std::make_shared<QString>(priceController_->text());
    // Say the field holds 12 and the user types 129, which the line refuses. unitPrice is still
    // 12, so the texts differ and 12 is put back. The last accepted text sits behind a shared
    // pointer because a std::function may be copied, and all copies must see the same text.
    price.onChanged = [weak, key, taken, field = QPointer<TextController>(priceController_)](
                          const QString& text) {
        auto c = weak.lock();
        if (!c) return;
        const int index = int(c->itemKeys().indexOf(key));
        // The pattern below also matches an empty text and a lone point, so the parse has to cope
        // with them. refresh() parses the same way, which keeps both agreed on what a half-typed
        // price means.
        const double value = Parse::toNumOrZero(Json(text.toStdString())).toDouble();
        c->updateItemUnitPrice(index, value);
        // A removed line has index -1 and does not count as a refusal, so nothing is put back for
        // it. The exact comparison relies on the line keeping an accepted price unrounded.
        const bool refused = index >= 0 && index < c->items().size() && value >= 0 &&
                             c->items()[index].unitPrice != value;
        // Putting the old text back may call this function again. That text is equal to the last
        // accepted one, so the second call cannot enter this branch and the exchange ends. The
        // guarded pointer covers a controller that has been destroyed.
        if (refused && field && text != *taken) {
            field->setText(*taken);
            return;
        }
        *taken = text;
    };
    price_ = new CustomTextFormField(price);
    // Digits with at most one decimal point and the keypad's digit rule; a
    // key that would break either is refused as it is typed.
    NumberFieldValidator::install(
        price_->lineEdit(),
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d*$"))));
    setWidgetKey(price_, QStringLiteral("expenseLinePrice"));
    numbers->addWidget(price_, 1);
    column->addLayout(numbers);

    PrimaryButtonParams remove;
    remove.text = t.main.delete_;
    remove.flat = true;
    remove.textColor = AppColors::danger;
    remove.height = 36;
    // A text button measures no label of its own: it is given the room its
    // label needs, or the label is cut at both ends.
    remove.width = QFontMetrics(TextStyles::medium16().font).horizontalAdvance(t.main.delete_) + 24;
    // The tap works from the key alone and needs nothing of the card, which may go away together
    // with its line.
    remove.onTap = [weak, key] {
        if (auto c = weak.lock()) c->removeItem(int(c->itemKeys().indexOf(key)));
    };
    delete_ = new PrimaryButton(remove);
    setWidgetKey(delete_, QStringLiteral("expenseLineDelete"));
    column->addWidget(delete_, 0, Qt::AlignTrailing);
}

// Searched anew on each call, since removing an earlier line shifts the rows. The result is -1
// once the line is gone.
int ExpenseLineMobile::index() const { return int(cubit_->itemKeys().indexOf(key_)); }

// The index must be a valid row, as it is not checked here. The texts are set only where they
// differ, while the type list and the counter get their full parameters on each call.
void ExpenseLineMobile::refresh(int index) {
    const ExpenseInvoiceItemDto& line = cubit_->items()[index];
    // Typing leaves field and line equal ("1." is 1); a change made
    // elsewhere is shown.
    if (nameController_->text() != line.name) nameController_->setText(line.name);
    // The price is compared as a number. Compared as text, a typed 1.50 could be rewritten while
    // the user is still in the field.
    if (Parse::toNumOrZero(Json(priceController_->text().toStdString())).toDouble() !=
        line.unitPrice)
        priceController_->setText(expenseUnitPriceText(line.unitPrice));
    std::weak_ptr<ExpensesInvoicesCubit> weak = cubit_;
    const quint64 key = key_;
    CustomDropListParams type;
    type.label = t.expenseType;
    type.items = typeItems(cubit_->expenseTypes());
    type.selectedValue = int(line.expenseType.id);
    type.onChanged = [weak, key](std::optional<DropItem> item) {
        auto c = weak.lock();
        if (!c || !item) return;
        if (auto chosen = typeById(c->expenseTypes(), item->value))
            c->updateItemExpenseType(int(c->itemKeys().indexOf(key)), *chosen);
    };
    type_->setParams(type);
    // The parameters are given as a full set, so the callback is passed again. It has to stay in
    // step with the one in the constructor.
    UpdateCounterParams counter;
    counter.initialValue = Num(line.quantity);
    counter.whole = true;
    counter.onChanged = [weak, key](Num n) {
        if (auto c = weak.lock()) c->enterItemQuantity(int(c->itemKeys().indexOf(key)), n);
    };
    counter_->setParams(counter);
}

// The mobile flag decides once whether cards_ or table_ is created. The other one is not built, so
// later code has to test the pointer before using it, as refresh() does.
ExpenseLinesEditor::ExpenseLinesEditor(std::shared_ptr<ExpensesInvoicesCubit> cubit, bool mobile,
                                       QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)), mobile_(mobile) {
    if (mobile_) whiteCard(this, QStringLiteral("expensesEditMobile"));
    else setObjectName(QStringLiteral("expensesEditDesktop"));
    std::weak_ptr<ExpensesInvoicesCubit> weak = cubit_;
    auto* column = new QVBoxLayout(this);
    // Only the phone layout paints its own card, so only there do the contents need room from the
    // edge.
    column->setContentsMargins(mobile_ ? 12 : 0, mobile_ ? 12 : 0, mobile_ ? 12 : 0,
                               mobile_ ? 12 : 0);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->addWidget(sectionTitle(mobile_ ? t.expenses : t.invoiceProducts), 1);
    PrimaryButtonParams add;
    add.text = t.main.add;
    add.leadingIcon = kExpensesWidgetsPlusIcon;
    add.width = 120;
    add.height = 40;
    // The first type is the one a new line starts with; without any type
    // there is nothing a line could be.
    add.onTap = [weak] {
        auto c = weak.lock();
        if (c && !c->expenseTypes().isEmpty()) c->addItem(c->expenseTypes().first());
    };
    add_ = new PrimaryButton(add);
    setWidgetKey(add_, QStringLiteral("addExpenseLine"));
    head->addWidget(add_);
    column->addLayout(head);

    // The model has to exist before the next steps, because the notices and the table or cards are
    // all attached to it.
    model_ = makeExpenseLinesModel(cubit_, this);
    // Changes that the cubit announces reach the model this way. refresh() is the fallback for a
    // list whose length changed unannounced.
    followLineNotices(model_, cubit_->lineNotices());
    if (mobile_) {
        // Every card has the same fields, so one measured card gives the
        // height of all.
        const int cardHeight = ExpenseLineMobile(cubit_, 0).sizeHint().height();
        cards_ = new FieldLineCards(model_, expenseCardEditor(cubit_), cardHeight);
        cards_->setObjectName(QStringLiteral("expenseLineCards"));
        // The form scrolls as a whole, so the list shows every card.
        cards_->fitRows(std::numeric_limits<int>::max() / 1024);
        column->addWidget(cards_);
    } else {
        table_ = new FieldLinesTable(model_, {FieldLineCell::index, FieldLineCell::editor,
                                                 FieldLineCell::editor, FieldLineCell::keypad,
                                                 FieldLineCell::keypad, FieldLineCell::remove});
        table_->setObjectName(QStringLiteral("expenseLinesTable"));
        table_->setEditorHeight(48);
        // The two editor cells need a widget each. The quantity and price cells get none here, as
        // they are keypad cells whose columns carry a commit function.
        table_->setEditor(1, expenseNameEditor(cubit_));
        table_->setEditor(2, expenseTypeEditor(cubit_));
        connect(table_, &FieldLinesTable::removeRequested, this, [weak](int row) {
            auto c = weak.lock();
            // The row comes from the table, so it is checked against the cubit's present list
            // before anything is removed.
            if (c && row >= 0 && row < c->items().size()) c->removeItem(row);
        });
        column->addWidget(table_);
    }
    empty_ = styledLabel(t.noExpensesAddedYet, TextStyles::medium14SubText());
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(60);
    setWidgetKey(empty_, QStringLiteral("noExpensesAddedYet"));
    column->addWidget(empty_);
    // Runs last because it uses the model, the empty notice and the cards, which must all have
    // been created.
    refresh();
}

// Only the row counts are compared. Three rows against two lines cause a reset, but a value
// changed within a line leaves the counts equal and has to reach the model through a notice.
void ExpenseLinesEditor::refresh() {
    // A list changed without a notice still shows right.
    if (model_->rowCount() != cubit_->items().size()) model_->reset();
    const bool none = cubit_->items().isEmpty();
    empty_->setVisible(none);
    // Without lines the cards make way for the notice. The table is not hidden, so on the desktop
    // the notice appears below it.
    if (cards_) cards_->setVisible(!none);
}

// ---- Lines, desktop both ways --------------------------------------------------------

LinesModel* makeExpenseStoredLinesModel(std::function<const QList<ExpenseInvoiceItemDto>&()> items,
                                        QObject* parent) {
    // The lines come from a function, so the model reads whatever its owner holds at that moment,
    // and the owner's list must live as long as the model is read. This helper adds the range
    // check, which leaves each column to name just the value it shows.
    auto value = [items](std::function<QString(const ExpenseInvoiceItemDto&)> read) {
        return [items, read](int row) -> QVariant {
            const QList<ExpenseInvoiceItemDto>& all = items();
            return row >= 0 && row < all.size() ? QVariant(read(all[row])) : QVariant();
        };
    };
    // The order is name, type, quantity, price. ExpenseStoredLineDelegate reads these columns by
    // the numbers 0 to 3, so a new order must be carried over to its paint().
    QList<LineColumn> columns{
        {.header = [] { return t.expenseName; },
         .alignment = Qt::AlignCenter,
         .display = value([](const ExpenseInvoiceItemDto& l) { return l.name; })},
        {.header = [] { return t.expenseType; },
         .alignment = Qt::AlignCenter,
         .display = value([](const ExpenseInvoiceItemDto& l) { return expenseTypeName(l.expenseType); })},
        {.header = [] { return t.quantity; },
         .alignment = Qt::AlignCenter,
         .display = value([](const ExpenseInvoiceItemDto& l) { return figureText(Num(l.quantity), Figure::plain); })},
        {.header = [] { return t.unitPrice; },
         .alignment = Qt::AlignCenter,
         .display = value([](const ExpenseInvoiceItemDto& l) { return figureText(l.unitPrice, Figure::plain); })},
    };
    return new LinesModel(std::move(columns), [items] { return int(items().size()); }, parent);
}

// The editable flag settles the mode for good. An editable widget has only editor_, a read-only
// one has title_ and stored_, and refresh() tells them apart by testing editor_.
ExpensesDesktop::ExpensesDesktop(std::shared_ptr<ExpensesInvoicesCubit> cubit, bool editable,
                                 QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("expensesDesktop"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (editable) {
        editor_ = new ExpenseLinesEditor(cubit_, false);
        column->addWidget(editor_);
    } else {
        column->setSpacing(10);
        title_ = sectionTitle(QString());
        column->addWidget(title_);
        // The function returns a reference to items_, so the model need not be rebuilt for another
        // invoice. It does have to be reset each time items_ is replaced.
        stored_ = makeExpenseStoredLinesModel([this]() -> const QList<ExpenseInvoiceItemDto>& { return items_; },
                                              this);
        auto* table = new FieldLinesTable(
            stored_, {FieldLineCell::text, FieldLineCell::text, FieldLineCell::text, FieldLineCell::text});
        table->setObjectName(QStringLiteral("expenseStoredLinesTable"));
        column->addWidget(table);
    }
    refresh();
}

// In edit mode the inner editor does all the work, and the stored-line members are not touched
// because they were not created.
void ExpensesDesktop::refresh() {
    if (editor_) {
        editor_->refresh();
        return;
    }
    // The lines are copied, so what is shown stays whole between refreshes even if the cubit moves
    // to another invoice. Without a current invoice the list is empty and the title counts 0.
    items_ = cubit_->currentInvoice() ? cubit_->currentInvoice()->items : QList<ExpenseInvoiceItemDto>{};
    title_->setText(t.invoiceProducts + QStringLiteral(" ( ") + QString::number(items_.size()) + QStringLiteral(" )"));
    // This must come after items_ is replaced; reset earlier, the views could read the old lines
    // again.
    stored_->reset();
}

namespace {

// The sum is 99: padding 10, name 20, gap 6, numbers 22, gap 6, divider 1, gap 6, type 18, padding
// 10. paint() repeats these figures one by one, so a change in either place needs the same change
// in the other.
constexpr int kExpenseStoredCardHeight = 10 + 20 + 6 + 22 + 6 + 1 + 6 + 18 + 10;
constexpr int kExpenseStoredCardGap = 8;

// Paints a stored line as the phone's card: name, the unit price with its
// logo and the quantity, and the type below a divider.
class ExpenseStoredLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // A row is 99 + 8 = 107 pixels high. paint() fills the upper 99 and leaves the rest as the
        // gap to the next card. The width is at least 1, so an option without a laid-out rectangle
        // still gives a usable size.
        return QSize(std::max(1, option.rect.width()), kExpenseStoredCardHeight + kExpenseStoredCardGap);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QAbstractItemModel* model = index.model();
        if (!model) return;
        auto text = [&](int column) { return model->index(index.row(), column).data().toString(); };
        const bool rtl = option.direction == Qt::RightToLeft;
        // The sides are swapped by hand for right-to-left text, and AlignAbsolute stops Qt from
        // mirroring them a second time.
        const Qt::Alignment start = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
        const Qt::Alignment end = Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignLeft : Qt::AlignRight);
        const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), kExpenseStoredCardHeight);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(AppColors::borders, 1));
        p->setBrush(AppColors::bg);
        // Moving the outline in by half a pixel centres the one-pixel pen on whole pixels, which
        // keeps the smoothed edge sharp.
        p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const QRect inner = card.adjusted(12, 10, -12, -10);

        const TextStyle nameStyle = TextStyles::semiBold14().withColor(AppColors::mainText);
        const QRect name(inner.left(), inner.top(), inner.width(), 20);
        p->setFont(nameStyle.font);
        p->setPen(nameStyle.color);
        p->drawText(name, start, QFontMetrics(nameStyle.font).elidedText(text(0), Qt::ElideRight, name.width()));

        // QRect::bottom() is the last row inside the rectangle, so + 1 steps out of it and + 6 is
        // the gap. For a card at 0 the name covers 10 to 29 and the numbers start at 36.
        const QRect numbers(inner.left(), name.bottom() + 1 + 6, inner.width(), 22);
        const TextStyle priceStyle = TextStyles::medium14Primary();
        const QString price = text(3);
        const int priceWidth = QFontMetrics(priceStyle.font).horizontalAdvance(price);
        // The height is set to 15 and the width follows from the image. The width is needed below
        // to place the logo to the left of the amount in right-to-left text.
        const QSize logoSize = svgSizeForHeight(QStringLiteral("assets/svg/money_logo.svg"), 15);
        // The amount reads first, its logo after it.
        const int priceLeft = rtl ? numbers.right() + 1 - priceWidth : numbers.left();
        p->setFont(priceStyle.font);
        p->setPen(priceStyle.color);
        // The rectangle is exactly as wide as the price, so left alignment is right for both
        // reading directions.
        p->drawText(QRect(priceLeft, numbers.top(), priceWidth, numbers.height()),
                    Qt::AlignVCenter | Qt::AlignAbsolute | Qt::AlignLeft, price);
        // The logo stands 4 pixels past the amount in reading direction. Left to right, a price 30
        // wide that starts at 12 puts the logo at 46; right to left, its own width is subtracted
        // as well.
        const int logoLeft = rtl ? priceLeft - 4 - logoSize.width() : priceLeft + priceWidth + 4;
        p->drawPixmap(QRect(logoLeft, numbers.center().y() - logoSize.height() / 2, logoSize.width(), logoSize.height()),
                      tintedSvg(QStringLiteral("assets/svg/money_logo.svg"), logoSize, AppColors::subText));
        const TextStyle quantityStyle = TextStyles::medium14MainText();
        p->setFont(quantityStyle.font);
        p->setPen(quantityStyle.color);
        // A number and its sign read left to right in either language.
        p->setLayoutDirection(Qt::LeftToRight);
        p->drawText(numbers, end, text(2) + QStringLiteral("×"));
        // The type line below has to follow the direction of the view again.
        p->setLayoutDirection(option.direction);

        // For a card at 0 the numbers end at 57, so the divider is at 64 and the type text covers
        // 71 to 88. The bottom padding of 10 then completes the 99.
        const int dividerY = numbers.bottom() + 1 + 6;
        p->setPen(QPen(AppColors::borders, 1));
        p->drawLine(inner.left(), dividerY, inner.right(), dividerY);
        const TextStyle typeStyle = TextStyles::regular12SubText();
        const QRect type(inner.left(), dividerY + 1 + 6, inner.width(), 18);
        p->setFont(typeStyle.font);
        p->setPen(typeStyle.color);
        p->drawText(type, start,
                    QFontMetrics(typeStyle.font)
                        .elidedText(t.expenseType + QStringLiteral(" :") + text(1), Qt::ElideRight, type.width()));
        // The painter is shared with the other rows, so the font, pen, brush and direction set
        // here must not carry over to them.
        p->restore();
    }
};

}  // namespace

// Shows the same stored lines through the same model as the read-only desktop view, but painted as
// cards by the delegate instead of laid out in a table.
ExpensesViewerMobile::ExpensesViewerMobile(std::shared_ptr<ExpensesInvoicesCubit> cubit,
                                           QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)) {
    whiteCard(this, QStringLiteral("expensesViewerMobile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(sectionTitle(t.invoiceProducts));
    stored_ = makeExpenseStoredLinesModel([this]() -> const QList<ExpenseInvoiceItemDto>& { return items_; }, this);
    cards_ = new LinesCardView(stored_, new ExpenseStoredLineDelegate);
    cards_->setObjectName(QStringLiteral("expenseStoredLineCards"));
    column->addWidget(cards_);
    refresh();
}

// The whole section is hidden without a current invoice. Otherwise the order matters: the lines
// are replaced first, then the model is reset, and only then is the height fitted to the new
// count.
void ExpensesViewerMobile::refresh() {
    setVisible(cubit_->currentInvoice().has_value());
    items_ = cubit_->currentInvoice() ? cubit_->currentInvoice()->items : QList<ExpenseInvoiceItemDto>{};
    stored_->reset();
    // The page scrolls as a whole: the list is as tall as its cards.
    cards_->fitRows(int(items_.size()));
}

// ---- Totals ------------------------------------------------------------------------

namespace {

DocumentPaymentSummaryParams expensesSummary(const std::shared_ptr<ExpensesInvoicesCubit>& cubit,
                                             bool detailsOnly) {
    std::weak_ptr<ExpensesInvoicesCubit> weak = cubit;
    DocumentPaymentSummaryParams p;
    p.title = t.paymentSummary;
    p.look = expensesLook(QStringLiteral("expensesPaymentSummary"), {16, 12, 16, 12}, 10);
    p.rows.caption = TextStyles::medium16MainText();
    p.rows.value = TextStyles::semiBold18().withColor(AppColors::primary);
    // With detailsOnly set the summary appears only when there is a current invoice. Without it,
    // as when an invoice is being entered, a living cubit is enough.
    p.shown = [weak, detailsOnly] {
        auto c = weak.lock();
        return c && (!detailsOnly || c->currentInvoice().has_value());
    };
    p.lines = [weak]() -> QList<DocumentSummaryLine> {
        auto c = weak.lock();
        if (!c) return {};
        // A current invoice shows the total stored with it, and only without one does the cubit's
        // own total count. An invoice stored at 120 thus shows 120, even if totalPrice() is 0.
        const auto& invoice = c->currentInvoice();
        return {{.label = t.totalAmount,
                 .amount = invoice ? invoice->totalPrice : c->totalPrice(),
                 .key = QStringLiteral("expensesTotalAmount")}};
    };
    return p;
}

}  // namespace

// Here too the base is built from the parameter before it is moved into cubit_, so the summary's
// functions start from a valid cubit.
ExpensesPaymentSummary::ExpensesPaymentSummary(std::shared_ptr<ExpensesInvoicesCubit> cubit,
                                               bool detailsOnly, QWidget* parent)
    : DocumentPaymentSummary(expensesSummary(cubit, detailsOnly), parent),
      cubit_(std::move(cubit)) {}

// ---- Main information, read-only ----------------------------------------------------

ExpensesMainInformationViewer::ExpensesMainInformationViewer(
    std::shared_ptr<ExpensesInvoicesCubit> cubit, QWidget* parent)
    : QFrame(parent), cubit_(std::move(cubit)), slot_(new WidgetSlot) {
    QVBoxLayout* column = documentSectionColumn(
        this, expensesLook(QStringLiteral("expensesMainInformationViewer"), {16, 12, 16, 12}, 10),
        t.mainInformation);
    column->addWidget(slot_);
    refresh();
}

// The rows are built anew on each call and handed to the slot as one widget, so no label has to be
// updated in place. The slot itself stays in the layout.
void ExpensesMainInformationViewer::refresh() {
    const auto& invoice = cubit_->currentInvoice();
    setVisible(invoice.has_value());
    // The section is already hidden at this point, so the slot may keep its earlier content until
    // an invoice is there again.
    if (!invoice) return;
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(labelValueRow(t.invoiceNumber, invoice->code, QStringLiteral("viewerCode")));
    // An invoice without a branch and a branch without a name both show a dash.
    column->addWidget(labelValueRow(t.branch,
                                    dashIfEmpty(invoice->branch ? invoice->branch->name : QString()),
                                    QStringLiteral("viewerBranch")));
    column->addWidget(
        labelValueRow(t.entity, dashIfEmpty(invoice->payee), QStringLiteral("viewerPayee")));
    column->addWidget(labelValueRow(t.creationDate, expenseViewerDate(invoice->expenseDate),
                                    QStringLiteral("viewerDate")));
    auto* badgeBox = new QWidget;
    auto* badgeRow = new QHBoxLayout(badgeBox);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    auto* pill = uploadStatusPill(isExpenseUploaded(*invoice), QStringLiteral("2px 10px"));
    setWidgetKey(pill, QStringLiteral("viewerUploadBadge"));
    badgeRow->addWidget(pill);
    // The stretch takes up the spare width, so the pill keeps its own size and stays at the start
    // of the row.
    badgeRow->addStretch(1);
    column->addWidget(labelValueRow(t.status, badgeBox));
    // The content is handed over once it is complete; until then it has no parent and is not part
    // of the section.
    slot_->set(inner);
}
