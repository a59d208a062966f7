/*
 * Supplies the labels, frames, layouts and PDF tasks that the return cards and lists are put
 * together from. Most functions build a widget or layout and leave placing or filling it to the
 * caller; where a text changes later, the label is handed back as well. startItemsList and
 * finishItemsList form a pair, with the cards added in between. sharePdf and previewPdf await a
 * builder for the bytes and send its exceptions through one shared reporter.
 */
#include "app/presentation/returns_common/widgets/return_widget_parts.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/text_styles.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/dialogs/kit_dialogs.h"
#include "app/core/widgets/dialogs/pdf_preview_dialog.h"
#include "app/core/widgets/drop_lists/flow_layout.h"
#include "app/core/widgets/headers.h"
#include "app/core/widgets/kit_style.h"
#include "app/core/widgets/small_elements.h"
#include "helper/dates.h"
#include "helper/logging.h"
#include "platform/pdf_printer.h"

namespace return_parts {

// The name is both the object name and the style selector, which limits the border and background
// to this frame. Without it the rule would also reach nested frames, and labels too, since QLabel
// is a QFrame.
void styleCard(QFrame* card, const QString& name, const QColor& background) {
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;"
                                       "border-radius:12px;}")
                            .arg(name, cssColor(background), cssColor(AppColors::borders)));
}

// Wrapping lets a long name grow downwards instead of forcing the card wider.
QLabel* startLabel(const QString& text, const TextStyle& style) {
    QLabel* label = styledLabel(text, style);
    label->setWordWrap(true);
    alignToStart(label);
    return label;
}

// A quantity of "3" gives the translated caption followed by ": 3". The quantity arrives as text,
// so the caller decides its format.
QString remainingText(const QString& quantity) {
    return t.remainingQuantity + QStringLiteral(": ") + quantity;
}

// Starts empty; the cards fill it in their refresh.
QLabel* remainingQuantityLabel() {
    QLabel* remaining = styledLabel({}, TextStyles::regular14SubText());
    remaining->setObjectName(QStringLiteral("remainingQuantity"));
    return remaining;
}

// For a rate of 15 the chip ends in "15 %" when spaced and in "15%" otherwise.
QLabel* taxChip(qint64 rate, bool spaced) {
    auto* chip = styledLabel(t.tax + u' ' + QString::number(rate) +
                                 (spaced ? QStringLiteral(" %") : QStringLiteral("%")),
                             TextStyles::medium12Primary());
    chip->setObjectName(QStringLiteral("taxChip"));
    chip->setStyleSheet(
        QStringLiteral("color:%1;background:%2;border-radius:10px;padding:2px 10px;")
            .arg(cssColor(AppColors::primary), cssColor(AppColors::primaryLight)));
    // Keeps the chip at the size of its text, so the row cannot stretch its rounded background.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

namespace {

// Amount label and currency mark side by side; the label is handed back so
// its amount can change in place.
QWidget* amountLine(const QString& caption, QLabel** amount) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(styledLabel(caption + QStringLiteral(" :"), TextStyles::regular14SubText()));
    auto* price =
        new PriceWithMoneyLogo(PriceWithMoneyLogoParams{0, TextStyles::medium14MainText()});
    *amount = price->amountLabel();
    layout->addWidget(price);
    layout->addStretch(1);
    return row;
}

}  // namespace

// Both pointers must be valid, as amountLine writes through them and the labels are named
// afterwards. The labels belong to the frame and must not be used once it is deleted.
QFrame* returnSummary(QLabel** subAmount, QLabel** tax) {
    auto* summary = new QFrame;
    summary->setObjectName(QStringLiteral("returnSummary"));
    summary->setStyleSheet(QStringLiteral("QFrame#returnSummary{background:%1;border-radius:8px;}")
                               .arg(cssColor(AppColors::bg)));
    auto* sums = new QVBoxLayout(summary);
    sums->setContentsMargins(10, 8, 10, 8);
    sums->setSpacing(4);
    sums->addWidget(amountLine(t.subAmount, subAmount));
    sums->addWidget(amountLine(t.tax, tax));
    (*subAmount)->setObjectName(QStringLiteral("subAmount"));
    (*tax)->setObjectName(QStringLiteral("lineTax"));
    return summary;
}

