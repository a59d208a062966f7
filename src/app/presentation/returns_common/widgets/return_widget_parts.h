#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QColor;
class QDateTime;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;
struct TextStyle;

// The pieces the cashier, sales and purchase return screens draw alike. Each
// feature keeps its own widget classes (tests look them up by type); these
// build what lies inside them so the three stay the same to the pixel.
namespace return_parts {

constexpr int kItemCardWidth = 290;
constexpr int kReturnedLineWidth = 280;

// A rounded, bordered card whose style rule selects on `name` alone, so that
// cards nested in it keep their own background.
void styleCard(QFrame* card, const QString& name, const QColor& background);

// Word-wrapped and aligned to the reading edge.
QLabel* startLabel(const QString& text, const TextStyle& style);

// "Remaining quantity: <quantity>".
QString remainingText(const QString& quantity);

// The "remainingQuantity" label of a line card, filled by its refresh.
QLabel* remainingQuantityLabel();

// "Tax <rate> %" (or "Tax <rate>%" unspaced) as a chip.
QLabel* taxChip(qint64 rate, bool spaced);

// The "returnSummary" box of a quantity card: sub amount and tax, whose
// amount labels are handed back so they can change in place.
QFrame* returnSummary(QLabel** subAmount, QLabel** tax);

// A print / share / download action: a labelled button, or its icon alone.
QWidget* action(const QString& icon, const QString& label, bool withLabel,
                std::function<void()> onTap);

struct ReturnActionTaps {
    std::function<void()> print;
    std::function<void()> share;
    std::function<void()> download;
};

// The three actions of an earlier return, in that order; share and download
// shrink to their icons on the phone, print only when `printLabelled` is off.
struct ReturnActionWidgets {
    QWidget* print;
    QWidget* share;
    QWidget* download;
};
ReturnActionWidgets returnActions(ReturnActionTaps taps, bool mobile, bool printLabelled);

// Sets `list` up as the scrolling list of return lines and hands back the
// layout the cards go in: a column on the phone (with `mobileMargin` around
// it), a flow otherwise. finishItemsList closes it once the cards are in.
QLayout* startItemsList(QScrollArea* list, bool mobile, int mobileMarginX, int mobileMarginY);
void finishItemsList(QScrollArea* list, QLayout* layout);

// The top of an earlier return: its number, date and actions, the date on a
// line of its own on the phone. `placeActions` adds the actions to the row.
void addPreviousReturnHead(QVBoxLayout* column, const QString& code, const QDateTime& createdAt,
                           bool mobile, const std::function<void(QHBoxLayout*)>& placeActions);

// The box the returned-line cards of an earlier return go in, and its layout.
QLayout* returnedLines(QWidget* lines, bool mobile);

// One returned line of an earlier return: name, quantity and amount.
// `quantityName` names the quantity label when a test looks it up.
QFrame* returnedLineCard(const QString& name, const QString& quantity, double total, bool mobile,
                         const QString& quantityName = {});

// The column of a previous-returns list. Adds the empty text when there is
// nothing to list (and hands back false), else the title when asked for.
QVBoxLayout* previousReturnsColumn(QWidget* list);
bool addPreviousReturnsHead(QVBoxLayout* column, bool empty, const QString& emptyText,
                            bool withTitle);

// Builds a return's PDF; called inside the error handling of its user.
using PdfBuild = std::function<QCoro::Task<QByteArray>()>;

// Shares the PDF as `fileName`.pdf, or logs under `logName` and shows
// `errorText` (the error's own text when none).
QCoro::Task<> sharePdf(PdfBuild build, QString fileName, QString logName,
                       std::optional<QString> errorText);
// Shows the PDF in the preview, unless `alive` went away while it was built.
QCoro::Task<> previewPdf(PdfBuild build, QString fileName, QPointer<QWidget> alive, QString logName,
                         std::optional<QString> errorText);

}  // namespace return_parts
