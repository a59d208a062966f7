/*
 * Shows a fixed sample of additions groups, as a mobile screen with one group and as a desktop
 * dialog with three. Prices and totals are constants: the counters and marks change no amount, and
 * nothing is loaded or stored. Both views make their content in rebuild, which the constructor
 * calls and a language change queues again, because the translated texts are read as the widgets
 * are made. The outer layout stays while its content is replaced, so pointers such as save_ and
 * addGroup_ hold good only until the next rebuild.
 */
#include "app/presentation/samples/screens/additions_screen.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "app/presentation/samples/widgets/sample_parts.h"
#include "app/navigation/ui/navigation.h"
#include "helper/async.h"

namespace {

constexpr int kAdditionsPerGroup = 12;

QWidget* amountRow(const QString& label, double amount, const TextStyle& style) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(styledLabel(label, style));
    row->addWidget(new PriceWithMoneyLogo({.amount = amount, .style = style}));
    return w;
}

// "Your Groups (2)" at the start, the extra widget at the end.
QWidget* groupsHeading(QWidget* end) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    // The 2 is fixed text and does not follow the number of groups shown.
    row->addWidget(
        styledLabel(t.yourGroups + QStringLiteral(" (2)"), TextStyles::semiBold16Primary()));
    row->addStretch(1);
    // A null end leaves the heading alone in the row.
    if (end) row->addWidget(end);
    return w;
}

PrimaryButton* makeSaveButton() {
    // A sample: saving changes no cart line and says nothing.
    auto* save = new PrimaryButton({.text = t.main.save});
    // Marks the button by a role that stays the same in every language, unlike its text.
    save->setProperty("sampleRole", QStringLiteral("additionsSave"));
    return save;
}

}  // namespace

AdditionItem::AdditionItem(QWidget* parent) : QFrame(parent) {
    // The style below selects by this name, which keeps the border off the child widgets; the name
    // and the selector have to change together.
    setObjectName(QStringLiteral("additionItem"));
    setStyleSheet(QStringLiteral("#additionItem{border:1px solid %1;border-radius:10px;}")
                      .arg(AppColors::borders.name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    mark_ = new QCheckBox;
    mark_->setObjectName(QStringLiteral("additionMark"));
    row->addWidget(mark_);
    row->addWidget(styledLabel(QStringLiteral("اضافه"), TextStyles::medium14MainText()));
    row->addWidget(new PriceWithMoneyLogo({.amount = 40, .style = TextStyles::medium14Primary()}));
}

AdditionsGroupItem::AdditionsGroupItem(int number, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("additionsGroupItem"));
    setStyleSheet(QStringLiteral("#additionsGroupItem{border:1px solid %1;border-radius:12px;}")
                      .arg(AppColors::borders.name()));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(
        new SvgLabel(QStringLiteral("assets/svg/group_icon.svg"), {20, 20}, AppColors::primary));
    auto* title = styledLabel(t.group + QStringLiteral(" ") + QString::number(number),
                              TextStyles::semiBold16Primary());
    title->setObjectName(QStringLiteral("additionsGroupTitle"));
    // The stretch gives the title the spare width and pushes the counter and the delete icon to
    // the end of the row.
    head->addWidget(title, 1);
    // Its changes are not used: the sample keeps no group.
    counter_ = new UpdateCounter({.initialValue = Num(2), .maxValue = 5, .minValue = 1});
    head->addWidget(counter_);
    auto* remove = new CustomIcon({.iconPath = QStringLiteral("assets/svg/delete_icon.svg"),
                                   .iconColor = AppColors::danger,
                                   .size = 22});
    remove->setObjectName(QStringLiteral("additionsGroupDelete"));
    head->addWidget(remove);
    col->addLayout(head);

    col->addWidget(styledLabel(t.addYourFavoriteAdditions, TextStyles::regular14SubText()));
    auto* items = new QWidget;
    auto* flow = new FlowLayout(items, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kAdditionsPerGroup; ++i) flow->addWidget(new AdditionItem);
    col->addWidget(items);

    col->addWidget(
        new CustomTextFormField({.label = t.specialInstructions, .hint = t.addYourInstructions}));
    col->addWidget(sampleDivider());
    auto* total = new QHBoxLayout;
    total->addWidget(styledLabel(t.groupTotal, TextStyles::medium14MainText()), 1);
    // A constant 100, whatever the counter and the marks say.
    total->addWidget(
        new PriceWithMoneyLogo({.amount = 100, .style = TextStyles::semiBold16Primary()}));
    col->addLayout(total);
}

// Searches the whole child tree at each call, so the items are found although they sit inside a
// nested widget.
QList<AdditionItem*> AdditionsGroupItem::additions() const {
    return findChildren<AdditionItem*>();
}

// ---- the mobile screen ------------------------------------------------------

AdditionsScreen::AdditionsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("additionsScreen"));
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void AdditionsScreen::changeEvent(QEvent* e) {
    // Queued, not called directly, so that the widgets are not replaced while the language change
    // is still being delivered to them.
    if (e->type() == QEvent::LanguageChange)
        QMetaObject::invokeMethod(this, &AdditionsScreen::rebuild, Qt::QueuedConnection);
    QWidget::changeEvent(e);
}