// Gives a labelled button or a bare icon that carries the label as its tooltip. The common return
// type hides which one it is, so a caller that needs the button has to cast.
QWidget* action(const QString& icon, const QString& label, bool withLabel,
                std::function<void()> onTap) {
    if (withLabel) {
        SecondaryButtonParams p;
        p.text = label;
        p.leadingIcon = icon;
        p.height = 36;
        p.width = 120;
        p.onTap = std::move(onTap);
        return new SecondaryButton(p);
    }
    CustomIconParams p;
    p.iconPath = icon;
    p.iconColor = AppColors::primary;
    p.size = 22;
    p.onTap = std::move(onTap);
    auto* w = new CustomIcon(p);
    w->setToolTip(label);
    return w;
}

// On the desktop share and download have labels whatever printLabelled says; on the phone they are
// icons. Only print follows printLabelled, in both layouts.
ReturnActionWidgets returnActions(ReturnActionTaps taps, bool mobile, bool printLabelled) {
    ReturnActionWidgets w;
    w.print = action(QStringLiteral("assets/svg/printer_icon.svg"), t.print, printLabelled,
                     std::move(taps.print));
    w.share = action(QStringLiteral("assets/svg/share_icon.svg"), t.share, !mobile,
                     std::move(taps.share));
    w.download = action(QStringLiteral("assets/svg/send_down_icon.svg"), t.download, !mobile,
                        std::move(taps.download));
    return w;
}

// Returns the layout that the cards go into: the column itself on the phone, the inner flow on the
// desktop. The box around it has no parent yet, so each call must be followed by finishItemsList,
// which finds the box through this layout and gives it to the list.
QLayout* startItemsList(QScrollArea* list, bool mobile, int mobileMarginX, int mobileMarginY) {
    list->setObjectName(QStringLiteral("returnItemsList"));
    // The inner box follows the width of the viewport, so cards wrap within it and the hidden
    // horizontal bar is not missed.
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    if (mobile) {
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(mobileMarginX, mobileMarginY, mobileMarginX, mobileMarginY);
        column->setSpacing(12);
        return column;
    }
    // The margins sit on a plain column around the flow: the flow places
    // its items from the reading edge without them.
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(24, 16, 24, 16);
    auto* holder = new QWidget;
    auto* flow = new FlowLayout(holder, 16);
    flow->setContentsMargins(0, 0, 0, 0);
    // Makes holder a child of inner, the link that finishItemsList climbs to get from the flow to
    // the box.
    column->addWidget(holder);
    // Takes up the spare height, so a few cards stay at the top.
    column->addStretch(1);
    return flow;
}

void finishItemsList(QScrollArea* list, QLayout* layout) {
    // Matches the phone column only. The desktop flow is not a QVBoxLayout, and the column around
    // it already has its stretch.
    if (auto* column = qobject_cast<QVBoxLayout*>(layout)) column->addStretch(1);
    // The layout's top widget is the inner box, whether it holds the cards or
    // the flow's holder.
    QWidget* inner = layout->parentWidget();
    while (inner->parentWidget()) inner = inner->parentWidget();
    // Gives the box to the list, which owns it from here on. A second call for the same list would
    // climb past the box into the list's own parents, so finish each list once.
    list->setWidget(inner);
}

// placeActions is called once in either layout, after the stretch, so the actions end up at the
// far end of the first row. It must hold a callable, since an empty std::function throws. The
// phone moves the date to a row of its own to leave room for them.
void addPreviousReturnHead(QVBoxLayout* column, const QString& code, const QDateTime& createdAt,
                           bool mobile, const std::function<void(QHBoxLayout*)>& placeActions) {
    auto* number = new InvoiceNumberItem(code, TextStyles::semiBold16Primary(), 20);
    number->setObjectName(QStringLiteral("returnNumber"));
    auto* date = new InvoiceDateItem(formatDateTime(createdAt), TextStyles::regular14SubText(), 18);
    auto* top = new QHBoxLayout;
    if (mobile) {
        top->addWidget(number);
        top->addStretch(1);
        placeActions(top);
        column->addLayout(top);
        auto* dateRow = new QHBoxLayout;
        dateRow->addWidget(date);
        dateRow->addStretch(1);
        column->addLayout(dateRow);
    } else {
        top->setSpacing(24);
        top->addWidget(number);
        top->addWidget(date);
        top->addStretch(1);
        placeActions(top);
        column->addLayout(top);
    }
}

// Installs the layout on lines, which must not have one yet, and returns it for the caller to
// fill: a column with 8 between the cards on the phone, a flow with 16 on the desktop.
QLayout* returnedLines(QWidget* lines, bool mobile) {
    QLayout* flow;
    if (mobile)
        flow = new QVBoxLayout(lines);
    else
        flow = new FlowLayout(lines, 16);
    flow->setSpacing(mobile ? 8 : 16);
    flow->setContentsMargins(0, 0, 0, 0);
    return flow;
}

