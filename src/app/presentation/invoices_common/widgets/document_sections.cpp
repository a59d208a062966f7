/*
 * Builds the header and payment summary sections of a document form from parameter structs full of
 * callbacks, and keeps both in step with the cubit they follow. Each section takes its column from
 * `documentSectionColumn`, fills it once in the constructor, then runs `refresh()` there and again
 * on every `Cubit::changed`. The header updates its number, branch list and dates in place, while
 * the summary throws its rows away and builds new ones. A branch pick runs as a coroutine that may
 * wait on a confirmation dialog, so the section can be gone by the time it resumes.
 */
#include "app/presentation/invoices_common/widgets/document_sections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/cubit.h"
#include "app/core/utils/text_controller.h"
#include "app/core/widgets/date_fields/custom_date_picker_field.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "helper/async.h"

namespace {

const QString kDocumentSectionsSource = QStringLiteral("DocumentSections");

}  // namespace

QLabel* documentSectionTitle(const QString& text, const TextStyle& style,
                             const QString& objectName) {
    auto* label = styledLabel(text, style);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    alignToStart(label);
    return label;
}

// Gives back the column that the caller goes on filling, with the title already in it. A nested
// look puts an inner frame into `section` with no margins, and the paint or name then goes on that
// inner frame; otherwise `section` itself is the card.
QVBoxLayout* documentSectionColumn(QFrame* section, const DocumentSectionLook& look,
                                   const QString& title) {
    QFrame* card = section;
    if (look.nested) {
        card = new QFrame;
        auto* outer = new QVBoxLayout(section);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(card);
    }
    if (look.painted)
        paintCard(card, look.name, AppColors::white, AppColors::borders);
    else if (!look.name.isEmpty())
        card->setObjectName(look.name);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(look.margins);
    column->setSpacing(look.spacing);
    column->addWidget(documentSectionTitle(title, look.titleStyle, look.titleName));
    return column;
}

QList<DropItem> branchDropItems(const QList<BranchModel>& branches) {
    QList<DropItem> items;
    // The drop list works with int values, so the id is narrowed here. `branchParams` narrows the
    // selected id the same way, which is what lets the two match.
    for (const BranchModel& b : branches) items.append({b.name, int(b.id)});
    return items;
}

// Resolves to true only when the confirm button's callback ran; a dialog closed in some other way
// leaves the flag false and counts as a refusal.
QCoro::Task<bool> ChangeBranchConfirmationDialog::show(QPointer<QWidget>) {
    // Shared between this coroutine and the callback the dialog holds, so the flag lives as long
    // as either of them.
    auto confirmed = std::make_shared<bool>(false);
    ConfirmDialogParams params;
    params.color = AppColors::danger;
    params.secondaryColor = AppColors::white;
    params.iconPath = QStringLiteral("assets/svg/warning.svg");
    params.title = t.changeBranch;
    params.description = t.changeBranchWillRemoveSelectedProducts;
    params.onConfirm = [confirmed] { *confirmed = true; };
    auto* dialog = new ConfirmDialog(params);
    dialog->setObjectName(QStringLiteral("changeBranchDialog"));
    dialog->setFixedWidth(ConfirmDialog::dialogWidth());
    co_await showCustomAlertDialog(dialog);
    co_return *confirmed;
}

// ---- Header ----------------------------------------------------------------------

namespace {

// Used to create a date field and again to refresh it, so the getters are called anew each time.
// An unset getter leaves the field's default alone.
CustomDatePickerFieldParams headerDateParams(const DocumentHeaderParams::Date& date) {
    CustomDatePickerFieldParams p;
    p.label = date.label;
    if (date.value) p.initialDate = date.value();
    if (date.lastDate) p.lastDate = date.lastDate();
    p.onDateSelected = date.onPicked;
    return p;
}

// Lays the widgets side by side with equal stretch. The bool of a pair pins that widget to the top
// of the row; without it the widget fills its cell.
QWidget* headerRow(const QList<std::pair<QWidget*, bool>>& widgets, int spacing) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (const auto& [w, top] : widgets) layout->addWidget(w, 1, top ? Qt::AlignTop : Qt::Alignment());
    return row;
}

}  // namespace