void AdditionsScreen::rebuild() {
    // deleteLater frees the old scaffold only once control is back in the event loop. Hiding it
    // now keeps it from sharing the layout with the new one until then.
    if (scaffold_) {
        scaffold_->hide();
        scaffold_->deleteLater();
    }
    // The list is built twice, here and for the desktop body, because a widget can have only one
    // parent.
    QWidget* mobile = buildList();
    // A phone screen; should the window widen while it is open, a header
    // with a back arrow keeps the way out that the hidden app bar gave.
    auto* header = new MainScreenDesktopHeader({.title = t.additions, .showBack = true});
    // The header may have no arrow, so the pointer is tested before the tap is set.
    if (CustomInkWell* back = header->backArrow())
        back->setOnTap([header] { ContextExtentions::pop(header); });
    auto* desktop = new QWidget;
    auto* dc = new QVBoxLayout(desktop);
    dc->setContentsMargins(12, 0, 12, 0);
    dc->addWidget(header);
    // The second buildList call points save_ and addGroup_ at the desktop copies. The mobile ones
    // are set aside and put back, so the members name the mobile buttons whichever body is on
    // show.
    PrimaryButton* mobileSave = save_;
    PrimaryButton* mobileAddGroup = addGroup_;
    dc->addWidget(buildList(), 1);
    save_ = mobileSave;
    addGroup_ = mobileAddGroup;
    scaffold_ = new CustomScaffold({.mobileBody = mobile,
                                    .desktopBody = desktop,
                                    .appBar = new CustomAppBar(t.additions, true),
                                    .backgroundColor = AppColors::bg});
    outer_->addWidget(scaffold_);
}

// Gives a new list at each call and points save_ and addGroup_ at its buttons, so a caller that
// builds more than one has to choose which pair to keep.
QWidget* AdditionsScreen::buildList() {
    auto* card = new QWidget;
    auto* cc = new QVBoxLayout(card);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(12);
    auto* total =
        amountRow(t.totalAmount + QStringLiteral(":  "), 100, TextStyles::semiBold14Primary());
    total->setObjectName(QStringLiteral("additionsTotal"));
    cc->addWidget(groupsHeading(total));
    cc->addWidget(new AdditionsGroupItem(1));

    auto* list = new QWidget;
    auto* lc = new QVBoxLayout(list);
    lc->setContentsMargins(12, 12, 12, 12);
    lc->setSpacing(12);
    lc->addWidget(new CustomContainer({.child = card, .padding = 12}));
    save_ = makeSaveButton();
    lc->addWidget(save_);
    addGroup_ = new PrimaryButtonOutlined({.text = t.addGroup});
    addGroup_->setProperty("sampleRole", QStringLiteral("additionsAddGroup"));
    lc->addWidget(addGroup_);
    // Keeps the content at the top when the window is taller than the list.
    lc->addStretch();
    return transparentScrollArea(list);
}

QList<AdditionsGroupItem*> AdditionsScreen::groups() const {
    QList<AdditionsGroupItem*> out;
    // Empty while no body is in use.
    if (!scaffold_ || !scaffold_->currentBody()) return out;
    // Both bodies hold a group, so only the current one is searched. isVisible is also false while
    // a parent is hidden, so a screen that has not been shown gives an empty list.
    for (AdditionsGroupItem* group : scaffold_->currentBody()->findChildren<AdditionsGroupItem*>())
        if (group->isVisible()) out.append(group);
    return out;
}

// ---- the desktop dialog -------------------------------------------------------

AdditionsDialog::AdditionsDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("additionsDialog"));
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

