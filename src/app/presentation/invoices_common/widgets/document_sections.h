#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/theme/text_style.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/core/widgets/kit_style.h"
#include "app/models/branch_model.h"
#include "app/presentation/invoices_common/controller/branch_change.h"

class Cubit;
class CustomDatePickerField;
class CustomTextFormField;
class QLabel;
class QVBoxLayout;
class TextController;

// The sections the four document forms (sales, quotation, purchase, expense)
// share: a header with number, branch, dates and party, and the payment
// summary. Each feature keeps its own look and texts through the parameters;
// what a pick means is an operation of the feature's controller.

// How a feature draws its section cards.
struct DocumentSectionLook {
    // The card's object name; the fill rule selects it by that name.
    QString name{};
    QMargins margins{20, 16, 20, 16};
    int spacing = 12;
    TextStyle titleStyle = TextStyles::semiBold18PrimaryDark();
    // Object name of the title, where a feature's tests or styles look it up.
    QString titleName{};
    // A white bordered card, or a bare column on the page.
    bool painted = true;
    // The card sits inside the section rather than being the section.
    bool nested = false;
};

// A section title at the start of its line.
QLabel* documentSectionTitle(const QString& text, const TextStyle& style,
                             const QString& objectName = {});
// Draws `section` by the look and returns the column under its title.
QVBoxLayout* documentSectionColumn(QFrame* section, const DocumentSectionLook& look,
                                   const QString& title);
// The branches as drop entries, by name.
QList<DropItem> branchDropItems(const QList<BranchModel>& branches);

// Asks before a branch change that would drop the draft's lines; true only
// for Confirm.
class ChangeBranchConfirmationDialog {
public:
    static QCoro::Task<bool> show(QPointer<QWidget> context);
};

// ---- Header ----------------------------------------------------------------------

// The fields a header places, named by what they hold.
enum class HeaderSlot { number, branch, party, date0, date1, extra0, extra1, extra2 };

struct DocumentHeaderParams {
    QString title{};
    DocumentSectionLook look{};

    // The document's number: the feature's own text controller when given
    // (the field writes into it), else one of the section's.
    struct Number {
        QString label{};
        QString hint{};
        QString key{};
        bool readOnly = false;
        TextController* controller = nullptr;
        QString initialText{};
        std::function<void(const QString&)> onEdited{};
        // Shown again on refresh when it is not empty and differs.
        std::function<QString()> current{};
    };
    std::optional<Number> number{};

    // The branch list: the choice is the controller's, which may ask for a
    // confirmation first.
    QString branchKey{};
    std::function<QList<BranchModel>()> branches{};
    std::function<std::optional<qint64>()> selectedBranch{};
    std::function<BranchChange(qint64)> chooseBranch{};
    // After the user confirmed a change `chooseBranch` asked about.
    std::function<void(qint64)> confirmBranch{};
    // True once the controller closed (a late confirmation does nothing).
    std::function<bool()> closed{};

    struct Date {
        QString label{};
        QString key{};
        std::function<QDateTime()> value{};
        std::function<void(const QDateTime&)> onPicked{};
        // The last day the picker offers, read on every refresh; none means
        // the picker's own limit.
        std::function<QDateTime()> lastDate{};
        // Shown again from `value` on every refresh.
        bool followsValue = false;
    };
    QList<Date> dates{};

    // The party picker (customer, supplier), built with `documentPartyPicker`.
    QWidget* party = nullptr;
    enum class AddNew { none, iconBeside, linkBelow };
    AddNew addNew = AddNew::none;
    QString addKey{};
    QString addText{};
    std::function<void(QPointer<QWidget> context)> onAdd{};

    // The feature's own further fields (type, payee, delegate, notes).
    QList<QWidget*> extras{};

    // Desktop rows share their width equally; the phone stacks its order.
    QList<QList<HeaderSlot>> desktopRows{};
    QList<HeaderSlot> mobileOrder{};
    bool mobile = false;
    int rowSpacing = 16;
    // Slots held at the top of a desktop row rather than filling its height.
    QList<HeaderSlot> topAligned{};

    // Refreshed on every state of this controller, when given.
    Cubit* follow = nullptr;
};

// Binds the branch list to a controller with branches(), selectedBranch()
// and chooseBranch(id).
template <class C>
void bindBranchList(DocumentHeaderParams& params, const std::shared_ptr<C>& controller) {
    std::weak_ptr<C> weak = controller;
    params.branches = [weak] {
        auto c = weak.lock();
        return c ? c->branches() : QList<BranchModel>{};
    };
    params.selectedBranch = [weak]() -> std::optional<qint64> {
        auto c = weak.lock();
        if (!c || !c->selectedBranch()) return std::nullopt;
        return c->selectedBranch()->id;
    };
    params.chooseBranch = [weak](qint64 id) {
        auto c = weak.lock();
        return c ? c->chooseBranch(id) : BranchChange::none;
    };
}

