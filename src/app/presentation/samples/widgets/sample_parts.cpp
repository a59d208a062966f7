/*
 * Builds a frame one pixel high, filled with the theme's border colour and parentless until the
 * caller places it.
 */
#include "app/presentation/samples/widgets/sample_parts.h"

#include <QFrame>

#include "app/core/theme/app_colors.h"

QWidget* sampleDivider() {
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("sampleDivider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(AppColors::borders.name()));
    return line;
}
