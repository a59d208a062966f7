/*
 * Builds the widgets of a hand-laid table: a header bar, rows of mixed cells, a per-row actions
 * menu and a page bar. Header and row share one layout rule, fixed side cells and equal stretch
 * for the rest with text widths ignored, and that rule keeps columns in line without measuring.
 * The widgets hold no table data beyond the params they were built with; user input goes out
 * through the callbacks in those params, and the owner answers with new widgets or, for the page
 * bar, with setParams. Language changes arrive through changeEvent, which rewrites only the texts
 * these widgets look up themselves. Strings handed in by the owner stay as given.
 */
#include "app/core/widgets/table/table_elements.h"

#include <QClipboard>
#include <algorithm>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/keypad_input.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "helper/text_forms.h"

QString actionTableIcon(ActionTable action) {
    switch (action) {
    case ActionTable::show: return QStringLiteral("assets/svg/view_icon.svg");
    case ActionTable::print: return QStringLiteral("assets/svg/printer_icon.svg");
    case ActionTable::printBarcodeLabels: return QStringLiteral("assets/svg/scan-barcode.svg");
    case ActionTable::returns: return QStringLiteral("assets/svg/sidebar/returns.svg");
    case ActionTable::share: return QStringLiteral("assets/svg/share_icon.svg");
    case ActionTable::save: return QStringLiteral("assets/svg/save_icon.svg");
    case ActionTable::add: return QStringLiteral("assets/svg/plus.svg");
    case ActionTable::delete_: return QStringLiteral("assets/svg/delete_icon.svg");
    case ActionTable::edit: return QStringLiteral("assets/svg/edit_icon.svg");
    }
    // Reached only by a value without a case above; the caller then gets an empty path.
    return {};
}

namespace {
// Hands the same label back so that creation and centring fit in one expression.
QLabel* centred(QLabel* l) {
    l->setAlignment(Qt::AlignCenter);
    return l;
}

}  // namespace

// The text is chosen once, here. RowTable::retranslate sets it again for its own pill; another
// owner has to do the same. The padding goes into the style sheet as written, so it must be a CSS
// value such as "8px 16px".
QLabel* uploadStatusPill(bool uploaded, const QString& padding) {
    auto* pill = new PlainLabel(uploaded ? t.isUploaded : t.isNotUploaded);
    pill->setObjectName(QStringLiteral("statusPill"));
    pill->setFont(TextStyles::medium12Primary().font);
    pill->setAlignment(Qt::AlignCenter);
    const QColor fill = uploaded ? AppColors::successLight : AppColors::dangerLight;
    const QColor text = uploaded ? AppColors::success : AppColors::danger;
    pill->setStyleSheet(QStringLiteral("QLabel#statusPill { background: %1; color: %2; border-radius: 16px;"
                                       " padding: %3; }")
                            .arg(cssColor(fill), cssColor(text), padding));
    // Keeps the state readable from outside without comparing translated text. The style sheet
    // does not select on it, so changing it later would not recolour the pill.
    pill->setProperty("uploaded", uploaded);
    return pill;
}

// ---- HeadTable ----

HeadTable::HeadTable(HeadTableParams params, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("headTable"));
    // The object-name selector keeps the background and radius on the bar itself; a bare QFrame
    // rule would also reach the labels inside, since QLabel is a QFrame.
    setStyleSheet(QStringLiteral("QFrame#headTable { background: %1; border-radius: 8px; }").arg(cssColor(AppColors::primary)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(0);
    if (params.showIndex) {
        auto* l = centred(styledLabel(QStringLiteral("#"), TextStyles::bold16White()));
        l->setFixedWidth(params.indexWidth);
        index_ = l;
        row->addWidget(l);
    }
    for (const QString& title : params.titles) {
        auto* l = centred(styledLabel(title, TextStyles::bold16White()));
        l->setWordWrap(true);
        // Ignored drops the label's own width hint, so stretch alone divides the room. In a bar
        // 632 wide, the margins leave 600, index and actions take 50 each, and three titles plus a
        // status get 125 each, however long their texts are.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(l, 1);
    }
    if (params.showStatus) {
        status_ = centred(styledLabel(t.status, TextStyles::bold16White()));
        status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(status_, 1);
    }
    if (params.showActions) {
        auto* cell = new QWidget;
        // The same 50 that BuildActionsCell fixes for itself, so the icon stands above the row
        // buttons.
        cell->setFixedWidth(50);
        auto* l = new QHBoxLayout(cell);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new SvgLabel(QStringLiteral("assets/svg/more.svg"), {24, 24}, AppColors::white), 0, Qt::AlignCenter);
        actions_ = cell;
        row->addWidget(cell);
    }
}

