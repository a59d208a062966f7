/*
 * Shows one page above a bar of four tabs and a centre button, both built from index_. A tap on a
 * tab goes through selectTab, which checks and stores the index, then rebuilds the bar and the
 * page; a language change rebuilds the bar alone. pageChanged follows each new page, but the one
 * sent during construction comes before an owner can connect.
 */
#include "app/presentation/main/ui/bottom_navigation_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/svg_icon.h"
#include "app/presentation/main/ui/desktop_screens.h"

// The look depends on selected, which is fixed here, so switching tabs means making new items
// rather than updating old ones.
BNItem::BNItem(bool selected, const QString& label, std::function<void()> action,
               const QString& selectedIcon, const QString& icon, QWidget* parent)
    : CustomInkWell(std::move(action), new QWidget, parent), selected_(selected) {
    setObjectName(QStringLiteral("bnItem"));
    setProperty("selected", selected);
    const QColor ink = selected ? AppColors::secondary : AppColors::primary;
    auto* col = new QVBoxLayout(child());
    col->setContentsMargins(2, 9, 2, 4);
    col->setSpacing(4);
    auto* picture = new SvgLabel(selected ? selectedIcon : icon, {20, 20}, ink);
    picture->setObjectName(QStringLiteral("bnIcon"));
    // The bold icons are filled shapes with white details; tinted whole they
    // would be a plain blot.
    if (selected) picture->setKeepLightParts(true);
    col->addWidget(picture, 0, Qt::AlignHCenter);
    auto* text = new ElidedLabel(label);
    text->setFont(TextStyles::medium12().font);
    text->setStyleSheet(QStringLiteral("color:%1;").arg(ink.name()));
    text->setAlignment(Qt::AlignCenter);
    label_ = text;
    col->addWidget(text);
}

QString BNItem::text() const { return static_cast<ElidedLabel*>(label_)->fullText(); }

// An unselected tab paints its 3 pixel strip white, the bar's own colour, so it does not show. The
// content's top margin of 9 keeps the icon clear of it.
void BNItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 3), selected_ ? AppColors::secondary : AppColors::white);
}

BottomNavigationScreen::BottomNavigationScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bottomNavigation"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    pageLayout_ = new QVBoxLayout;
    pageLayout_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(pageLayout_, 1);
    barHost_ = new QWidget;
    barHost_->setObjectName(QStringLiteral("bottomBar"));
    // The 15 matches the row's bottom margin below, which leaves 70 for the tabs.
    barHost_->setFixedHeight(70 + 15);
    barHost_->setAutoFillBackground(true);
    QPalette pal = barHost_->palette();
    pal.setColor(QPalette::Window, AppColors::white);
    barHost_->setPalette(pal);
    auto* row = new QHBoxLayout(barHost_);
    row->setContentsMargins(8, 0, 8, 15);
    row->setSpacing(0);
    col->addWidget(barHost_);
    // Both calls need pageLayout_, barHost_ and the bar's row to exist already.
    rebuildBar();
    rebuildPage();
}

void BottomNavigationScreen::selectTab(int index) {
    // Tapping the current tab keeps its page and whatever state it has. The bounds keep index_
    // inside the four entries of the tab and kind tables.
    if (index == index_ || index < 0 || index > 3) return;
    index_ = index;
    rebuildBar();
    rebuildPage();
}

void BottomNavigationScreen::changeEvent(QEvent* e) {
    // The page is left in place; its widget is not replaced on a language change.
    if (e->type() == QEvent::LanguageChange) rebuildBar();
    QWidget::changeEvent(e);
}

void BottomNavigationScreen::rebuildBar() {
    auto* row = static_cast<QHBoxLayout*>(barHost_->layout());
    // A tap on a tab reaches this loop from inside that tab's own callback, so the old widgets are
    // hidden now and deleted later.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These are plain pointers, so they are dropped before the widgets behind them are deleted.
    tabs_.clear();
    struct Tab {
        QString label;
        QString icon;
        QString selectedIcon;
    };
    // The order must match kinds in rebuildPage, since the position is the index both use. The
    // labels are read anew at each rebuild, which is how a language change reaches them.
    const QList<Tab> tabs{
        {t.home, QStringLiteral("assets/svg/home_icon.svg"),
         QStringLiteral("assets/svg/home_icon_bold.svg")},
        {t.sidebar.salesSessions, QStringLiteral("assets/svg/clock.svg"),
         QStringLiteral("assets/svg/clock_icon_bold.svg")},
        {t.salesInvoices, QStringLiteral("assets/svg/directbox-send_icon.svg"),
         QStringLiteral("assets/svg/directbox-send_icon_bold.svg")},
        {t.main.moreActions, QStringLiteral("assets/svg/setting_icon.svg"),
         QStringLiteral("assets/svg/setting_icon_bold.svg")},
    };
    for (int i = 0; i < tabs.size(); ++i) {
        // The centre button goes in before the third tab without taking an index. The row has five
        // equal cells, and the fourth one selects tab 2.
        if (i == 2) {
            auto* square = new QFrame;
            square->setFixedSize(48, 48);
            square->setStyleSheet(
                QStringLiteral("background:%1;border-radius:12px;").arg(AppColors::primary.name()));
            auto* l = new QVBoxLayout(square);
            l->setContentsMargins(12, 12, 12, 12);
            l->addWidget(new SvgLabel(QStringLiteral("assets/svg/sidebar/sidebar-1.svg"), {24, 24},
                                      AppColors::white));
            auto* holder = new QWidget;
            auto* hl = new QVBoxLayout(holder);
            hl->setContentsMargins(0, 0, 0, 0);
            hl->addWidget(square, 0, Qt::AlignCenter);
            centre_ = new CustomInkWell(
                [this] {
                    // Searched at tap time, since the widget may have no parent yet when the bar
                    // is first built.
                    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
                        if (auto* scaffold = qobject_cast<CustomScaffold*>(w)) {
                            scaffold->openDrawer();
                            return;
                        }
                },
                holder);
            centre_->setObjectName(QStringLiteral("bnCentre"));
            row->addWidget(centre_, 1);
        }
        auto* item = new BNItem(i == index_, tabs[i].label, [this, i] { selectTab(i); },
                                tabs[i].selectedIcon, tabs[i].icon);
        tabs_.append(item);
        row->addWidget(item, 1);
    }
}

void BottomNavigationScreen::rebuildPage() {
    // The old page stays in the layout until its deferred deletion, but a hidden widget takes no
    // room there.
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    static const ScreenKind kinds[] = {ScreenKind::home, ScreenKind::sessions,
                                       ScreenKind::salesInvoices, ScreenKind::setting};
    QWidget* page = buildDesktopScreen(*ScreenDesc::of(kinds[index_]));
    // A kind without a builder gets a blank widget, so page_ is set in either case.
    if (!page) {
        page = new QWidget;
        page->setObjectName(QStringLiteral("emptyScreen"));
    }
    page_ = page;
    pageLayout_->addWidget(page);
    // Shown before the signal, so that listeners find the new page in page() and, if the shell
    // itself is on screen, already visible.
    page->show();
    emit pageChanged();
}
