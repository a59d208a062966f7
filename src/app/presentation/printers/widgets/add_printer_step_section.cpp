/*
 * Stacks a title, the given content widget and an optional 1 px line in one column. The number is
 * fixed at construction, while the title label stays empty until setTitle is called.
 */
#include "app/presentation/printers/widgets/add_printer_step_section.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/kit_style.h"

AddPrinterStepSection::AddPrinterStepSection(int step, QWidget* content, bool divider,
                                             QWidget* parent)
    : QWidget(parent), step_(step) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    title_ = styledLabel(QString(), TextStyles::semiBold16().withColor(AppColors::mainText), this);
    alignToStart(title_);
    column->addWidget(title_);
    column->addSpacing(12);
    // The layout makes this section the parent of content, so it is destroyed along with the
    // section.
    column->addWidget(content);
    if (divider) {
        column->addSpacing(20);
        auto* line = new QFrame(this);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background:%1;").arg(cssColor(AppColors::borders)));
        column->addWidget(line);
        column->addSpacing(20);
    }
}

// Puts the step number in front on each call, so callers pass the bare text: step 2 with "Paper"
// shows "2. Paper".
void AddPrinterStepSection::setTitle(const QString& title) {
    title_->setText(QString::number(step_) + QStringLiteral(". ") + title);
}