void HeadTable::changeEvent(QEvent* e) {
    // Only the status title is looked up here; the other titles came as finished strings. status_
    // is null when the bar was built without that column.
    if (e->type() == QEvent::LanguageChange && status_) status_->setText(t.status);
    QFrame::changeEvent(e);
}

// ---- BuildActionsCell ----

namespace {

// Keeps a menu inside the window it opens from: a window narrower than the
// screen (the phone layout on a desktop) would otherwise leave the menu
// hanging past its edge.
class MenuInItsWindow : public QObject {
public:
    // The menu is both parent and watched object, so the filter lives exactly as long as the menu
    // and the creator need not keep a pointer to it.
    MenuInItsWindow(QMenu* menu, QWidget* opener) : QObject(menu), opener_(opener) {
        menu->installEventFilter(this);
    }

protected:
    // Acts on Show, when the popup already has its place on the screen, and corrects it in global
    // coordinates. It returns false on all paths, so the menu still handles the event itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !opener_) return false;
        auto* menu = static_cast<QMenu*>(watched);
        const QWidget* window = opener_->window();
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        QRect shown = menu->geometry();
        // With a window spanning x 100 to 499 and a menu spanning 350 to 549, the menu moves to
        // 300 to 499. The left edge is tested last, so a menu wider than the window starts at the
        // window's left edge and overflows on the right.
        if (shown.right() > area.right()) shown.moveRight(area.right());
        if (shown.left() < area.left()) shown.moveLeft(area.left());
        // Below the opener when it fits, else above it.
        if (shown.bottom() > area.bottom()) {
            // An opener at y 700 and a menu 200 high give a top of 500, which puts the menu's end
            // right above the opener. If that lies over the window's top, the top edge wins and
            // the menu may cover the opener.
            const int above = opener_->mapToGlobal(QPoint(0, 0)).y() - shown.height();
            shown.moveTop(std::max(area.top(), above));
        }
        if (shown.topLeft() != menu->pos()) menu->move(shown.topLeft());
        return false;
    }

private:
    // Becomes null if the opener is destroyed first; the filter tests that before using it.
    QPointer<QWidget> opener_;
};

}  // namespace

BuildActionsCell::BuildActionsCell(QList<ActionTable> actions, std::function<void(ActionTable)> onSelected,
                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("buildActionsCell"));
    setFixedWidth(50);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    trigger_ = new QToolButton;
    trigger_->setObjectName(QStringLiteral("actionsTrigger"));
    trigger_->setAutoRaise(true);
    trigger_->setIcon(tintedSvgIcon(QStringLiteral("assets/svg/more.svg"), {24, 24}, AppColors::primary));
    trigger_->setIconSize({24, 24});
    // A press opens the menu at once; the button has no click action of its own.
    trigger_->setPopupMode(QToolButton::InstantPopup);
    trigger_->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 8px; padding: 4px; }"
                                           "QToolButton:hover, QToolButton:pressed { background: %1; }"
                                           "QToolButton::menu-indicator { image: none; width: 0px; }")
                                .arg(cssColor(AppColors::primaryLight)));
    menu_ = new QMenu(trigger_);
    menu_->setObjectName(QStringLiteral("actionsMenu"));
    menu_->setStyleSheet(QStringLiteral("QMenu { background: white; border: 1px solid %1; border-radius: 8px; padding: 4px 0; }"
                                        "QMenu::item { min-height: 48px; max-height: 48px; padding: 0 24px 0 12px; color: %2; }"
                                        "QMenu::item:selected { background: %3; }"
                                        "QMenu::icon { padding-left: 12px; }")
                             .arg(cssColor(AppColors::borders), cssColor(AppColors::mainText),
                                  cssColor(AppColors::primaryLight)));
    menu_->setFont(TextStyles::medium14().font);
    for (ActionTable a : actions) {
        QAction* act = menu_->addAction(tintedSvgIcon(actionTableIcon(a), {15, 15}, AppColors::subText), a.label());
        // The label alone cannot be translated back to an action, so the number is stored for
        // changeEvent to rebuild the label from.
        act->setData(a.index());
        // Both captures are copies, because the constructor's arguments are gone by the time an
        // entry is chosen.
        connect(act, &QAction::triggered, this, [onSelected, a] {
            if (onSelected) onSelected(a);
        });
    }
    trigger_->setMenu(menu_);
    // Not a leak: the filter is a child of the menu.
    new MenuInItsWindow(menu_, trigger_);
    trigger_->setToolTip(t.main.moreActions);
    l->addWidget(trigger_, 0, Qt::AlignCenter);
}

