/*
 * Asks which paper to print on and hands the answer back from a coroutine. A click on a tile
 * stores its kind in chosen_; the print button closes the top dialog with that kind's index, while
 * cancel and close pass nothing. show() waits for the host's result and turns the index back into
 * the enum. Each tile draws itself from look_, a number that runs between 0 and 1 when it is
 * toggled.
 */
#include "app/core/widgets/dialogs/print_paper_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/plain_text.h"
#include "app/core/widgets/svg_icon.h"

namespace {
// Mixes each channel linearly, alpha included: 0.2 and 0.6 at t = 0.5 give 0.4. t stays between 0
// and 1.
QColor blend(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
}  // namespace

_PaperChoice::_PaperChoice(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(64);
    label_ = new PlainLabel(label, this);
    label_->setAlignment(Qt::AlignCenter);
    auto* box = new QVBoxLayout(this);
    box->addWidget(label_);
    animation_.setDuration(180);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        look_ = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // The run starts from the present look, not from a fixed end, so a toggle halfway through
        // turns back without a jump: unchecked at 0.4, the tile fades from 0.4 to 0.
        animation_.stop();
        animation_.setStartValue(look_);
        animation_.setEndValue(on ? 1.0 : 0.0);
        animation_.start();
        restyle();
    });
    restyle();
}

// The label's style switches at once; only the fill and the border follow look_.
void _PaperChoice::restyle() {
    styleLabel(label_, isChecked() ? TextStyles::semiBold16SecondaryMain() : TextStyles::medium16Primary());
}

QColor _PaperChoice::fillColor() const { return blend(AppColors::white, AppColors::secondaryLight1, look_); }
QColor _PaperChoice::borderColor() const { return blend(AppColors::borders, AppColors::secondaryMain, look_); }

void _PaperChoice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = 1.0 + 0.5 * look_;
    p.setPen(QPen(borderColor(), w));
    p.setBrush(fillColor());
    // The stroke is centred on its path, so the rectangle shrinks by half the pen width, 0.5 to
    // 0.75, to keep the border inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 12, 12);
}

SelectInvoicePrintPaperDialog::SelectInvoicePrintPaperDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("selectInvoicePrintPaperDialog"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(0);

    auto* header = new QHBoxLayout;
    title_ = styledLabel(t.selectPrintPaperType, TextStyles::semiBold18Primary());
    header->addWidget(title_, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("paperDialogClose"));
    close->setAutoRaise(true);
    close->setIcon(tintedSvgIcon(QStringLiteral("assets/svg/Close-Dialog.svg"), {24, 24}));
    close->setIconSize({24, 24});
    close->setCursor(Qt::PointingHandCursor);
    close_ = close;
    header->addWidget(close);
    col->addLayout(header);
    col->addSpacing(24);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    thermal_ = new _PaperChoice(t.thermalPaper);
    a4_ = new _PaperChoice(QStringLiteral("A4"));
    auto* group = new QButtonGroup(this);
    // Checking one tile unchecks the other, whose toggled signal then starts its own fade.
    group->setExclusive(true);
    group->addButton(thermal_);
    group->addButton(a4_);
    // setChecked emits toggled but not clicked, so this leaves chosen_ alone; the tile checked
    // here must match the member's initial value.
    thermal_->setChecked(true);
    connect(thermal_, &QAbstractButton::clicked, this, [this] { chosen_ = InvoicePrintPaperType::thermal; });
    connect(a4_, &QAbstractButton::clicked, this, [this] { chosen_ = InvoicePrintPaperType::a4; });
    tiles->addWidget(thermal_, 1);
    tiles->addWidget(a4_, 1);
    col->addLayout(tiles);
    col->addSpacing(24);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    const auto closeWith = [](std::optional<QVariant> result) {
        if (DialogHost* host = DialogHost::instance()) host->closeTop(std::move(result));
    };
    cancel_ = new SecondaryButton({.text = t.cancel, .onTap = [closeWith] { closeWith(std::nullopt); }});
    // The choice travels as a number, so index() and the Value enumerators that show() casts to
    // must keep the same numbering.
    print_ = new PrimaryButton({.text = t.print,
                                .onTap = [this, closeWith] { closeWith(QVariant(chosen_.index())); },
                                .leadingIcon = QStringLiteral("assets/svg/printer_icon.svg")});
    connect(close, &QToolButton::clicked, this, [closeWith] { closeWith(std::nullopt); });
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(print_, 1);
    col->addLayout(buttons);
}

// Without a host nothing is shown and the answer is empty, just as if the user had cancelled.
QCoro::Task<std::optional<InvoicePrintPaperType>> SelectInvoicePrintPaperDialog::show() {
    DialogHost* host = DialogHost::instance();
    if (!host) co_return std::nullopt;
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("paperDialogFrame"));
    frame->setStyleSheet(QStringLiteral("QFrame#paperDialogFrame { background: white; border-radius: 16px; }"));
    frame->setMaximumWidth(420);
    // A 400 pixel window gives a minimum of 368; from 452 up the minimum equals the maximum and
    // the frame is always 420 wide.
    frame->setMinimumWidth(std::min(420, host->width() - 32));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SelectInvoicePrintPaperDialog);
    const std::optional<QVariant> result = co_await host->show(frame);
    // A missing result and an invalid variant both count as no choice, so toInt() never turns one
    // of them into a paper kind.
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return static_cast<InvoicePrintPaperType::Value>(result->toInt());
}