class DocumentHeaderSection : public QFrame {
    Q_OBJECT
public:
    explicit DocumentHeaderSection(DocumentHeaderParams params, QWidget* parent = nullptr);
    // Shows the controller's branches and choice again.
    void refresh();
    CustomTextFormField* numberField() const { return number_; }
    CustomDropList* branchList() const { return branchList_; }
    CustomDatePickerField* dateField(int index) const { return dates_.value(index); }
    QWidget* partyField() const { return params_.party; }
    QWidget* extraField(int index) const { return params_.extras.value(index); }
    // Counts the times the branch list was made anew (a refused change).
    int branchListKey() const { return branchKey_; }
    // What the branch list does with a chosen id.
    QCoro::Task<> onBranchChosen(qint64 branchId);

private:
    QWidget* slotWidget(HeaderSlot slot) const;
    CustomDropList* makeBranchList();
    CustomDropListParams branchParams();
    void rebuildBranchList();

    DocumentHeaderParams params_{};
    TextController* numberText_ = nullptr;
    CustomTextFormField* number_ = nullptr;
    QWidget* branchBox_ = nullptr;
    QVBoxLayout* branchSlot_ = nullptr;
    CustomDropList* branchList_ = nullptr;
    int branchKey_ = 0;
    QList<CustomDatePickerField*> dates_{};
    QWidget* partyBox_ = nullptr;
};

// A one-choice search picker over the feature's parties.
template <class T>
struct DocumentPartyPickerParams {
    QString label{};
    QString hint{};
    QString key{};
    std::optional<T> selected{};
    std::function<QString(const T&)> name{};
    std::function<QVariant(const T&)> id{};
    std::function<QCoro::Task<std::vector<T>>(QString)> search{};
    std::function<void(std::optional<T>)> onChosen{};
};

template <class T>
CustomMultiSelectDropList<T>* documentPartyPicker(DocumentPartyPickerParams<T> params) {
    CustomMultiSelectDropListParams<T> p;
    p.label = params.label;
    p.hint = params.hint;
    p.maxSelection = 1;
    if (params.selected) p.initialSelectedItems = std::vector<T>{*params.selected};
    p.itemLabel = std::move(params.name);
    p.itemKey = std::move(params.id);
    p.onSearch = std::move(params.search);
    p.onChanged = [onChosen = std::move(params.onChosen)](const std::vector<T>& chosen) {
        if (onChosen) onChosen(chosen.empty() ? std::nullopt : std::optional<T>(chosen.front()));
    };
    auto* picker = new CustomMultiSelectDropList<T>(p);
    if (!params.key.isEmpty()) setWidgetKey(picker, params.key);
    return picker;
}

// ---- Payment summary -------------------------------------------------------------

struct DocumentSummaryLine {
    QString label{};
    double amount = 0;
    // The document's total, drawn larger.
    bool total = false;
    // Widget key of the amount, where tests look it up.
    QString key{};
};

// How the amount rows are drawn.
struct DocumentSummaryRowLook {
    TextStyle caption = TextStyles::medium14SubText();
    TextStyle value = TextStyles::medium14MainText();
    TextStyle totalCaption = TextStyles::semiBold16Primary();
    TextStyle totalValue = TextStyles::semiBold16Primary();
    int logoSize = 15;
    int totalLogoSize = 15;
    // The total row on a light primary band.
    bool totalBand = false;
    QString rowName{};
    int spacing = 8;
};

struct DocumentPaymentSummaryParams {
    QString title{};
    DocumentSectionLook look{};
    DocumentSummaryRowLook rows{};
    std::function<QList<DocumentSummaryLine>()> lines{};
    // Hidden while this says no.
    std::function<bool()> shown{};
    Cubit* follow = nullptr;
};

class DocumentPaymentSummary : public QFrame {
    Q_OBJECT
public:
    explicit DocumentPaymentSummary(DocumentPaymentSummaryParams params, QWidget* parent = nullptr);
    void refresh();
    // Row labels top to bottom.
    QStringList rowLabels() const;
    // The shown amount of the first row.
    QLabel* amountLabel() const;

private:
    DocumentPaymentSummaryParams params_{};
    QVBoxLayout* rows_{};
    QPointer<QWidget> box_{};
};