AdditionsDialog* AdditionsDialog::show(const QWidget* context) {
    (void)context;
    auto* dialog = new AdditionsDialog;
    // The dialog's task is detached, so the caller gets the pointer at once instead of waiting for
    // the task to finish.
    detach(showCustomAlertDialog(dialog), QStringLiteral("AdditionsDialog"));
    return dialog;
}

QSize AdditionsDialog::sizeHint() const {
    const DialogHost* host = DialogHost::instance();
    const QWidget* window = host ? host->parentWidget() : this->window();
    // Without a window, 1280 by 800 is assumed. That gives a width of 640 - 48 = 592; a window 800
    // wide falls back on the minimum, 500 - 48 = 452.
    const QSize area = window ? window->size() : QSize(1280, 800);
    // The alert frame adds 24 on every side; the groups scroll within.
    const int width = std::max(500, area.width() / 2) - 48;
    // Everything shown whole when the window is tall enough.
    int full = 600;
    // The scroll area's own hint is swapped for the full height of the groups. A body of 700 with
    // a scroll area of 300 and groups of 1400 gives 700 - 300 + 1400 = 1800.
    if (body_)
        full = body_->sizeHint().height() - groupsScroll_->sizeHint().height() +
               groupsBox_->sizeHint().height();
    // At most nine tenths of the window less the frame: in a window 800 high, 1800 is cut to 720 -
    // 48 = 672 and the groups scroll.
    const int height = std::min(full, static_cast<int>(area.height() * 0.9) - 48);
    return {width, height};
}

void AdditionsDialog::changeEvent(QEvent* e) {
    if (e->type() == QEvent::LanguageChange)
        QMetaObject::invokeMethod(this, &AdditionsDialog::rebuild, Qt::QueuedConnection);
    QWidget::changeEvent(e);
}

void AdditionsDialog::rebuild() {
    // The old body is hidden at once because it lives on until the event loop deletes it.
    if (body_) {
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget;
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);

    auto* head = new QHBoxLayout;
    head->addWidget(styledLabel(t.addAdditions, TextStyles::semiBold20Primary()), 1);
    auto* close =
        new CustomIcon({.iconPath = QStringLiteral("assets/svg/Close-Dialog.svg"), .size = 28});
    close->setObjectName(QStringLiteral("additionsClose"));
    // The connection ends with the button, so rebuilding leaves no old ones behind.
    connect(close, &QToolButton::clicked, this, [this] { popDialog(this); });
    close_ = close;
    head->addWidget(close);
    col->addLayout(head);

    addGroup_ = new PrimaryButtonOutlined({.text = t.addGroup,
                                           .width = 160,
                                           .height = 40,
                                           .leadingIcon = QStringLiteral("assets/svg/plus.svg")});
    addGroup_->setProperty("sampleRole", QStringLiteral("additionsAddGroup"));
    col->addWidget(groupsHeading(addGroup_));

    auto* groups = new QWidget;
    auto* gc = new QVBoxLayout(groups);
    gc->setContentsMargins(0, 0, 0, 0);
    gc->setSpacing(16);
    for (int n = 1; n <= 3; ++n) gc->addWidget(new AdditionsGroupItem(n));
    // Kept for sizeHint, which needs the height of the groups apart from that of their scroll
    // area.
    groupsBox_ = groups;
    groupsScroll_ = transparentScrollArea(groups);
    // The floor of 160 keeps part of the groups in view in a low window, and the stretch below
    // gives them the height the other rows leave over.
    groupsScroll_->setMinimumHeight(160);
    col->addWidget(groupsScroll_, 1);

    auto* total = amountRow(t.totalAmount, 250, TextStyles::semiBold16Primary());
    total->setObjectName(QStringLiteral("additionsTotal"));
    auto* box =
        new CustomContainer({.child = total, .padding = 12, .borderColor = AppColors::borders});
    col->addWidget(box);
    save_ = makeSaveButton();
    col->addWidget(save_);
    outer_->addWidget(body_);
    // Comes last, once body_, groupsBox_ and groupsScroll_ all name the new widgets: it announces
    // a changed size hint, and sizeHint reads all three.
    updateGeometry();
}

// The dialog has a single body, so no visibility test is needed. An old body awaiting deletion is
// not searched, as body_ already names the new one.
QList<AdditionsGroupItem*> AdditionsDialog::groups() const {
    return body_ ? body_->findChildren<AdditionsGroupItem*>() : QList<AdditionsGroupItem*>{};
}
