/*
 * Creates the waiter banner: a centred, word-wrapped strip in the warning colour, returned hidden
 * and without a parent.
 */
#include "app/presentation/waiter/widgets/waiter_banner.h"

#include <QLabel>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"

QLabel* newWaiterBanner() {
    QLabel* banner = styledLabel({}, TextStyles::medium14White());
    // The style sheet below matches by this name.
    banner->setObjectName(QStringLiteral("waiterBanner"));
    banner->setAlignment(Qt::AlignCenter);
    banner->setWordWrap(true);
    banner->setStyleSheet(QStringLiteral("#waiterBanner{background:%1;padding:8px;}")
                              .arg(cssColor(AppColors::warning)));
    banner->hide();
    return banner;
}
