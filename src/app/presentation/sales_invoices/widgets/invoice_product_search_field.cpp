/*
 * Turns typing into a delayed product search and offers the answers in a box at the field. An edit
 * restarts the timer, searchNow() starts a detached coroutine with a new generation number, and
 * only the answer with the latest number is shown; a click or Enter on a suggestion then emits
 * productChosen. Showing suggestions also installs an application-wide event filter, which hiding
 * and destruction take off again. chooseInvoiceProduct() is the separate step that turns a chosen
 * product into a line.
 */
#include "app/presentation/sales_invoices/widgets/invoice_product_search_field.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/cashier/dialogs/select_variable_dialog.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {
const QString kLog = QStringLiteral("InvoiceProductSearchField");
const QString kArrowDown = QStringLiteral("assets/svg/arrow-down.svg");
}  // namespace

InvoiceProductSearchField::InvoiceProductSearchField(Search search, QWidget* parent)
    : QWidget(parent), search_(std::move(search)) {
    setObjectName(QStringLiteral("invoiceProductSearchField"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    outline_ = new FieldOutline;
    outline_->setFixedHeight(48);
    outline_->setIdleSide(BorderSide{AppColors::placeholderText, 1.5});
    auto* row = new QHBoxLayout(outline_);
    row->setContentsMargins(12, 2, 12, 2);
    row->addWidget(new SvgLabel(QStringLiteral("assets/svg/search-icon.svg"), {20, 20},
                                AppColors::placeholderText));
    line_ = new QLineEdit;
    line_->setObjectName(QStringLiteral("invoiceProductSearchLine"));
    line_->setFrame(false);
    line_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    line_->setFont(TextStyles::medium14MainText().font);
    line_->installEventFilter(this);
    row->addWidget(line_, 1);
    col->addWidget(outline_);

    debounce_.setSingleShot(true);
    debounce_.setInterval(kDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, &InvoiceProductSearchField::searchNow);
    // textEdited reports the user's edits only, so the clear() in clearAndUnfocus() starts no
    // search. Each edit restarts the 300 ms: keys at 0, 200 and 400 ms give one search at 700 ms.
    connect(line_, &QLineEdit::textEdited, this, [this] { debounce_.start(); });
    retranslate();
}

InvoiceProductSearchField::~InvoiceProductSearchField() {
    qApp->removeEventFilter(this);
    // The pointer is null if the box was never made or Qt has already deleted it, and deleting
    // null does nothing.
    delete box_;
}

void InvoiceProductSearchField::searchNow() {
    // Enter can come before the pause is over; without the stop the same text would be searched a
    // second time.
    debounce_.stop();
    if (!search_) return;
    detach(runSearch(this, search_, line_->text(), ++generation_), kLog);
}

// Static, with its arguments taken by value: the coroutine's frame owns them, so the search can
// end after the field is deleted, and `self` then reads null.
QCoro::Task<> InvoiceProductSearchField::runSearch(QPointer<InvoiceProductSearchField> self, Search search,
                                                   QString q, int generation) {
    QList<ProductModel> result;
    try {
        result = co_await search(q);
    } catch (const std::exception& e) {
        // A failed search goes on with an empty result, so if it is still the newest it replaces
        // the older suggestions with none.
        qCWarning(logFor(kLog)) << "search failed:" << e.what();
    } catch (...) {
        qCWarning(logFor(kLog)) << "search failed";
    }
    // Only the newest search may fill the box.
    if (!self || generation != self->generation_) co_return;
    self->showSuggestions(std::move(result));
}

QStringList InvoiceProductSearchField::suggestionLabels() const {
    QStringList out;
    // suggestions_ keeps the last answer after the box is hidden, so the box decides whether
    // anything counts as shown.
    if (!box_ || !box_->isVisible()) return out;
    for (int i = 0; i < suggestions_.size() && i < box_->count(); ++i)
        out.append(box_->item(i)->data(kSuggestionFullTextRole).toString());
    return out;
}

// Row i of the box stands for suggestions_[i]; pickSuggestion() relies on that, so both are
// replaced together.
void InvoiceProductSearchField::showSuggestions(QList<ProductModel> products) {
    suggestions_ = std::move(products);
    if (!box_) {
        box_ = makeSuggestionsBox(this, QStringLiteral("invoiceProductSuggestions"));
        box_->setIconSize(QSize(16, 16));
        connect(box_, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { pickSuggestion(box_->row(item)); });
    }
    const AppLocale locale = LocaleSettings::currentLocale();
    QStringList labels;
    for (const ProductModel& p : suggestions_) labels.append(p.name(locale) + QLatin1Char('\n') + p.sku);
    // Comes before the loop below, which needs the items to exist to set their icons.
    showSuggestionsBox(box_, labels, outline_, kMaxBoxHeight);
    // The mark tells that a variable will be asked for.
    for (int i = 0; i < suggestions_.size(); ++i)
        if (suggestions_[i].isMultivariate)
            box_->item(i)->setIcon(tintedSvgIcon(kArrowDown, QSize(16, 16), AppColors::placeholderText));
    // Taken off first, so that several answers in a row still leave one filter, which hideBox()
    // can remove.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

void InvoiceProductSearchField::hideBox() {
    qApp->removeEventFilter(this);
    if (box_) box_->hide();
}

void InvoiceProductSearchField::pickSuggestion(int row) {
    if (row < 0 || row >= suggestions_.size()) return;
    // A copy, so the signal's argument stays valid even if suggestions_ is replaced while the
    // slots run.
    const ProductModel product = suggestions_[row];
    hideBox();
    emit productChosen(product);
}

void InvoiceProductSearchField::clearAndUnfocus() {
    debounce_.stop();
    // Outdates a search still under way; its late answer would otherwise open the box again under
    // the emptied field.
    ++generation_;
    line_->clear();
    line_->clearFocus();
    hideBox();
}

void InvoiceProductSearchField::retranslate() { line_->setPlaceholderText(t.searchByProductNameOrSkuOrBarcode); }

void InvoiceProductSearchField::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(e);
}

void InvoiceProductSearchField::hideEvent(QHideEvent* e) {
    hideBox();
    QWidget::hideEvent(e);
}

bool InvoiceProductSearchField::eventFilter(QObject* watched, QEvent* event) {
    const SuggestionLineHooks hooks{[this] { hideBox(); },
                                    [this](bool open) {
                                        // A scanner ends the barcode with Enter: search at once,
                                        // or take the marked suggestion when the box is open.
                                        const int row = open ? box_->currentRow() : -1;
                                        // An open box without a marked row gives -1, which falls
                                        // through to a new search of the text.
                                        if (row >= 0 && row < suggestions_.size())
                                            pickSuggestion(row);
                                        else
                                            searchNow();
                                        return true;
                                    }};
    return filterSuggestionLineEvent(watched, event, line_, box_, outline_,
                                     int(suggestions_.size()), hooks) ||
           QWidget::eventFilter(watched, event);
}

QCoro::Task<bool> chooseInvoiceProduct(QPointer<QWidget> context, ProductModel product, bool sheet,
                                       std::function<void(const ProductModel&)> add,
                                       std::function<void(const ProductModel&, const ProductVariableModel&)>
                                           addWithVariable) {
    if (product.vars.isEmpty()) {
        setWarningMassage(t.productHasNoVariables);
        co_return false;
    }
    // A plain product with 1 variable is added without asking; a multivariate one with 1, or a
    // plain one with 3, goes on to the choice.
    if (!product.isMultivariate && product.vars.size() == 1) {
        add(product);
        co_return true;
    }
    // Checked only here because add() above needs no widget, while the dialog and the sheet are
    // opened from one.
    if (!context) co_return false;
    // Each wait stands alone: GCC 12 destroys the result of a co_await inside
    // a conditional expression twice, which took one reference too many from
    // the chosen variable's shared texts and freed them under the form's line.
    std::optional<VariableChoice> choice;
    if (sheet)
        choice = co_await SelectVariableBottomSheet::show(context, product);
    else
        choice = co_await SelectVariableDialog::show(context, product, std::nullopt, false, false);
    // A form left while its dialog was open takes no line.
    if (!choice || !context) co_return false;
    addWithVariable(product, choice->first);
    co_return true;
}