void BuildActionsCell::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) {
        trigger_->setToolTip(t.main.moreActions);
        for (QAction* act : menu_->actions())
            act->setText(ActionTable(static_cast<ActionTable::Value>(act->data().toInt())).label());
    }
    QWidget::changeEvent(e);
}

// ---- RowTable ----

QString RowTable::leadingText(const QVariant& leading) { return valueText(leading); }

bool RowTable::leadingIsZero(const QVariant& leading) { return isNumberValue(leading) && leading.toDouble() == 0; }

RowTable::RowTable(RowTableParams params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("rowTable"));
    auto* outer = new QVBoxLayout(this);
    // Rows carry their gap of 2 below them; only a row led by the number 0 adds one above. Giving
    // all rows both margins would double the gap between neighbours to 4.
    outer->setContentsMargins(0, leadingIsZero(params_.leading) ? 2 : 0, 0, 2);
    box_ = new QFrame;
    box_->setObjectName(QStringLiteral("rowBox"));
    box_->setStyleSheet(QStringLiteral("QFrame#rowBox { background: %1; }")
                            .arg(cssColor(params_.backgroundColor.value_or(AppColors::white))));
    outer->addWidget(box_);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(0);
    // Without a leading value no cell is added at all, and the stretched cells share the freed
    // width.
    if (params_.leading.isValid() && !params_.leading.isNull()) {
        auto* l = new ElidedLabel(leadingText(params_.leading));
        styleLabel(l, TextStyles::medium14Primary());
        l->setAlignment(Qt::AlignCenter);
        // The width follows the type, not the length: any string gets 120, even "7", while the
        // number 7 gets 46.
        l->setFixedWidth(params_.leading.typeId() == QMetaType::QString ? 120 : 46);
        leading_ = l;
        row->addWidget(l);
    }
    for (const RowTableItem& item : params_.cells) {
        QWidget* cell = buildCell(item);
        // Overrides whatever policy the built cell came with; a drop list or price would otherwise
        // claim its own width and break the line with the header.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cells_.append(cell);
        row->addWidget(cell, 1);
    }
    // Tests whether the optional is set, not its value: false still shows a pill, the "not
    // uploaded" one.
    if (params_.isUploaded) {
        auto* cell = new QWidget;
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* l = new QHBoxLayout(cell);
        l->setContentsMargins(0, 0, 0, 0);
        status_ = uploadStatusPill(*params_.isUploaded, QStringLiteral("8px 16px"));
        l->addWidget(status_, 0, Qt::AlignCenter);
        row->addWidget(cell, 1);
    }
    if (params_.actions) {
        actions_ = new BuildActionsCell(*params_.actions, params_.onAction);
        row->addWidget(actions_);
    }
    if (params_.showDelete) {
        auto onDelete = params_.onDelete;
        delete_ = new CustomIcon({.onTap = [onDelete] {
                                      if (onDelete) onDelete();
                                  },
                                  .iconPath = QStringLiteral("assets/svg/delete_icon.svg")});
        row->addWidget(delete_);
    }
}

// Reads the outer layout, so the result is 2 for a row led by zero and 0 for others.
int RowTable::topMargin() const { return layout()->contentsMargins().top(); }