// Number, branch, party and dates are built first and placed afterwards, because `slotWidget`
// hands out the members filled here. A field created after the placing loops would be left out of
// the layout.
DocumentHeaderSection::DocumentHeaderSection(DocumentHeaderParams params, QWidget* parent)
    : QFrame(parent), params_(std::move(params)) {
    QVBoxLayout* column = documentSectionColumn(this, params_.look, params_.title);

    if (params_.number) {
        const DocumentHeaderParams::Number& n = *params_.number;
        // A controller given by the caller is used as it is; one made here is a child of the
        // section and goes with it.
        numberText_ = n.controller ? n.controller : new TextController(n.initialText, this);
        CustomTextFormFieldParams p;
        p.label = n.label;
        if (!n.hint.isEmpty()) p.hint = n.hint;
        p.controller = numberText_;
        p.readOnly = n.readOnly;
        p.onChanged = n.onEdited;
        number_ = new CustomTextFormField(p);
        if (!n.key.isEmpty()) setWidgetKey(number_, n.key);
    }

    // The list sits in a box of its own so that `rebuildBranchList` can swap it without disturbing
    // the place of the branch slot in the form.
    branchBox_ = new QWidget;
    branchSlot_ = new QVBoxLayout(branchBox_);
    branchSlot_->setContentsMargins(0, 0, 0, 0);
    branchList_ = makeBranchList();
    branchSlot_->addWidget(branchList_);

    for (const DocumentHeaderParams::Date& date : params_.dates) {
        auto* field = new CustomDatePickerField(headerDateParams(date));
        if (!date.key.isEmpty()) setWidgetKey(field, date.key);
        dates_ << field;
    }

    // What the party slot shows: the given widget itself, or a wrapper holding it together with
    // the add control. Without a party widget there is no add control either.
    partyBox_ = params_.party;
    if (params_.party && params_.addNew != DocumentHeaderParams::AddNew::none) {
        // The tap handler is stored in another widget, so it holds a guarded pointer and does
        // nothing once the section is gone.
        QPointer<DocumentHeaderSection> self(this);
        auto onAdd = [self] {
            if (self && self->params_.onAdd) self->params_.onAdd(self.data());
        };
        QWidget* add = nullptr;
        partyBox_ = new QWidget;
        if (params_.addNew == DocumentHeaderParams::AddNew::iconBeside) {
            CustomIconParams icon;
            icon.iconPath = QStringLiteral("assets/svg/plus.svg");
            icon.iconColor = AppColors::primary;
            icon.size = 28;
            icon.onTap = onAdd;
            add = new CustomIcon(icon);
            auto* row = new QHBoxLayout(partyBox_);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(params_.party, 1);
            row->addWidget(add, 0, Qt::AlignBottom);
        } else {
            auto* box = new QWidget;
            auto* link = new QHBoxLayout(box);
            link->setContentsMargins(0, 0, 0, 0);
            link->setSpacing(4);
            link->addWidget(new SvgLabel(QStringLiteral("assets/svg/plus.svg"), {18, 18},
                                         AppColors::link));
            link->addWidget(styledLabel(params_.addText, TextStyles::medium14Link()));
            link->addStretch(1);
            add = new CustomInkWell(onAdd, box);
            auto* stack = new QVBoxLayout(partyBox_);
            stack->setContentsMargins(0, 0, 0, 0);
            // The phone's column spaces the link as any other field.
            stack->setSpacing(params_.mobile ? params_.look.spacing : 6);
            stack->addWidget(params_.party);
            stack->addWidget(add);
        }
        if (!params_.addKey.isEmpty()) setWidgetKey(add, params_.addKey);
    }

    if (params_.mobile) {
        for (HeaderSlot slot : params_.mobileOrder)
            if (QWidget* w = slotWidget(slot)) column->addWidget(w);
    } else {
        // Slots without a widget are skipped. A row of three slots with one filled therefore adds
        // that widget straight to the column, where `topAligned` plays no part, and a row with
        // none filled adds nothing.
        for (const QList<HeaderSlot>& row : params_.desktopRows) {
            QList<std::pair<QWidget*, bool>> widgets;
            for (HeaderSlot slot : row)
                if (QWidget* w = slotWidget(slot))
                    widgets.append({w, params_.topAligned.contains(slot)});
            if (widgets.size() == 1)
                column->addWidget(widgets.front().first);
            else if (!widgets.isEmpty())
                column->addWidget(headerRow(widgets, params_.rowSpacing));
        }
    }
    if (params_.follow) connect(params_.follow, &Cubit::changed, this, [this] { refresh(); });
    refresh();
}

