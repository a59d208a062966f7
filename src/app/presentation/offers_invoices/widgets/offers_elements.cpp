/*
 * Builds the small pieces that quotation screens are assembled from: a titled card, rows with a
 * caption and a value, a badge, and the texts and subtotal read from a quotation. The row and
 * badge functions return widgets without a parent, so the caller has to place them in a layout or
 * give them an owner. Object names are set throughout so that style rules and lookups can find the
 * parts.
 */
#include "app/presentation/offers_invoices/widgets/offers_elements.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"

OffersCard::OffersCard(const QString& title, const QString& name, QWidget* parent)
    : QFrame(parent) {
    paintCard(this, name, AppColors::white, AppColors::borders);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 14, 16, 16);
    column_->setSpacing(12);
    title_ = styledLabel(title, TextStyles::semiBold18PrimaryDark());
    title_->setObjectName(QStringLiteral("offersCardTitle"));
    alignToStart(title_);
    column_->addWidget(title_);
}

// Works for nested layouts by calling itself; the layout passed in survives, empty and ready to be
// filled again.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater frees the widget only once control is back in the event loop, so it is
            // hidden now to keep it from showing beside its replacements.
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        // Deleting a widget's item leaves the widget itself alone, while for a nested layout the
        // item is the layout, so this frees it after its content is gone.
        delete item;
    }
}

QWidget* offersAmountRow(const QString& label, double amount, bool highlighted,
                         const QString& name) {
    auto* row = new QWidget;
    // Here the name goes on the whole row, whereas offersValueRow puts it on the value label.
    if (!name.isEmpty()) row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = styledLabel(
        label, highlighted ? TextStyles::semiBold18PrimaryDark() : TextStyles::medium16SubText());
    caption->setObjectName(QStringLiteral("amountRowLabel"));
    layout->addWidget(caption);
    layout->addStretch(1);
    auto* price = new PriceWithMoneyLogo(
        {.amount = amount,
         .style = highlighted ? TextStyles::bold22Primary() : TextStyles::semiBold16PrimaryDark(),
         .logoSize = highlighted ? 20 : 15});
    price->setObjectName(QStringLiteral("amountRowValue"));
    layout->addWidget(price);
    return row;
}

QWidget* offersWidgetRow(const QString& label, QWidget* value) {
    return captionValueRow(label, value, TextStyles::medium14SubText());
}

QWidget* offersValueRow(const QString& label, const QString& value, const QString& name) {
    auto* text = fittedText(value, TextStyles::medium14MainText(), Qt::AlignTrailing);
    text->setObjectName(name.isEmpty() ? QStringLiteral("valueRowValue") : name);
    return offersWidgetRow(label, text);
}

QLabel* offersBadge(const QString& text) {
    auto* badge = styledLabel(text, TextStyles::medium14Success());
    badge->setObjectName(QStringLiteral("offersBadge"));
    // The selector matches the object name set above; if the two differ, the badge loses its
    // background and padding.
    badge->setStyleSheet(
        QStringLiteral(
            "QLabel#offersBadge { background: %1; border-radius: 8px; padding: 4px 10px; }")
            .arg(cssColor(AppColors::successLight)));
    return badge;
}

QString offersCustomerName(const OffersInvoiceModel& invoice) {
    return invoice.customer ? invoice.customer->name : t.notSpecified;
}

QString offersDelegateName(const OffersInvoiceModel& invoice) {
    return invoice.delegate ? invoice.delegate->name : t.notSpecified;
}

// Without lines the result is 0 and lineFigures is not called.
Num offersSubtotal(const OffersInvoiceModel& invoice) {
    return invoice.items.isEmpty() ? Num(0) : Num(invoice.lineFigures().subtotal);
}
