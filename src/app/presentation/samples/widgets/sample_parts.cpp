#include "app/presentation/samples/widgets/sample_parts.h"

#include <QFrame>
#include <QScrollArea>

#include "app/core/theme/app_colors.h"

QWidget* sampleDivider() {
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("sampleDivider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(AppColors::borders.name()));
    return line;
}

QWidget* sampleScroll(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setWidget(content);
    return area;
}
