/*
 * Lays out a labelled field's column on the owner and returns it, so the caller can append the
 * input below the caption.
 */
#include "app/core/widgets/field_column.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "helper/layout_tests.h"

QVBoxLayout* fieldColumn(QWidget* owner, const QString& caption, QLabel** captionLabel) {
    owner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* col = new QVBoxLayout(owner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* label = new PlainLabel(caption);
    col->addWidget(label);
    const auto restyle = [label] {
        styleLabel(label, isMobileView() ? TextStyles::medium14Primary() : TextStyles::semiBold16Primary());
    };
    // The label is the connection's owner, so restyling ends with it. The direct call afterwards
    // is needed for the first style.
    onLayoutAnswerChanged(label, restyle);
    restyle();
    if (captionLabel) *captionLabel = label;
    return col;
}