// `value()` yields null for an index past the end of the list, so a slot with no date or extra
// behind it is simply left out by the placing loops.
QWidget* DocumentHeaderSection::slotWidget(HeaderSlot slot) const {
    switch (slot) {
    case HeaderSlot::number: return number_;
    case HeaderSlot::branch: return branchBox_;
    case HeaderSlot::party: return partyBox_;
    case HeaderSlot::date0: return dates_.value(0);
    case HeaderSlot::date1: return dates_.value(1);
    case HeaderSlot::extra0: return params_.extras.value(0);
    case HeaderSlot::extra1: return params_.extras.value(1);
    case HeaderSlot::extra2: return params_.extras.value(2);
    }
    return nullptr;
}

CustomDropListParams DocumentHeaderSection::branchParams() {
    CustomDropListParams p;
    p.label = t.branch;
    p.hint = t.selectBranch;
    if (params_.branches) p.items = branchDropItems(params_.branches());
    if (params_.selectedBranch)
        if (const std::optional<qint64> id = params_.selectedBranch()) p.selectedValue = int(*id);
    QPointer<DocumentHeaderSection> self(this);
    p.onChanged = [self](std::optional<DropItem> item) {
        // A cleared choice is ignored. A real one starts the coroutine detached, since this
        // handler cannot wait for it.
        if (!self || !item) return;
        detach(self->onBranchChosen(item->value), kDocumentSectionsSource);
    };
    return p;
}

CustomDropList* DocumentHeaderSection::makeBranchList() {
    auto* list = new CustomDropList(branchParams());
    if (!params_.branchKey.isEmpty()) setWidgetKey(list, params_.branchKey);
    return list;
}

// The new list reads the current choice through `branchParams`. Replacing the layout item does not
// delete the old widget, so it is hidden at once and destroyed later from the event loop.
void DocumentHeaderSection::rebuildBranchList() {
    ++branchKey_;
    CustomDropList* old = branchList_;
    branchList_ = makeBranchList();
    // The layout hands back the old item, which is ours to delete.
    delete branchSlot_->replaceWidget(old, branchList_);
    old->hide();
    old->deleteLater();
}

// `chooseBranch` decides first, and any result but `needsConfirmation` ends the matter. Otherwise
// the user is asked: a yes goes to `confirmBranch`, a no puts the list back.
QCoro::Task<> DocumentHeaderSection::onBranchChosen(qint64 branchId) {
    QPointer<DocumentHeaderSection> self(this);
    if (!params_.chooseBranch) co_return;
    if (params_.chooseBranch(branchId) != BranchChange::needsConfirmation) co_return;
    const bool confirmed = co_await ChangeBranchConfirmationDialog::show(self.data());
    // The section may have been destroyed or its form closed during the wait, so `self` is checked
    // before any member is touched, and members are reached through it from here on.
    if (!self || (self->params_.closed && self->params_.closed())) co_return;
    if (confirmed) {
        if (self->params_.confirmBranch) self->params_.confirmBranch(branchId);
    } else {
        // The list shows the refused pick: a fresh one shows the draft's.
        self->rebuildBranchList();
    }
}

