/*
 * Builds the card of one saved printer and the placeholder used when there is none. Both create
 * their widgets once in the constructor, with translated texts left empty, and then call
 * retranslate, which fills them in and runs again on each language change. The card stores none of
 * its parameters: texts go into labels and callbacks into the icon, buttons and counter, so a
 * changed printer needs a new card.
 */
#include "app/presentation/printers/widgets/printer_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "app/core/widgets/svg_icon.h"

namespace {
// Puts the caption at the start and the value at the end of a row. The returned layout has no
// parent yet; the caller's addLayout takes it over and gives both widgets their place.
QHBoxLayout* captionRow(QLabel* caption, QWidget* value) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(caption);
    row->addStretch(1);
    row->addWidget(value);
    return row;
}
}  // namespace

PrinterCard::PrinterCard(PrinterCardParams params, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PrinterCard"));
    // The selector names this object, so the border and background do not spread to the labels and
    // buttons inside.
    setStyleSheet(
        QStringLiteral("#PrinterCard{background:%1;border:1px solid %2;border-radius:12px;}")
            .arg(cssColor(AppColors::white), cssColor(AppColors::borders)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    // One line as tall as its font draws it; a longer name is cut, whole in
    // the tooltip (a height counted from the metrics cut the wrapped lines).
    title_ = fittedText(params.title, TextStyles::semiBold16().withColor(AppColors::mainText));
    // The label is created without a parent, so it is attached to the card here.
    title_->setParent(this);
    alignToStart(title_);
    delete_ = new CustomIcon({.onTap = params.onDelete,
                              .iconPath = QStringLiteral("assets/svg/delete_icon.svg"),
                              .iconColor = AppColors::danger,
                              .size = 22},
                             this);
    head->addWidget(title_, 1);
    head->addWidget(delete_, 0, Qt::AlignTop);
    column->addLayout(head);

    const TextStyle caption = TextStyles::regular14().withColor(AppColors::subText);
    const TextStyle value = TextStyles::medium14().withColor(AppColors::mainText);
    usageCaption_ = styledLabel(QString(), caption, this);
    // This value and the paper text below arrive ready to show and are not touched by retranslate,
    // so they keep the language they were made in.
    usage_ = styledLabel(params.usageType, value, this);
    column->addLayout(captionRow(usageCaption_, usage_));
    paperCaption_ = styledLabel(QString(), caption, this);
    paper_ = styledLabel(params.paper, value, this);
    column->addLayout(captionRow(paperCaption_, paper_));
    copiesCaption_ = styledLabel(QString(), caption, this);
    // Copied out of params, which ends with the constructor while the counter's callback lives on.
    auto onCopies = params.onCopiesChanged;
    counter_ = new UpdateCounter({.onChanged =
                                      [onCopies](Num n) {
                                          // The callback is optional; without one the counter
                                          // still changes on screen but nobody is told.
                                          if (onCopies) onCopies(n.toInt());
                                      },
                                  .initialValue = Num(params.copies),
                                  .maxValue = kMaxCopies,
                                  .minValue = kMinCopies},
                                 this);
    column->addLayout(captionRow(copiesCaption_, counter_));

    test_ = new PrimaryButton({.height = 44, .onTap = params.onTest}, this);
    // Held through a PrimaryButton pointer, which lets retranslate and the accessor treat both
    // buttons alike.
    edit_ = new SecondaryButton({.height = 44, .onTap = params.onEdit}, this);
    column->addWidget(test_);
    column->addWidget(edit_);
    retranslate();
}

// Touches just the captions and button labels. A new translated text belongs here, not in the
// constructor, or it would stay in the old language after a switch.
void PrinterCard::retranslate() {
    usageCaption_->setText(t.usageType);
    paperCaption_->setText(t.paperSize);
    copiesCaption_->setText(t.printCount);
    test_->setLabelText(t.printerTest);
    edit_->setLabelText(t.editPrinter);
}

void PrinterCard::changeEvent(QEvent* e) {
    QFrame::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) retranslate();
}

PrintersEmptyState::PrintersEmptyState(std::function<void()> onAdd, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(12);
    // This stretch and the one at the end share the spare height, which keeps the picture, texts
    // and button in the middle.
    column->addStretch(1);
    auto* image = new SvgLabel(QStringLiteral("assets/svg/empty_printer.svg"), {160, 140},
                               std::nullopt, this);
    image->setAlignment(Qt::AlignCenter);
    column->addWidget(image, 0, Qt::AlignHCenter);
    title_ = styledLabel(QString(), TextStyles::semiBold20().withColor(AppColors::mainText), this);
    title_->setAlignment(Qt::AlignCenter);
    subtitle_ = styledLabel(QString(), TextStyles::regular14().withColor(AppColors::subText), this);
    subtitle_->setAlignment(Qt::AlignCenter);
    // The subtitle may need several lines on a narrow screen, so it wraps instead of forcing the
    // width.
    subtitle_->setWordWrap(true);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    add_ = new PrimaryButton({.width = 220,
                              .onTap = std::move(onAdd),
                              .leadingIcon = QStringLiteral("assets/svg/plus.svg")},
                             this);
    column->addSpacing(8);
    column->addWidget(add_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    retranslate();
}

void PrintersEmptyState::retranslate() {
    title_->setText(t.noPrintersFound);
    subtitle_->setText(t.noPrintersEmptyStateSubtitle);
    add_->setLabelText(t.addPrinter);
}

void PrintersEmptyState::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) retranslate();
}
