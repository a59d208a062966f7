/*
 * Shows a scrollable list of printer names as tiles and reports the one picked. setNames replaces
 * the names and clears the choice, and a tap on a tile runs choose with that tile's position. Both
 * go through rebuild, which throws the tiles away and makes new ones from names_ and chosen_, so a
 * tile never changes its look after construction. The layout ends in a stretch that rebuild relies
 * on and must leave in place.
 */
#include "app/presentation/printers/widgets/available_printers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/svg_icon.h"

AvailablePrinterTile::AvailablePrinterTile(const QString& name, bool chosen,
                                           std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), chosen_(chosen), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("AvailablePrinterTile"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral(
            "#AvailablePrinterTile{background:%1;border:%2px solid %3;border-radius:10px;}")
            .arg(cssColor(AppColors::white))
            .arg(chosen ? 2 : 1)
            .arg(cssColor(chosen ? AppColors::secondary : AppColors::borders)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto* badge = new PlainLabel(this);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        QStringLiteral("background:%1;border-radius:18px;").arg(cssColor(AppColors::primaryLight)));
    badge->setPixmap(
        tintedSvg(QStringLiteral("assets/svg/printer_icon.svg"), {20, 20}, AppColors::primary));
    row->addWidget(badge);
    name_ = styledLabel(name, TextStyles::medium14().withColor(AppColors::mainText), this);
    alignToStart(name_);
    row->addWidget(name_, 1);
}

QString AvailablePrinterTile::name() const {
    return name_->text();
}

// Acts on release inside the tile, so dragging off before letting go cancels the tap. The callback
// comes last because it leads to rebuild, which schedules this very tile for deletion.
void AvailablePrinterTile::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

AvailablePrinters::AvailablePrinters(OnSelected onSelected, QWidget* parent)
    : QWidget(parent), onSelected_(std::move(onSelected)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    title_ =
        styledLabel(t.availableDevices, TextStyles::medium14().withColor(AppColors::subText), this);
    alignToStart(title_);
    column->addWidget(title_);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("AvailablePrintersPanel"));
    panel->setStyleSheet(
        QStringLiteral("#AvailablePrintersPanel{background:%1;}").arg(cssColor(AppColors::white)));
    list_ = new QVBoxLayout(panel);
    list_->setContentsMargins(8, 8, 8, 8);
    list_->setSpacing(8);
    // Keeps a short list at the top. It is also the one item rebuild does not remove.
    list_->addStretch(1);
    scroll->setWidget(panel);
    column->addWidget(scroll, 1);
}

QList<AvailablePrinterTile*> AvailablePrinters::tiles() const {
    QList<AvailablePrinterTile*> out;
    // The stretch has no widget, so the cast gives null and it is left out.
    for (int i = 0; i < list_->count(); ++i)
        if (auto* tile = qobject_cast<AvailablePrinterTile*>(list_->itemAt(i)->widget()))
            out.append(tile);
    return out;
}

void AvailablePrinters::setNames(const QStringList& names) {
    // An unchanged list keeps both the tiles and the choice, so callers can pass the same names on
    // every refresh.
    if (names == names_) return;
    names_ = names;
    chosen_ = -1;
    rebuild();
}

void AvailablePrinters::choose(int index) {
    if (index < 0 || index >= names_.size()) return;
    chosen_ = index;
    // A copy, so the text handed to the callback stays valid even if the callback ends up in
    // setNames and replaces names_.
    const QString name = names_[index];
    rebuild();
    if (onSelected_) onSelected_(name);
}

void AvailablePrinters::rebuild() {
    // Stops at one item, the stretch, which by then is the only one left.
    while (list_->count() > 1) {
        QLayoutItem* item = list_->takeAt(0);
        // Deletion is deferred because the tile being tapped may still be inside its mouse
        // handler. The layout item is not in use there and can go at once.
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    for (int i = 0; i < names_.size(); ++i) {
        auto* tile = new AvailablePrinterTile(names_[i], i == chosen_, [this, i] { choose(i); });
        // Inserting at i keeps the order of names_ and pushes the stretch down: three names take
        // positions 0 to 2 and the stretch ends at 3.
        list_->insertWidget(i, tile);
    }
}

void AvailablePrinters::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) title_->setText(t.availableDevices);
}