// The order decides when an item sets several fields: a number callback wins over drop items, and
// plain content comes last. In a drop list the item's text serves as the hint.
QWidget* RowTable::buildCell(const RowTableItem& item) {
    if (item.onNumberChanged) return buildTextFormField(item);
    if (item.dropItems) {
        return new CustomDropList({.items = *item.dropItems,
                                   .onChanged = item.onDropChanged,
                                   .hint = item.text,
                                   .accentColor = AppColors::secondaryDark});
    }
    return buildStaticContent(item);
}

QWidget* RowTable::buildStaticContent(const RowTableItem& item) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    bool ok = false;
    const double amount = item.isPrice ? item.text.toDouble(&ok) : 0;
    if (item.isPrice && ok) {
        row->addWidget(new PriceWithMoneyLogo({.amount = amount, .style = TextStyles::medium14Primary(), .logoSize = 15}));
    } else {
        // A price whose text is no number shows the text as it stands.
        auto* l = new ElidedLabel(item.text);
        styleLabel(l, TextStyles::medium14Primary());
        l->setAlignment(Qt::AlignCenter);
        // The stretch of 100 against 1 on either side gives the text nearly all the room before it
        // elides. The price above has no stretch, so the two side stretches centre it at its own
        // size.
        row->addWidget(l, 100);
    }
    if (item.isCopyable) {
        // The item's raw text is copied, not the form in which a price is drawn.
        const QString text = item.text;
        auto* copy = new CustomIcon({.onTap = [text] { QGuiApplication::clipboard()->setText(text); },
                                     .iconPath = QStringLiteral("assets/svg/copy.svg")});
        copy->setObjectName(QStringLiteral("copyIcon"));
        row->addWidget(copy);
    }
    row->addStretch(1);
    return cell;
}

// Looks like an input field but is a label: a tap opens the keypad, and the number goes to the
// item's callback. Nothing here writes it back into the label.
QWidget* RowTable::buildTextFormField(const RowTableItem& item) {
    auto* cell = new QWidget;
    auto* l = new QHBoxLayout(cell);
    l->setContentsMargins(32, 0, 32, 0);
    auto* text = styledLabel(item.text, TextStyles::medium16SecondaryDark());
    text->setObjectName(QStringLiteral("keypadCellText"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("QLabel#keypadCellText { color: %1; border: 1px solid %1; border-radius: 8px;"
                                       " padding: 8px 0px; background: transparent; }")
                            .arg(cssColor(AppColors::secondaryDark)));
    auto onNumber = item.onNumberChanged;
    auto* tap = new CustomInkWell(
        [cell, onNumber] {
            KeyboardNumber::show(cell, [onNumber](Num n) {
                if (onNumber) onNumber(n);
            });
        },
        text);
    tap->setObjectName(QStringLiteral("keypadCell"));
    l->addWidget(tap);
    return cell;
}

void RowTable::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(e);
}

void RowTable::retranslate() {
    // Both tests guard a row built without a pill; cell texts belong to the owner and are left
    // alone.
    if (status_ && params_.isUploaded) status_->setText(*params_.isUploaded ? t.isUploaded : t.isNotUploaded);
}

// ---- CustomPagination ----

CustomPagination::CustomPagination(CustomPaginationParams params, QWidget* parent)
    : QFrame(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("customPagination"));
    // Right to left in both languages: the totals at the right, "previous"
    // as the rightmost arrow.
    setLayoutDirection(Qt::RightToLeft);
    setStyleSheet(QStringLiteral("QFrame#customPagination { background: white; border-radius: 8px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    totals_ = styledLabel({}, TextStyles::semiBold16SubText());
    totals_->setObjectName(QStringLiteral("paginationTotals"));
    row->addWidget(totals_);
    row->addStretch(1);
    auto arrow = [this](const QString& icon, int delta) {
        auto* b = new QToolButton;
        b->setAutoRaise(true);
        b->setIconSize({24, 24});
        // Kept on the button so that paintArrows can draw the icon again after a direction change.
        b->setProperty("iconPath", icon);
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 4px; }"));
        // The current page is read at click time, so the arrow follows later setParams calls. The
        // bar does not turn the page itself: on page 3, "next" reports 4, and the display stays
        // until the owner passes new params.
        connect(b, &QToolButton::clicked, this, [this, delta] {
            if (params_.onPageChanged) params_.onPageChanged(params_.currentPage + delta);
        });
        return b;
    };
    prev_ = arrow(QStringLiteral("assets/svg/arrow-right.svg"), -1);
    prev_->setObjectName(QStringLiteral("paginationPrevious"));
    next_ = arrow(QStringLiteral("assets/svg/arrow-next.svg"), +1);
    next_->setObjectName(QStringLiteral("paginationNext"));
    numbersBox_ = new QWidget;
    auto* numbers = new QHBoxLayout(numbersBox_);
    numbers->setContentsMargins(0, 0, 0, 0);
    numbers->setSpacing(0);
    row->addWidget(prev_);
    row->addWidget(numbersBox_);
    row->addWidget(next_);
    paintArrows();
    // Has to come last, as it uses the totals label, both arrows and the numbers box.
    rebuild();
}