void DocumentHeaderSection::refresh() {
    if (params_.number && params_.number->current) {
        const QString current = params_.number->current();
        // An empty current number never wipes the field, and an equal one is not set again. With
        // "12" in the field, a current "13" replaces it, while "" or "12" leaves it untouched.
        if (!current.isEmpty() && current != numberText_->text()) numberText_->setText(current);
    }
    // setParams keeps the list's handler; the items and choice follow.
    branchList_->setParams(branchParams());
    // `dates_` runs parallel to `params_.dates`, as the constructor adds one field per entry in
    // order, so one index serves both. Dates without `followsValue` keep what the field shows.
    for (int i = 0; i < dates_.size(); ++i)
        if (params_.dates[i].followsValue) dates_[i]->setParams(headerDateParams(params_.dates[i]));
}

// ---- Payment summary -------------------------------------------------------------

DocumentPaymentSummary::DocumentPaymentSummary(DocumentPaymentSummaryParams params,
                                               QWidget* parent)
    : QFrame(parent), params_(std::move(params)) {
    QVBoxLayout* column = documentSectionColumn(this, params_.look, params_.title);
    auto* host = new QWidget;
    rows_ = new QVBoxLayout(host);
    rows_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(host);
    if (params_.follow) connect(params_.follow, &Cubit::changed, this, [this] { refresh(); });
    refresh();
}

void DocumentPaymentSummary::refresh() {
    // With no `shown` callback the section always shows. When hidden it returns early and keeps
    // its old rows, which are rebuilt by the next refresh that shows it.
    const bool shown = !params_.shown || params_.shown();
    if (!shown) {
        setVisible(false);
        return;
    }
    // Shown again only where it was hidden: a section not yet placed on a
    // page must not open as a window of its own.
    if (isHidden() && parentWidget()) setVisible(true);
    // Taking the old box from its parent also drops it from the `rows_` layout right away, so old
    // and new rows are never laid out together; the deletion itself waits for the event loop.
    if (box_) {
        box_->hide();
        box_->setParent(nullptr);
        box_->deleteLater();
    }
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(params_.rows.spacing);
    const DocumentSummaryRowLook& look = params_.rows;
    for (const DocumentSummaryLine& line : params_.lines()) {
        // Only a total line in a look with `totalBand` gets the painted band, with 12 pixels of
        // padding at the sides and 8 above and below. Other rows have no margins and line up with
        // the section's edge.
        const bool band = line.total && look.totalBand;
        auto* row = new QWidget;
        if (!look.rowName.isEmpty()) row->setObjectName(look.rowName);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(band ? 12 : 0, band ? 8 : 0, band ? 12 : 0, band ? 8 : 0);
        auto* caption = styledLabel(line.label, line.total ? look.totalCaption : look.caption);
        caption->setObjectName(QStringLiteral("amountRowLabel"));
        alignToStart(caption);
        layout->addWidget(caption);
        layout->addStretch(1);
        auto* price = new PriceWithMoneyLogo(
            {.amount = line.amount,
             .style = line.total ? look.totalValue : look.value,
             .logoSize = line.total ? look.totalLogoSize : look.logoSize});
        price->setObjectName(QStringLiteral("amountRowValue"));
        if (!line.key.isEmpty()) setWidgetKey(price, line.key);
        layout->addWidget(price);
        if (band)
            paintCard(row, QStringLiteral("documentTotalRow"), AppColors::primaryLight,
                      AppColors::primaryLight, 8);
        column->addWidget(row);
    }
    rows_->addWidget(box);
    box_ = box;
}

// Reads the captions back from the built rows by object name, in the order of the lines. The list
// is empty until a refresh has built rows.
QStringList DocumentPaymentSummary::rowLabels() const {
    QStringList out;
    if (!box_) return out;
    for (auto* label : box_->findChildren<QLabel*>(QStringLiteral("amountRowLabel")))
        out << label->text();
    return out;
}

// The amount of the first line, not of the total, as `findChild` stops at the first match. Null
// when no rows have been built or there were no lines.
QLabel* DocumentPaymentSummary::amountLabel() const {
    auto* price = box_ ? box_->findChild<PriceWithMoneyLogo*>() : nullptr;
    return price ? price->amountLabel() : nullptr;
}