QFrame* returnedLineCard(const QString& name, const QString& quantity, double total, bool mobile,
                         const QString& quantityName) {
    auto* card = new QFrame;
    styleCard(card, QStringLiteral("returnedLineCard"), AppColors::bg);
    if (!mobile) card->setFixedWidth(kReturnedLineWidth);
    auto* c = new QVBoxLayout(card);
    c->setContentsMargins(12, 10, 12, 10);
    c->setSpacing(6);
    c->addWidget(startLabel(name, TextStyles::semiBold14PrimaryDark()));
    auto* quantityLabel = startLabel(t.returnQuantity + QStringLiteral(": ") + quantity,
                                     TextStyles::regular14SubText());
    // With an empty quantityName the label simply gets no object name here.
    if (!quantityName.isEmpty()) quantityLabel->setObjectName(quantityName);
    c->addWidget(quantityLabel);
    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("returnedLineDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:%1;").arg(cssColor(AppColors::borders)));
    c->addWidget(divider);
    auto* amount = new QHBoxLayout;
    amount->addWidget(styledLabel(t.returnedAmount + u':', TextStyles::medium14MainText()));
    amount->addStretch(1);
    amount->addWidget(
        new PriceWithMoneyLogo(PriceWithMoneyLogoParams{total, TextStyles::semiBold14Primary()}));
    c->addLayout(amount);
    return card;
}

// Needs a list without a layout; the head and the cards are then added to the returned column in
// order.
QVBoxLayout* previousReturnsColumn(QWidget* list) {
    list->setObjectName(QStringLiteral("previousReturnsList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    return column;
}

// Tells the caller whether cards should follow. With no returns it adds only the centred emptyText
// and gives false, leaving the title out even when withTitle is set.
bool addPreviousReturnsHead(QVBoxLayout* column, bool empty, const QString& emptyText,
                            bool withTitle) {
    if (empty) {
        auto* none = styledLabel(emptyText, TextStyles::medium16SubText());
        none->setObjectName(QStringLiteral("noPreviousReturns"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return false;
    }
    if (withTitle) {
        auto* title = startLabel(t.previousReturnsForInvoice, TextStyles::semiBold18PrimaryDark());
        title->setObjectName(QStringLiteral("previousReturnsTitle"));
        column->addWidget(title);
    }
    return true;
}

namespace {

// The log gets the prefix and the exception's text, while the user sees errorText if there is one.
// An errorText that is set but empty still counts as given.
void reportPdfError(const QString& logName, const char* what, const QString& what_text,
                    const std::optional<QString>& errorText) {
    qCWarning(logFor(logName)).noquote() << QString::fromUtf8(what) + what_text;
    setErrorMassage(errorText ? *errorText : what_text);
}

}  // namespace

// One try covers both building and sharing, so a failure in either is logged as a sharing error.
// The parameters are values because they must last across the awaits.
QCoro::Task<> sharePdf(PdfBuild build, QString fileName, QString logName,
                       std::optional<QString> errorText) {
    try {
        auto building = build();
        const QByteArray bytes = co_await std::move(building);
        auto sharing = shareService();
        // Callers pass the name without its extension: "return-7" is shared as "return-7.pdf".
        const QString name = fileName + QStringLiteral(".pdf");
        co_await sharing->shareFile(name, bytes);
    } catch (const std::exception& e) {
        reportPdfError(logName, "Error sharing return invoice: ", QString::fromUtf8(e.what()),
                       errorText);
    }
}

QCoro::Task<> previewPdf(PdfBuild build, QString fileName, QPointer<QWidget> alive, QString logName,
                         std::optional<QString> errorText) {
    // Declared outside the try so that the bytes are still there for the preview after it.
    QByteArray bytes;
    try {
        auto building = build();
        bytes = co_await std::move(building);
    } catch (const std::exception& e) {
        reportPdfError(logName, "Error building return invoice: ", QString::fromUtf8(e.what()),
                       errorText);
        co_return;
    }
    // The widget may have been destroyed while the PDF was being built, which clears the pointer,
    // and then no preview opens. A build error is reported above either way.
    if (!alive) co_return;
    co_await PdfPreviewDialog::show(fileName, bytes, false, true);
}

}  // namespace return_parts