// The chevrons point along the row's reading direction: the assets are drawn
// for right to left (previous ">" and next "<") and are mirrored in a
// left-to-right row.
void CustomPagination::paintArrows() {
    // Setting the direction in the constructor can already send the change event here, so this
    // test relies on the null initialisers of both pointers in the header.
    if (!prev_ || !next_) return;  // the direction is forced before they exist
    for (QToolButton* b : {prev_, next_}) {
        const QString icon = b->property("iconPath").toString();
        QIcon i;
        // One pixmap per mode lets rebuild merely enable or disable an arrow; Qt then picks the
        // matching tint.
        for (const auto& [tint, mode] : {std::pair{AppColors::primary, QIcon::Normal},
                                         std::pair{AppColors::placeholderText, QIcon::Disabled}})
            i.addPixmap(directionalSvg(icon, {24, 24}, tint, layoutDirection(), Qt::RightToLeft),
                        mode);
        b->setIcon(i);
    }
}

// Replaces the whole set, the callback included: params without onPageChanged leave the buttons
// silent.
void CustomPagination::setParams(CustomPaginationParams params) {
    params_ = std::move(params);
    rebuild();
}

void CustomPagination::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange) rebuild();
    if (e->type() == QEvent::LayoutDirectionChange) paintArrows();
    QFrame::changeEvent(e);
}

void CustomPagination::rebuild() {
    const int p = params_.currentPage;
    const int n = params_.totalPages;
    totals_->setText(t.totalItems + QStringLiteral(": ") + QString::number(params_.totalItems) + QLatin1Char(' ') + t.items);
    // Page numbers start at 1. With the defaults, page 1 of 0, both tests fail and both arrows are
    // disabled.
    prev_->setEnabled(p > 1);
    next_->setEnabled(p < n);
    // Deletes the buttons of the former window and empties the list, so numbers() never holds
    // pointers to deleted ones.
    qDeleteAll(numbers_);
    numbers_.clear();
    auto* layout = numbersBox_->layout();
    for (int page : pageWindow(p, n)) {
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("pageNumber"));
        b->setText(QString::number(page));
        b->setFixedSize(35, 35);
        b->setFont(TextStyles::regular16SubText().font);
        const bool current = page == p;
        b->setProperty("current", current);
        b->setStyleSheet(current ? QStringLiteral("QToolButton { background: #112B3C; color: white; border: none; border-radius: 10px; }")
                                 : QStringLiteral("QToolButton { background: transparent; color: %1; border: none; border-radius: 10px; }"
                                                  "QToolButton:hover { background: %2; }")
                                       .arg(cssColor(AppColors::subText), cssColor(AppColors::primaryLight)));
        // Number buttons report their own page, captured by value, while the arrows report an
        // offset from the current one.
        connect(b, &QToolButton::clicked, this, [this, page] {
            if (params_.onPageChanged) params_.onPageChanged(page);
        });
        auto* wrap = new QWidget;
        auto* wl = new QHBoxLayout(wrap);
        // The box has no spacing, so these margins make the gaps: 2 on each side put neighbouring
        // buttons 4 apart, and each page takes 39 in width.
        wl->setContentsMargins(2, 0, 2, 0);
        wl->addWidget(b);
        layout->addWidget(wrap);
        numbers_.append(b);
        // The wrapper goes with its button.
        connect(b, &QObject::destroyed, wrap, &QObject::deleteLater);
    }
}
